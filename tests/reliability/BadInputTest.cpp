// Outside input the existing suites do not already cover: the settings database when another
// program holds it or put its own in its place, the content loader's remaining error kinds, the
// command line, and automation commands of the wrong shape. Each case is named in what it
// answers or logs, the run goes on with what can be trusted, and nothing stored is lost.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/Automation.h"
#include "platform/Analytics.h"
#include "platform/Content.h"
#include "platform/Log.h"
#include "platform/Reflection.h"
#include "platform/Settings.h"
#include "support/TestWorld.h"

namespace lootvale::reliability {
namespace {

namespace fs = std::filesystem;
using platform::ContentError;
using platform::LogCapture;
using platform::LogLevel;
using testing::ReadFileBytes;
using testing::TempDir;
using testing::TestWorld;

// Lists the databases that were moved aside next to db, such as files starting with
// "settings.db.corrupt-". The -wal and -shm companions are left out so that one moved database
// counts as one. Directory order is not defined, so a caller may index the result only when it
// knows the size.
std::vector<fs::path> MovedAside(const fs::path& db) {
    std::vector<fs::path> out;
    const std::string prefix = db.filename().string() + ".corrupt-";
    for (const auto& e : fs::directory_iterator(db.parent_path()))
        if (e.path().filename().string().rfind(prefix, 0) == 0 && !e.path().string().ends_with("-wal") &&
            !e.path().string().ends_with("-shm"))
            out.push_back(e.path());
    return out;
}

// A second connection, as another program (or a second copy of the game) would hold.
class OtherConnection {
public:
    // Opening a path that does not exist yet makes a new database there, so this class also builds
    // the files that some tests start from.
    explicit OtherConnection(const fs::path& file) { sqlite3_open(file.c_str(), &_db); }
    // Closing rolls back a transaction that is still open and gives up its lock.
    ~OtherConnection() { sqlite3_close(_db); }
    // A failed assertion returns from Exec only; the calling test goes on, with the failure
    // recorded.
    void Exec(const std::string& sql) {
        char* message = nullptr;
        ASSERT_EQ(sqlite3_exec(_db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
    }

private:
    sqlite3* _db = nullptr;
};

// ---- The settings database ---------------------------------------------------------------------

// Another writer holds the database: commits wait, fail after the busy timeout, keep their changes
// and store them once the lock is gone. The file is never moved aside: it is sound, only busy.
TEST(SettingsInput, ALockedDatabaseKeepsChangesInMemoryAndStoresThemOnceFree) {
    TempDir dir;
    const fs::path db = dir.Path() / "settings.db";
    {
        // This object is gone before the other connection takes its lock, so the table exists and
        // 40 is committed by then.
        platform::Settings first(db);
        first.SetInt("_coins", 40);
        ASSERT_TRUE(first.Flush());
    }
    OtherConnection other(db);
    // BEGIN IMMEDIATE takes the write lock at once but still lets others read. That is why the
    // settings below can open and read 40 while their own commit is kept out.
    other.Exec("BEGIN IMMEDIATE; INSERT INTO settings VALUES('_other', 1)");

    // Capture starts before the settings are opened, so messages from the opening are caught along
    // with those from the failed commit.
    LogCapture log;
    platform::Settings settings(db);
    EXPECT_EQ(settings.GetInt("_coins"), 40) << "what was committed reads as usual";
    settings.SetInt("_coins", 41);
    EXPECT_FALSE(settings.Flush()) << "the commit cannot get the lock, and Flush says so";
    // The failed commit must not bring back the stored 40: memory holds the newer value.
    EXPECT_EQ(settings.GetInt("_coins"), 41);
    EXPECT_TRUE(log.ContainsSubstring(db.string()));
    EXPECT_TRUE(log.ContainsSubstring("locked"));
    EXPECT_TRUE(MovedAside(db).empty());

    // The rollback drops the other writer's row and its lock. No value is set again before the
    // next Flush, so the 41 it stores must have been kept since the failed one.
    other.Exec("ROLLBACK");
    EXPECT_TRUE(settings.Flush()) << "kept changes are stored once the lock is gone";
}

// Another program's exclusive lock before the game even reads: the file is left alone and this
// run keeps its settings in memory.
TEST(SettingsInput, ADatabaseLockedAtStartIsLeftAloneAndTheRunKeepsSettingsInMemory) {
    TempDir dir;
    const fs::path db = dir.Path() / "settings.db";
    {
        OtherConnection make(db);
        // The journal mode matters: with a rollback journal an exclusive lock shuts out readers
        // too, while in WAL mode readers would carry on and the case would not arise. The table
        // has the shape the settings expect, so the lock is the one obstacle.
        make.Exec("PRAGMA journal_mode=DELETE; CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT "
                  "NULL) WITHOUT ROWID; INSERT INTO settings VALUES('_coins', 7)");
    }
    // Read before the lock is taken. Comparing whole files later also catches small changes such
    // as a switch of journal mode, which SQLite records in the file header.
    const std::string original = ReadFileBytes(db);
    OtherConnection other(db);
    other.Exec("BEGIN EXCLUSIVE; INSERT INTO settings VALUES('_x', 1)");
    {
        // The block ends before the rollback, so the whole life of these settings, their
        // destruction included, falls under the lock. The 9 set here has no way into the file.
        LogCapture log;
        platform::Settings settings(db);
        ASSERT_GE(log.Count(LogLevel::Error), 1u);
        EXPECT_TRUE(log.ContainsSubstring(db.string()));
        EXPECT_TRUE(log.ContainsSubstring("in memory only"));
        settings.SetInt("_coins", 9);
        EXPECT_EQ(settings.GetInt("_coins"), 9);
    }
    other.Exec("ROLLBACK");
    EXPECT_EQ(ReadFileBytes(db), original) << "the file is left as it was";
    EXPECT_TRUE(MovedAside(db).empty());
    platform::Settings reopened(db);
    // The value is the 7 stored at the start and not the 9 of the locked run, which lived in
    // memory alone.
    EXPECT_EQ(reopened.GetInt("_coins"), 7);
}

// A sound SQLite file that is not ours (the analytics queue copied over it, another program's
// database) is not written into: it is moved aside whole and a fresh one is made.
TEST(SettingsInput, ADatabaseOfAnotherSchemaIsMovedAsideWhole) {
    struct Case {
        const char* name;
        // Builds a foreign database at the given path. The callback returns nothing, which the
        // fatal assertions inside it require.
        std::function<void(const fs::path&)> make;
        const char* problem;
    };
    // The first two cases lack a settings table and the error names the table found instead. The
    // third has a table of the right name, so it shows that the columns are compared as well; its
    // error spells out the columns that were found.
    const std::vector<Case> cases = {
        {"the analytics queue",
         [](const fs::path& db) {
             // The queue is made by the real analytics class, and its event is flushed so that the
             // file holds data worth keeping.
             platform::Analytics analytics(db);
             analytics.Initialize();
             analytics.AddProgressionEvent(platform::ProgressionStatus::Start, "Level_1");
             ASSERT_TRUE(analytics.Flush());
         },
         "it holds table events but no settings table"},
        {"another program's tables",
         [](const fs::path& db) {
             OtherConnection other(db);
             other.Exec("CREATE TABLE contacts(name TEXT, phone TEXT); INSERT INTO contacts VALUES('a', '1')");
         },
         "it holds table contacts but no settings table"},
        {"a table named settings of another shape",
         [](const fs::path& db) {
             OtherConnection other(db);
             other.Exec("CREATE TABLE settings(id INTEGER PRIMARY KEY, blob BLOB)");
         },
         "table settings has columns (id INTEGER pk, blob BLOB)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path db = dir.Path() / "settings.db";
        c.make(db);
        // The connection was closed when make returned, so these bytes are the finished file,
        // taken before the settings touch it.
        const std::string original = ReadFileBytes(db);
        LogCapture log;
        {
            platform::Settings settings(db);
            // Nothing from the foreign tables shows up as a setting.
            EXPECT_TRUE(settings.All().empty());
            // Fatal on purpose, because the next line takes the first element.
            ASSERT_EQ(MovedAside(db).size(), 1u);
            EXPECT_EQ(ReadFileBytes(MovedAside(db)[0]), original) << "kept byte for byte";
            EXPECT_TRUE(log.ContainsSubstring(c.problem));
            EXPECT_TRUE(log.ContainsSubstring(db.string()));
            settings.SetInt("_coins", 3);
            EXPECT_TRUE(settings.Flush());
        }
        // Opened after the block has closed the first object, so the 3 must come from the fresh
        // file on disk and not from memory.
        platform::Settings reopened(db);
        EXPECT_EQ(reopened.GetInt("_coins"), 3);
    }
}

// An empty SQLite database (a fresh file) is ours to fill, not foreign.
TEST(SettingsInput, AnEmptyDatabaseIsTakenAsANewOne) {
    TempDir dir;
    // The connection below creates no table. That is the difference from the foreign databases
    // above, which hold tables of their own.
    const fs::path db = dir.Path() / "settings.db";
    { OtherConnection make(db); make.Exec("PRAGMA user_version=0"); }
    LogCapture log;
    platform::Settings settings(db);
    settings.SetInt("_coins", 2);
    EXPECT_TRUE(settings.Flush());
    // Taking over an empty database is normal and must not be reported as an error, unlike the
    // move aside.
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);
    EXPECT_TRUE(MovedAside(db).empty());
}

// ---- Content files -----------------------------------------------------------------------------

class Probe : public platform::Component {
public:
    // The three fields take the loader through different conversions: a plain integer, a data
    // asset given by path and a template given by path.
    int number = 0;
    std::shared_ptr<platform::DataAsset> loot;
    platform::TemplateRef spawn;
};

class ProbeAsset : public platform::DataAsset {
public:
    // The one field known to the registry for this type, so the key "idd" in one of the files
    // below is an unknown field.
    int id = 0;
};

class AbstractProbeAsset : public platform::DataAsset {
public:
    // Being pure virtual, this keeps the class from being created, which the case of the abstract
    // asset type needs.
    virtual int Kind() const = 0;
};

// Makes the probe types known under the names that the JSON below uses, which differ from the C++
// names. It has to run before a scene that mentions them is loaded.
void RegisterProbe() {
    platform::TypeRegistry::Asset<ProbeAsset>("ReliabilityProbeAsset").Field("id", &ProbeAsset::id);
    platform::TypeRegistry::Asset<AbstractProbeAsset>("ReliabilityAbstractAsset");
    platform::TypeRegistry::Component<Probe>("ReliabilityProbe")
        .Field("number", &Probe::number)
        .Field("loot", &Probe::loot)
        .Field("spawn", &Probe::spawn);
}

struct ContentCase {
    const char* name;
    std::string scene;     // content/scenes/Village.json
    std::string message;   // a part of the error
};

// The error kinds of the content loader that tests/platform/ContentTest.cpp and
// tests/app/CheckContentTest.cpp do not reach. The scene is not built half way.
TEST(ContentInput, EveryRemainingErrorKindNamesFileObjectAndField) {
    RegisterProbe();
    const std::string file = "content/scenes/Village.json: ";
    // The expected texts show how an error leads to its place: "Village/P/ReliabilityProbe.loot"
    // is scene, object, component and field. When a resource is at fault, its file follows, then
    // the reason, as in the case that gives the template Box where an asset belongs.
    const std::vector<ContentCase> cases = {
        {"scene without objects", R"({"things": []})", file + "a scene is an object with an \"objects\" array"},
        {"object spec is no object", R"({"objects": [5]})", file + "an object spec is a JSON object"},
        {"unknown key", R"({"objects": [{"name": "P", "colour": 1}]})", "Village: unknown key \"colour\" in an object spec"},
        {"template not a string", R"({"objects": [{"template": 5}]})", "\"template\" is a resource path"},
        {"template missing", R"({"objects": [{"template": "Nope"}]})", "content/Resources/Nope.json: cannot open the file"},
        {"asset used as template", R"({"objects": [{"template": "Loot/Gold"}]})", "content/Resources/Loot/Gold.json: not a template"},
        {"components not an array", R"({"objects": [{"name": "P", "components": {}}]})", "Village/P: \"components\" is an array"},
        {"component without a type", R"({"objects": [{"name": "P", "components": [{"number": 1}]}]})",
         "Village/P: a component is an object with a \"type\""},
        {"abstract component type", R"({"objects": [{"name": "P", "components": [{"type": "Collider"}]}]})",
         "Village/P: component type \"Collider\" is abstract"},
        {"children not an array", R"({"objects": [{"name": "P", "children": 3}]})", "Village/P: \"children\" is an array"},
        {"layer number out of range", R"({"objects": [{"name": "P", "layer": 40}]})", "Village/P/layer: expected a layer name"},
        {"overrides not an object", R"({"objects": [{"template": "Box", "overrides": [1]}]})", "\"overrides\" is an object"},
        {"override key without a field", R"({"objects": [{"template": "Box", "overrides": {"number": 1}}]})",
         "an override key is \"[path:]Type.field\""},
        {"override of a missing child", R"({"objects": [{"template": "Box", "overrides": {"Lid:ReliabilityProbe.number": 1}}]})",
         "no object at \"Lid\""},
        {"override of a missing component", R"({"objects": [{"template": "Box", "overrides": {"Camera.number": 1}}]})",
         "no Camera component to override"},
        {"resource that is no data asset", R"({"objects": [{"name": "P", "components": [{"type": "ReliabilityProbe", "loot": "Box"}]}]})",
         "Village/P/ReliabilityProbe.loot: content/Resources/Box.json: Box: not a data asset"},
        {"unknown asset type", R"({"objects": [{"name": "P", "components": [{"type": "ReliabilityProbe", "loot": "Loot/Strange"}]}]})",
         "unknown asset type \"Gem\""},
        {"abstract asset type", R"({"objects": [{"name": "P", "components": [{"type": "ReliabilityProbe", "loot": "Loot/Abstract"}]}]})",
         "asset type \"ReliabilityAbstractAsset\" is abstract"},
        {"unknown asset field", R"({"objects": [{"name": "P", "components": [{"type": "ReliabilityProbe", "loot": "Loot/Typo"}]}]})",
         "Loot/Typo/ReliabilityProbeAsset.idd: unknown field"},
        {"asset field of the wrong type", R"({"objects": [{"name": "P", "components": [{"type": "ReliabilityProbe", "loot": "Loot/Words"}]}]})",
         "ReliabilityProbeAsset.id: expected an integer"},
        {"asset path not a string", R"({"objects": [{"name": "P", "components": [{"type": "ReliabilityProbe", "loot": 4}]}]})",
         "ReliabilityProbe.loot: expected a resource path"},
        {"template field not a string", R"({"objects": [{"name": "P", "components": [{"type": "ReliabilityProbe", "spawn": {}}]}]})",
         "ReliabilityProbe.spawn: expected a template resource path"},
    };
    for (const ContentCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own folder and world, so nothing loaded by one case can hide an error
        // in the next.
        TempDir dir;
        dir.Write("content/build.json", R"({"scenes": ["Village"]})");
        // Gold and Box are sound files that some cases use in the wrong place. Strange, Abstract,
        // Typo and Words each carry a single defect, which comes to light when the scene's probe
        // refers to them.
        dir.Write("content/Resources/Loot/Gold.json", R"({"asset": "ReliabilityProbeAsset", "id": 1})");
        dir.Write("content/Resources/Loot/Strange.json", R"({"asset": "Gem"})");
        dir.Write("content/Resources/Loot/Abstract.json", R"({"asset": "ReliabilityAbstractAsset"})");
        dir.Write("content/Resources/Loot/Typo.json", R"({"asset": "ReliabilityProbeAsset", "idd": 1})");
        dir.Write("content/Resources/Loot/Words.json", R"({"asset": "ReliabilityProbeAsset", "id": "one"})");
        // Box has a probe but no children and no camera. So an override for "Lid:" fails on the
        // missing child, and one for "Camera." fails on the missing component.
        dir.Write("content/Resources/Box.json", R"({"template": {"name": "Box", "components": [{"type": "ReliabilityProbe"}]}})");
        dir.Write("content/scenes/Village.json", c.scene);
        // Built outside the try block, so a ContentError caught below comes from loading the scene
        // and not from setting up the world.
        TestWorld w({.contentDir = dir.Path() / "content"});
        try {
            w->LoadSceneNow("Village");
            // Reached when the load did not throw. The failure is recorded and the loop goes on to
            // the remaining cases.
            ADD_FAILURE() << "loaded bad content";
        } catch (const ContentError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        // Checked after the exception, also for errors deep inside a component, where the object
        // around it had already been named.
        EXPECT_TRUE(w->ActiveScene().Roots().empty()) << "nothing of the bad scene is left";
    }
}

TEST(ContentInput, BadBuildListsAndLayerFilesAreNamed) {
    struct Case {
        const char* name;
        const char* file;
        const char* text;
        // A part of the error, not all of it, so the parser's own wording after the start need not
        // match. The list of too many layers has 33 names, a to z and then A to G, one more than
        // the 32 allowed.
        const char* message;
    } cases[] = {
        {"build list not JSON", "build.json", "{\"scenes\": [", "content/build.json: [json.exception.parse_error"},
        {"build list of another shape", "build.json", R"(["Village"])", "content/build.json: expected {\"scenes\": [names...]}"},
        {"scene name not a string", "build.json", R"({"scenes": ["Village", 2]})", "content/build.json: scene names are strings"},
        {"too many layers", "layers.json",
         R"({"layers": ["a","b","c","d","e","f","g","h","i","j","k","l","m","n","o","p","q","r","s","t","u","v","w","x","y","z","A","B","C","D","E","F","G"]})",
         "content/layers.json: expected {\"layers\": [up to 32 names]}"},
        {"layer name not a string", "layers.json", R"({"layers": ["Default", null]})", "content/layers.json: layer names are strings"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // This is the single file in the folder, so in the layer cases there is no build list, and
        // the error must still name layers.json.
        dir.Write(std::string("content/") + c.file, c.text);
        try {
            // Constructing the content is enough to raise the error; no scene has to be loaded.
            platform::Content content(dir.Path() / "content");
            ADD_FAILURE() << "accepted a bad " << c.file;
        } catch (const ContentError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

// ---- The command line --------------------------------------------------------------------------

struct RunResult {
    // The exit status of the game, or -1 when it could not be started or did not exit normally.
    int status;
    std::string output;
};

// Runs the real program through the shell and collects what it prints. Error output is merged into
// the same pipe, and input comes from /dev/null so that the game cannot wait for a terminal. The
// arguments go to the shell as they are, so callers must quote their own paths.
RunResult RunGame(const std::string& arguments) {
    const std::string command = std::string("'") + LOOTVALE_BINARY + "' " + arguments + " </dev/null 2>&1";
    RunResult r{-1, {}};
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return r;
    // The output is read to its end before pclose, so a long message cannot fill the pipe and
    // leave the game stuck while this side waits for it.
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) r.output.append(buffer, n);
    // pclose returns a wait status, which has to be unpacked. A game killed by a signal ends up as
    // -1, or as 128 plus the signal number if the shell reports it; neither matches the 0 or 2
    // expected below.
    const int status = pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

TEST(CommandLineInput, BadOptionsAndValuesExitWithStatus2AndSayWhatIsWrong) {
    TempDir dir;
    dir.Write("content/build.json", R"({"scenes": ["Tiny"]})");
    dir.Write("content/scenes/Tiny.json", R"({"objects": [{"name": "Box"}]})");
    dir.Write("outside.json", R"({"objects": []})");
    // A plain file on the way to a data folder makes it impossible to create that folder, whatever
    // the user's permissions.
    const fs::path blocker = dir.Write("blocker", "a file where a folder is expected");
    // The leading space lets this be appended straight after the options, and the single quotes
    // keep a path with spaces together as one argument.
    const std::string content = " --content '" + (dir.Path() / "content").string() + "'";
    const std::string data = " --data-dir '" + (dir.Path() / "data").string() + "'";
    struct Case {
        const char* name;
        std::string arguments;
        int status;
        std::string says;
    };
    // The status alone cannot tell which argument was refused, so each case also expects a piece
    // of the output, such as the option's name with the value given. The last case expects 0: the
    // problem is reported, yet the run completes.
    const std::vector<Case> cases = {
        {"unknown option", "--headless --fly" + content + data, 2, "--fly"},
        {"frames not a number", "--headless --frames many" + content + data, 2, "--frames"},
        {"negative frames", "--headless --frames -3" + content + data, 2, "--frames"},
        {"seed not a number", "--headless --seed abc --frames 1" + content + data, 2, "--seed"},
        {"size of the wrong form", "--headless --size 10 --frames 1" + content + data, 2, "--size 10: expected WxH"},
        {"size too large", "--headless --size 9000x10 --frames 1" + content + data, 2, "--size 9000x10"},
        {"unknown goal", "--headless --autoplay --goal moon" + content + data, 2, "--goal moon: expected tutorial, dungeon or chain"},
        {"unknown scene", "--headless --scene Moon --frames 1" + content + data, 2, "content/scenes/Moon.json: cannot open the file"},
        {"scene name that leaves the content folder", "--headless --scene ../outside --frames 1" + content + data, 2,
         "scene name: \"../outside\" goes up with \"..\""},
        {"missing content folder", "--headless --frames 1 --content '" + (dir.Path() / "nowhere").string() + "'" + data, 2,
         "the content folder does not exist"},
        {"missing script", "--headless --script '" + (dir.Path() / "none.jsonl").string() + "'" + content + data, 2,
         "Cannot open the script"},
        {"autoplay with automation", "--headless --autoplay --automation" + content + data, 2,
         "--autoplay cannot be combined with --automation"},
        {"screenshot with automation", "--headless --automation --screenshot x.png" + content + data, 2,
         "--screenshot cannot be combined"},
        // A data folder that cannot be made: the run goes on with settings in memory and says so.
        {"data folder under a file", "--headless --frames 3" + content + " --data-dir '" + (blocker / "data").string() + "'", 0,
         "cannot be created"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult r = RunGame(c.arguments);
        EXPECT_EQ(r.status, c.status) << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    }
    // The attempt to make a folder beneath this file must not have replaced or emptied it.
    EXPECT_EQ(ReadFileBytes(blocker), "a file where a folder is expected");
}

// ---- Automation commands -----------------------------------------------------------------------

struct CommandCase {
    const char* line;
    const char* error;  // the start of the answer's error
};

// The test framework calls this to describe a parameter, so a failure shows the JSON line. It is
// found through the parameter's type and therefore has to stay in the same namespace.
void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.line; }

class AutomationInput : public ::testing::TestWithParam<CommandCase> {
protected:
    // UI/Shop really exists, so a case that names it gets past the lookup and fails on the
    // argument that it is about.
    AutomationInput() { w.LoadJson(R"({"objects": [{"name": "UI", "children": [{"name": "Shop"}]}]})"); }
    // Declared before the automation, which is built from this world: members are constructed in
    // this order and destroyed in reverse, so the world outlives its user.
    TestWorld w;
    app::Automation automation{w.World()};
};

TEST_P(AutomationInput, AnswersFalseNamingTheProblemAndChangesNothing) {
    // Taken before the command, so that a step or wait that ran in spite of its bad argument would
    // show as a changed frame count.
    const uint64_t frame = w->Clock().frameCount;
    const app::Json answer = automation.Handle(std::string(GetParam().line));
    ASSERT_TRUE(answer.is_object());
    // The default is true, so an answer without "ok" fails here instead of passing as a refusal.
    EXPECT_EQ(answer.value("ok", true), false) << answer.dump();
    const std::string error = answer.value("error", std::string());
    // Only the start is compared, so an error may go on with details. An answer without an error
    // gives an empty string, which matches none of the expected texts.
    EXPECT_EQ(error.substr(0, std::string(GetParam().error).size()), GetParam().error) << error;
    EXPECT_EQ(w->Clock().frameCount, frame) << "no frame ran";
    EXPECT_FALSE(automation.QuitRequested());
}

// The table goes from unreadable input to wrong types, missing arguments and values out of range.
// An empty line is no JSON at all, while "step" in quotes parses but is not an object. "STEP"
// shows that command names are case-sensitive. The key 32 fails on its type, whereas an empty key
// passes as a string and fails in the lookup. Some numbers sit just past a limit, such as width 0
// where 1 is the least; others, such as 1e12 frames, lie far beyond.
INSTANTIATE_TEST_SUITE_P(
    Table, AutomationInput,
    ::testing::Values(
        CommandCase{"", "malformed JSON"}, CommandCase{"\"step\"", "a command is a JSON object"},
        CommandCase{R"({"cmd": 5})", "\"cmd\" must be a string"},
        CommandCase{R"({"cmd": "STEP"})", "unknown command \"STEP\""},
        CommandCase{R"({"cmd": "step", "frames": -1})", "\"frames\" must be a whole number"},
        CommandCase{R"({"cmd": "step", "frames": 1e12})", "\"frames\" must be a whole number"},
        CommandCase{R"({"cmd": "wait", "seconds": "1"})", "\"seconds\" must be a number"},
        CommandCase{R"({"cmd": "wait"})", "missing \"seconds\""},
        CommandCase{R"({"cmd": "wait", "seconds": 1e9})", "\"seconds\" must be 0..100000"},
        CommandCase{R"({"cmd": "wait_for", "path": "UI/Shop", "active": "yes"})", "\"active\" must be true or false"},
        CommandCase{R"({"cmd": "wait_for", "timeout": -2, "path": "UI"})", "\"timeout\" must be 0..100000"},
        CommandCase{R"({"cmd": "joystick", "x": 2, "y": 0})", "\"x\" and \"y\" must be within -1..1"},
        CommandCase{R"({"cmd": "joystick", "x": "left", "y": 0})", "\"x\" must be a number"},
        CommandCase{R"({"cmd": "joystick", "x": 0})", "missing \"y\""},
        CommandCase{R"({"cmd": "key", "key": 32})", "\"key\" must be a string"},
        CommandCase{R"({"cmd": "key", "key": ""})", "unknown key \"\""},
        CommandCase{R"({"cmd": "tap"})", "\"path\" must be a string"},
        CommandCase{R"({"cmd": "tap", "path": "UI/Shop", "optional": "yes"})", "\"optional\" must be true or false"},
        CommandCase{R"({"cmd": "tap", "path": "@NoSuchType#x"})", "bad index in \"@NoSuchType#x\""},
        CommandCase{R"({"cmd": "press", "path": "UI/Shop", "seconds": 1000})", "\"seconds\" must be 0..600"},
        CommandCase{R"({"cmd": "walk_to", "x": 1})", "missing \"z\""},
        CommandCase{R"({"cmd": "walk_to", "x": 0, "z": 0, "distance": 0})", "\"distance\" must be 0.05..100"},
        CommandCase{R"({"cmd": "list", "path": 3})", "\"path\" must be a string"},
        CommandCase{R"({"cmd": "get", "path": "UI/Shop", "component": "Camera", "field": "x"})", "\"UI/Shop\" has no Camera"},
        CommandCase{R"({"cmd": "set", "path": "UI/Shop", "component": 1, "field": "x"})", "\"component\" must be a string"},
        CommandCase{R"({"cmd": "logs", "since": "start"})", "\"since\" must be a number"},
        CommandCase{R"({"cmd": "load_scene", "name": "../Village"})", "scene \"../Village\" is not in the build list"},
        CommandCase{R"({"cmd": "screenshot", "file": 7})", "\"file\" must be a string"},
        CommandCase{R"({"cmd": "screenshot", "file": "a.png", "width": 0})", "\"width\" and \"height\" must be 1..8192"},
        CommandCase{R"({"cmd": "screenshot", "file": "a.png", "height": 1e6})", "\"width\" and \"height\" must be 1..8192"},
        CommandCase{R"({"cmd": "play", "task": 3})", "\"task\" must be a string"},
        CommandCase{R"({"cmd": "expect"})", "expect needs \"state\", \"log\" or \"path\" with \"text\""},
        CommandCase{R"({"cmd": "expect", "state": [1]})", "\"state\" must be an object of expected values"}));

}  // namespace
}  // namespace lootvale::reliability
