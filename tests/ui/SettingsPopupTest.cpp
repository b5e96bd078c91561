// The settings screen in the shipped village: opened from the HUD, vibration as a preference,
// no sound switch yet, the version, and starting over behind a confirmation.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "characters/Player.h"
#include "economy/Economy.h"
#include "economy/Inventory.h"
#include "platform/Analytics.h"
#include "platform/Button.h"
#include "platform/FileWriter.h"
#include "platform/Files.h"
#include "platform/Haptics.h"
#include "platform/Image.h"
#include "platform/Log.h"
#include "platform/Settings.h"
#include "platform/Text.h"
#include "support/TestWorld.h"
#include "tutorial/TutorManager.h"
#include "ui/ProgressReset.h"
#include "ui/SettingsPopup.h"
#include "ui/UiManager.h"

namespace lootvale::core::ui {
namespace {

namespace fs = std::filesystem;
using lootvale::testing::ReadFileBytes;
using lootvale::testing::TempDir;
using lootvale::testing::TestWorld;
using platform::Haptics;

class SettingsPopupTest : public ::testing::Test {
protected:
    void SetUp() override {
        w->LoadSceneNow("Village");
        // Past the bag's delayed read, so the bag file is there.
        w.StepSeconds(0.6f);
        w->GetFiles().Writer().Flush();
        ui = UiManager::Instance;
        ASSERT_TRUE(ui);
        // The tutorial screen of a first start is in the way of the HUD.
        ui->ClosePopup(TypePopup::Tutor);
    }

    platform::Button& Button(const std::string& path) {
        return *w.Find(path).GetComponent<platform::Button>();
    }
    SettingsPopup& Popup() { return *w.Find("UI/Popups/Settings").GetComponent<SettingsPopup>(); }
    void Click(const std::string& path) {
        ASSERT_TRUE(Button(path).Click()) << path << " cannot be clicked";
        w.Step();
    }
    void OpenSettings() { Click("UI/Hud/SettingsButton"); }
    std::string Label(const std::string& path) {
        return w.Find(path).GetComponent<platform::Text>()->GetText();
    }
    player::Player& Hero() { return *player::Player::Instance.Get(); }

    // Progress of a player some way in: coins, the tutorial done, a building, a second item, a level report.
    void MakeProgress() {
        Hero().Economy()->AddCoins(120);
        auto& settings = w->GetSettings();
        settings.SetInt("Tutor", 1);
        settings.SetInt("Home", 1);
        Hero().Inventory()->AddItem(511, false);
        ASSERT_TRUE(w->Service<platform::Analytics>().AddProgressionEvent(platform::ProgressionStatus::Start,
                                                                          "Level_1"));
        w.Step();
        ASSERT_TRUE(w->Service<platform::Analytics>().Flush());
        ASSERT_TRUE(settings.Flush());
    }

