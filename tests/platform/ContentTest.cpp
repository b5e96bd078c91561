/*
 * Checks how JSON on disk becomes live objects: field values, references, templates, shared assets
 * and the error text for bad content. The fixture registers the types by name and writes a small
 * content folder before each test body; a test then opens a TestWorld or a Content on that folder
 * and compares what was built with the JSON. Registration has to come before loading, because the
 * JSON names types and fields by the registered strings.
 */
#include <gtest/gtest.h>

#include "platform/Content.h"
#include "platform/Reflection.h"
#include "support/TestWorld.h"

namespace lootvale::platform {
namespace {

using lootvale::testing::TempDir;
using lootvale::testing::TestWorld;

enum class Kind { Melee = 0, LongRange = 1 };

struct Drop {
    int count = 0;
    float chance = 0;
};

class Loot : public DataAsset {
public:
    int id = 0;
    std::string title;
    std::vector<Drop> drops;
};

class Holder : public Component {
public:
    int number = 0;
    float speed = 0;
    bool flag = false;
    std::string label;
    glm::vec3 offset{0};
    glm::vec4 color{0};
    Kind kind = Kind::Melee;
    std::vector<int> list;
    Ref<SceneObject> target;
    Ref<Transform> anchor;
    Ref<Holder> buddy;
    std::shared_ptr<Loot> loot;
    TemplateRef spawn;
    LayerMask mask;
};

// Runs again for each test, since the fixture constructor calls it. The strings are what the JSON
// must spell and what error texts quote, such as Kind in "unknown Kind value", and the enum
// numbers must agree with the enumerators.
void Register() {
    TypeRegistry::Enum<Kind>("Kind", {{"Melee", 0}, {"LongRange", 1}});
    TypeRegistry::Record<Drop>("Drop").Field("count", &Drop::count).Field("chance", &Drop::chance);
    TypeRegistry::Asset<Loot>("Loot").Field("id", &Loot::id).Field("title", &Loot::title).Field("drops", &Loot::drops);
    TypeRegistry::Component<Holder>("Holder")
        .Field("number", &Holder::number)
        .Field("speed", &Holder::speed)
        .Field("flag", &Holder::flag)
        .Field("label", &Holder::label)
        .Field("offset", &Holder::offset)
        .Field("color", &Holder::color)
        .Field("kind", &Holder::kind)
        .Field("list", &Holder::list)
        .Field("target", &Holder::target)
        .Field("anchor", &Holder::anchor)
        .Field("buddy", &Holder::buddy)
        .Field("loot", &Holder::loot)
        .Field("spawn", &Holder::spawn)
        .Field("mask", &Holder::mask);
}

struct ContentTest : ::testing::Test {
    ContentTest() {
        Register();
        // A layer's number is its place in this list, so Player is 1 and Enemy is 2; the layer and
        // mask checks depend on this order.
        dir.Write("content/layers.json", R"({"layers": ["Default", "Player", "Enemy"]})");
        dir.Write("content/build.json", R"({"scenes": ["Village", "Dungeon"]})");
        dir.Write("content/Resources/Items/b.json", R"({"asset": "Loot", "id": 2, "title": "B",
            "drops": [{"count": 1, "chance": 0.5}, {"count": 3}]})");
        dir.Write("content/Resources/Items/a.json", "// comments are allowed\n{\"asset\": \"Loot\", \"id\": 1}");
        dir.Write("content/Resources/Items/Sub/c.json", R"({"asset": "Loot", "id": 3})");
        // Four ways to write a reference: "Model/Hit" starts at the object holding the component,
        // "/" is the template's root, "Model:Holder" picks a component on the object at that path,
        // and "/Model" starts at the root even though the Holder using it sits on Model.
        dir.Write("content/Resources/Enemy.json", R"({"template": {"name": "Enemy", "components": [
            {"type": "Holder", "target": "Model/Hit", "anchor": "/", "buddy": "Model:Holder"}],
            "children": [{"name": "Model", "components": [{"type": "Holder", "target": "/Model"}],
                          "children": [{"name": "Hit"}]}]}})");
    }
    TempDir dir;
};

