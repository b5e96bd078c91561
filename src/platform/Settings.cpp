/*
 * Keeps integer settings in memory and stores their changes in an SQLite file from a background
 * thread. Reads are answered from _values alone; setters update it and log the change in the
 * frame's batch, which EndFrame or Flush hands over under _mutex. The writer drains that queue,
 * commits the batches in order and keeps failed changes in _retry for a later commit. Opening and
 * loading must finish before the writer starts, because from then until the destructor joins it
 * the database handle is used by the writer.
 */
#include "platform/Settings.h"

#include <spdlog/spdlog.h>
#include <sqlite3.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <ctime>
#include <fstream>
#include <optional>
#include <system_error>

namespace lootvale::platform {

namespace fs = std::filesystem;

namespace {

// While commits keep failing, the writer tries again on its own this often, so changes reach the
// disk once it has room even if the game writes nothing more.
constexpr auto kRetryInterval = std::chrono::seconds(2);
// SQLite waits up to this long for another connection's lock before it gives up with SQLITE_BUSY.
constexpr int kBusyTimeoutMs = 2000;
// Upper bound on emptied batches kept for the frame thread to reuse.
constexpr size_t kMaxSpareBatches = 4;

// IF NOT EXISTS lets the same statement run on a fresh file and on one that already has the table.
constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS settings(key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL) WITHOUT "
    "ROWID";

// ---- A pass-through VFS whose writes can be made to fail, for SetFaultInjection() ----------------
//
// Every file SQLite opens through it is the default VFS's file, wrapped. Failing xWrite with
// SQLITE_FULL makes a commit fail inside SQLite exactly where a full disk would.

struct FaultFile {
    sqlite3_file base;  // first, so SQLite's sqlite3_file* is ours
    // Lies in the same allocation, right behind this struct, so it is not freed on its own.
    sqlite3_file* real;
    // Points at the flag in the owning FaultVfs, so switching it also affects files already open.
    const std::atomic<bool>* failWrites;
};

sqlite3_file* Real(sqlite3_file* f) { return reinterpret_cast<FaultFile*>(f)->real; }

// Keeps the real file object behind the wrapper aligned to 8 bytes: 24 stays 24, 25 becomes 32.
constexpr int RoundUp8(int n) { return (n + 7) & ~7; }

int FileClose(sqlite3_file* f) {
    sqlite3_file* r = Real(f);
    return r->pMethods ? r->pMethods->xClose(r) : SQLITE_OK;
}
int FileRead(sqlite3_file* f, void* buf, int n, sqlite3_int64 offset) {
    return Real(f)->pMethods->xRead(Real(f), buf, n, offset);
}
int FileWrite(sqlite3_file* f, const void* buf, int n, sqlite3_int64 offset) {
    // Just this call is refused; reads, syncs and truncation still reach the real file. Relaxed
    // order is enough, as the flag guards no other data.
    if (reinterpret_cast<FaultFile*>(f)->failWrites->load(std::memory_order_relaxed)) return SQLITE_FULL;
    return Real(f)->pMethods->xWrite(Real(f), buf, n, offset);
}
int FileTruncate(sqlite3_file* f, sqlite3_int64 size) { return Real(f)->pMethods->xTruncate(Real(f), size); }
int FileSync(sqlite3_file* f, int flags) { return Real(f)->pMethods->xSync(Real(f), flags); }
int FileSize(sqlite3_file* f, sqlite3_int64* size) { return Real(f)->pMethods->xFileSize(Real(f), size); }
int FileLock(sqlite3_file* f, int level) { return Real(f)->pMethods->xLock(Real(f), level); }
int FileUnlock(sqlite3_file* f, int level) { return Real(f)->pMethods->xUnlock(Real(f), level); }
int FileCheckReservedLock(sqlite3_file* f, int* out) {
    return Real(f)->pMethods->xCheckReservedLock(Real(f), out);
}
int FileControl(sqlite3_file* f, int op, void* arg) {
    return Real(f)->pMethods->xFileControl(Real(f), op, arg);
}
int FileSectorSize(sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); }
int FileDeviceCharacteristics(sqlite3_file* f) { return Real(f)->pMethods->xDeviceCharacteristics(Real(f)); }
int FileShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
    return Real(f)->pMethods->xShmMap(Real(f), region, size, extend, out);
}
int FileShmLock(sqlite3_file* f, int offset, int n, int flags) {
    return Real(f)->pMethods->xShmLock(Real(f), offset, n, flags);
}
void FileShmBarrier(sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); }
int FileShmUnmap(sqlite3_file* f, int deleteFlag) {
    return Real(f)->pMethods->xShmUnmap(Real(f), deleteFlag);
}
int FileFetch(sqlite3_file* f, sqlite3_int64 offset, int n, void** out) {
    return Real(f)->pMethods->xFetch(Real(f), offset, n, out);
}
int FileUnfetch(sqlite3_file* f, sqlite3_int64 offset, void* p) {
    return Real(f)->pMethods->xUnfetch(Real(f), offset, p);
}

