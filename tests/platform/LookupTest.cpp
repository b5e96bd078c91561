// Finding things by type: a world's services and an object's components.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "platform/SceneObject.h"
#include "platform/Transform.h"
#include "platform/World.h"
#include "support/TestWorld.h"

namespace lootvale::platform {
namespace {

// Services record what they could find when they go.
struct Seen {
    bool older = false, itself = false, newer = false;
};
std::vector<Seen>* g_seen = nullptr;

struct Older {
    explicit Older(World&) {}
};
struct Newer;
struct Middle {
    explicit Middle(World& w) : world(w) {}
    ~Middle();
    World& world;
};
struct Newer {
    explicit Newer(World&) {}
};
Middle::~Middle() {
    if (g_seen)
        g_seen->push_back({world.FindService<Older>() != nullptr, world.FindService<Middle>() != nullptr,
                           world.FindService<Newer>() != nullptr});
}

TEST(WorldServices, AreMadeOncePerWorldAndGoNewestFirst) {
    std::vector<Seen> seen;
    g_seen = &seen;
    {
        auto a = std::make_unique<lootvale::testing::TestWorld>();
        lootvale::testing::TestWorld b;
        EXPECT_EQ(a->World().FindService<Middle>(), nullptr) << "not made until asked for";
        Older& older = a->World().Service<Older>();
        Middle& middle = a->World().Service<Middle>();
        a->World().Service<Newer>();
        EXPECT_EQ(&a->World().Service<Older>(), &older);
        EXPECT_EQ(a->World().FindService<Middle>(), &middle);
        EXPECT_EQ(b.World().FindService<Middle>(), nullptr) << "another world has its own";
        Middle& other = b.World().Service<Middle>();
        EXPECT_NE(&other, &middle);
        a.reset();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_TRUE(seen[0].older);
        EXPECT_FALSE(seen[0].itself);
        EXPECT_FALSE(seen[0].newer);
        EXPECT_EQ(b.World().FindService<Middle>(), &other) << "the other world's survives";
    }
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_FALSE(seen[1].older) << "never made in that world";
    g_seen = nullptr;
}

// ---------------------------------------------------------------- finding components by type

struct Tagged {
    virtual ~Tagged() = default;
    int tag = 7;
};
struct Plain : Component {};
struct Derived : Plain {};
// The interface comes second, so it sits away from the start of the object.
struct WithTag : Component, Tagged {
    double payload = 0;
};

// Lookups remember what each component type is, so the answers must stay those of a cast for
// every type met, bases, derived types and interfaces alike, however often they are asked.
TEST(ComponentLookup, AnswersAsACastForEveryTypeMet) {
    lootvale::testing::TestWorld w;
    SceneObject& a = w->CreateObject("A");
    Derived& derived = a.AddComponent<Derived>();
    WithTag& tagged = a.AddComponent<WithTag>();
    SceneObject& b = w->CreateObject("B");
    Plain& plain = b.AddComponent<Plain>();
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(a.GetComponent<Plain>().Get(), &derived) << "a derived type counts as its base";
        EXPECT_EQ(a.GetComponent<Derived>().Get(), &derived);
        EXPECT_EQ(b.GetComponent<Plain>().Get(), &plain);
        EXPECT_EQ(b.GetComponent<Derived>().Get(), nullptr) << "a base is not the derived type";
        Tagged* tag = a.GetComponent<Tagged>().Get();
        ASSERT_EQ(tag, static_cast<Tagged*>(&tagged));
        EXPECT_EQ(tag->tag, 7);
        EXPECT_EQ(b.GetComponent<Tagged>().Get(), nullptr);
        EXPECT_EQ(a.GetComponents<Component>().size(), 2u);
    }
}

// ---------------------------------------------------------------- finding components in a world

// What the world's finds must answer: every root of the loaded scenes walked in order.
template <class T>
std::vector<T*> WalkedFind(const World& world) {
    std::vector<T*> out;
    world.ForEachRoot([&](SceneObject& root) {
        for (auto& r : root.GetComponentsInChildren<T>(false)) out.push_back(r.Get());
    });
    return out;
}

template <class T>
std::vector<T*> Found(const World& world) {
    std::vector<T*> out;
    for (auto& r : world.FindAll<T>()) out.push_back(r.Get());
    return out;
}

// Finds asked for while objects are being taken down, half of them already marked as destroyed.
int g_findsWhileDestroying = 0;
struct FindsOnDestroy : Plain {
    void OnDestroy() override {
        ++g_findsWhileDestroying;
        EXPECT_EQ(Found<Plain>(GetWorld()), WalkedFind<Plain>(GetWorld()));
        EXPECT_EQ(Found<Tagged>(GetWorld()), WalkedFind<Tagged>(GetWorld()));
    }
};

// A search from a base's destructor, while the derived part is already gone, must not teach the
// world that the type's components are not what they are.
int g_goingFound = -1;
struct FindsWhenGoing : Component {
    ~FindsWhenGoing() override;
};
struct Going : FindsWhenGoing {};
FindsWhenGoing::~FindsWhenGoing() { g_goingFound = static_cast<int>(GetWorld().FindAll<Going>().size()); }

TEST(WorldFind, ASearchWhileAComponentIsTakenDownStillFindsItsKind) {
    lootvale::testing::TestWorld w;
    SceneObject& first = w->CreateObject("First");
    first.AddComponent<Going>();
    Going& second = w->CreateObject("Second").AddComponent<Going>();
    w->Destroy(first);
    EXPECT_EQ(g_goingFound, 1) << "asked from the first one's base destructor";
    auto found = w->FindAll<Going>();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].Get(), &second);
    g_goingFound = -1;
}

