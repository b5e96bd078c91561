/*
 * Reads and replaces whole files, reporting failures through return values, error strings and the
 * log. Both write calls end in Replace, which fills a temporary file beside the target and renames
 * it over the target, so a reader sees either the old content or the new. The constructor prepares
 * the data directory and clears temporary files that dead processes left there, recognising them
 * by the name Replace builds. Faults set by SetFaultInjection are taken once per Replace call and
 * make a chosen step fail.
 */
#include "platform/Files.h"

#include <SDL.h>
#include <fcntl.h>
#include <spdlog/spdlog.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <system_error>

#include "platform/FileWriter.h"

namespace lootvale::platform {

namespace fs = std::filesystem;

namespace {

std::string OsError(int error) { return std::system_category().message(error); }

// "/a/b/" and "/a/b" name the same directory; callers append "/name", so keep no trailing separator.
fs::path WithoutTrailingSeparator(fs::path p) {
    // Normalising "/a/b/" keeps an empty last component, which the loop strips. The root "/" has
    // no relative part, so it stops the loop and stays as it is.
    p = p.lexically_normal();
    while (!p.has_filename() && p.has_relative_path()) p = p.parent_path();
    return p;
}

}  // namespace

Files::Files(fs::path dataDir) : _writer(std::make_unique<FileWriter>(*this)) {
    if (dataDir.empty()) dataDir = ".";
    std::error_code ec;
    fs::path absolute = fs::absolute(dataDir, ec);
    _dataDir = WithoutTrailingSeparator(ec ? dataDir : absolute);
    _dataDirText = _dataDir.string();

    fs::create_directories(_dataDir, ec);
    if (ec || !fs::is_directory(_dataDir, ec)) {
        spdlog::error("files: the data directory {} cannot be created: {}", _dataDirText,
                      ec ? ec.message() : "a file of that name is in the way");
        return;
    }
    RemoveLeftoverTemporaries(_dataDir);
}

// Destroying the writer flushes its waiting texts through this object's WriteAllText, so it has to
// go while the other members are still alive.
Files::~Files() { _writer.reset(); }

namespace {

// The writing process's id when `name` is one of Replace()'s temporary names, ".<file>.tmp-<pid>-<n>".
std::optional<pid_t> TemporaryWriter(const std::string& name) {
    // For ".bag.tmp-1234-7" the mark is at 4, the tail is "1234-7" and the dash is at 4, which
    // gives 1234. A mark below 2 would leave no file name between the leading dot and the mark.
    if (name.size() < 2 || name[0] != '.') return std::nullopt;
    const size_t mark = name.rfind(".tmp-");
    if (mark == std::string::npos || mark < 2) return std::nullopt;
    const std::string tail = name.substr(mark + 5);
    const size_t dash = tail.find('-');
    if (dash == std::string::npos || dash == 0 || dash + 1 == tail.size()) return std::nullopt;
    auto digits = [](std::string_view s) { return s.find_first_not_of("0123456789") == std::string_view::npos; };
    // At most nine digits are accepted for the process id, so the conversion cannot overflow and
    // the value fits a 32-bit pid_t.
    if (!digits(std::string_view(tail).substr(0, dash)) || !digits(std::string_view(tail).substr(dash + 1)) ||
        dash > 9)
        return std::nullopt;
    return static_cast<pid_t>(std::stol(tail.substr(0, dash)));
}

}  // namespace

int Files::RemoveLeftoverTemporaries(const fs::path& dir) {
    int removed = 0;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const std::optional<pid_t> writer = TemporaryWriter(name);
        std::error_code kind;
        if (!writer || !it->is_regular_file(kind)) continue;
        // Another copy of the game may be writing it right now; only a dead writer's file is garbage.
        if (*writer == ::getpid() || ::kill(*writer, 0) == 0 || errno != ESRCH) continue;
        if (::unlink(it->path().c_str()) == 0) {
            ++removed;
            spdlog::info("files: removed {}, left over from a write that did not finish", it->path().string());
        } else {
            spdlog::warn("files: cannot remove the leftover temporary file {}: {}", it->path().string(),
                         OsError(errno));
        }
    }
    return removed;
}

// A positive count makes that many writes fail, a negative one makes every write fail until the
// next call, and an osError of 0 lets TakeFault pick an error that suits the step.
void Files::SetFaultInjection(FileFault fault, int osError, int times) {
    _fault = fault;
    _faultError = osError;
    _faultsLeft = fault == FileFault::None ? 0 : times;
}

FileFault Files::TakeFault(int& osError) const {
    const FileFault fault = _fault;
    if (fault == FileFault::None) return FileFault::None;
    int left = _faultsLeft.load();
    // Takes one fault from the count atomically, because writes may come from several threads. A
    // positive count drops by one, while a negative one is swapped for itself and never runs out.
    // With a count of 2, two calls return the fault and the third returns None.
    while (left != 0 && !_faultsLeft.compare_exchange_weak(left, left > 0 ? left - 1 : left)) {
    }
    if (left == 0) return FileFault::None;
    osError = _faultError;
    if (osError == 0) {
        switch (fault) {
            case FileFault::FailWrite:
                osError = ENOSPC;
                break;
            case FileFault::FailSync:
                osError = EIO;
                break;
            default:
                osError = EACCES;
                break;
        }
    }
    return fault;
}