// SQLite reads the version to learn which methods exist: shared memory, which WAL uses, from 2 and
// memory-mapped fetches from 3. Slots above the given version stay null.
constexpr sqlite3_io_methods MakeMethods(int version) {
    return {version,
            FileClose,
            FileRead,
            FileWrite,
            FileTruncate,
            FileSync,
            FileSize,
            FileLock,
            FileUnlock,
            FileCheckReservedLock,
            FileControl,
            FileSectorSize,
            FileDeviceCharacteristics,
            version >= 2 ? FileShmMap : nullptr,
            version >= 2 ? FileShmLock : nullptr,
            version >= 2 ? FileShmBarrier : nullptr,
            version >= 2 ? FileShmUnmap : nullptr,
            version >= 3 ? FileFetch : nullptr,
            version >= 3 ? FileUnfetch : nullptr};
}
// The table for a version sits at index version - 1. SQLite keeps the pointer while a file is
// open, so the tables have static lifetime.
constexpr sqlite3_io_methods kMethods[3] = {MakeMethods(1), MakeMethods(2), MakeMethods(3)};

}  // namespace

// An SQLite VFS that forwards to the default one and wraps the files it opens. It must outlive the
// connections opened through it, which is why the destructor of Settings closes the database
// before it resets _vfs.
struct Settings::FaultVfs {
    sqlite3_vfs vfs{};
    sqlite3_vfs* real = nullptr;
    std::atomic<bool> failWrites{false};
    // vfs.zName points into this string, so it must not change while the VFS is registered.
    std::string name;
    bool registered = false;

    static FaultVfs* Self(sqlite3_vfs* v) { return static_cast<FaultVfs*>(v->pAppData); }
    static sqlite3_vfs* RealVfs(sqlite3_vfs* v) { return Self(v)->real; }

    // SQLite provides szOsFile bytes for the file: the wrapper takes the front and the real file
    // the aligned space behind it.
    static int Open(sqlite3_vfs* v, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
        auto* wrapper = reinterpret_cast<FaultFile*>(file);
        wrapper->base.pMethods = nullptr;
        wrapper->failWrites = &Self(v)->failWrites;
        wrapper->real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) +
                                                        RoundUp8(static_cast<int>(sizeof(FaultFile))));
        // Cleared before xOpen, so a null afterwards means the real VFS left nothing to close.
        wrapper->real->pMethods = nullptr;
        int rc = RealVfs(v)->xOpen(RealVfs(v), name, wrapper->real, flags, outFlags);
        // SQLite calls xClose whenever pMethods is set, even after a failed open; mirror the real file.
        if (const sqlite3_io_methods* m = wrapper->real->pMethods) {
            // Clamped to the versions that have a table: a real file of version 4 is offered as 3,
            // so SQLite never expects a method the wrapper lacks.
            int version = m->iVersion < 1 ? 1 : (m->iVersion > 3 ? 3 : m->iVersion);
            wrapper->base.pMethods = &kMethods[version - 1];
        }
        return rc;
    }
    static int Delete(sqlite3_vfs* v, const char* name, int syncDir) {
        return RealVfs(v)->xDelete(RealVfs(v), name, syncDir);
    }
    static int Access(sqlite3_vfs* v, const char* name, int flags, int* out) {
        return RealVfs(v)->xAccess(RealVfs(v), name, flags, out);
    }
    static int FullPathname(sqlite3_vfs* v, const char* name, int n, char* out) {
        return RealVfs(v)->xFullPathname(RealVfs(v), name, n, out);
    }
    static void* DlOpen(sqlite3_vfs* v, const char* name) { return RealVfs(v)->xDlOpen(RealVfs(v), name); }
    static void DlError(sqlite3_vfs* v, int n, char* out) { RealVfs(v)->xDlError(RealVfs(v), n, out); }
    static void (*DlSym(sqlite3_vfs* v, void* handle, const char* symbol))(void) {
        return RealVfs(v)->xDlSym(RealVfs(v), handle, symbol);
    }
    static void DlClose(sqlite3_vfs* v, void* handle) { RealVfs(v)->xDlClose(RealVfs(v), handle); }
    static int Randomness(sqlite3_vfs* v, int n, char* out) {
        return RealVfs(v)->xRandomness(RealVfs(v), n, out);
    }
    static int Sleep(sqlite3_vfs* v, int micros) { return RealVfs(v)->xSleep(RealVfs(v), micros); }
    static int CurrentTime(sqlite3_vfs* v, double* out) { return RealVfs(v)->xCurrentTime(RealVfs(v), out); }
    static int GetLastError(sqlite3_vfs* v, int n, char* out) {
        return RealVfs(v)->xGetLastError ? RealVfs(v)->xGetLastError(RealVfs(v), n, out) : 0;
    }
    static int CurrentTimeInt64(sqlite3_vfs* v, sqlite3_int64* out) {
        return RealVfs(v)->xCurrentTimeInt64(RealVfs(v), out);
    }

    // Registers a uniquely named copy of the default VFS; false when there is none to wrap.
    bool Register() {
        // VFS names are shared by the whole process, so the counter keeps several Settings apart;
        // the first gets "lootvale-settings-0".
        static std::atomic<unsigned> counter{0};
        real = sqlite3_vfs_find(nullptr);
        if (!real) return false;
        name = "lootvale-settings-" + std::to_string(counter.fetch_add(1));
        // Capped at 2, because version 3 adds system-call overrides, which are not forwarded.
        vfs.iVersion = real->iVersion >= 2 ? 2 : 1;
        // Open places the real file by the same rounded size, so the two must change together.
        vfs.szOsFile = RoundUp8(static_cast<int>(sizeof(FaultFile))) + real->szOsFile;
        vfs.mxPathname = real->mxPathname;
        vfs.zName = name.c_str();
        vfs.pAppData = this;
        vfs.xOpen = Open;
        vfs.xDelete = Delete;
        vfs.xAccess = Access;
        vfs.xFullPathname = FullPathname;
        // Optional entries stay null when the real VFS has none, so SQLite sees them as absent
        // instead of calling through a null pointer.
        vfs.xDlOpen = real->xDlOpen ? DlOpen : nullptr;
        vfs.xDlError = real->xDlError ? DlError : nullptr;
        vfs.xDlSym = real->xDlSym ? DlSym : nullptr;
        vfs.xDlClose = real->xDlClose ? DlClose : nullptr;
        vfs.xRandomness = Randomness;
        vfs.xSleep = Sleep;
        vfs.xCurrentTime = CurrentTime;
        vfs.xGetLastError = GetLastError;
        if (vfs.iVersion >= 2) vfs.xCurrentTimeInt64 = real->xCurrentTimeInt64 ? CurrentTimeInt64 : nullptr;
        // The 0 keeps it from becoming the default VFS; other connections in the process are
        // unaffected unless they name it.
        registered = sqlite3_vfs_register(&vfs, 0) == SQLITE_OK;
        return registered;
    }
    ~FaultVfs() {
        // SQLite holds a pointer to vfs in its list, so the entry has to go before the memory
        // does.
        if (registered) sqlite3_vfs_unregister(&vfs);
    }
};