TEST_F(ContentTest, EveryFieldKindReadsFromContent) {
    TestWorld w({.contentDir = dir.Path() / "content"});
    // Player refers to Camp, which comes later in the same array, so its references can only be
    // resolved once the objects after it exist. In a scene a leading slash starts at the scene's
    // roots.
    w.LoadJson(R"({"objects": [
        {"name": "Player", "layer": "Player", "position": [1, 2, 3], "components": [{"type": "Holder",
          "number": 7, "speed": 1.5, "flag": true, "label": "hi", "offset": [1, 0, 0], "color": "#ff000080",
          "kind": "LongRange", "list": [1, 2, 3], "target": "/Camp", "anchor": "Hand", "buddy": "/Camp:Holder",
          "loot": "Items/b", "spawn": "Enemy", "mask": ["Player", "Enemy"]}],
          "children": [{"name": "Hand"}]},
        {"name": "Camp", "components": [{"type": "Holder"}]}]})");
    auto& player = w.Find("Player");
    auto h = player.GetComponent<Holder>();
    ASSERT_TRUE(h);
    EXPECT_EQ(player.Layer(), 1);
    EXPECT_EQ(player.GetTransform().Position(), glm::vec3(1, 2, 3));
    EXPECT_EQ(h->number, 7);
    EXPECT_FLOAT_EQ(h->speed, 1.5f);
    EXPECT_TRUE(h->flag);
    EXPECT_EQ(h->label, "hi");
    // The last two hex digits are alpha: 80 is 128, and 128 / 255 is about 0.502.
    EXPECT_NEAR(h->color.a, 128 / 255.0f, 1e-6);
    EXPECT_EQ(h->kind, Kind::LongRange);
    EXPECT_EQ(h->list, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(h->target.Get(), &w.Find("Camp"));
    EXPECT_EQ(h->anchor.Get(), &w.Find("Player/Hand").GetTransform());
    EXPECT_EQ(h->buddy.Get(), w.Find("Camp").GetComponent<Holder>().Get());
    ASSERT_TRUE(h->loot);
    EXPECT_EQ(h->loot->drops.size(), 2u);
    EXPECT_EQ(h->loot->drops[1].count, 3);
    // Bit n stands for layer n: Player (1) and Enemy (2) give 0b010 | 0b100 = 0b110.
    EXPECT_EQ(h->mask.bits, 0b110u);
    // GetField gives text back: the registered name for an enum, and the object's name, without
    // the slash of the path, for a reference.
    EXPECT_EQ(TypeRegistry::GetField(*h, "kind"), "LongRange");
    EXPECT_EQ(TypeRegistry::GetField(*h, "target"), "Camp");
}

TEST_F(ContentTest, TemplateReferencesPointIntoEachCopy) {
    TestWorld w({.contentDir = dir.Path() / "content"});
    // One loaded template is instantiated twice, so a reference bound to the template itself or to
    // the other copy would show up as a mismatch below.
    auto t = w->RequireContent().LoadTemplate("Enemy");
    SceneObject* a = w->Instantiate(*t);
    SceneObject* b = w->Instantiate(*t);
    ASSERT_TRUE(a && b);
    auto ha = a->GetComponent<Holder>();
    auto hb = b->GetComponent<Holder>();
    EXPECT_EQ(ha->target.Get(), &a->GetTransform().Find("Model/Hit")->Object());
    EXPECT_EQ(hb->target.Get(), &b->GetTransform().Find("Model/Hit")->Object());
    EXPECT_EQ(ha->anchor.Get(), &a->GetTransform());
    EXPECT_EQ(hb->buddy->Object().Parent(), b);
    EXPECT_EQ(hb->buddy->target.Get(), &b->GetTransform().Find("Model")->Object());
}

