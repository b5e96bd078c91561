#include "platform/Files.h"

#include <SDL.h>
#include <fcntl.h>
#include <spdlog/spdlog.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace lootvale::platform {

namespace fs = std::filesystem;

namespace {

std::string OsError(int error) { return std::system_category().message(error); }

// "/a/b/" and "/a/b" name the same directory; callers append "/name", so keep no trailing separator.
fs::path WithoutTrailingSeparator(fs::path p) {
    p = p.lexically_normal();
    while (!p.has_filename() && p.has_relative_path()) p = p.parent_path();
    return p;
}

}  // namespace

Files::Files(fs::path dataDir) {
    if (dataDir.empty()) dataDir = ".";
    std::error_code ec;
    fs::path absolute = fs::absolute(dataDir, ec);
    _dataDir = WithoutTrailingSeparator(ec ? dataDir : absolute);
    _dataDirText = _dataDir.string();

    fs::create_directories(_dataDir, ec);
    if (ec || !fs::is_directory(_dataDir, ec))
        spdlog::error("files: the data directory {} cannot be created: {}", _dataDirText,
                      ec ? ec.message() : "a file of that name is in the way");
}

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

std::optional<std::string> Files::ReadAllText(const fs::path& file, std::string& error) const {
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
    if (static_cast<uintmax_t>(info.st_size) > kMaxReadBytes) {
        error = "it is " + std::to_string(info.st_size) + " bytes, more than the " +
                std::to_string(kMaxReadBytes) + " a game file may have";
        return std::nullopt;
    }

    // Read to the end rather than trusting the size: the file may be growing, or be a pipe.
    std::string text;
    text.resize(static_cast<size_t>(info.st_size) + 1);
    size_t used = 0;
    for (;;) {
        if (used == text.size()) {
            if (text.size() > kMaxReadBytes) {
                error =
                    "it is larger than the " + std::to_string(kMaxReadBytes) + " bytes a game file may have";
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

bool Files::Replace(const fs::path& file, const char* data, size_t size) const {
    const std::string name = file.string();
    if (!file.has_filename()) {
        spdlog::error("files: cannot write {}: it names a directory, not a file", name);
        return false;
    }
    const fs::path dir = file.has_parent_path() ? file.parent_path() : fs::path(".");
    static std::atomic<unsigned> counter{0};
    const std::string temp = (dir / ("." + file.filename().string() + ".tmp-" + std::to_string(::getpid()) +
                                     "-" + std::to_string(counter.fetch_add(1))))
                                 .string();

    int fd = -1;
    auto fail = [&](const char* step, int error) {
        if (fd >= 0) ::close(fd);
        ::unlink(temp.c_str());
        spdlog::error("files: cannot write {}: {} failed: {}; the old file is unchanged", name, step,
                      OsError(error));
        return false;
    };

    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        int error = errno;
        spdlog::error(
            "files: cannot write {}: creating the temporary file {} failed: {}; the old file is unchanged",
            name, temp, OsError(error));
        return false;
    }

    size_t written = 0;
    while (written < size) {
        size_t chunk = size - written;
        if (_fault == FileFault::FailWrite) {
            // Write half, then run out of room, so a partial temporary file really exists.
            if (written >= size / 2) return fail("writing", ENOSPC);
            chunk = size / 2 - written;
        }
        ssize_t n = ::write(fd, data + written, chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail("writing", errno);
        }
        written += static_cast<size_t>(n);
    }
    if (_fault == FileFault::FailWrite) return fail("writing", ENOSPC);  // empty data never reaches the loop

    if (_fault == FileFault::FailSync) return fail("flushing to disk", EIO);
    if (::fsync(fd) != 0) return fail("flushing to disk", errno);
    int closing = ::close(fd);
    fd = -1;
    if (closing != 0) return fail("closing", errno);

    if (_fault == FileFault::FailRename) return fail("replacing the old file", EACCES);
    if (::rename(temp.c_str(), name.c_str()) != 0) return fail("replacing the old file", errno);

    // The rename is only durable once the directory entry is on disk. The new file is already in
    // place by now, so a failure here is a warning, not a failed write.
    int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        if (::fsync(dirFd) != 0 && errno != EINVAL)
            spdlog::warn("files: wrote {}, but flushing its directory to disk failed: {}", name,
                         OsError(errno));
        ::close(dirFd);
    }
    return true;
}

}  // namespace lootvale::platform
