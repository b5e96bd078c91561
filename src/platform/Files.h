#pragma once
// The data directory and whole-file reads and writes.
//
// Every write replaces its file atomically: the bytes go to a temporary file in the same
// directory, which is flushed to disk and then renamed over the old one. A reader therefore sees
// either the old file or the new one, never a part of either, even if the game dies mid-write.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace lootvale::platform {

// Test hook: makes one step of every later write fail as the OS would, so a test can check what
// a failed write leaves behind.
enum class FileFault {
    None,
    FailWrite,   // the disk fills up half way through writing the temporary file
    FailSync,    // flushing the temporary file to disk fails
    FailRename,  // putting the temporary file in place of the old one fails
};

class Files {
public:
    // Creates the data directory (and its parents) when missing; logs an error when it cannot.
    explicit Files(std::filesystem::path dataDir);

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
    std::optional<std::string> ReadAllText(const std::filesystem::path& file, std::string& error) const;

    // Replace the file atomically. On failure the old file is left as it was, the temporary file is
    // removed, an error naming the file and the OS error is logged, and false is returned.
    bool WriteAllText(const std::filesystem::path& file, std::string_view text) const;
    bool WriteAllBytes(const std::filesystem::path& file, std::span<const uint8_t> bytes) const;

    void SetFaultInjection(FileFault fault) { _fault = fault; }

    // Reads refuse files larger than this: the game's own files are small, and a huge file in
    // their place must not exhaust memory.
    static constexpr uintmax_t kMaxReadBytes = 64u * 1024u * 1024u;

private:
    bool Replace(const std::filesystem::path& file, const char* data, size_t size) const;

    std::filesystem::path _dataDir;
    std::string _dataDirText;
    FileFault _fault = FileFault::None;
};

}  // namespace lootvale::platform
