#pragma once
// `lootvale analytics [--data-dir D]`: prints the stored analytics queue of a data directory as JSON
// lines, oldest first, then a short funnel per level (started, won, lost, median play time).
// Reads only; the game may be running at the same time.

#include <filesystem>
#include <iosfwd>
#include <string>

namespace CLI {
class App;
}

namespace lootvale::app {

// Adds the subcommand to `cli`; its --data-dir writes to `dataDir`.
CLI::App* AddAnalyticsCommand(CLI::App& cli, std::string& dataDir);

// Exit code 0, or 1 when the queue cannot be read (the reason goes to `err`). Skipped rows are
// listed on `err` and do not change the exit code.
int RunAnalyticsCommand(const std::filesystem::path& dataDir, std::ostream& out, std::ostream& err);

}  // namespace lootvale::app
