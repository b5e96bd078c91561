#pragma once
// The data directory and whole-file reads and writes.
//
// Every write replaces its file atomically: the bytes go to a temporary file in the same
// directory, which is flushed to disk and then renamed over the old one. A reader therefore sees
// either the old file or the new one, never a part of either, even if the game dies mid-write.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace lootvale::platform {

class FileWriter;

// Test hook: makes one step of later writes fail as the OS would, so a test can check what a
// failed write leaves behind.
enum class FileFault {
    None,
    FailCreate,  // creating the temporary file is refused (a read-only directory): EACCES
    FailWrite,   // the disk fills up half way through writing the temporary file: ENOSPC
    FailSync,    // flushing the temporary file to disk fails: EIO
    FailRename,  // putting the temporary file in place of the old one fails: EACCES
};

class Files {
public:
    // Creates the data directory (and its parents) when missing; logs an error when it cannot.
    // Removes the temporary files that writes of an earlier run left behind when it died mid-write.
    explicit Files(std::filesystem::path dataDir);
    ~Files();  // waits for the writer thread's pending writes
    Files(const Files&) = delete;
    Files& operator=(const Files&) = delete;

    // The per-user data directory: SDL's preference path for the game, else $XDG_DATA_HOME/lootvale,
    // else ~/.local/share/lootvale. Has no trailing separator.
    static std::filesystem::path DefaultDataDir();

    const std::filesystem::path& DataDir() const { return _dataDir; }
    // Both name the data directory, without a trailing separator: callers append "/JsonData.json".
    std::string PersistentDataPath() const { return _dataDirText; }
    std::string ApplicationDataPath() const { return _dataDirText; }

    bool Exists(const std::filesystem::path& file) const;  // a regular file (or a link to one) is there

    // The whole file, or nothing with an error logged that names the file and the reason.
    std::optional<std::string> ReadAllText(const std::filesystem::path& file) const;
    // The whole file, or nothing with the reason in `error` (nothing logged: the caller decides).
    // A file larger than `maxBytes` is not read.
    std::optional<std::string> ReadAllText(const std::filesystem::path& file, std::string& error,
                                           uintmax_t maxBytes = kMaxReadBytes) const;

    // Replace the file atomically. On failure the old file is left as it was, the temporary file is
    // removed, an error naming the file and the OS error is logged, and false is returned.
    bool WriteAllText(const std::filesystem::path& file, std::string_view text) const;
    bool WriteAllBytes(const std::filesystem::path& file, std::span<const uint8_t> bytes) const;

    // Replaces files atomically on a writer thread of its own (see FileWriter.h), for files
    // written often during play, so the frame thread never waits for the disk.
    FileWriter& Writer() const { return *_writer; }

    // Test hook: the next `times` writes (every later one when negative) fail at `fault` with
    // `osError` (0: the step's usual error, see FileFault). FileFault::None ends it.
    void SetFaultInjection(FileFault fault, int osError = 0, int times = -1);

    // Deletes hidden temporary files ".<name>.tmp-<pid>-<n>" in `dir` whose writing process is
    // gone (a crash mid-write); a file of a live process is left to it. Returns how many went.
    static int RemoveLeftoverTemporaries(const std::filesystem::path& dir);

    // Paths that come from outside (an automation command, a content file) and must stay inside
    // a folder. `relative` is accepted when it is not empty, not absolute, holds no NUL byte and
    // no ".." part; otherwise false with the reason in `error`.
    static bool IsPlainRelativePath(std::string_view relative, std::string& error);
    // `relative` (checked as above) joined to `root`, when no link on the way leads out of
    // `root`; otherwise nothing with the reason in `error`.
    static std::optional<std::filesystem::path> PathInside(const std::filesystem::path& root,
                                                           std::string_view relative, std::string& error);

    // Reads refuse files larger than this: the game's own files are small, and a huge file in
    // their place must not exhaust memory.
    static constexpr uintmax_t kMaxReadBytes = 64u * 1024u * 1024u;

private:
    bool Replace(const std::filesystem::path& file, const char* data, size_t size) const;
    // The fault this write meets (one of the planned ones), or FileFault::None.
    FileFault TakeFault(int& osError) const;

    std::filesystem::path _dataDir;
    std::string _dataDirText;
    std::atomic<FileFault> _fault{FileFault::None};
    std::atomic<int> _faultError{0};
    mutable std::atomic<int> _faultsLeft{0};  // negative: every write
    std::unique_ptr<FileWriter> _writer;      // last: its thread uses the members above
};

}  // namespace lootvale::platform
