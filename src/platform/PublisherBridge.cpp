#include "platform/PublisherBridge.h"

#include <fcntl.h>
#include <spdlog/spdlog.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>

#include "platform/Analytics.h"
#include "platform/Files.h"
#include "platform/Reflection.h"
#include "platform/World.h"

namespace lootvale::platform {

Ref<VelmoraIntegration> VelmoraIntegration::Instance;

std::string_view LevelFinishedResultName(LevelFinishedResult result) {
    switch (result) {
        case LevelFinishedResult::win:
            return "win";
        case LevelFinishedResult::lose:
            return "lose";
        case LevelFinishedResult::manual_restart:
            return "manual_restart";
    }
    return "unknown";
}

void VelmoraIntegration::Register() {
    TypeRegistry::Enum<LevelFinishedResult>("LevelFinishedResult",
                                            {{"win", 0}, {"lose", 1}, {"manual_restart", 2}});
    TypeRegistry::Component<VelmoraIntegration>("VelmoraIntegration");
}

void VelmoraIntegration::OnCreate() {
    if (VelmoraIntegration* live = Instance.Get(); live && live != this) {
        // Only this component goes: its object may carry other things of the new scene. Outside a
        // frame the engine would free it at once, while still creating it: then at its first frame.
        _passive = true;
        if (GetWorld().InFrame()) GetWorld().Destroy(*this);
        return;
    }
    Instance = Ref<VelmoraIntegration>(this);
    GetWorld().KeepAcrossLoads(Object());
}

void VelmoraIntegration::OnFirstFrame() {
    if (_passive) GetWorld().Destroy(*this);
}

void VelmoraIntegration::OnDestroy() {
    if (_fd >= 0) ::close(_fd);
    _fd = -1;
}

void VelmoraIntegration::RaiseLevelStartEvent(std::string_view level_id, bool measureFPS,
                                              std::string_view skin, std::string_view gameType) {
    nlohmann::ordered_json line;
    line["time"] = UtcTimeText(UtcNowMs());
    line["event"] = "level_start";
    line["level_id"] = level_id;
    line["measureFPS"] = measureFPS;
    line["skin"] = skin;
    line["gameType"] = gameType;
    // Texts come from callers; a stray byte is replaced rather than losing the line.
    Append(line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

void VelmoraIntegration::RaiseLevelFinishedEvent(std::string_view level_id, LevelFinishedResult result,
                                                 std::string_view reason, std::string_view enemy,
                                                 std::string_view gameType) {
    nlohmann::ordered_json line;
    line["time"] = UtcTimeText(UtcNowMs());
    line["event"] = "level_finished";
    line["level_id"] = level_id;
    line["result"] = LevelFinishedResultName(result);
    line["reason"] = reason;
    line["enemy"] = enemy;
    line["gameType"] = gameType;
    Append(line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

bool VelmoraIntegration::OpenFile() {
    if (_fd >= 0) return true;
    const std::filesystem::path file = GetWorld().GetFiles().DataDir() / kFileName;
    // Non-blocking open: a FIFO in the file's place must not hang the frame.
    int fd = ::open(file.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644);
    auto fail = [&](const std::string& why) {
        if (!_failing)
            spdlog::error("publisher: cannot write {}: {}; the event is not kept", file.string(), why);
        _failing = true;
        if (fd >= 0) ::close(fd);
        return false;
    };
    if (fd < 0) return fail(std::strerror(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0) return fail(std::strerror(errno));
    if (!S_ISREG(st.st_mode)) return fail("it is not a regular file");
    // A line cut short by a crash or a full disk stays as it is; ours start on a line of their own.
    _lineOpen = false;
    if (st.st_size > 0) {
        char last = '\n';
        if (::pread(fd, &last, 1, st.st_size - 1) == 1) _lineOpen = last != '\n';
    }
    _fd = fd;
    return true;
}

void VelmoraIntegration::Append(std::string line) {
    if (_passive || !OpenFile()) return;
    if (_lineOpen) line.insert(line.begin(), '\n');
    line += '\n';
    size_t done = 0;
    while (done < line.size()) {
        ssize_t n = ::write(_fd, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const std::string why = n < 0 ? std::strerror(errno) : "nothing was written";
            if (!_failing)
                spdlog::error("publisher: cannot write {}: {}; the event is not kept",
                              (GetWorld().GetFiles().DataDir() / kFileName).string(), why);
            _failing = true;
            // Reopened next time, in case the file was replaced or the disk came back; opening looks
            // at the file's last byte, so a line cut short here is closed off before the next one.
            ::close(_fd);
            _fd = -1;
            return;
        }
        done += static_cast<size_t>(n);
    }
    if (_failing) spdlog::info("publisher: writing {} again", kFileName);
    _failing = false;
    _lineOpen = false;
    ++_linesWritten;
}

}  // namespace lootvale::platform
