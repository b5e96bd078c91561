#pragma once
// Stored settings: integer values under string keys, kept in SQLite (WAL, one connection).
//
// The in-memory map is the truth for reads, so a write is visible at once. Writes made during a
// frame are collected and handed to a writer thread by EndFrame(); the writer stores each handed
// batch inside one transaction, so a frame's writes reach the disk together or not at all, and
// the frame thread never waits for the disk. Waking a sleeping thread is a system call that costs
// a frame several microseconds, so after a commit the writer stays up for a while and looks for
// more work on its own; frames that write in that time hand over without waking it.
//
// Not thread-safe: every member except SetFaultInjection() is called from one thread (the frame
// thread). The writer thread only sees batches that were handed over.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace lootvale::platform {

class Settings {
public:
    // After a commit the writer looks for handed-over work this often, for kLinger, before it
    // sleeps until woken.
    static constexpr std::chrono::milliseconds kLingerPoll{50};
    static constexpr std::chrono::milliseconds kLinger{2000};

    // Opens or creates the database. Never throws on a bad file: one that is not a settings
    // database is moved aside to "<file>.corrupt-<timestamp>" (with its -wal and -shm), a fresh one
    // is made and an error is logged. When no database can be used at all, the settings live in
    // memory for this run and every Flush() reports false.
    explicit Settings(std::filesystem::path dbFile);
    ~Settings();  // flushes and joins the writer; logs an error for changes that could not be stored
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    int GetInt(std::string_view key, int defaultValue = 0) const;
    void SetInt(std::string_view key, int value);
    bool HasKey(std::string_view key) const;
    void DeleteKey(std::string_view key);
    void DeleteAll();

    // Hands this frame's writes to the writer thread as one transaction. Cheap; never waits for
    // the disk. Does nothing when the frame wrote nothing. Stored within kLingerPoll when the
    // writer is still up after its last commit, at once otherwise.
    void EndFrame();
    // EndFrame(), then waits until the writer has tried to store everything handed over.
    // Returns true when all of it is on disk; false when a commit failed (the changes are kept
    // and retried with the next commit, and reads still see them).
    bool Flush();

    std::vector<std::pair<std::string, int>> All() const;  // sorted by key
    const std::filesystem::path& File() const { return _file; }

    // Test hook: while set, every write the database makes to its files fails as a full disk
    // would, so commits fail inside SQLite the way they do on a real device.
    void SetFaultInjection(bool failCommits);

    // Crash-test hook. Batches of changes are numbered from 1 in the order they are handed over.
    // Handing: on the frame thread, just before batch `batch` goes to the writer (reads still show
    // exactly what it leaves stored). Starting / Stored: on the writer thread, just before a commit
    // of every batch up to `batch` begins, and once it is on disk. Set it before the first write.
    enum class CommitStage { Handing, Starting, Stored };
    using CommitReport = std::function<void(CommitStage stage, uint64_t batch)>;
    void SetCommitReport(CommitReport report);

private:
    enum class OpKind : uint8_t { Set, Delete, DeleteAll };
    struct Op {
        OpKind kind;
        int value;
        size_t keyOffset;
        size_t keyLength;
    };
    // One frame's changes in order. Keys live in one character arena so that, once the storage
    // has grown, recording a write allocates nothing.
    struct Batch {
        std::vector<Op> ops;
        std::string keys;
        std::string_view Key(const Op& op) const { return {keys.data() + op.keyOffset, op.keyLength}; }
        void Add(OpKind kind, std::string_view key, int value);
        void Clear() {
            ops.clear();
            keys.clear();
        }
        bool Empty() const { return ops.empty(); }
    };
    struct FaultVfs;

    // Opening: the first answers "usable or not, and why"; the second moves a bad file aside.
    enum class OpenOutcome { Ok, Corrupt, Unusable };
    OpenOutcome TryOpen(std::string& problem);
    bool MoveAside(std::filesystem::path& movedTo, std::string& problem);
    void CloseDb();

    void HandOverLocked();  // moves _frame to the writer's queue; _mutex held
    void WriterLoop();
    bool Commit(const Batch& batch, std::string& error);  // one transaction; rolls back on failure
    static void Compact(Batch& batch);                    // same end state, one op per key

    std::filesystem::path _file;
    std::map<std::string, int, std::less<>> _values;  // the truth for reads
    Batch _frame;                                     // this frame's changes, not yet handed over

    std::unique_ptr<FaultVfs> _vfs;
    sqlite3* _db = nullptr;
    sqlite3_stmt* _upsert = nullptr;
    sqlite3_stmt* _delete = nullptr;
    sqlite3_stmt* _deleteAll = nullptr;

    // Shared with the writer thread, under _mutex.
    std::mutex _mutex;
    std::condition_variable _wake;  // frame → writer: work handed over, flush asked, or stop
    std::condition_variable _done;  // writer → frame: a flush request was served
    std::deque<Batch> _handed;
    std::vector<Batch> _spare;  // cleared batches returned by the writer for reuse
    uint64_t _flushAsked = 0;
    uint64_t _flushServed = 0;
    bool _allStored = true;
    bool _stop = false;
    bool _lingering = false;  // the writer looks for work by itself: a hand-over need not wake it

    Batch _retry;  // writer-owned: changes whose commit failed, compacted, tried again first
    CommitReport _report;
    uint64_t _handedCount = 0;  // frame thread
    uint64_t _takenCount = 0;   // writer thread
    std::thread _writer;
};

}  // namespace lootvale::platform