    TempDir data;
    TestWorld w{{.contentDir = LOOTVALE_SOURCE_CONTENT, .dataDir = data.Path()}};
    platform::Ref<UiManager> ui;
};

TEST_F(SettingsPopupTest, OpensFromTheHudWithTheVersionAndNoSoundSwitch) {
    OpenSettings();
    EXPECT_TRUE(w.Find("UI/Popups/Settings").ActiveSelf());
    EXPECT_TRUE(ui->PopupIsOpened());
    EXPECT_FALSE(w.Find("UI/Hud").ActiveSelf());
    EXPECT_EQ(Label("UI/Popups/Settings/Panel/Version"), std::string("Version ") + LOOTVALE_VERSION);
    EXPECT_FALSE(w.Find("UI/Popups/Settings/Panel/Sound").ActiveSelf());
    EXPECT_EQ(Label("UI/Popups/Settings/Panel/Vibration/Label"), "Vibration: On");
    EXPECT_FALSE(w.Find("UI/Popups/Settings/Confirm").ActiveSelf());

    Click("UI/Popups/Settings/Panel/Close");
    EXPECT_FALSE(w.Find("UI/Popups/Settings").ActiveSelf());
    EXPECT_FALSE(ui->PopupIsOpened());
    EXPECT_TRUE(w.Find("UI/Hud").ActiveSelf());
}

TEST_F(SettingsPopupTest, VibrationIsAPreferenceTheHapticTapFollows) {
    OpenSettings();
    Click("UI/Popups/Settings/Panel/Vibration");
    EXPECT_EQ(Label("UI/Popups/Settings/Panel/Vibration/Label"), "Vibration: Off");
    EXPECT_EQ(Button("UI/Popups/Settings/Panel/Vibration").TargetImage()->Sprite(), "button_grey");
    EXPECT_EQ(w->GetPreferences().GetInt(Haptics::kPreferenceKey, 1), 0);
    EXPECT_FALSE(w->GetSettings().HasKey(Haptics::kPreferenceKey));
    Haptics::ResetCount();
    Haptics::Tap();
    EXPECT_EQ(Haptics::TapCount(), 0u);

    // Reopened, the screen shows the stored choice; switching back taps again.
    Click("UI/Popups/Settings/Panel/Close");
    OpenSettings();
    EXPECT_EQ(Label("UI/Popups/Settings/Panel/Vibration/Label"), "Vibration: Off");
    Click("UI/Popups/Settings/Panel/Vibration");
    EXPECT_EQ(Label("UI/Popups/Settings/Panel/Vibration/Label"), "Vibration: On");
    Haptics::Tap();
    EXPECT_EQ(Haptics::TapCount(), 1u);
}

TEST_F(SettingsPopupTest, CancellingTheConfirmationChangesNothing) {
    MakeProgress();
    ASSERT_TRUE(w->GetFiles().Writer().Flush());  // the bag on disk is the one the progress saved
    const auto settingsBefore = w->GetSettings().All();
    const std::string bagBefore = ReadFileBytes(data.Path() / "JsonData.json");
    auto heroBefore = player::Player::Instance;

    OpenSettings();
    // Without the confirmation step, confirming does nothing.
    Popup().ConfirmReset();
    w.Step(2);
    EXPECT_TRUE(heroBefore);

    Click("UI/Popups/Settings/Panel/Reset");
    EXPECT_TRUE(w.Find("UI/Popups/Settings/Confirm").ActiveSelf());
    Click("UI/Popups/Settings/Confirm/Panel/No");
    EXPECT_FALSE(w.Find("UI/Popups/Settings/Confirm").ActiveSelf());
    EXPECT_TRUE(w.Find("UI/Popups/Settings").ActiveSelf()) << "cancel goes back to the settings";
    w.StepSeconds(1);

    EXPECT_TRUE(heroBefore) << "the scene was not reloaded";
    EXPECT_FALSE(w->Service<ProgressReset>().Pending());
    EXPECT_EQ(w->GetSettings().All(), settingsBefore);
    ASSERT_TRUE(w->GetFiles().Writer().Flush());
    EXPECT_EQ(ReadFileBytes(data.Path() / "JsonData.json"), bagBefore);
    EXPECT_EQ(platform::Analytics::ReadQueue(data.Path() / platform::Analytics::kFileName).events.size(), 1u);
}

TEST_F(SettingsPopupTest, ConfirmedResetStartsOverAndKeepsThePreferences) {
    MakeProgress();
    OpenSettings();
    Click("UI/Popups/Settings/Panel/Vibration");
    auto oldUi = ui;
    auto oldHero = player::Player::Instance;

    platform::LogCapture log;
    Click("UI/Popups/Settings/Panel/Reset");
    Click("UI/Popups/Settings/Confirm/Panel/Yes");  // every object goes at the end of the next frame
    EXPECT_FALSE(oldUi);
    EXPECT_FALSE(oldHero);
    w.Step();  // the stores are cleared and the village loaded at the end of this frame
    EXPECT_EQ(w->ActiveScene().Name(), "Village");
    EXPECT_TRUE(log.Contains("Progress reset: progress cleared")) << "no part of the reset failed";

    // Progress is gone, the stored files included.
    EXPECT_EQ(platform::Analytics::ReadQueue(data.Path() / platform::Analytics::kFileName).events.size(), 0u);
    w.StepSeconds(0.6f);
    ASSERT_TRUE(w->GetSettings().Flush());
    ASSERT_TRUE(w->GetFiles().Writer().Flush());
    // The bag file holds a first bag again: the wooden sword, equipped.
    auto bag = nlohmann::json::parse(ReadFileBytes(data.Path() / "JsonData.json"), nullptr, false);
    ASSERT_TRUE(bag.is_object());
    ASSERT_EQ(bag["Inventory"].size(), 1u);
    EXPECT_EQ(bag["Inventory"][0]["x"], 501);
    EXPECT_EQ(bag["Inventory"][0]["z"], 1);
    EXPECT_NE(w->GetSettings().GetInt("Tutor", 0), 1);
    EXPECT_EQ(w->GetSettings().GetInt("Home", 0), 0);
    ASSERT_TRUE(player::Player::Instance);
    EXPECT_EQ(Hero().Economy()->Coins(), 0);
    ASSERT_EQ(Hero().Inventory()->Items().size(), 1u) << "the first bag only";
    EXPECT_EQ(Hero().Inventory()->Items()[0]->weaponId, 501);

    // A first start: new managers, the tutorial screen and its first stage.
    ASSERT_TRUE(UiManager::Instance);
    EXPECT_TRUE(UiManager::Instance->PopupIsOpened());
    EXPECT_TRUE(w.Find("UI/Popups/Tutor").ActiveSelf());
    EXPECT_FALSE(w.Find("UI/Popups/Settings").ActiveSelf());
    ASSERT_TRUE(tutor::TutorManager::Instance);
    EXPECT_EQ(tutor::TutorManager::Instance->Stage(), tutor::Stages::Stage1);

    // The player's choice stays.
    EXPECT_FALSE(Haptics::Enabled(w.World()));
    EXPECT_EQ(w->Service<ProgressReset>().Completed(), 1);
}

TEST_F(SettingsPopupTest, TheTutorialsEraseAtQuitKeepsThePreferences) {
    OpenSettings();
    Click("UI/Popups/Settings/Panel/Vibration");
    w->GetSettings().SetInt("_coins", 9);
    w.Step();
    w->Quit();  // the tutorial is not done: every stored setting goes
    EXPECT_TRUE(w->GetSettings().All().empty());
    EXPECT_EQ(w->GetPreferences().GetInt(Haptics::kPreferenceKey, 1), 0);
}

}  // namespace
}  // namespace lootvale::core::ui