// ---- Batches ----------------------------------------------------------------------------------

void Settings::Batch::Add(OpKind kind, std::string_view key, int value) {
    // The offset is taken before the key is appended: with "ab" already in keys, adding "xyz"
    // records offset 2 and length 3. Offsets stay valid when keys grows and moves.
    ops.push_back({kind, value, keys.size(), key.size()});
    keys.append(key);
}

// Reduces a batch to its net effect: Set a=1, Set b=2, Delete a, Set b=3 becomes Delete a, Set
// b=3. Ops on different keys may be reordered, which doesn't change the result.
void Settings::Compact(Batch& batch) {
    bool deleteAll = false;
    std::map<std::string, std::optional<int>, std::less<>> last;
    for (const Op& op : batch.ops) {
        if (op.kind == OpKind::DeleteAll) {
            deleteAll = true;
            // The delete-all wipes whatever came before it, so only later ops still count.
            last.clear();
            continue;
        }
        // Left empty, it marks a key whose last op is a delete.
        std::optional<int> value;
        if (op.kind == OpKind::Set) value = op.value;
        last.insert_or_assign(std::string(batch.Key(op)), value);
    }
    Batch out;
    // Has to come first, or it would wipe the sets that follow.
    if (deleteAll) out.Add(OpKind::DeleteAll, {}, 0);
    for (const auto& [key, value] : last) {
        // After a delete-all, a single delete has nothing left to remove and is dropped.
        if (value)
            out.Add(OpKind::Set, key, *value);
        else if (!deleteAll)
            out.Add(OpKind::Delete, key, 0);
    }
    batch = std::move(out);
}

// ---- Opening --------------------------------------------------------------------------------

namespace {

// Finalizes its statement on every way out of the scope. The failure paths in TryOpen call CloseDb
// while one is still alive; sqlite3_close_v2 then leaves the connection to be freed by this
// finalize.
struct Statement {
    sqlite3_stmt* stmt = nullptr;
    ~Statement() { sqlite3_finalize(stmt); }
};

std::string Lower(std::string_view s) {
    std::string out(s);
    // tolower is undefined for negative values other than EOF, so the char goes through unsigned
    // char.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string ColumnText(sqlite3_stmt* stmt, int column) {
    const auto* text = sqlite3_column_text(stmt, column);
    // The length is asked after the text, because fetching the text may convert the value. A NULL
    // column gives an empty string.
    return text ? std::string(reinterpret_cast<const char*>(text), sqlite3_column_bytes(stmt, column))
                : std::string();
}

}  // namespace

