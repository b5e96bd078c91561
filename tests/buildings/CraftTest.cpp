/*
 * Checks the smithy's additions to a building: handing the view to its own camera, hiding the hero
 * after a delay, and showing the weapon views that match an item id. The scene holds two cameras,
 * and switching the stronger one off lets the smithy's take over. SetCraftedView sets all the
 * views and remembers one, which DisableCraftedView later hides, so the order of these calls
 * matters.
 */
#include <gtest/gtest.h>

#include <glm/vec3.hpp>
#include <string>
#include <vector>

#include "buildings/Craft.h"
#include "buildings/VillageScene.h"
#include "characters/Player.h"
#include "platform/Camera.h"
#include "platform/SceneObject.h"
#include "platform/Transform.h"
#include "platform/VirtualCamera.h"
#include "presentation/MainVirtualCamera.h"
#include "ui/UiManager.h"

namespace lootvale::core::buildings {
namespace {

using camera_blends::MainVirtualCamera;
using lootvale::testing::BuildingObject;
using lootvale::testing::HeroObject;
using lootvale::testing::SceneOf;
using lootvale::testing::TestWorld;
using lootvale::testing::VillageContent;
using lootvale::testing::VillageUiObject;

// The smithy with three weapon views (ids 3, 5, 3), its own camera of lower priority than the
// village's following camera, so the village camera is in charge until it is switched off.
const std::string kSmithy =
    BuildingObject("Smithy", "Craft", "[0, 0, 0]",
                   R"(, "typePopup": "Craft", "_vcamera": "/SmithyCam",
    "_weaponViewContainers": [{"_view": "Views/A", "_itemId": 3}, {"_view": "Views/B", "_itemId": 5},
                              {"_view": "Views/C", "_itemId": 3}])",
                   R"([{"name": "Views", "children": [{"name": "A"}, {"name": "B"}, {"name": "C"}]}])");
// Two objects in one string, joined by a comma, so they enter the scene list as a single entry.
// Priority 10 beats 5 while both cameras are enabled.
const std::string kCameras = R"({"name": "MainCam", "components": [{"type": "VirtualCamera", "_priority": 10},
                                                       {"type": "MainVirtualCamera"}]},
    {"name": "SmithyCam", "components": [{"type": "VirtualCamera", "_priority": 5}]})";

class CraftTest : public ::testing::Test {
protected:
    void SetUp() override {
        w.LoadJson(SceneOf({VillageUiObject(), HeroObject(), kCameras, kSmithy}));
        w.Step();
    }
    Craft& Smithy() { return *w.Find("Smithy").GetComponent<Craft>(); }
    platform::VirtualCamera& Vcam(const char* name) {
        return *w.Find(name).GetComponent<platform::VirtualCamera>();
    }
    bool HeroShown() { return w.Find("Hero/Model").ActiveSelf(); }
    void MoveHero(glm::vec3 to) {
        w.Find("Hero").GetTransform().SetPosition(to);
        w.Step();
    }
    std::vector<bool> ViewsShown() {
        return {w.Find("Smithy/Views/A").ActiveSelf(), w.Find("Smithy/Views/B").ActiveSelf(),
                w.Find("Smithy/Views/C").ActiveSelf()};
    }
    // An empty string means that no view is remembered or that it has no object, matching the \"\"
    // in the cases below.
    std::string Remembered() {
        const auto& view = Smithy().CraftedView();
        return view && view->View() ? view->View()->Name() : "";
    }

    VillageContent content;
    TestWorld w{{.contentDir = content.Root()}};
};

TEST_F(CraftTest, InstancesAreSetAtCreation) {
    EXPECT_EQ(Craft::Instance.Get(), &Smithy());
    ASSERT_TRUE(MainVirtualCamera::Instance);
    EXPECT_EQ(MainVirtualCamera::Instance->VirtualCamera().Get(), &Vcam("MainCam"));
}

TEST_F(CraftTest, EnteringHandsTheViewOverAndHidesTheHeroHalfASecondLaterEvenIfHeLeft) {
    // Keeps the hero away while the area switches on, so that his entry happens at a moment the
    // test controls.
    w.Find("Hero").GetTransform().SetPosition({30, 0, 0});
    w.StepSeconds(1.1f);
    ASSERT_EQ(w->Service<platform::CameraSystem>().Choose(), &Vcam("MainCam"));

    MoveHero({0.5f, 0, 0});
    EXPECT_TRUE(w.Find("UI/Craft").ActiveSelf());
    EXPECT_FALSE(Vcam("MainCam").Enabled());
    // The smithy's priority of 5 has not changed; it wins because the village camera is no longer
    // enabled.
    EXPECT_EQ(w->Service<platform::CameraSystem>().Choose(), &Vcam("SmithyCam"));

    // Walking straight out again does not cancel the hiding.
    w.StepSeconds(0.2f);
    MoveHero({30, 0, 0});
    // 0.2 + 0.2 gives 0.4 seconds since the entry, plus the frame stepped by the move, still short
    // of 0.5; the next 0.15 goes past it.
    w.StepSeconds(0.2f);
    EXPECT_TRUE(HeroShown()) << "not before half a second";
    w.StepSeconds(0.15f);
    EXPECT_FALSE(HeroShown());

    // Closing the screen shows the hero again.
    ui::UiManager::Instance->ClosePopup(ui::TypePopup::Craft);
    // No step in between: closing the popup shows the hero directly.
    EXPECT_TRUE(HeroShown());
}

struct ViewCase {
    const char* name;
    std::vector<int> ids;  // SetCraftedView calls in order
    std::vector<bool> shown;
    const char* remembered;
};

class CraftedViews : public CraftTest, public ::testing::WithParamInterface<ViewCase> {};

TEST_P(CraftedViews, ShowMatchesHideTheRestAndRememberTheLastMatch) {
    const ViewCase& c = GetParam();
    // The calls act on the same smithy. With {3, 5}, the 3 shows A and C, then the 5 hides both
    // and shows B. With {5, 9}, the 9 hides B but leaves it remembered.
    for (int id : c.ids) Smithy().SetCraftedView(id);
    EXPECT_EQ(ViewsShown(), c.shown);
    EXPECT_EQ(Remembered(), c.remembered);

    Smithy().DisableCraftedView();
    // The first character is the terminator when nothing is remembered, so the check is skipped
    // and no empty path is looked up.
    if (*c.remembered) EXPECT_FALSE(w.Find(std::string("Smithy/Views/") + c.remembered).ActiveSelf());
}

INSTANTIATE_TEST_SUITE_P(
    Craft, CraftedViews,
    ::testing::Values(ViewCase{"NoMatchHidesEveryView", {9}, {false, false, false}, ""},
                      ViewCase{"EveryMatchShownLastRemembered", {3}, {true, false, true}, "C"},
                      ViewCase{"LaterMatchReplaces", {3, 5}, {false, true, false}, "B"},
                      ViewCase{"NoMatchKeepsTheRememberedView", {5, 9}, {false, false, false}, "B"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CraftTest, HidingTheCraftedViewBeforeAnyCraftChangesNothing) {
    Smithy().DisableCraftedView();
    // The views start active and no view is remembered yet, so there is nothing to hide.
    EXPECT_EQ(ViewsShown(), (std::vector<bool>{true, true, true}));
}

}  // namespace
}  // namespace lootvale::core::buildings
