/*
 * Takes progression events on the frame thread and stores them in a SQLite file from a writer
 * thread. Initialize starts that thread, and until then events are refused. Queue stamps each
 * event and hands it over in chunks under _mutex; WriterLoop swaps the chunks out, moves their
 * events into _kept and commits them, holding on to them for another try when the commit fails.
 * Flush and Clear take a ticket and block until the loop has served it. While the writer runs,
 * _db, _insert and _kept belong to it and are used without the lock. ReadQueue and Funnel work
 * apart from all this, on a stored file and a list of events.
 */
#include "platform/Analytics.h"

#include <spdlog/spdlog.h>
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <utility>

#include "platform/Files.h"
#include "platform/World.h"

namespace lootvale::platform {

namespace fs = std::filesystem;

namespace {

// While commits keep failing (or the file cannot be opened), the writer tries again on its own
// this often, so events reach the disk once it has room even if the game sends nothing more.
constexpr auto kRetryInterval = std::chrono::seconds(2);
// After a commit the writer looks for new events this often, for kLinger, before it sleeps until woken.
constexpr auto kLingerPoll = std::chrono::milliseconds(50);
// Counted anew from each successful commit, so a steady run of events keeps the writer polling and
// spares the frame thread the notify.
constexpr auto kLinger = std::chrono::seconds(2);
// Events per chunk. A new chunk reserves this much at once, so adding an event under the lock does
// not reallocate; a 257th waiting event opens a second chunk.
constexpr size_t kChunkSize = 256;
// Emptied chunks kept for reuse, storage for 8 * 256 = 2048 events. Chunks beyond that are freed,
// so a burst does not hold its memory for good.
constexpr size_t kMaxSpareChunks = 8;

// The UNIQUE(session, seq) pair is what the ON CONFLICT clause of kInsert relies on. The columns
// must agree with kExpectedShape: change one without the other and TryOpen takes its own files for
// foreign ones.
constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS events("
    "id INTEGER PRIMARY KEY, session TEXT NOT NULL, seq INTEGER NOT NULL, time_ms INTEGER NOT NULL, "
    "kind TEXT NOT NULL, status TEXT NOT NULL, progression01 TEXT NOT NULL, progression02 TEXT, "
    "UNIQUE(session, seq))";
constexpr const char* kExpectedShape =
    "id integer pk, session text, seq integer, time_ms integer, kind text, status text, progression01 text, "
    "progression02 text";
// A retry after a commit that did reach the disk must not store the same event twice.
constexpr const char* kInsert =
    "INSERT INTO events(session, seq, time_ms, kind, status, progression01, progression02) "
    "VALUES(?1, ?2, ?3, 'progression', ?4, ?5, ?6) ON CONFLICT(session, seq) DO NOTHING";

// Finalizes on every way out of a scope, the early returns included; finalizing null does nothing.
// Connections are closed with sqlite3_close_v2, which puts off the real close until a statement
// still held here is gone.
struct Statement {
    sqlite3_stmt* stmt = nullptr;
    ~Statement() { sqlite3_finalize(stmt); }
};

// The cast to unsigned char matters: std::tolower is undefined for negative char values, which
// bytes above 127 can be.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Copies the value, because SQLite's pointer is only good until the next step or finalize. The
// text is fetched before its byte count, so the count is that of the UTF-8 form. NULL gives an
// empty string.
std::string ColumnText(sqlite3_stmt* stmt, int column) {
    const auto* text = sqlite3_column_text(stmt, column);
    return text ? std::string(reinterpret_cast<const char*>(text), sqlite3_column_bytes(stmt, column))
                : std::string();
}

// A name as it appears in a log line: quoted and escaped, and cut short when it is huge, so a bad
// name can neither split the line nor flood the log.
std::string Quoted(std::string_view name) {
    // Counted in bytes, so the cut can fall inside a multi-byte character; the replace handler
    // then writes a substitute where dump would otherwise throw. A 200-byte name shows its first
    // 80 bytes and "(200 bytes)".
    constexpr size_t kShown = 80;
    std::string shown(name.substr(0, kShown));
    std::string out = nlohmann::json(shown).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (name.size() > kShown) out += "… (" + std::to_string(name.size()) + " bytes)";
    return out;
}

// Two 64-bit halves, each made of two 32-bit draws. Together with seq the id identifies an event
// in the table, so two runs sharing one would lose events to the ON CONFLICT rule.
std::string NewSessionId() {
    uint64_t a = 0, b = 0;
    try {
        std::random_device device;
        a = (uint64_t{device()} << 32) ^ device();
        b = (uint64_t{device()} << 32) ^ device();
    } catch (const std::exception&) {
        // No entropy source: the clock and an address still tell two runs apart.
        a = static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
        b = reinterpret_cast<uintptr_t>(&a) ^ std::chrono::steady_clock::now().time_since_epoch().count();
    }
    // 32 hex digits and the terminating zero.
    char text[33];
    std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(a),
                  static_cast<unsigned long long>(b));
    return text;
}

}  // namespace

// Wall-clock time, which can jump back when the device's clock is set; the order of a session's
// events is given by seq.
int64_t UtcNowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Rounds down to the whole second, so the milliseconds stay within 0 to 999 before 1970 too: -1
// gives second (-1 - 999) / 1000 = -1 and -1 + 1000 = 999 ms, the last millisecond of 1969. A time
// gmtime_r cannot represent comes back as the bare number.
std::string UtcTimeText(int64_t ms) {
    std::time_t seconds = static_cast<std::time_t>(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
    int millis = static_cast<int>(ms - static_cast<int64_t>(seconds) * 1000);
    std::tm utc{};
    if (!gmtime_r(&seconds, &utc)) return std::to_string(ms);
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    char out[48];
    std::snprintf(out, sizeof out, "%s.%03dZ", text, millis);
    return out;
}

namespace {

// "Level_10" after "Level_9": runs of digits compare as numbers.
bool NaturalLess(std::string_view a, std::string_view b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const bool da = std::isdigit(static_cast<unsigned char>(a[i]));
        const bool db = std::isdigit(static_cast<unsigned char>(b[j]));
        if (da && db) {
            // Ends of the two digit runs, one past the last digit.
            size_t ei = i, ej = j;
            while (ei < a.size() && std::isdigit(static_cast<unsigned char>(a[ei]))) ++ei;
            while (ej < b.size() && std::isdigit(static_cast<unsigned char>(b[ej]))) ++ej;
            // Leading zeros do not count, but the last digit stays, so "000" compares as "0".
            auto ra = a.substr(i, ei - i), rb = b.substr(j, ej - j);
            while (ra.size() > 1 && ra.front() == '0') ra.remove_prefix(1);
            while (rb.size() > 1 && rb.front() == '0') rb.remove_prefix(1);
            // Without leading zeros the longer run is the larger number, so "9" comes before "10".
            // Nothing is converted to an integer, so a run of any length works.
            if (ra.size() != rb.size()) return ra.size() < rb.size();
            if (ra != rb) return ra < rb;
            i = ei;
            j = ej;
            continue;
        }
        if (a[i] != b[j]) return a[i] < b[j];
        ++i;
        ++j;
    }
    // One name has run out or both have: the shorter rest comes first, which puts "Level" before
    // "Level_1".
    if ((a.size() - i) != (b.size() - j)) return a.size() - i < b.size() - j;
    // Reached when the names differ at most in leading zeros. The plain comparison still tells
    // "Level_01" from "Level_1", so Funnel's map keeps them as two levels.
    return a < b;
}

// The seconds in a name such as "PlayTime_95", here 95. The whole rest must be a number:
// "PlayTime_", "PlayTime_9x", a negative value and one too large for 64 bits all give nothing.
std::optional<int64_t> PlayTimeOf(std::string_view name) {
    constexpr std::string_view kPrefix = "PlayTime_";
    if (name.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
    auto digits = name.substr(kPrefix.size());
    if (digits.empty()) return std::nullopt;
    int64_t value = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec != std::errc() || end != digits.data() + digits.size() || value < 0) return std::nullopt;
    return value;
}

}  // namespace

// ---- Events -------------------------------------------------------------------------------------

std::string_view ProgressionStatusName(ProgressionStatus status) {
    // These words are what the status column stores and what ParseProgressionStatus matches, so
    // changing one makes ReadQueue skip the rows already on disk.
    switch (status) {
        case ProgressionStatus::Start:
            return "start";
        case ProgressionStatus::Complete:
            return "complete";
        case ProgressionStatus::Fail:
            return "fail";
    }
    // For a value outside the three cases. ParseProgressionStatus does not accept this word back.
    return "unknown";
}

// Searches through ProgressionStatusName, so both directions share one spelling. The match is
// exact: "Start" gives nothing. A new status has to join this list as well as the switch.
std::optional<ProgressionStatus> ParseProgressionStatus(std::string_view name) {
    for (auto s : {ProgressionStatus::Start, ProgressionStatus::Complete, ProgressionStatus::Fail})
        if (ProgressionStatusName(s) == name) return s;
    return std::nullopt;
}

// The ordered JSON type keeps the keys in the order they are set here. "progression" is an array
// of one name or two; an empty second name is left out.
std::string AnalyticsEvent::ToJsonLine() const {
    nlohmann::ordered_json line;
    line["seq"] = seq;
    line["session"] = session;
    line["time"] = UtcTimeText(timeMs);
    line["event"] = "progression";
    line["status"] = ProgressionStatusName(status);
    line["progression"] = nlohmann::ordered_json::array({progression01});
    if (!progression02.empty()) line["progression"].push_back(progression02);
    // Rows read back from a file may hold anything; a bad byte must not stop the listing.
    return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// Compares plain ASCII ranges, so the result does not depend on the locale. "Level_1" passes;
// "Level 1" and an empty name do not.
bool Analytics::IsValidName(std::string_view name) {
    if (name.empty() || name.size() > kMaxNameLength) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
}

// ---- Lifetime -----------------------------------------------------------------------------------

Analytics::Analytics(World& world) : Analytics(world.GetFiles().DataDir() / kFileName) {}

// Touches no file and starts no thread. The session id is drawn per object, so seq numbers only
// have to be unique within one.
Analytics::Analytics(fs::path dbFile, AnalyticsOptions options)
    : _file(std::move(dbFile)), _options(options), _session(NewSessionId()) {}

// The order matters: flush so that the writer tries to store everything, then stop, then join.
// Without the join, destroying the running std::thread would end the program.
Analytics::~Analytics() {
    if (_writer.joinable()) {
        bool stored = Flush();
        {
            // Set under the lock, so the writer cannot miss it between testing its condition and
            // going to sleep.
            std::lock_guard lock(_mutex);
            _stop = true;
        }
        _wake.notify_one();
        _writer.join();
        // Reading _kept without the lock is fine here, because the writer has ended.
        if (!stored && !_kept.empty())
            spdlog::error("analytics: {}: {} events could not be stored and are lost", _file.string(),
                          _kept.size());
    }
    // Comes after the join, since the writer uses the connection until it leaves its loop.
    CloseDb();
}

// A second call does nothing. The file is opened by WriterLoop on its own thread, so the caller
// does not wait for the disk.
void Analytics::Initialize() {
    if (_writer.joinable()) return;
    _writer = std::thread(&Analytics::WriterLoop, this);
}

// ---- Frame thread -------------------------------------------------------------------------------

bool Analytics::AddProgressionEvent(ProgressionStatus status, std::string_view progression01) {
    return Queue(status, progression01, {}, false);
}

bool Analytics::AddProgressionEvent(ProgressionStatus status, std::string_view progression01,
                                    std::string_view progression02) {
    // Passing true has the second name checked as well, so an empty one is refused here instead of
    // counting as absent.
    return Queue(status, progression01, progression02, true);
}

// A true result means the event was handed to the writer, not that it is on disk; Flush tells
// that. _seq is raised outside the lock, so calls must come from one thread for seq to follow the
// queue order.
bool Analytics::Queue(ProgressionStatus status, std::string_view progression01,
                      std::string_view progression02, bool twoNames) {
    // Called only when an event is refused, so an accepted one does not pay for building the text.
    auto describe = [&] {
        std::string what = std::string(ProgressionStatusName(status)) + ", " + Quoted(progression01);
        if (twoNames) what += ", " + Quoted(progression02);
        return what;
    };
    if (!_writer.joinable()) {
        spdlog::warn("analytics: refused the progression event ({}): the client is not initialised",
                     describe());
        return false;
    }
    const std::string_view names[2] = {progression01, progression02};
    for (int i = 0; i < (twoNames ? 2 : 1); ++i) {
        if (!IsValidName(names[i])) {
            spdlog::warn(
                "analytics: refused the progression event ({}): name {} is not 1 to {} letters, digits or "
                "underscores",
                describe(), Quoted(names[i]), kMaxNameLength);
            return false;
        }
    }

    // The event is complete before the lock is taken, which keeps the locked part down to a move.
    AnalyticsEvent event;
    event.seq = ++_seq;
    event.timeMs = UtcNowMs();
    event.status = status;
    event.progression01.assign(progression01);
    if (twoNames) event.progression02.assign(progression02);
    bool wake = false;
    {
        std::lock_guard lock(_mutex);
        // The last chunk is the one being filled; a new one is needed at the start and after each
        // 256 events.
        if (_handed.empty() || _handed.back().size() == kChunkSize) {
            if (_spare.empty()) {
                _handed.emplace_back().reserve(kChunkSize);
            } else {
                // A spare chunk is empty but has kept its storage, so this path allocates no event
                // storage.
                _handed.push_back(std::move(_spare.back()));
                _spare.pop_back();
            }
        }
        _handed.back().push_back(std::move(event));
        // Read under the lock that the writer holds when it changes the flag, so an event added
        // just before the writer sleeps is either seen by its check or followed by a notify.
        wake = _writerWaiting;
    }
    // A busy writer looks for more work before it sleeps again; waking it would only cost a syscall.
    if (wake) _wake.notify_one();
    return true;
}

// Waits for one pass of the writer, not for success: if the commit fails it returns false and the
// events stay queued for the retry. True means that pass left nothing waiting in memory.
bool Analytics::Flush() {
    if (!_writer.joinable()) return true;
    std::unique_lock lock(_mutex);
    // If 4 requests were made before, this one is number 5. A pass already at work serves 4 at
    // most and does not release this caller; the next pass takes the events queued so far and then
    // reports 5.
    const uint64_t ticket = ++_flushAsked;
    _wake.notify_one();
    _done.wait(lock, [&] { return _flushServed >= ticket; });
    // The writer sets this in the same locked section as _flushServed, so it is the result of a
    // finished pass.
    return _allStored;
}

// Removes the stored events and those still waiting. With a writer running the work is left to it,
// because the connection is its own; the caller blocks until that is done.
bool Analytics::Clear() {
    if (!_writer.joinable()) {
        // No connection is open, so the files can simply go.
        bool ok = true;
        // The empty suffix stands for the database file itself. A file that does not exist is no
        // error for fs::remove, so clearing twice succeeds.
        for (const char* suffix : {"", "-wal", "-shm"}) {
            const fs::path file = _file.string() + suffix;
            std::error_code ec;
            fs::remove(file, ec);
            if (ec) {
                spdlog::error("analytics: {}: could not remove it ({})", file.string(), ec.message());
                ok = false;
            }
        }
        return ok;
    }
    std::unique_lock lock(_mutex);
    // Set together with the ticket under one lock, so the pass that serves the ticket also sees
    // the request to clear.
    _clearAsked = true;
    const uint64_t ticket = ++_flushAsked;
    _wake.notify_one();
    _done.wait(lock, [&] { return _flushServed >= ticket; });
    return _cleared;
}

// ---- Writer thread: opening ---------------------------------------------------------------------

Analytics::OpenOutcome Analytics::TryOpen(std::string& problem) {
    // Lets the method be called again after a failed attempt. Every failing path below closes too,
    // so _db is non-null afterwards only when the result is Ok.
    CloseDb();

    // Anything that is there but is not a queue we can read is "corrupt" and gets moved aside. Other
    // failures (locked by another process, read-only disk) leave the file alone.
    auto fail = [&](int code, std::string what) {
        // The message is already a copy at this point; SQLite's own text would be gone after
        // CloseDb.
        problem = std::move(what);
        CloseDb();
        // Extended result codes keep the primary code in the low byte: SQLITE_IOERR_READ, 266,
        // becomes 10, SQLITE_IOERR.
        int primary = code & 0xff;
        std::error_code ec;
        bool corrupt = primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT ||
                       (primary == SQLITE_CANTOPEN && fs::exists(_file, ec));
        return corrupt ? OpenOutcome::Corrupt : OpenOutcome::Unusable;
    };
    auto sqlFail = [&](int code, const char* doing) {
        // The message is taken from the connection if there is one, otherwise from the code alone.
        return fail(code, std::string(doing) + ": " + (_db ? sqlite3_errmsg(_db) : sqlite3_errstr(code)));
    };
    auto badShape = [&](std::string what) {
        problem = "is not an analytics queue: " + std::move(what);
        CloseDb();
        return OpenOutcome::Corrupt;
    };

    // Look before SQLite does: closing a connection on a foreign file deletes the -wal beside it.
    std::error_code ec;
    if (fs::is_directory(_file, ec)) return badShape("it is a directory");
    // A missing or empty file skips the header check, because SQLite turns either into a new
    // database.
    if (fs::exists(_file, ec) && fs::file_size(_file, ec) > 0) {
        std::ifstream in(_file, std::ios::binary);
        char header[16] = {};
        in.read(header, sizeof header);
        // A read of fewer than 16 bytes fails the stream. Some bytes or an end of file mean a
        // short file; neither means it could not be read at all.
        if (!in) {
            if (in.gcount() > 0 || in.eof()) return badShape("it is too short to be a SQLite database");
            return fail(SQLITE_CANTOPEN, std::string("cannot be opened: ") + std::strerror(errno));
        }
        // The literal has 15 characters and its terminating zero makes the 16th byte, as in the
        // file header.
        if (std::memcmp(header, "SQLite format 3", 16) != 0) return badShape("it is not a SQLite file");
    }

    // SQLite's own locking can be left out because the connection is used by one thread at a time:
    // the writer, and the destructor after the join.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    int rc = sqlite3_open_v2(_file.c_str(), &_db, flags, nullptr);
    if (rc != SQLITE_OK) return sqlFail(rc, "cannot be opened");
    sqlite3_extended_result_codes(_db, 1);
    // How long a call waits for another process's lock before it gives up with a busy error.
    sqlite3_busy_timeout(_db, _options.busyTimeoutMs);
    // The file comes from the device, so its schema is not trusted to run anything of its own.
    sqlite3_db_config(_db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(_db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    // Until the file is known to be ours, closing must neither checkpoint into it nor delete its -wal,
    // so a file moved aside is exactly what was there.
    int on = 1;
    sqlite3_db_config(_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_file_control(_db, "main", SQLITE_FCNTL_PERSIST_WAL, &on);

    {
        Statement s;
        // The argument stops the check at the first problem. A sound file gives the single row
        // "ok".
        rc = sqlite3_prepare_v2(_db, "PRAGMA integrity_check(1)", -1, &s.stmt, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_step(s.stmt);
        if (rc != SQLITE_ROW) return sqlFail(rc, "cannot be read");
        std::string verdict = ColumnText(s.stmt, 0);
        // The report can open with a "***" heading line; dropping it leaves the actual problem as
        // the first line, the one that is logged.
        if (verdict.rfind("***", 0) == 0 && verdict.find('\n') != std::string::npos)
            verdict.erase(0, verdict.find('\n') + 1);
        verdict = verdict.substr(0, verdict.find('\n'));
        if (verdict != "ok") return badShape("it failed its integrity check: " + verdict);
    }
    {
        // A trigger or view under our table's name would run the file's own SQL on our writes.
        Statement s;
        rc = sqlite3_prepare_v2(
            _db,
            "SELECT type, name FROM sqlite_schema WHERE tbl_name = 'events' AND type NOT IN "
            "('table', 'index')",
            -1, &s.stmt, nullptr);
        if (rc != SQLITE_OK) return sqlFail(rc, "cannot be read");
        rc = sqlite3_step(s.stmt);
        if (rc == SQLITE_ROW)
            return badShape("unexpected " + ColumnText(s.stmt, 0) + " " + ColumnText(s.stmt, 1));
        if (rc != SQLITE_DONE) return sqlFail(rc, "cannot be read");
    }
    {
        Statement s;
        rc = sqlite3_prepare_v2(_db, "SELECT name, type, pk FROM pragma_table_info('events') ORDER BY cid",
                                -1, &s.stmt, nullptr);
        if (rc != SQLITE_OK) return sqlFail(rc, "cannot be read");
        std::string shape;
        while ((rc = sqlite3_step(s.stmt)) == SQLITE_ROW) {
            if (!shape.empty()) shape += ", ";
            // Builds text such as "id INTEGER pk, session TEXT", which is lowercased for the
            // comparison.
            shape += ColumnText(s.stmt, 0) + " " + ColumnText(s.stmt, 1) +
                     (sqlite3_column_int(s.stmt, 2) ? " pk" : "");
        }
        if (rc != SQLITE_DONE) return sqlFail(rc, "cannot be read");
        // An empty shape means there is no such table yet, as in a new file; it is created further
        // down.
        if (!shape.empty() && Lower(shape) != kExpectedShape)
            return badShape("table events has columns (" + shape + ")");
    }

    // The file is ours: back to normal closing, then WAL and the table.
    int off = 0;
    sqlite3_db_config(_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    sqlite3_file_control(_db, "main", SQLITE_FCNTL_PERSIST_WAL, &off);
    {
        Statement s;
        rc = sqlite3_prepare_v2(_db, "PRAGMA journal_mode=WAL", -1, &s.stmt, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_step(s.stmt);
        if (rc != SQLITE_ROW) return sqlFail(rc, "cannot be written");
        if (Lower(ColumnText(s.stmt, 0)) != "wal")
            spdlog::warn("analytics: {}: WAL mode is not available here (journal mode {})", _file.string(),
                         ColumnText(s.stmt, 0));
    }
    // The writer thread pays for the sync, never the frame.
    rc = sqlite3_exec(_db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_exec(_db, kCreateTable, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return sqlFail(rc, "cannot be written");
    // Prepared once and reused by each Commit until CloseDb finalizes it.
    rc = sqlite3_prepare_v3(_db, kInsert, -1, SQLITE_PREPARE_PERSISTENT, &_insert, nullptr);
    // Counts as a wrong shape, not a disk failure: a table with the right columns but no
    // UNIQUE(session, seq) passes the check above and fails here.
    if (rc != SQLITE_OK) return badShape(sqlite3_errmsg(_db));
    return OpenOutcome::Ok;
}

// Renames the file instead of deleting it, so its contents can still be looked at. The new name
// adds ".corrupt-" and the local time.
bool Analytics::MoveAside(fs::path& movedTo, std::string& problem) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);

    const std::string base = _file.string() + ".corrupt-" + stamp;
    std::string target = base;
    std::error_code ec;
    // The stamp is only good to the second, so a second move within it gets "-1", the next "-2". A
    // leftover -wal also rules a name out, as it would be paired with the moved file.
    for (int n = 1; fs::exists(target, ec) || fs::exists(target + "-wal", ec); ++n)
        target = base + "-" + std::to_string(n);

    fs::rename(_file, target, ec);
    if (ec) {
        problem = ec.message();
        return false;
    }
    movedTo = target;
    // The journal files belong to the old file: left in place, SQLite would replay them into the new one.
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        fs::path from = _file.string() + suffix;
        if (!fs::exists(from, ec)) continue;
        fs::rename(from, target + suffix, ec);
        if (ec) {
            problem = from.string() + ": " + ec.message();
            return false;
        }
    }
    return true;
}

// Runs on the writer thread. A corrupt file is moved aside and opening is tried once more; if that
// fails too, _db stays null and WriterLoop tries again later while events wait.
void Analytics::Open() {
    std::error_code ec;
    // The error is not looked at here, because TryOpen fails and reports it if the folder is
    // missing.
    if (_file.has_parent_path()) fs::create_directories(_file.parent_path(), ec);
    const std::string file = _file.string();
    std::string problem;
    OpenOutcome outcome = TryOpen(problem);
    if (outcome == OpenOutcome::Corrupt) {
        fs::path movedTo;
        std::string moveProblem;
        if (!MoveAside(movedTo, moveProblem)) {
            spdlog::error(
                "analytics: {} {}; it cannot be moved aside ({}), so it is left as it is and events are kept "
                "in memory only for this run",
                file, problem, moveProblem);
        } else if (std::string freshProblem; TryOpen(freshProblem) != OpenOutcome::Ok) {
            spdlog::error(
                "analytics: {} {}; moved it aside to {}, but a fresh one {}, so events are kept in memory "
                "only for this run",
                file, problem, movedTo.string(), freshProblem);
        } else {
            spdlog::error("analytics: {} {}; moved it aside to {} and started a fresh one", file, problem,
                          movedTo.string());
        }
    } else if (outcome == OpenOutcome::Unusable) {
        spdlog::error("analytics: {} {}; {}events are kept in memory only for this run", file, problem,
                      fs::exists(_file, ec) ? "it is left as it is and " : "");
    }
}

// Can be called at any time and repeatedly, since both handles are set to null. A null _db is how
// WriterLoop knows there is no usable file.
void Analytics::CloseDb() {
    sqlite3_finalize(_insert);
    _insert = nullptr;
    if (_db) sqlite3_close_v2(_db);
    _db = nullptr;
}

// ---- Writer thread: storing ---------------------------------------------------------------------

bool Analytics::Commit(const std::vector<AnalyticsEvent>& events, std::string& error) {
    // The message is copied first because the ROLLBACK would replace it. Some failures, such as a
    // full disk, can make SQLite roll back by itself; autocommit is then on again and there is
    // nothing left to undo.
    auto fail = [&] {
        error = sqlite3_errmsg(_db);
        if (!sqlite3_get_autocommit(_db)) sqlite3_exec(_db, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    };
    // Takes the write lock at once, so a file locked by another process shows up here, before the
    // first insert. All events go in one transaction: on failure none are stored and the caller
    // keeps the whole list.
    if (sqlite3_exec(_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return fail();
    for (const AnalyticsEvent& e : events) {
        const std::string_view status = ProgressionStatusName(e.status);
        // SQLITE_STATIC makes SQLite use the text in place. That holds because the session and the
        // event outlive the step, and the bindings are cleared after it.
        sqlite3_bind_text64(_insert, 1, _session.data(), _session.size(), SQLITE_STATIC, SQLITE_UTF8);
        sqlite3_bind_int64(_insert, 2, e.seq);
        sqlite3_bind_int64(_insert, 3, e.timeMs);
        sqlite3_bind_text64(_insert, 4, status.data(), status.size(), SQLITE_STATIC, SQLITE_UTF8);
        sqlite3_bind_text64(_insert, 5, e.progression01.data(), e.progression01.size(), SQLITE_STATIC,
                            SQLITE_UTF8);
        // A missing second name is stored as NULL, which ColumnText reads back as an empty string.
        if (e.progression02.empty())
            sqlite3_bind_null(_insert, 6);
        else
            sqlite3_bind_text64(_insert, 6, e.progression02.data(), e.progression02.size(), SQLITE_STATIC,
                                SQLITE_UTF8);
        int rc = sqlite3_step(_insert);
        sqlite3_reset(_insert);
        sqlite3_clear_bindings(_insert);
        // An event that is already stored also ends in SQLITE_DONE, so a repeated batch passes.
        if (rc != SQLITE_DONE) return fail();
    }
    if (sqlite3_exec(_db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) return fail();
    return true;
}

// Each pass takes the queued events and requests under the lock, does the disk work without it and
// publishes the results under it again, so Queue does not wait for the disk.
void Analytics::WriterLoop() {
    Open();
    auto lastOpen = std::chrono::steady_clock::now();
    std::vector<Chunk> taken;
    bool failing = false;
    size_t dropped = 0;
    std::unique_lock lock(_mutex);
    // In the past, so there is no polling before the first commit.
    auto lingerUntil = std::chrono::steady_clock::time_point::min();
    for (;;) {
        // Reads shared fields, so it must be called with the lock held.
        auto ready = [&] { return _stop || !_handed.empty() || _flushAsked != _flushServed; };
        if (!ready() && _kept.empty() && std::chrono::steady_clock::now() < lingerUntil) {
            // Events often come in runs: look for the next one now and then instead of having each
            // wake the writer (a system call on the frame thread). Flush and stop still wake it.
            _wake.wait_for(lock, kLingerPoll, ready);
            continue;
        }
        if (!ready()) {
            // True only during this wait, the one from which Queue has to wake the writer. With
            // events kept from a failed commit the wait ends after kRetryInterval, and the pass
            // goes on with nothing new to try them again.
            _writerWaiting = true;
            if (_kept.empty())
                _wake.wait(lock, ready);
            else
                _wake.wait_for(lock, kRetryInterval, ready);
            _writerWaiting = false;
        }
        // Requests and events are taken in one locked section, so whatever was queued before a
        // Flush or Clear is in the batch that serves it. The swap leaves an empty list for the
        // frame thread.
        const bool stopping = _stop;
        const uint64_t serving = _flushAsked;
        const bool clearing = std::exchange(_clearAsked, false);
        taken.swap(_handed);
        lock.unlock();

        for (Chunk& chunk : taken) {
            for (AnalyticsEvent& e : chunk) _kept.push_back(std::move(e));
            // Only the events go; the storage stays for reuse as a spare chunk.
            chunk.clear();
        }
        if (clearing) {
            // Everything queued before the clear goes with it, stored or not.
            _kept.clear();
            failing = false;
            dropped = 0;
        }
        if (_kept.size() > kMaxKeptEvents) {
            // The front of the list is the oldest: 10 events over the limit erase the first 10.
            // The message appears once per run of failures, as dropped returns to 0 after a
            // successful commit or a clear.
            const size_t excess = _kept.size() - kMaxKeptEvents;
            _kept.erase(_kept.begin(), _kept.begin() + static_cast<std::ptrdiff_t>(excess));
            if (dropped == 0)
                spdlog::error("analytics: {}: more than {} events wait for the disk; dropping the oldest",
                              _file.string(), kMaxKeptEvents);
            dropped += excess;
        }

        if (!_kept.empty()) {
            // Without the interval, each batch of new events would try to open the file again.
            if (!_db && std::chrono::steady_clock::now() - lastOpen >= kRetryInterval) {
                // The file could not be used at start; it may have become usable (a lock released).
                lastOpen = std::chrono::steady_clock::now();
                std::string problem;
                if (TryOpen(problem) == OpenOutcome::Ok)
                    spdlog::info("analytics: {}: opened it after all", _file.string());
            }
            std::string error;
            // Taken before the list is emptied, for the messages below.
            const size_t count = _kept.size();
            if (_db && Commit(_kept, error)) {
                lingerUntil = std::chrono::steady_clock::now() + kLinger;
                if (failing)
                    spdlog::info("analytics: {}: stored the {} events kept since the last failure",
                                 _file.string(), count);
                failing = false;
                dropped = 0;
                _kept.clear();
            } else if (_db) {
                // A retry that fails again says nothing new.
                if (!failing)
                    spdlog::error(
                        "analytics: {}: could not store {} events ({}); they are kept and tried again with "
                        "the "
                        "next commit",
                        _file.string(), count, error);
                failing = true;
            }
        }

        bool cleared = true;
        if (clearing) {
            std::string error;
            // A clear does not wait for the retry interval: with no connection it tries to open
            // one right away, and the reason for a failure ends up in the same error text.
            if (!_db && TryOpen(error) != OpenOutcome::Ok) {
                cleared = false;
            } else if (sqlite3_exec(_db, "DELETE FROM events", nullptr, nullptr, nullptr) != SQLITE_OK) {
                error = sqlite3_errmsg(_db);
                cleared = false;
            }
            if (!cleared)
                spdlog::error("analytics: {}: could not clear the stored events ({})", _file.string(), error);
        }

        lock.lock();
        for (Chunk& chunk : taken)
            if (_spare.size() < kMaxSpareChunks) _spare.push_back(std::move(chunk));
        taken.clear();
        if (clearing) _cleared = cleared;
        // The number taken at the start of the pass, not the current one. A request made during
        // the disk work is higher, so the loop finds the two unequal and runs another pass for it.
        _flushServed = serving;
        // Speaks for the events this pass took and older ones; those queued in the meantime are
        // still in _handed.
        _allStored = _kept.empty();
        _done.notify_all();
        // Tested at the end, so the pass that sees the stop still tries to store what it took.
        if (stopping) break;
    }
}

// ---- Reading a stored queue ---------------------------------------------------------------------

Analytics::StoredQueue Analytics::ReadQueue(const fs::path& dbFile) {
    // A missing file gives exists = false and no error. A file that cannot be read sets error and
    // returns no events, while single bad rows go into problems and the rest is still returned.
    StoredQueue out;
    const std::string file = dbFile.string();
    std::error_code ec;
    if (!fs::exists(dbFile, ec)) return out;
    out.exists = true;
    if (fs::is_directory(dbFile, ec)) {
        out.error = file + ": is a directory, not an analytics queue";
        return out;
    }
    if (fs::file_size(dbFile, ec) == 0) return out;  // made but never written to
    {
        std::ifstream in(dbFile, std::ios::binary);
        char header[16] = {};
        in.read(header, sizeof header);
        if (!in) {
            out.error =
                file + ": " +
                (in.gcount() > 0 || in.eof() ? "too short to be an analytics queue"
                                             : std::string("cannot be read: ") + std::strerror(errno));
            return out;
        }
        if (std::memcmp(header, "SQLite format 3", 16) != 0) {
            out.error = file + ": is not an analytics queue (not a SQLite file)";
            return out;
        }
    }

    sqlite3* db = nullptr;
    // Read-write only so that SQLite may use the -wal a running or crashed game left; nothing is
    // written: queries only, no checkpoint, the -wal stays.
    int rc = sqlite3_open_v2(dbFile.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open can still leave a handle that has to be closed. The second, read-only try
        // serves a file that may not be written.
        sqlite3_close_v2(db);
        db = nullptr;
        rc = sqlite3_open_v2(dbFile.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    }
    // The message is read before the close, as it belongs to the connection.
    auto sqlError = [&](const char* doing) {
        out.error = file + ": " + doing + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        out.events.clear();
        sqlite3_close_v2(db);
        return out;
    };
    if (rc != SQLITE_OK) return sqlError("cannot be opened");
    int on = 1;
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &on);
    sqlite3_busy_timeout(db, 2000);
    // Makes SQLite refuse any statement that would change the database.
    sqlite3_exec(db, "PRAGMA query_only=1", nullptr, nullptr, nullptr);

    {
        Statement s;
        rc = sqlite3_prepare_v2(db, "SELECT count(*) FROM pragma_table_info('events')", -1, &s.stmt, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_step(s.stmt);
        if (rc != SQLITE_ROW) return sqlError("cannot be read");
        if (sqlite3_column_int(s.stmt, 0) == 0) {
            // The writer makes the table right after opening; a file without it holds nothing yet.
            sqlite3_close_v2(db);
            return out;
        }
    }
    Statement s;
    rc = sqlite3_prepare_v2(
        db,
        "SELECT id, session, seq, time_ms, kind, status, progression01, progression02 FROM events "
        "ORDER BY id",
        -1, &s.stmt, nullptr);
    // Reached when the table exists but lacks one of the columns, for instance.
    if (rc != SQLITE_OK) return sqlError("is not an analytics queue");
    while ((rc = sqlite3_step(s.stmt)) == SQLITE_ROW) {
        const int64_t id = sqlite3_column_int64(s.stmt, 0);
        auto skip = [&](const std::string& why) {
            out.problems.push_back("row " + std::to_string(id) + ": " + why);
        };
        const std::string kind = ColumnText(s.stmt, 4);
        const std::string statusText = ColumnText(s.stmt, 5);
        auto status = ParseProgressionStatus(statusText);
        if (kind != "progression") {
            skip("unknown event kind " + Quoted(kind));
            continue;
        }
        if (!status) {
            skip("unknown status " + Quoted(statusText));
            continue;
        }
        // A column's declared type does not bind SQLite, so an INTEGER column can hold text, and
        // sqlite3_column_int64 would quietly turn "abc" into 0.
        if (sqlite3_column_type(s.stmt, 2) != SQLITE_INTEGER ||
            sqlite3_column_type(s.stmt, 3) != SQLITE_INTEGER) {
            skip("sequence number or time is not an integer");
            continue;
        }
        AnalyticsEvent e;
        e.session = ColumnText(s.stmt, 1);
        e.seq = sqlite3_column_int64(s.stmt, 2);
        e.timeMs = sqlite3_column_int64(s.stmt, 3);
        e.status = *status;
        e.progression01 = ColumnText(s.stmt, 6);
        e.progression02 = ColumnText(s.stmt, 7);
        out.events.push_back(std::move(e));
    }
    // The loop ended on an error rather than the last row. The events read so far are dropped, so
    // a caller does not take part of a queue for the whole.
    if (rc != SQLITE_DONE) {
        std::string reason = sqlite3_errmsg(db);
        sqlite3_finalize(s.stmt);
        s.stmt = nullptr;
        sqlite3_close_v2(db);
        out.events.clear();
        out.error = file + ": cannot be read: " + reason;
        return out;
    }
    sqlite3_finalize(s.stmt);
    // The destructor of the statement still runs at the return; null keeps it from finalizing
    // twice.
    s.stmt = nullptr;
    sqlite3_close_v2(db);
    return out;
}

// Counts starts, wins and losses per level, in natural order of the level names. Events of
// different sessions are counted together.
std::vector<Analytics::LevelFunnel> Analytics::Funnel(const std::vector<AnalyticsEvent>& events) {
    struct Tally {
        LevelFunnel funnel;
        std::vector<int64_t> playTimes;
    };
    auto less = [](const std::string& a, const std::string& b) { return NaturalLess(a, b); };
    std::map<std::string, Tally, decltype(less)> levels(less);
    for (const AnalyticsEvent& e : events) {
        Tally& t = levels[e.progression01];
        t.funnel.level = e.progression01;
        if (e.status == ProgressionStatus::Start) {
            ++t.funnel.started;
            continue;
        }
        // Whatever is neither a start nor a complete counts as lost. Only these events give play
        // times, as starts have already left the loop.
        ++(e.status == ProgressionStatus::Complete ? t.funnel.won : t.funnel.lost);
        if (auto seconds = PlayTimeOf(e.progression02)) t.playTimes.push_back(*seconds);
    }
    std::vector<LevelFunnel> out;
    for (auto& [name, t] : levels) {
        auto& times = t.playTimes;
        // Without play times medianPlayTime keeps its initial value.
        if (!times.empty()) {
            std::sort(times.begin(), times.end());
            // The middle element for an odd count, the mean of the middle two for an even one: 30,
            // 50, 90 gives 50, and 30, 50, 90, 100 gives (50 + 90) / 2 = 70.
            const size_t mid = times.size() / 2;
            t.funnel.medianPlayTime = times.size() % 2
                                          ? static_cast<double>(times[mid])
                                          : (static_cast<double>(times[mid - 1]) + times[mid]) / 2.0;
        }
        out.push_back(std::move(t.funnel));
    }
    return out;
}

}  // namespace lootvale::platform