// Opens and checks the file, loads _values and prepares the three write statements. Corrupt tells
// the constructor to move the file aside and try again, Unusable to leave it alone. Both leave _db
// null and _values empty, so a null _db later means that settings live in memory only.
Settings::OpenOutcome Settings::TryOpen(std::string& problem) {
    // The constructor may call this twice, so nothing from a first try is carried over.
    CloseDb();
    _values.clear();

    // Anything that is there but is not a database we can read is "corrupt" and gets moved aside.
    // Other failures (locked by another process, read-only disk) leave the file alone: moving a
    // sound file aside would only hide the player's progress.
    auto fail = [&](int code, std::string what) {
        problem = std::move(what);
        // The message is already a copy by now; closing frees the text that sqlite3_errmsg points
        // to.
        CloseDb();
        _values.clear();
        // The low byte is the primary code, the bits above it the extended part: 266
        // (SQLITE_IOERR_READ) gives 10 (SQLITE_IOERR).
        int primary = code & 0xff;
        // A failed open counts as corrupt only if something is at the path; otherwise there is
        // nothing to move aside.
        bool corrupt = primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT ||
                       (primary == SQLITE_CANTOPEN && fs::exists(_file));
        return corrupt ? OpenOutcome::Corrupt : OpenOutcome::Unusable;
    };
    auto sqlFail = [&](int code, const char* doing) {
        // Without a handle there is no connection to ask, only the code to describe.
        return fail(code, std::string(doing) + ": " + (_db ? sqlite3_errmsg(_db) : sqlite3_errstr(code)));
    };
    auto badShape = [&](std::string what) {
        problem = "is not a settings database: " + std::move(what);
        CloseDb();
        _values.clear();
        return OpenOutcome::Corrupt;
    };

    // Look before SQLite does: closing a connection on a foreign file deletes the -wal beside it.
    std::error_code ec;
    if (fs::is_directory(_file, ec)) return badShape("it is a directory");
    // A missing or empty file skips the header check, since SQLite treats both as a new database.
    if (fs::exists(_file, ec) && fs::file_size(_file, ec) > 0) {
        std::ifstream in(_file, std::ios::binary);
        char header[16] = {};
        in.read(header, sizeof header);
        if (!in) {
            // A read that runs out of bytes sets eof, while a stream that never opened reads
            // nothing and leaves eof unset. That tells a short file from one that cannot be
            // opened.
            if (in.gcount() > 0 || in.eof()) return badShape("it is too short to be a SQLite database");
            return fail(SQLITE_CANTOPEN, std::string("cannot be opened: ") + std::strerror(errno));
        }
        // Compares 16 bytes: the 15 characters and the literal's closing null, which is also part
        // of SQLite's header.
        if (std::memcmp(header, "SQLite format 3", 16) != 0) return badShape("it is not a SQLite file");
    }

    // NOMUTEX drops SQLite's own locking, so two threads must not use the connection at once. The
    // constructing thread has it until the writer starts, then the writer until it is joined.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    int rc = sqlite3_open_v2(_file.c_str(), &_db, flags, _vfs ? _vfs->name.c_str() : nullptr);
    // SQLite usually hands back a handle even when opening fails, so the failure path still has to
    // close it.
    if (rc != SQLITE_OK) return sqlFail(rc, "cannot be opened");
    sqlite3_extended_result_codes(_db, 1);
    sqlite3_busy_timeout(_db, kBusyTimeoutMs);
    // The file comes from the device, so its schema is not trusted to run anything of its own.
    sqlite3_db_config(_db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(_db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    // Until the file is known to be ours, closing must neither checkpoint into it nor delete its -wal,
    // so a file moved aside is exactly what was there.
    int on = 1;
    sqlite3_db_config(_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    // The option above stops the checkpoint on close; this one stops the deletion of the -wal
    // file.
    sqlite3_file_control(_db, "main", SQLITE_FCNTL_PERSIST_WAL, &on);

    // Checks first, all read-only; the journal mode is switched only once the file passed them.
    {
        Statement s;
        // The argument 1 ends the check at the first problem; a sound file yields a single row
        // "ok".
        rc = sqlite3_prepare_v2(_db, "PRAGMA integrity_check(1)", -1, &s.stmt, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_step(s.stmt);
        if (rc != SQLITE_ROW) return sqlFail(rc, "cannot be read");
        // The report opens with a "*** in database main ***" heading; the first finding follows it.
        std::string verdict = ColumnText(s.stmt, 0);
        if (verdict.rfind("***", 0) == 0 && verdict.find('\n') != std::string::npos)
            verdict.erase(0, verdict.find('\n') + 1);
        // Keeps one line for the message. Without a newline find returns npos and substr keeps the
        // whole text, so "ok" stays "ok".
        verdict = verdict.substr(0, verdict.find('\n'));
        if (verdict != "ok") return badShape("it failed its integrity check: " + verdict);
    }
    {
        // A trigger or view under our table's name would run the file's own SQL on our writes.
        Statement s;
        rc = sqlite3_prepare_v2(_db,
                                "SELECT type, name FROM sqlite_schema WHERE tbl_name = 'settings' AND type "
                                "NOT IN ('table', 'index')",
                                -1, &s.stmt, nullptr);
        if (rc != SQLITE_OK) return sqlFail(rc, "cannot be read");
        // No row is the good outcome here, so SQLITE_DONE on the first step passes.
        rc = sqlite3_step(s.stmt);
        if (rc == SQLITE_ROW)
            return badShape("unexpected " + ColumnText(s.stmt, 0) + " " + ColumnText(s.stmt, 1));
        if (rc != SQLITE_DONE) return sqlFail(rc, "cannot be read");
    }
    bool hasTable = false;
    {
        Statement s;
        rc = sqlite3_prepare_v2(_db, "SELECT name, type, pk FROM pragma_table_info('settings') ORDER BY cid",
                                -1, &s.stmt, nullptr);
        if (rc != SQLITE_OK) return sqlFail(rc, "cannot be read");
        std::string shape;
        // Joins the columns into one text to compare and report; the table from kCreateTable
        // yields "key TEXT pk, value INTEGER".
        while ((rc = sqlite3_step(s.stmt)) == SQLITE_ROW) {
            if (!shape.empty()) shape += ", ";
            shape += ColumnText(s.stmt, 0) + " " + ColumnText(s.stmt, 1) +
                     (sqlite3_column_int(s.stmt, 2) ? " pk" : "");
        }
        if (rc != SQLITE_DONE) return sqlFail(rc, "cannot be read");
        hasTable = !shape.empty();
        // Compared in lower case, since SQLite keeps the spelling of the schema but ignores its
        // case. NOT NULL and WITHOUT ROWID are not part of the comparison.
        if (hasTable && Lower(shape) != "key text pk, value integer")
            return badShape("table settings has columns (" + shape +
                            "), expected (key TEXT pk, value INTEGER)");
    }
    if (!hasTable) {
        // Another program's database (or the analytics queue) in our place: writing our table
        // into it would change a file that is not ours.
        Statement s;
        rc = sqlite3_prepare_v2(_db, "SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY name LIMIT 1",
                                -1, &s.stmt, nullptr);
        if (rc != SQLITE_OK) return sqlFail(rc, "cannot be read");
        // A database without tables passes as a fresh one, and its settings table is created
        // further down.
        rc = sqlite3_step(s.stmt);
        if (rc == SQLITE_ROW) return badShape("it holds table " + ColumnText(s.stmt, 0) + " but no settings table");
        if (rc != SQLITE_DONE) return sqlFail(rc, "cannot be read");
    }
    if (hasTable) {
        Statement s;
        rc = sqlite3_prepare_v2(_db, "SELECT key, value FROM settings", -1, &s.stmt, nullptr);
        if (rc != SQLITE_OK) return sqlFail(rc, "cannot be read");
        while ((rc = sqlite3_step(s.stmt)) == SQLITE_ROW) {
            std::string key = ColumnText(s.stmt, 0);
            // One bad row costs only itself: it stays in the file and the key reads as unset.
            if (sqlite3_column_type(s.stmt, 0) != SQLITE_TEXT) {
                spdlog::error("settings: {}: ignored a row whose key is not text", _file.string());
                continue;
            }
            // Read as 64 bits so the range check can see an oversized value; sqlite3_column_int
            // would cut 3000000000 down to its low 32 bits.
            sqlite3_int64 value = sqlite3_column_int64(s.stmt, 1);
            if (sqlite3_column_type(s.stmt, 1) != SQLITE_INTEGER || value < INT_MIN || value > INT_MAX) {
                spdlog::error(
                    "settings: {}: ignored the value under key \"{}\": \"{}\" is not a 32-bit integer",
                    _file.string(), key, ColumnText(s.stmt, 1));
                continue;
            }
            _values.insert_or_assign(std::move(key), static_cast<int>(value));
        }
        // The loop ends on anything but a row, and only SQLITE_DONE means the table was read to
        // its end. Otherwise _values would hold just a part of it.
        if (rc != SQLITE_DONE) return sqlFail(rc, "cannot be read");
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
            spdlog::warn("settings: {}: WAL mode is not available here (journal mode {})", _file.string(),
                         ColumnText(s.stmt, 0));
    }
    // A commit is on disk when the writer says so; the writer thread pays for the sync, not the frame.
    rc = sqlite3_exec(_db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_exec(_db, kCreateTable, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return sqlFail(rc, "cannot be written");

    // Prepared once and kept for Commit until CloseDb. The conflict clause overwrites the value of
    // an existing key, where a plain insert would fail on the primary key.
    rc = sqlite3_prepare_v3(_db,
                            "INSERT INTO settings(key, value) VALUES(?1, ?2) "
                            "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                            -1, SQLITE_PREPARE_PERSISTENT, &_upsert, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_prepare_v3(_db, "DELETE FROM settings WHERE key = ?1", -1, SQLITE_PREPARE_PERSISTENT,
                                &_delete, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_prepare_v3(_db, "DELETE FROM settings", -1, SQLITE_PREPARE_PERSISTENT, &_deleteAll,
                                nullptr);
    if (rc != SQLITE_OK) return badShape(sqlite3_errmsg(_db));
    return OpenOutcome::Ok;
}

// Renames the database and its journal files to a time-stamped name; returns false with problem
// set when one of them cannot be moved.
bool Settings::MoveAside(fs::path& movedTo, std::string& problem) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);

    const std::string base = _file.string() + ".corrupt-" + stamp;
    std::string target = base;
    std::error_code ec;
    // Two moves within one second would get the same name, and rename replaces an existing file,
    // so base, base-1, base-2 and so on are tried. A leftover -wal also makes a name taken, or
    // SQLite would pair it with the wrong database.
    for (int n = 1; fs::exists(target, ec) || fs::exists(target + "-wal", ec); ++n)
        target = base + "-" + std::to_string(n);

    // The database goes first: if this fails, nothing has been moved.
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
        // The suffix is kept so that SQLite still finds the journal beside the moved database.
        fs::rename(from, target + suffix, ec);
        if (ec) {
            problem = from.string() + ": " + ec.message();
            return false;
        }
    }
    return true;
}

// Works in any state: finalizing null does nothing, and the cleared pointers make a second call
// harmless.
void Settings::CloseDb() {
    sqlite3_finalize(_upsert);
    sqlite3_finalize(_delete);
    sqlite3_finalize(_deleteAll);
    _upsert = _delete = _deleteAll = nullptr;
    if (_db) sqlite3_close_v2(_db);  // v2: a statement still being finalized does not keep it open
    _db = nullptr;
}

// ---- Lifetime -----------------------------------------------------------------------------------

Settings::Settings(fs::path dbFile) : _file(std::move(dbFile)) {
    std::error_code ec;
    // An error is not reported here; if the directory is missing, TryOpen fails and supplies the
    // message.
    if (_file.has_parent_path()) fs::create_directories(_file.parent_path(), ec);

    _vfs = std::make_unique<FaultVfs>();
    // Must precede TryOpen, which opens the file through this VFS by name. If registering fails,
    // the default VFS is used and SetFaultInjection has no effect.
    if (!_vfs->Register()) _vfs.reset();

    const std::string file = _file.string();
    std::string problem;
    OpenOutcome outcome = TryOpen(problem);
    // In each branch that ends without a database, getters and setters still work on _values,
    // while commits fail and the changes stay in _retry.
    if (outcome == OpenOutcome::Corrupt) {
        fs::path movedTo;
        std::string moveProblem;
        if (!MoveAside(movedTo, moveProblem)) {
            spdlog::error(
                "settings: {} {}; it cannot be moved aside ({}), so it is left as it is and settings are "
                "kept in memory only for this run",
                file, problem, moveProblem);
        } else if (std::string freshProblem; TryOpen(freshProblem) != OpenOutcome::Ok) {
            spdlog::error(
                "settings: {} {}; moved it aside to {}, but a fresh one {}, so settings are kept in "
                "memory only for this run",
                file, problem, movedTo.string(), freshProblem);
        } else {
            spdlog::error("settings: {} {}; moved it aside to {} and started a fresh one", file, problem,
                          movedTo.string());
        }
    } else if (outcome == OpenOutcome::Unusable) {
        spdlog::error("settings: {} {}; {}settings are kept in memory only for this run", file, problem,
                      fs::exists(_file, ec) ? "it is left as it is and " : "");
    }

    // Started last: up to here this thread alone uses the members, so no lock is needed.
    _writer = std::thread(&Settings::WriterLoop, this);
}

// Flush comes before _stop, because the writer leaves its loop on _stop without looking at the
// queue again.
Settings::~Settings() {
    bool stored = Flush();
    {
        std::lock_guard lock(_mutex);
        // Set under the lock; otherwise the writer could find nothing to do, miss the notify and
        // then sleep for good.
        _stop = true;
    }
    _wake.notify_one();
    _writer.join();
    // _retry is the writer's own data and can be read without the lock only after the join.
    if (!stored && _db)
        spdlog::error("settings: {}: {} changes could not be stored and are lost", _file.string(),
                      _retry.ops.size());
    CloseDb();
    _vfs.reset();
}

// ---- Frame thread -------------------------------------------------------------------------------

int Settings::GetInt(std::string_view key, int defaultValue) const {
    auto it = _values.find(key);
    return it == _values.end() ? defaultValue : it->second;
}

bool Settings::HasKey(std::string_view key) const { return _values.find(key) != _values.end(); }

// GetInt sees the new value at once; the writer gets it with the next EndFrame or Flush.
void Settings::SetInt(std::string_view key, int value) {
    auto it = _values.find(key);
    if (it == _values.end()) {
        _values.emplace(std::string(key), value);
    } else {
        if (it->second == value) return;  // the stored (or pending) value is already this one
        it->second = value;
    }
    _frame.Add(OpKind::Set, key, value);
}

void Settings::DeleteKey(std::string_view key) {
    if (auto it = _values.find(key); it != _values.end()) _values.erase(it);
    // Recorded even for a key not in memory: a row skipped at load as unreadable goes too.
    _frame.Add(OpKind::Delete, key, 0);
}

void Settings::DeleteAll() {
    _values.clear();
    _frame.Clear();  // nothing earlier in this frame matters any more
    _frame.Add(OpKind::DeleteAll, {}, 0);
}

void Settings::EndFrame() {
    if (_frame.Empty()) return;
    // The count rises only in HandOverLocked, so + 1 is the number this batch is about to get.
    if (_report) _report(CommitStage::Handing, _handedCount + 1);
    bool wake;
    {
        std::lock_guard lock(_mutex);
        HandOverLocked();
        // A lingering writer polls the queue by itself, so the notify can be spared. The flag is
        // read under the same lock as the hand-over, so the writer cannot fall into its untimed
        // wait in between.
        wake = !_lingering;
    }
    // Notified after unlocking, so the woken writer does not run straight into a held mutex.
    if (wake) _wake.notify_one();
}

// The caller must hold _mutex. Batches join the back of the queue and are taken from the front,
// which keeps the order of the frames.
void Settings::HandOverLocked() {
    if (_frame.Empty()) return;
    ++_handedCount;
    _handed.push_back(std::move(_frame));
    if (!_spare.empty()) {
        _frame = std::move(_spare.back());
        _spare.pop_back();
    } else {
        // The batch was moved from and its contents are unspecified, so it is replaced by an empty
        // one.
        _frame = Batch{};
    }
}

// Blocks until the writer has made a commit attempt covering everything recorded so far. The
// result is false while any change still waits for a retry, even one from an earlier frame.
bool Settings::Flush() {
    if (_report && !_frame.Empty()) _report(CommitStage::Handing, _handedCount + 1);
    std::unique_lock lock(_mutex);
    // Handing over and asking in one step, so the writer serves both with one commit.
    HandOverLocked();
    // If 3 requests were asked before, this one gets ticket 4 and waits until the writer has
    // served 4 or more. A round that began earlier serves at most 3 and does not release it.
    const uint64_t ticket = ++_flushAsked;
    // Sent even while the writer lingers, unlike in EndFrame, because the caller is blocked until
    // it answers.
    _wake.notify_one();
    _done.wait(lock, [&] { return _flushServed >= ticket; });
    return _allStored;
}

std::vector<std::pair<std::string, int>> Settings::All() const { return {_values.begin(), _values.end()}; }

void Settings::SetFaultInjection(bool failCommits) {
    if (_vfs) _vfs->failWrites.store(failCommits);
}

void Settings::SetCommitReport(CommitReport report) {
    std::lock_guard lock(_mutex);
    _report = std::move(report);
}

// ---- Writer thread ------------------------------------------------------------------------------

bool Settings::Commit(const Batch& batch, std::string& error) {
    // The state after a failed open. Reporting a failure keeps the changes in _retry and makes
    // Flush return false.
    if (!_db) {
        error = "no database is open";
        return false;
    }
    auto fail = [&] {
        // Copied before the rollback, which would replace the connection's message.
        error = sqlite3_errmsg(_db);
        // Some errors, a full disk among them, can make SQLite roll back on its own. Autocommit is
        // then on again and a second ROLLBACK would fail.
        if (!sqlite3_get_autocommit(_db)) sqlite3_exec(_db, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    };
    // Takes the write lock at once, so a busy file fails here before any row is changed. The whole
    // batch is one transaction and is stored completely or not at all.
    if (sqlite3_exec(_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return fail();
    for (const Op& op : batch.ops) {
        sqlite3_stmt* stmt = op.kind == OpKind::Set      ? _upsert
                             : op.kind == OpKind::Delete ? _delete
                                                         : _deleteAll;
        if (op.kind != OpKind::DeleteAll) {
            std::string_view key = batch.Key(op);
            // SQLITE_STATIC binds the key without copying it; the bytes in the batch stay
            // unchanged until the binding is cleared below.
            sqlite3_bind_text64(stmt, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
        }
        if (op.kind == OpKind::Set) sqlite3_bind_int(stmt, 2, op.value);
        int rc = sqlite3_step(stmt);
        // Reset and unbound before the result is checked, so a failed statement can be used again
        // and keeps no pointer into the batch.
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        if (rc != SQLITE_DONE) return fail();
    }
    if (sqlite3_exec(_db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) return fail();
    return true;
}

// Each round waits for work, takes the whole queue, commits with the mutex released and then
// publishes the result. The frame thread therefore never waits on the mutex for the disk; only
// Flush waits for a commit.
void Settings::WriterLoop() {
    std::vector<Batch> taken;
    bool failing = false;
    std::unique_lock lock(_mutex);
    // Lies in the past, so the writer does not linger before its first commit.
    auto lingerUntil = std::chrono::steady_clock::time_point::min();
    for (;;) {
        auto ready = [&] { return _stop || !_handed.empty() || _flushAsked != _flushServed; };
        // Timed, so failed changes are tried again without a new hand-over. Without a database a
        // retry cannot succeed, and the waits below apply.
        if (!_retry.Empty() && _db) {
            _wake.wait_for(lock, kRetryInterval, ready);
        } else if (!ready() && std::chrono::steady_clock::now() < lingerUntil) {
            // Tells EndFrame to skip its notify. The wait releases the mutex, so the flag can be
            // seen meanwhile, and it ends after kLingerPoll at the latest to look at the queue.
            _lingering = true;
            _wake.wait_for(lock, kLingerPoll, ready);
            _lingering = false;
            // Goes back to the top, where the linger deadline is checked again.
            if (!ready()) continue;
        } else {
            // The flag is down and the lock held from the last look on, so a hand-over after
            // it wakes this wait.
            _wake.wait(lock, ready);
        }
        if (_stop) break;

        // Read under the same lock as the queue is emptied, so the changes handed over with that
        // request are part of this round.
        const uint64_t serving = _flushAsked;
        while (!_handed.empty()) {
            taken.push_back(std::move(_handed.front()));
            _handed.pop_front();
        }
        _takenCount += taken.size();
        lock.unlock();

        // Earlier failed changes go first and in the same transaction, so the order holds.
        const Batch* work = &_retry;
        // A single batch with nothing left over from before is committed in place, without copying
        // it into _retry.
        if (_retry.Empty() && taken.size() == 1) {
            work = &taken.front();
        } else {
            for (const Batch& b : taken)
                for (const Op& op : b.ops) _retry.Add(op.kind, b.Key(op), op.value);
        }
        std::string error;
        // Noted now, because Compact may shrink the batch before the number is logged.
        const size_t changes = work->ops.size();
        if (_report && !work->Empty()) _report(CommitStage::Starting, _takenCount);
        // A flush with nothing to store succeeds without touching the database.
        bool ok = work->Empty() || Commit(*work, error);
        if (ok && _report && !work->Empty()) _report(CommitStage::Stored, _takenCount);
        if (ok) {
            if (failing)
                spdlog::info("settings: {}: stored the changes kept since the last failure", _file.string());
            failing = false;
            _retry.Clear();
        } else {
            // A batch committed in place is not in _retry yet and would be lost when taken is
            // cleared.
            if (work != &_retry)
                for (const Op& op : work->ops) _retry.Add(op.kind, work->Key(op), op.value);
            // Holds _retry to one op per key plus at most one delete-all, however long the
            // failures last.
            Compact(_retry);
            // A retry of the same changes that fails again says nothing new.
            if (_db && (!failing || !taken.empty()))
                spdlog::error(
                    "settings: {}: could not store {} changes ({}); they are kept and retried with the "
                    "next commit",
                    _file.string(), changes, error);
            failing = true;
        }
        // Cleared only here, as work may point at one of these batches until now.
        for (Batch& b : taken) b.Clear();

        lock.lock();
        for (Batch& b : taken)
            if (_spare.size() < kMaxSpareBatches) _spare.push_back(std::move(b));
        taken.clear();
        // Set together with _allStored under the lock, so a woken Flush reads the result of the
        // round that served it or of a later one.
        _flushServed = serving;
        _allStored = _retry.Empty();
        _done.notify_all();
        // Failed changes extend the linger time too; a flush without changes does not.
        if (changes > 0) lingerUntil = std::chrono::steady_clock::now() + kLinger;
    }
}

}  // namespace lootvale::platform