TEST_F(ContentTest, LoadAllReadsAFolderInPathOrder) {
    Content content(dir.Path() / "content");
    auto all = content.LoadAll<Loot>("Items/");
    ASSERT_EQ(all.size(), 3u);
    // Capital S comes before lower-case a in byte order, so the subfolder's file precedes a and b.
    EXPECT_EQ(all[0]->id, 3);  // "Items/Sub/c" sorts first
    EXPECT_EQ(all[1]->id, 1);
    EXPECT_EQ(all[2]->id, 2);
    // The same pointer, not just equal data: one Content shares a single instance of an asset
    // between LoadAll and LoadAsset.
    EXPECT_EQ(content.LoadAsset<Loot>("Items/a").get(), all[1].get());
    EXPECT_TRUE(content.LoadAll<Loot>("Nothing/").empty());
}

struct BadCase {
    const char* name;
    const char* scene;
    const char* message;
};

class ContentErrors : public ContentTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(ContentErrors, NameFileObjectAndField) {
    TestWorld w({.contentDir = dir.Path() / "content"});
    dir.Write("content/scenes/Village.json", GetParam().scene);
    try {
        w->LoadSceneNow("Village");
        FAIL() << "loaded bad content";
    } catch (const ContentError& e) {
        // Cutting what() to the expected length makes this a prefix check, which the Malformed
        // case needs because its text goes on with the JSON library's own wording.
        EXPECT_EQ(std::string(e.what()).substr(0, std::string(GetParam().message).size()), GetParam().message);
    }
    // A failed load must leave no half-built objects in the active scene.
    EXPECT_TRUE(w->ActiveScene().Roots().empty());
}

// Apart from Malformed, the texts share one shape: file, scene name, object path, then component
// and field where they apply, then the complaint. List elements show a zero-based index, so the
// second mesh part is _parts[1], and a missing asset adds its own file after the field. The last
// argument names the tests, so the case names must be unique and valid in a gtest name.
INSTANTIATE_TEST_SUITE_P(
    Table, ContentErrors,
    ::testing::Values(
        BadCase{"Malformed", R"({"objects": [ {"name": )",
                "content/scenes/Village.json: [json.exception.parse_error"},
        BadCase{"UnknownType", R"({"objects": [{"name": "P", "components": [{"type": "Nope"}]}]})",
                "content/scenes/Village.json: Village/P: unknown component type \"Nope\""},
        BadCase{"UnknownField",
                R"({"objects": [{"name": "P", "components": [{"type": "Holder", "nummber": 1}]}]})",
                "content/scenes/Village.json: Village/P/Holder.nummber: unknown field"},
        BadCase{"WrongType",
                R"({"objects": [{"name": "P", "components": [{"type": "Holder", "number": "x"}]}]})",
                "content/scenes/Village.json: Village/P/Holder.number: expected an integer"},
        BadCase{"BadEnum",
                R"({"objects": [{"name": "P", "components": [{"type": "Holder", "kind": "Magic"}]}]})",
                "content/scenes/Village.json: Village/P/Holder.kind: unknown Kind value \"Magic\""},
        BadCase{
            "Dangling",
            R"({"objects": [{"name": "P", "children": [{"name": "A", "components": [{"type": "Holder", "target": "Model/Hit"}]}]}]})",
            "content/scenes/Village.json: Village/P/A/Holder.target: no object at \"Model/Hit\""},
        BadCase{"MissingAsset",
                R"({"objects": [{"name": "P", "components": [{"type": "Holder", "loot": "Items/zz"}]}]})",
                "content/scenes/Village.json: Village/P/Holder.loot: content/Resources/Items/zz.json: cannot "
                "open"},
        BadCase{
            "MeshPartField",
            R"({"objects": [{"name": "P", "components": [{"type": "MeshGroup", "_parts": [{}, {"_colour": "#ffffff"}]}]}]})",
            "content/scenes/Village.json: Village/P/MeshGroup._parts[1]._colour: unknown field of MeshPart"},
        BadCase{
            "MeshPartShape",
            R"({"objects": [{"name": "P", "components": [{"type": "MeshGroup", "_parts": [{"_mesh": "Blob"}]}]}]})",
            "content/scenes/Village.json: Village/P/MeshGroup._parts[0]._mesh: unknown MeshShape value "
            "\"Blob\""},
        BadCase{"UnknownLayer", R"({"objects": [{"name": "P", "layer": "Water"}]})",
                "content/scenes/Village.json: Village/P/layer: unknown layer \"Water\""}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace lootvale::platform
