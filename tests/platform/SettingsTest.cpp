/*
 * Exercises a key-value store that answers reads from memory at once and commits changes to a
 * SQLite file from a background writer. Changes made with SetInt, DeleteKey and DeleteAll gather
 * in the current frame; EndFrame hands that frame over without waiting, while Flush hands it over,
 * waits and reports whether it was stored. The tests compare three views of the data: All() in
 * memory, a separate SQLite connection on the same file, and a second Settings opened later. The
 * last tests feed it unusable files, bad rows and commits that are made to fail.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <chrono>
#include <climits>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <thread>

#include "platform/Log.h"
#include "platform/Settings.h"

namespace lootvale::platform {
namespace {

namespace fs = std::filesystem;
using Values = std::map<std::string, int>;

// Reading a folder as a list of names lets the bad-file test compare before and after in the same
// way for a file and for a directory. A file that cannot be opened reads as an empty string.
std::string ReadBytes(const fs::path& file) {
    if (fs::is_directory(file)) {  // a folder's "content": what it holds
        std::string names;
        for (const auto& entry : fs::directory_iterator(file))
            names += entry.path().filename().string() + "\n";
        return names;
    }
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A second, independent connection: what is really committed, as another process would see it.
class RawDb {
public:
    explicit RawDb(const fs::path& file) {
        EXPECT_EQ(sqlite3_open_v2(file.c_str(), &_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
                  SQLITE_OK);
    }
    ~RawDb() { sqlite3_close(_db); }
    void Exec(const std::string& sql) {
        char* error = nullptr;
        // SQLite allocates the message only on failure and the caller has to free it; freeing the
        // null left by a success does nothing.
        EXPECT_EQ(sqlite3_exec(_db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
            << (error ? error : "");
        sqlite3_free(error);
    }
    // One statement reads one snapshot.
    Values Read(const char* where = "") {
        Values values;
        sqlite3_stmt* stmt = nullptr;
        std::string sql = std::string("SELECT key, value FROM settings ") + where;
        EXPECT_EQ(sqlite3_prepare_v2(_db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(_db);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            // The length comes from SQLite and not from the first zero byte, so a key such as
            // "nul\0inside" keeps all 10 of its bytes.
            std::string key(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)),
                            sqlite3_column_bytes(stmt, 0));
            values[key] = sqlite3_column_int(stmt, 1);
        }
        // Finalizing ends the statement's read transaction. Without it the connection would stay
        // on its old snapshot and later reads would miss new commits.
        sqlite3_finalize(stmt);
        return values;
    }

private:
    sqlite3* _db = nullptr;
};

// A map ignores the order in which All() lists its pairs, so tests compare content only.
Values AsMap(const std::vector<std::pair<std::string, int>>& all) { return {all.begin(), all.end()}; }

// Gives each test a fresh temporary directory, so database files, journals and moved-aside copies
// from one test cannot reach another.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "lootvale-settings-XXXXXX").string();
        // mkdtemp replaces the six X characters inside the buffer it is given, so pattern holds
        // the real directory name afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        _dir = pattern;
    }
    void TearDown() override { fs::remove_all(_dir); }

    fs::path DbFile() const { return _dir / "settings.db"; }
    // Everything in the data directory whose name starts with "settings.db.corrupt-".
    std::vector<fs::path> MovedAside() const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(_dir))
            if (entry.path().filename().string().rfind("settings.db.corrupt-", 0) == 0)
                found.push_back(entry.path());
        // A path sorts before the same path with more text after it, so a moved database comes
        // first and its "-wal" companion second; the bad-file test relies on these positions.
        std::sort(found.begin(), found.end());
        return found;
    }

    fs::path _dir;
};

TEST_F(SettingsTest, ValuesSurviveReopen) {
    // Keys come from content (builder names), so any text must round-trip and stay data, not SQL.
    const Values written = {
        {"_coins", INT_MAX},
        {"_diamonds", INT_MIN},
        {"PlayerHealth", 0},
        {"Builder's \"Hut\"'); DROP TABLE settings; --", -3},
        {"Кузница", 7},
        {"", 11},
        {std::string("nul\0inside", 10), 12},
        {std::string(1000, 'k'), 13},
    };
    {
        Settings settings(DbFile());
        for (const auto& [key, value] : written) settings.SetInt(key, value);
        settings.SetInt("removed", 1);
        settings.EndFrame();
        // The key was handed over with the previous frame and its deletion sits in a frame that is
        // never ended, so it stays deleted after reopening only if the destructor stores that last
        // frame, and after the earlier one.
        settings.DeleteKey("removed");
        // No Flush: the destructor must store the last frame too.
    }
    Settings reopened(DbFile());
    EXPECT_EQ(AsMap(reopened.All()), written);
    EXPECT_FALSE(reopened.HasKey("removed"));
    EXPECT_EQ(reopened.GetInt("removed", 42), 42);
    EXPECT_EQ(reopened.GetInt("Кузница", 42), 7);
    EXPECT_TRUE(MovedAside().empty());
}

TEST_F(SettingsTest, FrameReachesDiskOnlyOnceHandedOver) {
    Settings settings(DbFile());
    settings.SetInt("a", 1);
    settings.SetInt("b", 2);
    ASSERT_TRUE(settings.Flush());

    settings.SetInt("a", 10);  // this frame is not ended
    settings.SetInt("c", 3);
    EXPECT_EQ(settings.GetInt("a"), 10) << "a write is visible at once";
    EXPECT_TRUE(settings.HasKey("c"));
    // The second connection still sees a as 1 and no c, because the open frame lives only in
    // memory. The Flush below hands that frame over itself, with no EndFrame before it.
    RawDb raw(DbFile());
    EXPECT_EQ(raw.Read(), (Values{{"a", 1}, {"b", 2}}));

    ASSERT_TRUE(settings.Flush());
    EXPECT_EQ(raw.Read(), (Values{{"a", 10}, {"b", 2}, {"c", 3}}));
}

TEST_F(SettingsTest, EveryFrameIsCommittedAsOneTransaction) {
    // Frame f writes value f to every key. Another connection keeps looking while the frame is being
    // committed: each snapshot must hold every key from one single frame, never a frame half stored.
    constexpr int kKeys = 50;
    constexpr int kFrames = 40;
    constexpr int kMaxLooks = 100000;  // per frame; only a writer that never commits runs out
    std::vector<std::string> keys;
    for (int i = 0; i < kKeys; ++i) keys.push_back("key" + std::to_string(i));

    Settings settings(DbFile());
    ASSERT_TRUE(settings.Flush());  // the table exists before the first look
    RawDb raw(DbFile());
    for (int frame = 1; frame <= kFrames; ++frame) {
        for (const auto& key : keys) settings.SetInt(key, frame);
        settings.EndFrame();
        int seen = 0;
        // The look count is a bound against hanging, not a number of expected reads: the loop
        // leaves as soon as a snapshot shows the current frame.
        for (int look = 0; look < kMaxLooks && seen != frame; ++look) {
            Values snapshot = raw.Read();
            // Before the first frame is committed the table exists but has no rows, which is a
            // valid state and not a half-stored frame.
            if (snapshot.empty()) continue;
            // The size check catches a first frame stored in part. From the second frame on all 50
            // keys are present anyway, and only the comparison of values can reveal a mixture such
            // as some keys at 7 and others at 8.
            ASSERT_EQ(snapshot.size(), keys.size()) << "frame " << frame;
            seen = snapshot.begin()->second;
            for (const auto& [key, value] : snapshot)
                ASSERT_EQ(value, seen) << key << " during frame " << frame;
        }
        ASSERT_EQ(seen, frame) << "the frame was never committed";
    }
}

// After a commit the writer looks for work by itself for a while, and frames handed over then do
// not wake it; once it has gone back to sleep, a hand-over has to wake it again.
TEST_F(SettingsTest, FramesAreStoredWhileTheWriterStaysUpAndAfterItSleeps) {
    Settings settings(DbFile());
    ASSERT_TRUE(settings.Flush());
    RawDb raw(DbFile());
    // Polls through the second connection until the table holds exactly this one value. It looks
    // at least once, even with a limit of zero, and returns false once the time is up.
    auto storedWithin = [&](int value, std::chrono::milliseconds limit) {
        const auto until = std::chrono::steady_clock::now() + limit;
        do {
            if (raw.Read() == Values{{"a", value}}) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        } while (std::chrono::steady_clock::now() < until);
        return false;
    };
    settings.SetInt("a", 1);
    settings.EndFrame();
    ASSERT_TRUE(storedWithin(1, std::chrono::seconds(5))) << "a sleeping writer was not woken";
    settings.SetInt("a", 2);
    settings.EndFrame();
    EXPECT_TRUE(storedWithin(2, Settings::kLinger)) << "handed over while the writer was up";
    // The writer stays up for kLinger after a commit; the four extra poll intervals leave room for
    // it to notice that the time is over and go to sleep.
    std::this_thread::sleep_for(Settings::kLinger + 4 * Settings::kLingerPoll);
    settings.SetInt("a", 3);
    settings.EndFrame();
    EXPECT_TRUE(storedWithin(3, Settings::kLinger)) << "handed over after the writer went to sleep";
}

// A script of frame-thread calls; an EndFrame step hands the frame over.
struct Step {
    enum Kind { Set, Delete, DeleteAll, EndFrame } kind;
    std::string key{};
    int value = 0;
};
struct OrderCase {
    const char* name;
    std::vector<Step> steps;
    Values expected;
};

TEST_F(SettingsTest, ChangesApplyInTheOrderMade) {
    // Each script leaves its last frame open, so the Flush below has to hand it over. In
    // SetDeleteAllSetInOneFrame a is set, everything is cleared and b is set, leaving only b=2.
    // The two SameValueAgain cases set a to the 1 it once had: a store that skipped the write as
    // unchanged would lose the key, because the deletion in between would still be applied.
    const std::vector<OrderCase> cases = {
        {"DeleteAllThenSetInNextFrame",
         {{Step::Set, "a", 1}, {Step::Set, "b", 2}, {Step::EndFrame}, {Step::DeleteAll}, {Step::Set, "c", 3}},
         {{"c", 3}}},
        {"SetDeleteAllSetInOneFrame",
         {{Step::Set, "a", 1}, {Step::DeleteAll}, {Step::Set, "b", 2}},
         {{"b", 2}}},
        {"DeleteAllAloneClearsStoredKeys",
         {{Step::Set, "a", 1}, {Step::Set, "b", 2}, {Step::EndFrame}, {Step::DeleteAll}},
         {}},
        {"DeleteThenSetSameKey",
         {{Step::Set, "a", 1}, {Step::EndFrame}, {Step::Delete, "a"}, {Step::Set, "a", 5}},
         {{"a", 5}}},
        {"SetThenDeleteSameKey",
         {{Step::Set, "a", 1}, {Step::EndFrame}, {Step::Set, "a", 2}, {Step::Delete, "a"}},
         {}},
        {"SameValueAgainAfterDeleteAll",
         {{Step::Set, "a", 1}, {Step::EndFrame}, {Step::DeleteAll}, {Step::Set, "a", 1}},
         {{"a", 1}}},
        {"SameValueAgainAfterDelete",
         {{Step::Set, "a", 1}, {Step::EndFrame}, {Step::Delete, "a"}, {Step::EndFrame}, {Step::Set, "a", 1}},
         {{"a", 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The side files go together with the database; a leftover write-ahead log would belong to
        // the previous case. Removing a file that does not exist is no error here.
        fs::remove(DbFile());
        fs::remove(DbFile().string() + "-wal");
        fs::remove(DbFile().string() + "-shm");
        {
            Settings settings(DbFile());
            for (const Step& step : c.steps) {
                switch (step.kind) {
                    case Step::Set:
                        settings.SetInt(step.key, step.value);
                        break;
                    case Step::Delete:
                        settings.DeleteKey(step.key);
                        break;
                    case Step::DeleteAll:
                        settings.DeleteAll();
                        break;
                    case Step::EndFrame:
                        settings.EndFrame();
                        break;
                }
            }
            EXPECT_EQ(AsMap(settings.All()), c.expected) << "in memory";
            ASSERT_TRUE(settings.Flush());
            // The temporary connection closes at the end of this statement, before Settings is
            // destroyed and the file is opened again.
            EXPECT_EQ(RawDb(DbFile()).Read(), c.expected) << "on disk";
        }
        EXPECT_EQ(AsMap(Settings(DbFile()).All()), c.expected) << "after reopening";
    }
}

// ---- Bad files -------------------------------------------------------------------------------

void MakeSettingsDb(const fs::path& file, const std::string& extraSql = "") {
    RawDb raw(file);
    // The page size has to be set before the first table is created, since it is fixed once the
    // database has content. The DamagedPages case computes its offset from 4096-byte pages.
    raw.Exec("PRAGMA page_size=4096");
    raw.Exec("CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL) WITHOUT ROWID");
    if (!extraSql.empty()) raw.Exec(extraSql);
}

// One way to spoil the database: make builds the bad file at the given path, and problem is the
// part of the error line that names the reason.
struct BadFileCase {
    const char* name;
    std::function<void(const fs::path& db)> make;
    const char* problem;  // expected in the error line
};

TEST_F(SettingsTest, BadFileIsMovedAsideAndAFreshOneWorks) {
    const std::vector<BadFileCase> cases = {
        {"Garbage", [](const fs::path& db) { WriteBytes(db, std::string(3000, 'x') + "not a database"); },
         "is not a settings database: it is not a SQLite file"},
        {"TooShortToBeADatabase", [](const fs::path& db) { WriteBytes(db, "SQLite"); }, "too short"},
        {"DirectoryInItsPlace",
         [](const fs::path& db) {
             fs::create_directories(db);
             WriteBytes(db / "note.txt", "someone's folder");
         },
         "it is a directory"},
        {"DamagedPages",
         [](const fs::path& db) {
             MakeSettingsDb(db,
                            "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 2000) "
                            "INSERT INTO settings SELECT 'key' || i, i FROM c");
             std::string bytes = ReadBytes(db);
             // The damage starts at byte 12388, which is 100 bytes into the fourth page. More than
             // four pages are required so that the 64 overwritten bytes fall inside the file and
             // on a page in use.
             ASSERT_GT(bytes.size(), 4096u * 4);
             bytes.replace(4096 * 3 + 100, 64, std::string(64, '\xff'));
             WriteBytes(db, bytes);
         },
         "integrity check"},
        {"WrongColumns",
         [](const fs::path& db) {
             RawDb raw(db);
             // Valid SQLite with a table of the right name, so only a look at the columns can tell
             // that it is not a settings table.
             raw.Exec("CREATE TABLE settings(name TEXT, amount REAL)");
             raw.Exec("INSERT INTO settings VALUES('_coins', 1.5)");
         },
         "table settings has columns (name TEXT, amount REAL)"},
        {"TriggerOnTheTable",
         [](const fs::path& db) {
             MakeSettingsDb(db,
                            "CREATE TABLE log(k TEXT); CREATE TRIGGER spy AFTER INSERT ON settings "
                            "BEGIN INSERT INTO log VALUES(new.key); END");
         },
         "unexpected trigger spy"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case leaves its new database and the moved-aside copy, which may be a
        // folder with content, so each entry is removed recursively.
        for (const auto& entry : fs::directory_iterator(_dir)) fs::remove_all(entry.path());
        c.make(DbFile());
        // Taken before Settings opens the path, because afterwards a fresh database stands there.
        const std::string original = ReadBytes(DbFile());
        // Only one case adds a journal. It must move along with its database: left behind, it
        // would lie beside the fresh file under the name SQLite uses for that file's own log.
        const bool withWal = std::string(c.name) == "Garbage";
        if (withWal) WriteBytes(DbFile().string() + "-wal", "stale journal of the bad file");

        {
            LogCapture log;
            Settings settings(DbFile());
            EXPECT_TRUE(settings.All().empty());

            std::vector<fs::path> moved = MovedAside();
            ASSERT_EQ(moved.size(), withWal ? 2u : 1u);
            EXPECT_EQ(ReadBytes(moved[0]), original) << "the old file is kept as it was";
            if (withWal) {
                EXPECT_EQ(moved[1], moved[0].string() + "-wal");
                EXPECT_EQ(ReadBytes(moved[1]), "stale journal of the bad file");
            }
            ASSERT_EQ(log.Count(LogLevel::Error), 1u);
            // The error has to be the first line captured; it must name the path, the reason and
            // the place the old file went to.
            const std::string& line = log.Lines().front().text;
            EXPECT_NE(line.find(DbFile().string()), std::string::npos) << line;
            EXPECT_NE(line.find(c.problem), std::string::npos) << line;
            EXPECT_NE(line.find(moved[0].string()), std::string::npos) << line;

            settings.SetInt("_coins", 5);
            EXPECT_TRUE(settings.Flush());
        }
        LogCapture log;
        Settings reopened(DbFile());
        EXPECT_EQ(AsMap(reopened.All()), (Values{{"_coins", 5}}));
        // The second opening has to be quiet and move nothing more, which shows that the
        // replacement passes the same checks the bad file failed.
        EXPECT_EQ(log.Count(LogLevel::Error), 0u);
        EXPECT_EQ(MovedAside().size(), withWal ? 2u : 1u);
    }
}

TEST_F(SettingsTest, UnusableLocationKeepsSettingsInMemory) {
    WriteBytes(_dir / "blocker", "a file where the data directory should be");
    // The parent of this path is a regular file, so the directory can neither be created nor
    // opened, and nothing can be moved aside either.
    const fs::path file = _dir / "blocker" / "settings.db";
    LogCapture log;
    {
        Settings settings(file);
        ASSERT_EQ(log.Count(LogLevel::Error), 1u);
        EXPECT_NE(log.Lines().front().text.find(file.string()), std::string::npos)
            << log.Lines().front().text;
        EXPECT_NE(log.Lines().front().text.find("in memory only"), std::string::npos)
            << log.Lines().front().text;

        settings.SetInt("_coins", 3);
        EXPECT_EQ(settings.GetInt("_coins"), 3);
        EXPECT_FALSE(settings.Flush()) << "nothing can be stored, and Flush says so";
    }
    // The file in the way keeps its content; the fallback to memory must not clear a place for
    // itself.
    EXPECT_EQ(ReadBytes(_dir / "blocker"), "a file where the data directory should be");
    EXPECT_TRUE(MovedAside().empty());
}

TEST_F(SettingsTest, UnreadableRowsAreSkippedAndTheRestKept) {
    // SQLite keeps a value that does not convert to an integer as it is, even in an INTEGER
    // column, so 'abc' stays text and 1.5 stays a fraction. 1099511627776 is 2 to the power of 40:
    // an integer, but too large for 32 bits.
    MakeSettingsDb(DbFile(),
                   "INSERT INTO settings VALUES('good', 5), ('words', 'abc'), ('huge', 1099511627776), "
                   "('fraction', 1.5)");
    LogCapture log;
    Settings settings(DbFile());
    EXPECT_EQ(AsMap(settings.All()), (Values{{"good", 5}}));
    EXPECT_TRUE(MovedAside().empty());
    EXPECT_EQ(log.Count(LogLevel::Error), 3u);
    EXPECT_TRUE(log.ContainsSubstring("key \"words\": \"abc\" is not a 32-bit integer"));
    EXPECT_TRUE(log.ContainsSubstring("key \"huge\""));
    EXPECT_TRUE(log.ContainsSubstring("key \"fraction\""));

    // The skipped rows are still replaceable and deletable.
    settings.SetInt("huge", 1);
    settings.DeleteKey("words");
    ASSERT_TRUE(settings.Flush());
    RawDb raw(DbFile());
    // The fraction row was never touched and is still in the table. The filter leaves it out,
    // because Read would turn 1.5 into 1.
    EXPECT_EQ(raw.Read("WHERE key <> 'fraction'"), (Values{{"good", 5}, {"huge", 1}}));
}

TEST_F(SettingsTest, FailedCommitIsKeptAndRetriedWithTheNext) {
    LogCapture log;
    Settings settings(DbFile());
    ASSERT_TRUE(settings.Flush());
    RawDb raw(DbFile());

    settings.SetFaultInjection(true);
    settings.SetInt("a", 1);
    settings.SetInt("b", 2);
    // Flush reports the failure, and the whole frame counts as unstored: the message speaks of
    // both changes and the table stays empty.
    EXPECT_FALSE(settings.Flush());
    EXPECT_TRUE(
        log.ContainsSubstring(DbFile().string() + ": could not store 2 changes (database or disk is full)"));
    EXPECT_EQ(settings.GetInt("a"), 1) << "memory keeps the changes";
    EXPECT_TRUE(raw.Read().empty());

    // The waiting frame still holds b=2, so this deletion has to be applied after it. Once storing
    // works again the result is a=1, c=3 and d=4, without b.
    settings.DeleteKey("b");  // still failing: both frames wait together
    settings.SetInt("c", 3);
    EXPECT_FALSE(settings.Flush());
    EXPECT_TRUE(raw.Read().empty());

    settings.SetFaultInjection(false);
    settings.SetInt("d", 4);
    EXPECT_TRUE(settings.Flush());
    const Values expected = {{"a", 1}, {"c", 3}, {"d", 4}};
    EXPECT_EQ(raw.Read(), expected);
    EXPECT_EQ(AsMap(settings.All()), expected);
}

TEST_F(SettingsTest, FailedDeleteAllIsRetriedInOrder) {
    Settings settings(DbFile());
    settings.SetInt("old", 1);
    ASSERT_TRUE(settings.Flush());

    settings.SetFaultInjection(true);
    // The order inside the kept frame matters on the retry: clearing first and then setting new
    // leaves new=2, while the reverse would leave an empty table. If the clearing were dropped,
    // old=1 would still be there.
    settings.DeleteAll();
    settings.SetInt("new", 2);
    EXPECT_FALSE(settings.Flush());
    settings.SetFaultInjection(false);
    EXPECT_TRUE(settings.Flush()) << "a flush retries even when the frame wrote nothing";
    EXPECT_EQ(RawDb(DbFile()).Read(), (Values{{"new", 2}}));
}

}  // namespace
}  // namespace lootvale::platform
