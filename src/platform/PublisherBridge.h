#pragma once
// The publisher SDK's bridge, `VelmoraIntegration`: level-start and level-finished events.
//
// It keeps what it receives as JSON lines in "publisher.ndjson" in the data directory, one line per
// call, appended and handed to the OS at once (no buffer of our own), so a crash of the game loses
// no line; the frame never waits for the disk to sync. An existing file is only ever appended to.
//
// A component: the one live bridge sets `Instance` at creation and is kept across scene loads; a
// later copy from another scene removes itself (only itself, not its object) and stays passive.
// Callers skip their calls when `Instance` is empty.

#include <string>
#include <string_view>

#include "platform/Component.h"
#include "platform/Handle.h"

namespace lootvale::platform {

// The bridge's own names and values.
enum class LevelFinishedResult { win = 0, lose = 1, manual_restart = 2 };
std::string_view LevelFinishedResultName(LevelFinishedResult result);  // "win", "lose", "manual_restart"

class VelmoraIntegration : public Component {
public:
    static constexpr const char* kFileName = "publisher.ndjson";
    static Ref<VelmoraIntegration> Instance;

    static void Register();  // the component type and LevelFinishedResult

    void OnCreate() override;
    void OnFirstFrame() override;
    void OnDestroy() override;

    // Fire-and-forget: nothing comes back, a failed write is logged once and the next call tries again.
    void RaiseLevelStartEvent(std::string_view level_id, bool measureFPS, std::string_view skin,
                              std::string_view gameType);
    void RaiseLevelFinishedEvent(std::string_view level_id, LevelFinishedResult result,
                                 std::string_view reason, std::string_view enemy, std::string_view gameType);

    // Lines written by this bridge since it was created.
    int LinesWritten() const { return _linesWritten; }

private:
    void Append(std::string line);
    bool OpenFile();

    bool _passive = false;  // a later copy: receives nothing
    int _fd = -1;
    bool _failing = false;   // the last write failed (said once in the log)
    bool _lineOpen = false;  // the file does not end with a newline (a line cut short)
    int _linesWritten = 0;
};

}  // namespace lootvale::platform
