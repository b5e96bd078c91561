#pragma once
// The game-analytics client: progression events with a status (start, complete, fail) and one or
// two names, kept in a durable queue in SQLite (analytics.db in the data directory, WAL, one
// connection, bound parameters only). Each event is stamped with the wall-clock time, this run's
// session id and a sequence number that counts the session's events from 1.
//
// The frame thread only checks an event and hands it to a writer thread; the writer opens the
// database and stores whatever has piled up in one transaction, so the frame never waits for the
// disk. A commit that fails keeps its events and tries them again. A file that is not an analytics
// queue is moved aside to "<file>.corrupt-<timestamp>" (with its -wal and -shm) and a fresh one is
// made, so nothing stored is lost.
//
// Reached as a world service: `world.Service<platform::Analytics>()`. Every member except the
// static readers is called from the frame thread.

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace lootvale::platform {

class World;

enum class ProgressionStatus { Start, Complete, Fail };

// "2026-01-02T03:04:05.678Z" for milliseconds since the Unix epoch.
std::string UtcTimeText(int64_t msSinceEpoch);
int64_t UtcNowMs();

// "start", "complete", "fail".
std::string_view ProgressionStatusName(ProgressionStatus status);
std::optional<ProgressionStatus> ParseProgressionStatus(std::string_view name);

struct AnalyticsEvent {
    std::string session;
    int64_t seq = 0;
    int64_t timeMs = 0;  // milliseconds since the Unix epoch, UTC
    ProgressionStatus status = ProgressionStatus::Start;
    std::string progression01;
    std::string progression02;  // empty for an event with one name

    // {"seq":1,"session":"…","time":"2026-01-02T03:04:05.678Z","event":"progression",
    //  "status":"start","progression":["Level_2"]}
    std::string ToJsonLine() const;
};

struct AnalyticsOptions {
    int busyTimeoutMs = 2000;  // how long a commit waits for another connection's lock
};

class Analytics {
public:
    static constexpr const char* kFileName = "analytics.db";
    static constexpr size_t kMaxNameLength = 64;
    // While the disk keeps refusing, at most this many events wait in memory; older ones go first.
    static constexpr size_t kMaxKeptEvents = 100000;

    explicit Analytics(World& world);  // analytics.db in the world's data directory
    explicit Analytics(std::filesystem::path dbFile, AnalyticsOptions options = {});
    ~Analytics();  // stores what is queued and joins the writer; logs an error for what could not be stored
    Analytics(const Analytics&) = delete;
    Analytics& operator=(const Analytics&) = delete;

    // Starts the client: the writer thread opens the database. Safe to call again (does nothing).
    void Initialize();
    bool IsInitialized() const { return _writer.joinable(); }

    // Queues a progression event. Refused, with a warning that names the reason, before Initialize()
    // or when a name is not 1 to 64 letters, digits or '_'. True when queued.
    bool AddProgressionEvent(ProgressionStatus status, std::string_view progression01);
    bool AddProgressionEvent(ProgressionStatus status, std::string_view progression01,
                             std::string_view progression02);

    // Waits until the writer has tried to store everything queued so far. True when all of it is on
    // disk; false when the database cannot be used or a commit failed (the events are kept and
    // tried again with the next commit). True before Initialize(): nothing can be queued then.
    bool Flush();

    // Forgets every event, queued or stored: the queue starts empty again (a progress reset).
    // Waits for the writer. Before Initialize() the stored file is removed instead. False, with an
    // error logged, when the stored events could not be removed.
    bool Clear();

    static bool IsValidName(std::string_view name);

    const std::string& SessionId() const { return _session; }
    const std::filesystem::path& File() const { return _file; }
    int64_t EventCount() const { return _seq; }  // events queued in this session

    // Reads a stored queue, oldest first, without changing the file. `exists` is false (and the
    // list empty) when there is no file; `error` names the file and the reason when it cannot be
    // read; `problems` lists rows that were skipped and why.
    struct StoredQueue {
        bool exists = false;
        std::string error;
        std::vector<std::string> problems;
        std::vector<AnalyticsEvent> events;
    };
    static StoredQueue ReadQueue(const std::filesystem::path& dbFile);

    // Per level (the first name): starts, wins (complete) and losses (fail), and the median of the
    // play times sent with its ends ("PlayTime_<seconds>" as second name). Ordered by level name,
    // with the digits compared as numbers (Level_2 before Level_10).
    struct LevelFunnel {
        std::string level;
        int started = 0;
        int won = 0;
        int lost = 0;
        std::optional<double> medianPlayTime;  // seconds; none when no end carried a play time
    };
    static std::vector<LevelFunnel> Funnel(const std::vector<AnalyticsEvent>& events);

private:
    enum class OpenOutcome { Ok, Corrupt, Unusable };
    OpenOutcome TryOpen(std::string& problem);
    bool MoveAside(std::filesystem::path& movedTo, std::string& problem);
    void Open();
    void CloseDb();
    bool Queue(ProgressionStatus status, std::string_view progression01, std::string_view progression02,
               bool twoNames);
    void WriterLoop();
    bool Commit(const std::vector<AnalyticsEvent>& events, std::string& error);

    std::filesystem::path _file;
    AnalyticsOptions _options;
    std::string _session;
    int64_t _seq = 0;

    sqlite3* _db = nullptr;  // writer-owned
    sqlite3_stmt* _insert = nullptr;

    // Shared with the writer thread, under _mutex.
    std::mutex _mutex;
    std::condition_variable _wake;  // frame → writer: events handed over, flush asked, or stop
    std::condition_variable _done;  // writer → frame: a flush request was served
    // Handed-over events in chunks of fixed capacity, so handing one over never moves the others
    // (a growing vector would copy thousands while the writer is busy with a slow sync).
    using Chunk = std::vector<AnalyticsEvent>;
    std::vector<Chunk> _handed;
    std::vector<Chunk> _spare;    // emptied chunks the writer gives back, so steady frames allocate nothing
    bool _writerWaiting = false;  // the writer sleeps on _wake: only then is a wake-up worth its cost
    uint64_t _flushAsked = 0;
    uint64_t _flushServed = 0;
    bool _allStored = true;
    bool _stop = false;
    bool _clearAsked = false;  // served with the next flush ticket
    bool _cleared = false;     // what the last clear achieved

    std::vector<AnalyticsEvent> _kept;  // writer-owned: events not stored yet, oldest first
    std::thread _writer;
};

}  // namespace lootvale::platform
