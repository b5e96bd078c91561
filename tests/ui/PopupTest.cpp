/*
 * Drives one popup through opening and closing, once through the manager with a player and once
 * directly without one. Both tests share a world holding the UI and a hero, and they judge the
 * result by the active flags of the popup and model objects.
 */
#include <gtest/gtest.h>

#include "characters/HeroScene.h"
#include "characters/Player.h"
#include "ui/Popup.h"
#include "ui/UiManager.h"

namespace lootvale::core::ui {
namespace {

using lootvale::testing::HeroContent;
using lootvale::testing::HeroObject;
using lootvale::testing::SceneOf;
using lootvale::testing::TestWorld;
using lootvale::testing::UiObject;

class PopupTest : public ::testing::Test {
protected:
    void SetUp() override { w.LoadJson(SceneOf({UiObject(), HeroObject()})); }
    Popup& Win() { return *UiManager::Instance->GetPopup(TypePopup::Win); }
    platform::SceneObject& Model() { return w.Find("Hero/Model"); }

    // Declared before the world because members are built in order and the world's options read
    // the content root.
    HeroContent content;
    TestWorld w{{.contentDir = content.Root()}};
};

TEST_F(PopupTest, ClosingShowsTheServedPlayersModelAgain) {
    auto hero = w.Find("Hero").GetComponent<player::Player>();
    hero->DisableView();
    UiManager::Instance->OpenPopup(TypePopup::Win, hero);
    EXPECT_TRUE(w.Find("UI/Win").ActiveSelf());
    // The model is still hidden while the popup is open, so its return below can only come from
    // closing.
    EXPECT_FALSE(Model().ActiveSelf());
    UiManager::Instance->ClosePopup(TypePopup::Win);
    EXPECT_FALSE(w.Find("UI/Win").ActiveSelf());
    EXPECT_TRUE(Model().ActiveSelf());
}

TEST_F(PopupTest, PopupWithoutPlayerOpensAndCloses) {
    w.Find("UI/Win").SetActive(true);  // created, so it can be driven directly
    Popup& win = Win();
    win.Close();
    EXPECT_FALSE(w.Find("UI/Win").ActiveSelf());
    win.Open();
    EXPECT_TRUE(w.Find("UI/Win").ActiveSelf());
    EXPECT_FALSE(win.player);
}

}  // namespace
}  // namespace lootvale::core::ui