// The world keeps its components by type and walks only the branches that hold the type asked
// for; whatever happens to the scene, it must answer as a walk of the whole scene does, in the
// same order.
TEST(WorldFind, AnswersAsAWalkOfTheWholeSceneThroughEveryChange) {
    lootvale::testing::TestWorld w;
    std::mt19937 random(12345);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    std::vector<Ref<SceneObject>> objects;
    auto live = [&] {
        std::erase_if(objects, [](const Ref<SceneObject>& o) { return !o || o->PendingDestroy(); });
        return objects.size();
    };
    auto any = [&]() -> SceneObject* {
        return live() ? objects[pick(static_cast<int>(objects.size()))].Get() : nullptr;
    };
    auto addSome = [&](SceneObject& o) {
        switch (pick(5)) {
            case 0:
                o.AddComponent<Plain>();
                break;
            case 1:
                o.AddComponent<Derived>();
                break;
            case 2:
                o.AddComponent<WithTag>();
                break;
            case 3:
                o.AddComponent<FindsOnDestroy>();
                break;
            default:
                break;  // an object with nothing to find
        }
    };
    auto expectSame = [&](int step) {
        ASSERT_EQ(Found<Plain>(w.World()), WalkedFind<Plain>(w.World())) << "step " << step;
        ASSERT_EQ(Found<Derived>(w.World()), WalkedFind<Derived>(w.World())) << "step " << step;
        ASSERT_EQ(Found<Tagged>(w.World()), WalkedFind<Tagged>(w.World())) << "step " << step;
        ASSERT_EQ(Found<Component>(w.World()), WalkedFind<Component>(w.World())) << "step " << step;
        auto walkedFirst = WalkedFind<Tagged>(w.World());
        EXPECT_EQ(w->FindFirst<Tagged>().Get(), walkedFirst.empty() ? nullptr : walkedFirst.front())
            << "step " << step;
    };
    int seenPlain = 0;
    for (int step = 0; step < 1500; ++step) {
        SceneObject* o = any();
        switch (pick(11)) {
            case 0:
            case 1: {
                SceneObject* parent = pick(3) ? o : nullptr;
                SceneObject& made = w->CreateObject("O", parent ? &parent->GetTransform() : nullptr);
                addSome(made);
                objects.emplace_back(&made);
                break;
            }
            case 2:
                if (o) addSome(*o);
                break;
            case 3:
                if (o) o->SetActive(!o->ActiveSelf());
                break;
            case 4:
                // Moved under another object, or up to a root.
                if (SceneObject* to = any(); o && to && to != o) {
                    bool cycle = false;
                    for (SceneObject* p = to; p; p = p->Parent()) cycle = cycle || p == o;
                    if (!cycle) o->GetTransform().SetParent(&to->GetTransform());
                } else if (o) {
                    o->GetTransform().SetParent(nullptr);
                }
                break;
            case 5:
                if (o) w->Destroy(*o);
                break;
            case 6:
                if (o && !o->Components().empty())
                    w->Destroy(*o->Components()[pick(static_cast<int>(o->Components().size()))]);
                break;
            case 7:
                if (o && !o->Parent() && pick(4) == 0) o->KeepAcrossLoads();
                break;
            case 8:
                if (pick(40) == 0) w.LoadJson(R"({"objects": []})");  // everything not kept goes
                break;
            case 9:
                if (o && !o->Components().empty()) o->Components().front()->SetEnabled(pick(2) == 0);
                break;
            default:
                w.Step();
                break;
        }
        expectSame(step);
        if (::testing::Test::HasFatalFailure()) return;
        seenPlain = std::max(seenPlain, static_cast<int>(Found<Plain>(w.World()).size()));
    }
    EXPECT_GT(seenPlain, 10) << "the scene grew enough to be worth walking";
    EXPECT_GT(g_findsWhileDestroying, 10) << "finds were asked for during destruction";
}

}  // namespace
}  // namespace lootvale::platform
