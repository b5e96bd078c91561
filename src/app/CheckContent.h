#pragma once
// `lootvale check-content [--content DIR]`: loads every scene of the build list into a headless
// world (and runs its first frame), copies every object template once into a scratch scene and
// loads every data asset, each in a fresh world, and reports every problem it meets: content
// errors (file, object path and field) and the error lines the game logs while loading. The
// exit status is 2 when anything is wrong, 0 otherwise.

#include <filesystem>
#include <iosfwd>
#include <string>

namespace CLI {
class App;
}

namespace lootvale::app {

// Adds the subcommand to `cli`; its --content writes to `contentDir`.
CLI::App* AddCheckContentCommand(CLI::App& cli, std::string& contentDir);

// Problems go to `err`, one per line; the summary goes to `out`. Returns 0 or 2.
int RunCheckContent(const std::filesystem::path& contentDir, std::ostream& out, std::ostream& err);

}  // namespace lootvale::app