bool Files::IsPlainRelativePath(std::string_view relative, std::string& error) {
    if (relative.empty()) {
        error = "the path is empty";
        return false;
    }
    if (relative.find('\0') != std::string_view::npos) {
        error = "the path holds a NUL byte";
        return false;
    }
    if (relative.front() == '/') {
        error = "\"" + std::string(relative) + "\" is an absolute path";
        return false;
    }
    // Compares whole components, so "a..b" passes while "a/../b" is refused even though it would
    // stay inside.
    for (const auto& part : fs::path(relative)) {
        if (part == "..") {
            error = "\"" + std::string(relative) + "\" goes up with \"..\"";
            return false;
        }
    }
    return true;
}

// Checks the text of the path first, then where it leads on disk. The target need not exist, since
// weakly_canonical resolves the part that does and keeps the rest as written.
std::optional<fs::path> Files::PathInside(const fs::path& root, std::string_view relative, std::string& error) {
    if (!IsPlainRelativePath(relative, error)) return std::nullopt;
    std::error_code ec;
    const fs::path joined = (root / fs::path(relative)).lexically_normal();
    // A link inside the folder may still point out of it: compare where both really lead.
    const fs::path realRoot = fs::weakly_canonical(root, ec);
    if (ec) {
        error = root.string() + ": " + ec.message();
        return std::nullopt;
    }
    fs::path realTarget = fs::weakly_canonical(joined, ec);
    // A link that points at nothing yet is not resolved by that; follow it by hand.
    std::error_code missing;  // a target that does not exist yet is fine: the write makes it
    // Each round follows one link and resolves the result again, reading a relative link from the
    // directory that holds it. The cap of 40 keeps a chain of links from holding the loop forever.
    for (int hops = 0; !ec && hops < 40 && fs::is_symlink(fs::symlink_status(realTarget, missing)); ++hops) {
        const fs::path to = fs::read_symlink(realTarget, ec);
        realTarget = fs::weakly_canonical(to.is_absolute() ? to : realTarget.parent_path() / to, ec);
    }
    if (ec) {
        error = joined.string() + ": " + ec.message();
        return std::nullopt;
    }
    // With root /data, a target of /data/a/b gives "a/b", /data itself gives "." and /other gives
    // "../other". Comparing components also keeps /data2 from passing as a child of /data, which a
    // plain prefix test would allow.
    const fs::path inside = realTarget.lexically_relative(realRoot);
    if (inside == ".") {
        error = "\"" + std::string(relative) + "\" names the folder itself, not a file in it";
        return std::nullopt;
    }
    if (inside.empty() || *inside.begin() == "..") {
        error = "\"" + std::string(relative) + "\" leads out of " + root.string() + " through a link";
        return std::nullopt;
    }
    // The caller gets the joined path with its links unresolved; the resolved one served only for
    // the check.
    return joined;
}

// Tries SDL's per-user folder, then XDG_DATA_HOME, then HOME, and last the system's temporary
// directory. An environment variable that is set but empty counts as unset. SDL's string is copied
// into the path before it is freed.
fs::path Files::DefaultDataDir() {
    if (char* pref = SDL_GetPrefPath("Lootvale", "Lootvale")) {
        fs::path dir(pref);
        SDL_free(pref);
        return WithoutTrailingSeparator(dir);
    }
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return WithoutTrailingSeparator(fs::path(xdg) / "lootvale");
    if (const char* home = std::getenv("HOME"); home && *home)
        return WithoutTrailingSeparator(fs::path(home) / ".local" / "share" / "lootvale");
    std::error_code ec;
    return WithoutTrailingSeparator(fs::temp_directory_path(ec) / "lootvale");
}

bool Files::Exists(const fs::path& file) const {
    std::error_code ec;
    return fs::is_regular_file(file, ec);
}

std::optional<std::string> Files::ReadAllText(const fs::path& file) const {
    std::string error;
    auto text = ReadAllText(file, error);
    if (!text) spdlog::error("files: cannot read {}: {}", file.string(), error);
    return text;
}

