/*
 * Passes log text to spdlog's default logger and lets a capture object record what goes through
 * it. Configure builds a fresh logger and makes it the default, while a LogCapture adds its sink
 * to whichever logger is the default at that moment. The two share ActiveCapture, which holds the
 * latest capture's sink so that Configure can carry it over.
 */
#include "platform/Log.h"

#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <filesystem>
#include <mutex>

namespace lootvale::platform {

namespace {

class CaptureSink : public spdlog::sinks::base_sink<std::mutex> {
public:
    std::vector<LogLine> lines;

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
        // Critical counts as Error, and debug and info both become Log, so a capture cannot tell
        // those two apart.
        LogLevel level = msg.level >= spdlog::level::err    ? LogLevel::Error
                         : msg.level == spdlog::level::warn ? LogLevel::Warning
                                                            : LogLevel::Log;
        // The payload is the bare text without any sink's pattern, and only a view into the
        // message, hence the copy by pointer and length.
        lines.push_back({level, std::string(msg.payload.data(), msg.payload.size())});
    }
    void flush_() override {}
};

std::shared_ptr<CaptureSink>& ActiveCapture() {
    static std::shared_ptr<CaptureSink> capture;
    return capture;
}

}  // namespace

// The text goes in as an argument, not as the format string, so braces in it are printed as they
// are.
void Log::Debug(std::string_view text) { spdlog::debug("{}", text); }
void Log::Info(std::string_view text) { spdlog::info("{}", text); }
void Log::Warning(std::string_view text) { spdlog::warn("{}", text); }
void Log::Error(std::string_view text) { spdlog::error("{}", text); }

void Log::Configure(const std::string& logDir, bool verbose) {
    std::vector<spdlog::sink_ptr> sinks;
    std::string fileProblem;
    sinks.push_back(std::make_shared<spdlog::sinks::stderr_color_sink_mt>());
    if (!logDir.empty()) {
        // Creating the directory or opening the file may throw; the logger then gets standard
        // error alone, and the reason is kept until that logger can report it.
        try {
            std::filesystem::create_directories(logDir);
            auto file = std::make_shared<spdlog::sinks::rotating_file_sink_mt>(
                (std::filesystem::path(logDir) / kFileName).string(), kFileBytes, kFileCount);
            file->set_pattern("[%Y-%m-%d %H:%M:%S.%e] [%l] %v");
            sinks.push_back(file);
        } catch (const std::exception& e) {
            fileProblem = e.what();
        }
    }
    auto logger = std::make_shared<spdlog::logger>("lootvale", sinks.begin(), sinks.end());
    logger->set_level(verbose ? spdlog::level::debug : spdlog::level::info);
    // Every line reaches the file at once: after a crash the last lines are the ones that matter.
    logger->flush_on(spdlog::level::info);
    // Without this a capture made before Configure would stay on the replaced logger and miss
    // later lines.
    if (auto& capture = ActiveCapture()) logger->sinks().push_back(capture);
    spdlog::set_default_logger(logger);
    // Said through the new logger, so it reaches standard error (and a capture) like any line.
    if (!fileProblem.empty())
        spdlog::error("Cannot open the log file in {}: {}; logging to standard error only", logDir, fileProblem);
}

struct LogCapture::Impl {
    std::shared_ptr<CaptureSink> sink = std::make_shared<CaptureSink>();
};

LogCapture::LogCapture() : _impl(new Impl) {
    ActiveCapture() = _impl->sink;
    spdlog::default_logger()->sinks().push_back(_impl->sink);
}

LogCapture::~LogCapture() {
    // Configure may have swapped the logger since construction, so the sink is taken out of the
    // current default one.
    auto& sinks = spdlog::default_logger()->sinks();
    sinks.erase(std::remove(sinks.begin(), sinks.end(), _impl->sink), sinks.end());
    // A newer capture may have taken the place, and its sink must stay.
    if (ActiveCapture() == _impl->sink) ActiveCapture().reset();
    delete _impl;
}

const std::vector<LogLine>& LogCapture::Lines() const { return _impl->sink->lines; }

bool LogCapture::Contains(std::string_view text) const { return Count(text) > 0; }

bool LogCapture::ContainsSubstring(std::string_view text) const {
    return std::any_of(Lines().begin(), Lines().end(),
                       [&](const LogLine& l) { return l.text.find(text) != std::string::npos; });
}

size_t LogCapture::Count(std::string_view text) const {
    return std::count_if(Lines().begin(), Lines().end(), [&](const LogLine& l) { return l.text == text; });
}

size_t LogCapture::Count(LogLevel level) const {
    return std::count_if(Lines().begin(), Lines().end(), [&](const LogLine& l) { return l.level == level; });
}

void LogCapture::Clear() { _impl->sink->lines.clear(); }

}  // namespace lootvale::platform
