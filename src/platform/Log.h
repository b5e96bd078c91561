#pragma once
// The game's log: three levels, routed through spdlog so a test can capture every line.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace lootvale::platform {

enum class LogLevel { Log, Warning, Error };

class Log {
public:
    static void Debug(std::string_view text);  // written only with --verbose
    static void Info(std::string_view text);
    static void Warning(std::string_view text);
    static void Error(std::string_view text);

    // Sets up the default logger: stderr, plus a rotating file in `logDir` when given
    // (kFileName, rotated at kFileBytes, kFileCount kept). `verbose` adds debug lines to both.
    // The file prefixes each line with time and level; the text itself is written unchanged.
    static void Configure(const std::string& logDir, bool verbose);

    static constexpr const char* kFileName = "lootvale.log";
    static constexpr size_t kFileBytes = 1024 * 1024;
    static constexpr size_t kFileCount = 3;
};

struct LogLine {
    LogLevel level;
    std::string text;
};

// While alive, records every line written through spdlog's default logger (tests).
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<LogLine>& Lines() const;
    bool Contains(std::string_view text) const;                  // any line equal to text
    bool ContainsSubstring(std::string_view text) const;
    size_t Count(std::string_view text) const;
    size_t Count(LogLevel level) const;
    void Clear();

private:
    struct Impl;
    Impl* _impl;
};

}  // namespace lootvale::platform