// Logs nothing and leaves the reason in `error`, so a caller can treat a failed read as normal;
// the overload above adds the log line.
std::optional<std::string> Files::ReadAllText(const fs::path& file, std::string& error, uintmax_t maxBytes) const {
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = OsError(errno);
        return std::nullopt;
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};

    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        error = OsError(errno);
        return std::nullopt;
    }
    if (S_ISDIR(info.st_mode)) {
        error = "it is a directory";
        return std::nullopt;
    }
    if (static_cast<uintmax_t>(info.st_size) > maxBytes) {
        error = "it is " + std::to_string(info.st_size) + " bytes, more than the " + std::to_string(maxBytes) +
                " a game file may have";
        return std::nullopt;
    }

    // Read to the end rather than trusting the size: the file may be growing, or be a pipe.
    std::string text;
    // The extra byte leaves room for the read that reports the end of the file. A 10-byte file
    // gets an 11-byte buffer: the first read can fill 10, the next returns 0 and nothing has to
    // grow. It also keeps the buffer of an empty file from starting at zero, which doubling could
    // never enlarge.
    text.resize(static_cast<size_t>(info.st_size) + 1);
    size_t used = 0;
    for (;;) {
        if (used == text.size()) {
            if (text.size() > maxBytes) {
                error = "it is larger than the " + std::to_string(maxBytes) + " bytes a game file may have";
                return std::nullopt;
            }
            text.resize(text.size() * 2);
        }
        ssize_t n = ::read(fd, text.data() + used, text.size() - used);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = OsError(errno);
            return std::nullopt;
        }
        if (n == 0) break;
        used += static_cast<size_t>(n);
    }
    text.resize(used);
    return text;
}

bool Files::WriteAllText(const fs::path& file, std::string_view text) const {
    return Replace(file, text.data(), text.size());
}

bool Files::WriteAllBytes(const fs::path& file, std::span<const uint8_t> bytes) const {
    return Replace(file, reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// The order of steps carries the guarantee: write, flush, close, rename, then flush the directory.
// Flushing the data before the rename keeps a crash from leaving the new name on incomplete
// content. Every failure up to and including the rename returns false with the target untouched.
bool Files::Replace(const fs::path& file, const char* data, size_t size) const {
    const std::string name = file.string();
    if (!file.has_filename()) {
        spdlog::error("files: cannot write {}: it names a directory, not a file", name);
        return false;
    }
    // The temporary file sits in the target's own directory because a rename cannot cross file
    // systems.
    const fs::path dir = file.has_parent_path() ? file.parent_path() : fs::path(".");
    static std::atomic<unsigned> counter{0};
    // The process id separates running copies of the game and the counter separates writes within
    // one. TemporaryWriter parses this exact shape, so the two must change together.
    const std::string temp = (dir / ("." + file.filename().string() + ".tmp-" + std::to_string(::getpid()) +
                                     "-" + std::to_string(counter.fetch_add(1))))
                                 .string();

    int faultError = 0;
    const FileFault fault = TakeFault(faultError);

    int fd = -1;
    // The error code comes in as an argument, so it is read from errno before close and unlink can
    // overwrite it.
    auto fail = [&](const char* step, int error) {
        if (fd >= 0) ::close(fd);
        ::unlink(temp.c_str());
        spdlog::error("files: cannot write {}: {} failed: {}; the old file is unchanged", name, step,
                      OsError(error));
        return false;
    };

    // O_EXCL refuses a name that already exists. A failure here bypasses `fail`, since this call
    // has created no file to remove.
    fd = fault == FileFault::FailCreate ? -1 : ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        int error = fault == FileFault::FailCreate ? faultError : errno;
        spdlog::error(
            "files: cannot write {}: creating the temporary file {} failed: {}; the old file is unchanged",
            name, temp, OsError(error));
        return false;
    }

    size_t written = 0;
    while (written < size) {
        size_t chunk = size - written;
        // For 10 bytes the first round asks for 5, and once those are written the next round
        // fails. A single byte has a half of 0, so it fails at once with an empty temporary file.
        if (fault == FileFault::FailWrite) {
            // Write half, then run out of room, so a partial temporary file really exists.
            if (written >= size / 2) return fail("writing", faultError);
            chunk = size / 2 - written;
        }
        ssize_t n = ::write(fd, data + written, chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail("writing", errno);
        }
        written += static_cast<size_t>(n);
    }
    if (fault == FileFault::FailWrite) return fail("writing", faultError);  // empty data never reaches the loop

    if (fault == FileFault::FailSync) return fail("flushing to disk", faultError);
    if (::fsync(fd) != 0) return fail("flushing to disk", errno);
    int closing = ::close(fd);
    // Cleared even when close reports an error, so that `fail` does not close the same number
    // again after another thread may have been given it.
    fd = -1;
    if (closing != 0) return fail("closing", errno);

    if (fault == FileFault::FailRename) return fail("replacing the old file", faultError);
    if (::rename(temp.c_str(), name.c_str()) != 0) return fail("replacing the old file", errno);

    // The rename is only durable once the directory entry is on disk. The new file is already in
    // place by now, so a failure here is a warning, not a failed write.
    int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        // EINVAL is let through without a warning because some file systems do not support
        // flushing a directory.
        if (::fsync(dirFd) != 0 && errno != EINVAL)
            spdlog::warn("files: wrote {}, but flushing its directory to disk failed: {}", name,
                         OsError(errno));
        ::close(dirFd);
    }
    return true;
}

}  // namespace lootvale::platform
