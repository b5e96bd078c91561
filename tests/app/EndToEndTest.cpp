// Whole sessions of the real game: the lootvale binary runs the scripts of tests/e2e (or the
// autoplay bot) on a fresh data folder, and what it stored is checked afterwards — the settings
// database read with SQLite directly, the bag file as JSON, the analytics queue through the
// analytics command, and the state a restarted game reads back.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/TestWorld.h"

namespace lootvale::app {
namespace {

using Json = nlohmann::json;
namespace fs = std::filesystem;

fs::path Scripts() { return fs::path(LOOTVALE_TEST_CONTENT).parent_path() / "e2e"; }

std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

struct GameRun {
    int status = -1;
    std::vector<std::string> lines;  // standard output, line by line
    std::string errors;              // standard error (the log)
    // The output lines that are JSON objects, in order.
    std::vector<Json> Answers() const {
        std::vector<Json> out;
        for (auto& l : lines) {
            Json j = Json::parse(l, nullptr, false);
            if (j.is_object()) out.push_back(j);
        }
        return out;
    }
};

GameRun RunGame(const fs::path& scratch, const std::vector<std::string>& args) {
    static int runs = 0;
    fs::path out = scratch / ("out" + std::to_string(runs) + ".txt");
    fs::path err = scratch / ("err" + std::to_string(runs++) + ".txt");
    std::string command = Quote(LOOTVALE_BINARY);
    for (auto& a : args) command += " " + Quote(a);
    command += " </dev/null >" + Quote(out.string()) + " 2>" + Quote(err.string());
    GameRun run;
    int raw = std::system(command.c_str());
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::istringstream text(lootvale::testing::ReadFileBytes(out));
    for (std::string line; std::getline(text, line);) run.lines.push_back(line);
    run.errors = lootvale::testing::ReadFileBytes(err);
    return run;
}

GameRun RunScript(const fs::path& scratch, const fs::path& data, const std::string& script) {
    return RunGame(scratch, {"--headless", "--script", (Scripts() / script).string(), "--data-dir", data.string(),
                             "--seed", "1"});
}

// The stored settings, read straight from the database the game keeps.
std::map<std::string, long long> StoredSettings(const fs::path& data) {
    std::map<std::string, long long> values;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2((data / "settings.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        ADD_FAILURE() << "cannot open settings.db in " << data;
        return values;
    }
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT key, value FROM settings", -1, &st, nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW)
            values[reinterpret_cast<const char*>(sqlite3_column_text(st, 0))] = sqlite3_column_int64(st, 1);
    } else {
        ADD_FAILURE() << "settings.db: " << sqlite3_errmsg(db);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return values;
}

// The analytics queue as the analytics command prints it: its JSON event lines.
std::vector<Json> AnalyticsEvents(const fs::path& scratch, const fs::path& data) {
    GameRun run = RunGame(scratch, {"analytics", "--data-dir", data.string()});
    EXPECT_EQ(run.status, 0) << run.errors;
    std::vector<Json> events;
    for (auto& a : run.Answers())
        if (a.value("event", "") == "progression") events.push_back(a);
    return events;
}

std::vector<std::pair<std::string, std::string>> Progressions(const std::vector<Json>& events) {
    std::vector<std::pair<std::string, std::string>> out;
    for (auto& e : events) out.push_back({e.value("status", ""), e["progression"].at(0).get<std::string>()});
    return out;
}

std::string Tail(const GameRun& run) {
    std::string s = "exit " + std::to_string(run.status) + "\n";
    size_t from = run.lines.size() > 6 ? run.lines.size() - 6 : 0;
    for (size_t i = from; i < run.lines.size(); ++i) s += run.lines[i].substr(0, 600) + "\n";
    // The failing line of a script is named in the log.
    auto at = run.errors.rfind("[error]");
    if (at != std::string::npos) s += run.errors.substr(at, 600);
    return s;
}

struct EndToEnd : ::testing::Test {
    lootvale::testing::TempDir scratch;
    fs::path data = scratch.Path() / "data";
};

TEST_F(EndToEnd, FirstSessionStoresProgressBagAndLevelReports) {
    GameRun run = RunScript(scratch.Path(), data, "first_session.jsonl");
    ASSERT_EQ(run.status, 0) << Tail(run);
    auto answers = run.Answers();
    ASSERT_GE(answers.size(), 2u);
    const Json& state = answers[answers.size() - 2];  // the "state" before "quit"
    ASSERT_EQ(state.value("scene", ""), "Village");

    auto stored = StoredSettings(data);
    EXPECT_EQ(stored["Tutor"], 1);
    EXPECT_EQ(stored["Home"], 1);
    EXPECT_EQ(stored["_coins"], state["coins"].get<long long>());
    EXPECT_EQ(stored["_diamonds"], state["diamonds"].get<long long>());
    // The first dungeon was won, so some diamonds came home from its chest.
    EXPECT_GT(stored["_diamonds"], 0);
    EXPECT_EQ(stored.count("CurrentDungeon") ? stored["CurrentDungeon"] : 0, 0);

    // The bag file: one triple per bag entry, in bag order (origId, 0, equipped).
    Json bag = Json::parse(lootvale::testing::ReadFileBytes(data / "JsonData.json"), nullptr, false);
    ASSERT_TRUE(bag.is_object()) << lootvale::testing::ReadFileBytes(data / "JsonData.json");
    const Json& triples = bag["Inventory"];
    const Json& items = state["bag"]["items"];
    ASSERT_EQ(triples.size(), items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(triples[i]["x"], items[i]["origId"]);
        EXPECT_EQ(triples[i]["z"].get<int>() == 1, items[i]["equipped"].get<bool>());
    }

    // One level started and won, in that order.
    auto levels = Progressions(AnalyticsEvents(scratch.Path(), data));
    EXPECT_EQ(levels, (std::vector<std::pair<std::string, std::string>>{{"start", "Level_1"}, {"complete", "Level_1"}}));

    // A restarted game reads back what was stored: wallet, bag, buildings, tutorial.
    scratch.Write("restart.jsonl", R"({"cmd":"wait","seconds":1}
{"cmd":"state"}
)");
    GameRun restarted = RunGame(scratch.Path(), {"--headless", "--script", (scratch.Path() / "restart.jsonl").string(),
                                                 "--data-dir", data.string()});
    ASSERT_EQ(restarted.status, 0) << Tail(restarted);
    Json back = restarted.Answers().back();
    EXPECT_EQ(back["coins"], state["coins"]);
    EXPECT_EQ(back["diamonds"], state["diamonds"]);
    EXPECT_EQ(back["bag"]["items"].size(), items.size());
    EXPECT_EQ(back["tutor"]["done"], true);
    EXPECT_EQ(back["buildings"], state["buildings"]);
}

TEST_F(EndToEnd, BuyingTheNextDungeonPaysStoresThePriceAndEntersIt) {
    GameRun run = RunScript(scratch.Path(), data, "buy_dungeon.jsonl");
    ASSERT_EQ(run.status, 0) << Tail(run);
    auto stored = StoredSettings(data);
    EXPECT_EQ(stored["CurrentDungeon"], 1);
    EXPECT_EQ(stored["DungeonCost"], 15);
    EXPECT_EQ(stored["_diamonds"], 0);
    EXPECT_EQ(stored["Shop"], 1);
    auto levels = Progressions(AnalyticsEvents(scratch.Path(), data));
    EXPECT_EQ(levels, (std::vector<std::pair<std::string, std::string>>{{"start", "Level_2"}}));
}

TEST_F(EndToEnd, DeathOpensTheLoseScreenAndReportsALoss) {
    GameRun run = RunScript(scratch.Path(), data, "death.jsonl");
    ASSERT_EQ(run.status, 0) << Tail(run);
    auto levels = Progressions(AnalyticsEvents(scratch.Path(), data));
    EXPECT_EQ(levels, (std::vector<std::pair<std::string, std::string>>{{"start", "Level_1"}, {"fail", "Level_1"}}));
}

// The preferences, read straight from their own database.
std::map<std::string, long long> StoredPreferences(const fs::path& data) {
    std::map<std::string, long long> values;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2((data / "preferences.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT key, value FROM settings", -1, &st, nullptr) == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW)
                values[reinterpret_cast<const char*>(sqlite3_column_text(st, 0))] = sqlite3_column_int64(st, 1);
        sqlite3_finalize(st);
    }
    if (values.empty()) ADD_FAILURE() << "no preferences in " << data << ": " << sqlite3_errmsg(db);
    sqlite3_close(db);
    return values;
}

TEST_F(EndToEnd, StartingOverFromTheSettingsKeepsOnlyThePreferences) {
    GameRun run = RunScript(scratch.Path(), data, "settings.jsonl");
    ASSERT_EQ(run.status, 0) << Tail(run);
    // The screen shows the version the binary reports.
    GameRun version = RunGame(scratch.Path(), {"--version"});
    ASSERT_FALSE(version.lines.empty());
    ASSERT_EQ(version.lines[0].rfind("lootvale ", 0), 0u) << version.lines[0];
    const std::string expected = "Version " + version.lines[0].substr(9);
    std::string shown;
    for (auto& a : run.Answers())
        if (a.contains("text") && a["text"].is_string()) shown = a["text"].get<std::string>();  // the one text command
    EXPECT_EQ(shown, expected);

    // The level report made before the reset is gone, the bag is a first bag, the choice stays.
    EXPECT_TRUE(AnalyticsEvents(scratch.Path(), data).empty());
    Json bag = Json::parse(lootvale::testing::ReadFileBytes(data / "JsonData.json"), nullptr, false);
    ASSERT_TRUE(bag.is_object());
    ASSERT_EQ(bag["Inventory"].size(), 1u);
    EXPECT_EQ(bag["Inventory"][0]["x"], 501);
    EXPECT_EQ(StoredPreferences(data)["Vibration"], 0);
    // Quitting with the tutorial not done erased the game's settings, and only those.
    EXPECT_TRUE(StoredSettings(data).empty());
}

TEST_F(EndToEnd, AScriptStopsAtItsFirstFailedCommand) {
    GameRun run = RunScript(scratch.Path(), data, "errors.jsonl");
    EXPECT_EQ(run.status, 1);
    auto answers = run.Answers();
    ASSERT_EQ(answers.size(), 2u) << Tail(run);  // the third command never ran
    EXPECT_TRUE(answers[0].value("ok", false));
    EXPECT_FALSE(answers[1].value("ok", true));
    EXPECT_EQ(answers[1].value("error", ""), "no active object with a NoSuchThing");
    EXPECT_NE(run.errors.find("errors.jsonl:3: no active object with a NoSuchThing"), std::string::npos) << run.errors;
    // Logs never reach standard output.
    for (auto& l : run.lines) EXPECT_EQ(l.find("[info]"), std::string::npos) << l;
}

TEST_F(EndToEnd, AutoplayWinsTheFirstDungeonFromAFreshStart) {
    GameRun run = RunGame(scratch.Path(), {"--headless", "--autoplay", "--goal", "dungeon", "--data-dir", data.string(),
                                           "--seed", "3"});
    ASSERT_FALSE(run.lines.empty()) << run.errors;
    Json summary = Json::parse(run.lines.back(), nullptr, false);
    ASSERT_TRUE(summary.is_object()) << Tail(run);
    EXPECT_EQ(run.status, 0) << Tail(run);
    EXPECT_EQ(summary.value("result", ""), "goal reached") << Tail(run);
    EXPECT_EQ(summary.value("dungeonsCleared", 0), 1);
    for (const char* key : {"coins", "diamonds", "simSeconds", "frames"}) EXPECT_TRUE(summary.contains(key)) << key;
    // Every line before the summary is a milestone, none of them a log line.
    for (size_t i = 0; i + 1 < run.lines.size(); ++i) EXPECT_EQ(run.lines[i].find("[lootvale]"), std::string::npos);
    auto stored = StoredSettings(data);
    EXPECT_EQ(stored["Tutor"], 1);
    EXPECT_EQ(stored["_diamonds"], summary["diamonds"].get<long long>());
    auto levels = Progressions(AnalyticsEvents(scratch.Path(), data));
    ASSERT_FALSE(levels.empty());
    EXPECT_EQ(levels.back(), (std::pair<std::string, std::string>{"complete", "Level_1"}));
}

TEST_F(EndToEnd, AutoplayRefusesAnUnknownGoal) {
    GameRun run = RunGame(scratch.Path(), {"--headless", "--autoplay", "--goal", "everything", "--data-dir", data.string()});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.errors.find("--goal everything"), std::string::npos) << run.errors;
}

}  // namespace
}  // namespace lootvale::app
