/*
 * Tests the progression-event queue kept in a SQLite file and the command that prints it. The
 * fixture gives each test its own directory; a test queues events through a client, then reads the
 * file back with Analytics::ReadQueue, which needs just the path. RawDb opens the same file beside
 * the client to plant other schemas, hold a lock or add a row the client would not write. Storing
 * happens behind AddProgressionEvent's back, so a test flushes, destroys the client or polls
 * before it looks at the file.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "app/AnalyticsCommand.h"
#include "platform/Analytics.h"
#include "platform/Log.h"
#include "support/TestWorld.h"

namespace lootvale::platform {
namespace {

namespace fs = std::filesystem;
using lootvale::testing::ReadFileBytes;
using lootvale::testing::TempDir;

// Another connection, as another process would see the file.
class RawDb {
public:
    // Creates the file when it is missing, so the bad-file cases can build a database from
    // nothing. The check is an EXPECT because gtest's fatal assertions cannot be used in a
    // constructor.
    explicit RawDb(const fs::path& file) {
        EXPECT_EQ(sqlite3_open_v2(file.c_str(), &_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
                  SQLITE_OK);
    }
    // Closing matters to the tests that compare file bytes: when the last connection to a WAL
    // database closes, SQLite copies the log into the main file. The close succeeds only once all
    // statements are finalized, which Text takes care of.
    ~RawDb() { sqlite3_close(_db); }
    void Exec(const std::string& sql) {
        char* error = nullptr;
        // sqlite3_exec allocates the error text and leaves it to the caller to free. On success
        // the pointer stays null, which sqlite3_free accepts.
        EXPECT_EQ(sqlite3_exec(_db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
            << (error ? error : "");
        sqlite3_free(error);
    }
    // Returns the first column of the first row. No row, a NULL value and a statement that failed
    // to prepare all give an empty string, so a caller cannot tell them apart; the last one also
    // fails the test.
    std::string Text(const std::string& sql) {
        sqlite3_stmt* stmt = nullptr;
        std::string out;
        EXPECT_EQ(sqlite3_prepare_v2(_db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(_db);
        // The text belongs to the statement and dies with it, so it is copied into out before the
        // finalize below.
        if (sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_text(stmt, 0))
            out = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        sqlite3_finalize(stmt);
        return out;
    }

private:
    sqlite3* _db = nullptr;
};

// The part of a stored event that tests compare as a whole list. Session, sequence number and time
// are checked separately where they matter.
struct Sent {
    ProgressionStatus status;
    std::string first;
    std::string second;
};

// Keeps the order in which ReadQueue returns the events. A read error or a skipped row fails the
// calling test here, so a match on the remaining rows cannot hide it.
std::vector<Sent> Stored(const fs::path& file) {
    auto queue = Analytics::ReadQueue(file);
    EXPECT_EQ(queue.error, "");
    EXPECT_TRUE(queue.problems.empty());
    std::vector<Sent> out;
    for (const auto& e : queue.events) out.push_back({e.status, e.progression01, e.progression02});
    return out;
}

// Comparing two vectors of Sent needs this operator, found through the namespace of Sent.
bool operator==(const Sent& a, const Sent& b) {
    return a.status == b.status && a.first == b.first && a.second == b.second;
}
// gtest picks this up by name for its failure messages, in place of a dump of bytes. After the
// status name comes "(Level_2, PlayTime_62)", or "(Level_3)" when there is no second name.
void PrintTo(const Sent& s, std::ostream* os) {
    *os << ProgressionStatusName(s.status) << "(" << s.first << (s.second.empty() ? "" : ", " + s.second)
        << ")";
}

class AnalyticsTest : public ::testing::Test {
protected:
    fs::path DbFile() const { return _dir.Path() / Analytics::kFileName; }
    // Collects databases that were renamed as corrupt. Their -wal and -shm companions are left
    // out, or one moved database could count as up to three. The order is whatever the directory
    // gives, so callers expect none or one.
    std::vector<fs::path> MovedAside() const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(_dir.Path())) {
            const std::string name = entry.path().filename().string();
            auto endsWith = [&](std::string_view tail) {
                // The length is checked first because the subtraction is unsigned and would wrap
                // for a name shorter than the tail.
                return name.size() >= tail.size() &&
                       name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
            };
            if (name.rfind("analytics.db.corrupt-", 0) == 0 && !endsWith("-wal") && !endsWith("-shm"))
                found.push_back(entry.path());
        }
        return found;
    }
    TempDir _dir;
};

TEST_F(AnalyticsTest, QueueSurvivesRestartInOrderWithSessionsAndSequenceNumbers) {
    std::string firstSession;
    {
        // The inner block stands for one run of the game: its end destroys the client, and the
        // next block opens the same file again.
        Analytics analytics(DbFile());
        analytics.Initialize();
        firstSession = analytics.SessionId();
        EXPECT_TRUE(analytics.AddProgressionEvent(ProgressionStatus::Start, "Level_2"));
        EXPECT_TRUE(analytics.AddProgressionEvent(ProgressionStatus::Complete, "Level_2", "PlayTime_62"));
        // No Flush: the destructor must store what is still queued.
    }
    {
        Analytics analytics(DbFile());
        analytics.Initialize();
        EXPECT_NE(analytics.SessionId(), firstSession);
        EXPECT_TRUE(analytics.AddProgressionEvent(ProgressionStatus::Fail, "Level_3", "PlayTime_0"));
        ASSERT_TRUE(analytics.Flush());
    }

    auto queue = Analytics::ReadQueue(DbFile());
    ASSERT_EQ(queue.error, "");
    // Fatal, because the checks below index the first three events.
    ASSERT_EQ(queue.events.size(), 3u);
    EXPECT_EQ(Stored(DbFile()), (std::vector<Sent>{{ProgressionStatus::Start, "Level_2", ""},
                                                   {ProgressionStatus::Complete, "Level_2", "PlayTime_62"},
                                                   {ProgressionStatus::Fail, "Level_3", "PlayTime_0"}}));
    EXPECT_EQ(queue.events[0].session, firstSession);
    EXPECT_EQ(queue.events[1].session, firstSession);
    EXPECT_NE(queue.events[2].session, firstSession);
    // Numbers belong to a session, not to the file: the first run takes 1 and 2, and the second
    // run starts again at 1.
    EXPECT_EQ(queue.events[0].seq, 1);
    EXPECT_EQ(queue.events[1].seq, 2);
    EXPECT_EQ(queue.events[2].seq, 1) << "each session counts its own events";
    EXPECT_GT(queue.events[0].timeMs, 1'600'000'000'000) << "stamped with the wall clock in ms";
    // Not strictly less, since both events may be stamped within the same millisecond.
    EXPECT_LE(queue.events[0].timeMs, queue.events[2].timeMs);
    // WAL mode is recorded in the database file, so a fresh connection sees what the client chose.
    EXPECT_EQ(RawDb(DbFile()).Text("PRAGMA journal_mode"), "wal");
    EXPECT_TRUE(MovedAside().empty());
}

TEST_F(AnalyticsTest, EventsReachTheDiskWithoutAFlushWhileTheWriterLooksForMore) {
    Analytics analytics(DbFile());
    analytics.Initialize();
    ASSERT_TRUE(analytics.AddProgressionEvent(ProgressionStatus::Start, "Level_2"));
    // Brings the writer to the moment just after a commit, which is the state the rest of the test
    // is about.
    ASSERT_TRUE(analytics.Flush());
    // Right after a commit the writer looks for new events itself and is not woken for them: each
    // of these must still be stored in good time, with no flush to push it.
    const auto storedWithin = [&](size_t count) {
        // Polls up to 200 times with 5 ms between looks, so it gives up after a second or a little
        // more. Returning early keeps the usual run short.
        for (int i = 0; i < 200; ++i) {
            if (Analytics::ReadQueue(DbFile()).events.size() >= count) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    };
    ASSERT_TRUE(analytics.AddProgressionEvent(ProgressionStatus::Complete, "Level_2", "PlayTime_62"));
    EXPECT_TRUE(storedWithin(2));
    // Sent as soon as the previous event is seen in the file, so it too arrives shortly after a
    // commit.
    ASSERT_TRUE(analytics.AddProgressionEvent(ProgressionStatus::Start, "Level_3"));
    EXPECT_TRUE(storedWithin(3));
    EXPECT_EQ(Stored(DbFile()), (std::vector<Sent>{{ProgressionStatus::Start, "Level_2", ""},
                                                   {ProgressionStatus::Complete, "Level_2", "PlayTime_62"},
                                                   {ProgressionStatus::Start, "Level_3", ""}}));
}

TEST_F(AnalyticsTest, RefusesBadNamesWithAWarningNamingThem) {
    // Exactly at the limit. It appears below with one more character among the refused names and
    // as it is among the accepted ones, which pins the limit as inclusive.
    const std::string longest(Analytics::kMaxNameLength, 'a');
    struct Case {
        std::string name;
        // Null skips the check of the quoted name, as for the overlong one.
        const char* shownInWarning;  // how the warning quotes it
    };
    // Covers an empty name, characters outside letters, digits and underscore, and one character
    // too many. The last entry passes its length of 8 explicitly; without it the string would end
    // at the zero byte and become "Level", a valid name.
    const std::vector<Case> bad = {
        {"", "\"\""},
        {"Level 2", "\"Level 2\""},
        {"Level-2", "\"Level-2\""},
        {"Level_2'); DROP TABLE events; --", "\"Level_2'); DROP TABLE events; --\""},
        {longest + "a", nullptr},
        {"Lével_2", "\"Lével_2\""},
        {"Level\n2", "\"Level\\n2\""},
        {std::string("Level\0_2", 8), "\"Level\\u0000_2\""},
    };
    Analytics analytics(DbFile());
    analytics.Initialize();
    LogCapture log;
    for (const Case& c : bad) {
        SCOPED_TRACE(c.name);
        // The count of two below is for this name alone: one warning from each of the two calls.
        log.Clear();
        EXPECT_FALSE(analytics.AddProgressionEvent(ProgressionStatus::Start, c.name));
        // A bad second name refuses the whole event too.
        EXPECT_FALSE(analytics.AddProgressionEvent(ProgressionStatus::Complete, "Level_1", c.name));
        ASSERT_EQ(log.Count(LogLevel::Warning), 2u);
        for (const auto& line : log.Lines()) {
            EXPECT_NE(line.text.find("refused the progression event"), std::string::npos) << line.text;
            // A line break inside a name must be escaped in the warning, or it would split the log
            // entry.
            EXPECT_EQ(line.text.find('\n'), std::string::npos) << "one line per warning";
            if (c.shownInWarning)
                EXPECT_NE(line.text.find(std::string("name ") + c.shownInWarning), std::string::npos)
                    << line.text;
        }
    }
    // The edges of what is allowed: a single underscore, a single digit, and the longest name.
    const std::vector<std::string> good = {"Level_2", "PlayTime_0", "_", "9", longest};
    for (const auto& name : good)
        EXPECT_TRUE(analytics.AddProgressionEvent(ProgressionStatus::Start, name)) << name;
    ASSERT_TRUE(analytics.Flush());

    std::vector<Sent> expected;
    for (const auto& name : good) expected.push_back({ProgressionStatus::Start, name, ""});
    EXPECT_EQ(Stored(DbFile()), expected) << "refused events are not queued";
    // Eight bad names tried twice make 16 refusals, yet the count is 5, one for each good name.
    EXPECT_EQ(analytics.EventCount(), static_cast<int64_t>(good.size())) << "refused events take no number";
}

TEST_F(AnalyticsTest, EventsBeforeInitializeAreRefused) {
    Analytics analytics(DbFile());
    LogCapture log;
    EXPECT_FALSE(analytics.AddProgressionEvent(ProgressionStatus::Start, "Level_1"));
    EXPECT_TRUE(log.ContainsSubstring(
        "refused the progression event (start, \"Level_1\"): the client is not initialised"));
    // With nothing queued a flush has nothing to fail on, so it succeeds even here, and it must
    // not create the file.
    EXPECT_TRUE(analytics.Flush());
    EXPECT_FALSE(fs::exists(DbFile())) << "nothing opened before Initialize";

    analytics.Initialize();
    analytics.Initialize();  // again: nothing changes
    EXPECT_TRUE(analytics.AddProgressionEvent(ProgressionStatus::Start, "Level_1"));
    ASSERT_TRUE(analytics.Flush());
    // One event, not two: the one refused before Initialize was not held back to be stored later.
    EXPECT_EQ(Stored(DbFile()).size(), 1u);
}

TEST_F(AnalyticsTest, BadFileIsMovedAsideUntouchedAndAFreshQueueStarted) {
    struct Case {
        const char* name;
        // Builds the bad file at the given path and must have closed it on return, as its bytes
        // are read straight afterwards.
        std::function<void(const fs::path&)> make;
    };
    const std::vector<Case> cases = {
        {"NotSqlite",
         [](const fs::path& f) { std::ofstream(f, std::ios::binary) << "this is no database\n"; }},
        {"CutShort", [](const fs::path& f) { std::ofstream(f, std::ios::binary) << "SQLite for"; }},
        {"OtherTable",
         [](const fs::path& f) {
             RawDb raw(f);
             raw.Exec("CREATE TABLE events(id INTEGER PRIMARY KEY, payload BLOB)");
             raw.Exec("INSERT INTO events(payload) VALUES(x'00ff')");
         }},
        {"TriggerOnEvents",
         [](const fs::path& f) {
             RawDb raw(f);
             raw.Exec(
                 "CREATE TABLE events(id INTEGER PRIMARY KEY, session TEXT NOT NULL, seq INTEGER NOT NULL, "
                 "time_ms INTEGER NOT NULL, kind TEXT NOT NULL, status TEXT NOT NULL, progression01 TEXT NOT "
                 "NULL, "
                 "progression02 TEXT, UNIQUE(session, seq))");
             raw.Exec("CREATE TABLE spy(x)");
             // The trigger sets this case apart from a plain events table: it would write to spy
             // on each insert the client makes.
             raw.Exec(
                 "CREATE TRIGGER copy AFTER INSERT ON events BEGIN INSERT INTO spy VALUES(new.session); END");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture and so one directory. A file moved aside by an earlier case
        // would otherwise be counted again below.
        for (const auto& entry : fs::directory_iterator(_dir.Path())) fs::remove_all(entry.path());
        c.make(DbFile());
        const std::string before = ReadFileBytes(DbFile());

        LogCapture log;
        {
            // The client is destroyed before the checks, so nothing holds the files while their
            // bytes are compared.
            Analytics analytics(DbFile());
            analytics.Initialize();
            EXPECT_TRUE(analytics.AddProgressionEvent(ProgressionStatus::Start, "Level_1"));
            ASSERT_TRUE(analytics.Flush());
        }
        auto moved = MovedAside();
        ASSERT_EQ(moved.size(), 1u);
        EXPECT_EQ(ReadFileBytes(moved[0]), before) << "what was there is kept as it was";
        EXPECT_TRUE(log.ContainsSubstring("analytics: " + DbFile().string()));
        EXPECT_TRUE(
            log.ContainsSubstring("moved it aside to " + moved[0].string() + " and started a fresh one"));
        // The event queued while the bad file was being replaced lands in the fresh one.
        EXPECT_EQ(Stored(DbFile()), (std::vector<Sent>{{ProgressionStatus::Start, "Level_1", ""}}));
    }
}

TEST_F(AnalyticsTest, FailedCommitKeepsEventsAndStoresThemLater) {
    AnalyticsOptions options;
    options.busyTimeoutMs = 0;  // a held lock fails the commit at once instead of after a wait
    Analytics analytics(DbFile(), options);
    analytics.Initialize();
    ASSERT_TRUE(analytics.AddProgressionEvent(ProgressionStatus::Start, "Level_1"));
    // Stored while nothing holds a lock, so the database exists before the blocker opens it.
    ASSERT_TRUE(analytics.Flush());

    RawDb blocker(DbFile());
    // Takes SQLite's write lock at once rather than at the first write. A second writer is then
    // refused as busy until the COMMIT below.
    blocker.Exec("BEGIN IMMEDIATE");
    LogCapture log;
    EXPECT_TRUE(analytics.AddProgressionEvent(ProgressionStatus::Fail, "Level_1", "PlayTime_3"));
    EXPECT_FALSE(analytics.Flush());
    EXPECT_TRUE(log.ContainsSubstring("could not store 1 events"));
    EXPECT_TRUE(analytics.AddProgressionEvent(ProgressionStatus::Start, "Level_2"));
    // Two events are waiting by now: the one kept from the failed commit and the new one. That is
    // the 2 in the recovery message checked at the end.
    EXPECT_FALSE(analytics.Flush());
    EXPECT_EQ(log.Count(LogLevel::Error), 1u) << "a failure that goes on is said once";
    blocker.Exec("COMMIT");

    ASSERT_TRUE(analytics.Flush());
    // The kept event comes before the newer one, so a failure does not change the order.
    EXPECT_EQ(Stored(DbFile()), (std::vector<Sent>{{ProgressionStatus::Start, "Level_1", ""},
                                                   {ProgressionStatus::Fail, "Level_1", "PlayTime_3"},
                                                   {ProgressionStatus::Start, "Level_2", ""}}));
    EXPECT_TRUE(log.ContainsSubstring("stored the 2 events kept since the last failure"));
}

TEST_F(AnalyticsTest, FunnelCountsPerLevelWithMedianPlayTime) {
    // Leaves session, number and time at their defaults; the expected counts rest on status and
    // names alone.
    auto event = [](ProgressionStatus s, std::string a, std::string b = "") {
        AnalyticsEvent e;
        e.status = s;
        e.progression01 = std::move(a);
        e.progression02 = std::move(b);
        return e;
    };
    using S = ProgressionStatus;
    const std::vector<AnalyticsEvent> events = {
        event(S::Start, "Level_10"),
        event(S::Complete, "Level_10", "PlayTime_5"),
        event(S::Start, "Level_2"),
        event(S::Fail, "Level_2", "PlayTime_60"),
        event(S::Start, "Level_2"),
        event(S::Complete, "Level_2", "PlayTime_10"),
        event(S::Start, "Level_2"),
        event(S::Fail, "Level_2", "PlayTime_20"),
        event(S::Start, "Level_10"),
        event(S::Complete, "Level_10", "PlayTime_6"),
        event(S::Start, "Level_3"),  // still being played
        event(S::Fail, "Level_3", "NotATime"),
    };
    // Level_10 comes first in the input and would also sort before Level_2 as text, so the
    // expected order shows that the numbers are compared.
    const auto funnel = Analytics::Funnel(events);
    ASSERT_EQ(funnel.size(), 3u);
    EXPECT_EQ(funnel[0].level, "Level_2");
    EXPECT_EQ(funnel[1].level, "Level_3");
    EXPECT_EQ(funnel[2].level, "Level_10") << "level numbers sort as numbers";
    EXPECT_EQ(std::tie(funnel[0].started, funnel[0].won, funnel[0].lost), std::make_tuple(3, 1, 2));
    // Play times 60, 10 and 20 sort to 10, 20, 60, with 20 in the middle. Wins and losses both
    // count towards it.
    EXPECT_EQ(funnel[0].medianPlayTime, 20.0);
    // The loss counts although its second name holds no play time; it just adds nothing to the
    // median, which stays empty.
    EXPECT_EQ(std::tie(funnel[1].started, funnel[1].won, funnel[1].lost), std::make_tuple(1, 0, 1));
    EXPECT_FALSE(funnel[1].medianPlayTime.has_value());
    EXPECT_EQ(std::tie(funnel[2].started, funnel[2].won, funnel[2].lost), std::make_tuple(2, 2, 0));
    // An even count takes the mean of the middle two: 5 and 6 give 5.5.
    EXPECT_EQ(funnel[2].medianPlayTime, 5.5);
}

TEST_F(AnalyticsTest, CommandPrintsQueueAsJsonLinesThenFunnelAndChangesNothing) {
    {
        Analytics analytics(DbFile());
        analytics.Initialize();
        analytics.AddProgressionEvent(ProgressionStatus::Start, "Level_2");
        analytics.AddProgressionEvent(ProgressionStatus::Complete, "Level_2", "PlayTime_62");
        analytics.AddProgressionEvent(ProgressionStatus::Start, "Level_3");
        analytics.AddProgressionEvent(ProgressionStatus::Fail, "Level_3", "PlayTime_9");
    }
    // A row the game never writes: listed as skipped, the rest still printed.
    RawDb(DbFile()).Exec(
        "INSERT INTO events(session, seq, time_ms, kind, status, progression01) VALUES('x', 1, 0, "
        "'progression', "
        "'paused', 'Level_9')");
    // Read after the RawDb temporary has closed, so the planted row is already part of what must
    // stay unchanged.
    const std::string before = ReadFileBytes(DbFile());

    std::ostringstream out, err;
    EXPECT_EQ(app::RunAnalyticsCommand(_dir.Path(), out, err), 0);
    EXPECT_EQ(ReadFileBytes(DbFile()), before);
    // The client's four events hold rows 1 to 4, which makes the planted row number 5. It does not
    // change the exit code of 0.
    EXPECT_NE(err.str().find("skipped row 5: unknown status \"paused\""), std::string::npos) << err.str();

    std::istringstream lines(out.str());
    // The loop below stops at the blank line that ends the JSON part and leaves the stream at the
    // start of the funnel.
    std::string line;
    std::vector<nlohmann::json> json;
    while (std::getline(lines, line) && !line.empty()) json.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(json.size(), 4u);
    EXPECT_EQ(json[1]["seq"], 2);
    EXPECT_EQ(json[1]["status"], "complete");
    EXPECT_EQ(json[1]["progression"], nlohmann::json::array({"Level_2", "PlayTime_62"}));
    // An event without a second name gives an array of one element, not an empty string beside it.
    EXPECT_EQ(json[2]["progression"], nlohmann::json::array({"Level_3"}));
    EXPECT_EQ(json[0]["session"], json[3]["session"]);
    EXPECT_EQ(json[0]["time"].get<std::string>().back(), 'Z');

    // Takes whatever the loop left unread. The extra parentheses keep this from being parsed as a
    // function declaration.
    std::string funnel((std::istreambuf_iterator<char>(lines)), std::istreambuf_iterator<char>());
    // Four events, not five: the skipped row and its Level_9 stay out of the funnel as well.
    EXPECT_NE(funnel.find("funnel: 4 events, 2 levels"), std::string::npos) << out.str();
    EXPECT_NE(funnel.find("Level_2        1     1     0  62 s"), std::string::npos) << funnel;
    EXPECT_NE(funnel.find("Level_3        1     0     1  9 s"), std::string::npos) << funnel;
    EXPECT_NE(funnel.find("total          2     1     1"), std::string::npos) << funnel;
}

TEST_F(AnalyticsTest, CommandNamesAnUnreadableQueue) {
    std::ostringstream out, err;
    EXPECT_EQ(app::RunAnalyticsCommand(_dir.Path(), out, err), 0) << "no queue yet is not an error";
    EXPECT_NE(err.str().find("no analytics queue yet"), std::string::npos);
    EXPECT_FALSE(fs::exists(DbFile())) << "reading creates nothing";

    std::ofstream(DbFile(), std::ios::binary) << "garbage, not a database";
    // The first call wrote to err, so both streams are emptied before the second one is judged.
    out.str("");
    err.str("");
    EXPECT_EQ(app::RunAnalyticsCommand(_dir.Path(), out, err), 1);
    EXPECT_NE(err.str().find(DbFile().string() + ": is not an analytics queue"), std::string::npos)
        << err.str();
    EXPECT_EQ(out.str(), "");
    // The command leaves a bad file in place, whereas a client's Initialize moves it aside.
    EXPECT_EQ(ReadFileBytes(DbFile()), "garbage, not a database");
}

}  // namespace
}  // namespace lootvale::platform
