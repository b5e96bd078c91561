/*
 * Prints the stored analytics queue as JSON lines and then a table of levels with a total row.
 * AddAnalyticsCommand declares the subcommand before parsing; once it was chosen,
 * RunAnalyticsCommand reads the queue and derives the funnel from the same events it printed. Data
 * goes to `out` and remarks to `err`, so the output can be piped.
 */
#include "app/AnalyticsCommand.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <ostream>

#include "platform/Analytics.h"

namespace lootvale::app {

namespace {

// Prints 42 as "42 s" and 42.5 as "42.5 s".
std::string Seconds(double value) {
    char text[32];
    // Medians are whole or halves.
    std::snprintf(text, sizeof text,
                  value == static_cast<double>(static_cast<int64_t>(value)) ? "%.0f s" : "%.1f s", value);
    return text;
}

}  // namespace

// `dataDir` is bound by reference and filled in when `cli` parses, so it must outlive that parse.
CLI::App* AddAnalyticsCommand(CLI::App& cli, std::string& dataDir) {
    CLI::App* command = cli.add_subcommand("analytics",
                                           "Print the analytics queue as JSON lines, oldest first, then a "
                                           "funnel per level: levels started, won, "
                                           "lost and the median play time");
    command->add_option("--data-dir", dataDir,
                        "Folder that holds analytics.db (default: the game's data folder)");
    return command;
}

int RunAnalyticsCommand(const std::filesystem::path& dataDir, std::ostream& out, std::ostream& err) {
    const std::filesystem::path file = dataDir / platform::Analytics::kFileName;
    const platform::Analytics::StoredQueue queue = platform::Analytics::ReadQueue(file);
    if (!queue.error.empty()) {
        err << "lootvale analytics: " << queue.error << "\n";
        return 1;
    }
    // A missing queue is no failure: the table still follows and the result stays 0.
    if (!queue.exists)
        err << "lootvale analytics: " << file.string() << ": no analytics queue yet (no events recorded)\n";
    for (const std::string& problem : queue.problems)
        err << "lootvale analytics: " << file.string() << ": skipped " << problem << "\n";

    for (const auto& event : queue.events) out << event.ToJsonLine() << "\n";

    const auto funnel = platform::Analytics::Funnel(queue.events);
    // Starts at 5, the length of "level" and "total"; as no name is then longer than the column,
    // width - level.size() in `row` cannot wrap below zero.
    size_t width = 5;
    for (const auto& level : funnel) width = std::max(width, level.level.size());
    auto row = [&](const std::string& level, const std::string& started, const std::string& won,
                   const std::string& lost, const std::string& median) {
        char line[64];
        std::snprintf(line, sizeof line, "  %7s %5s %5s  %s", started.c_str(), won.c_str(), lost.c_str(),
                      median.c_str());
        std::string text = level + std::string(width - level.size(), ' ') + line;
        // The total row has no median, which would leave blanks at its end.
        text.erase(text.find_last_not_of(' ') + 1);
        out << text << "\n";
    };
    out << "\nfunnel: " << queue.events.size() << " events, " << funnel.size() << " levels\n";
    row("level", "started", "won", "lost", "median play time");
    int started = 0, won = 0, lost = 0;
    for (const auto& level : funnel) {
        row(level.level, std::to_string(level.started), std::to_string(level.won), std::to_string(level.lost),
            level.medianPlayTime ? Seconds(*level.medianPlayTime) : "-");
        started += level.started;
        won += level.won;
        lost += level.lost;
    }
    row("total", std::to_string(started), std::to_string(won), std::to_string(lost), "");
    return 0;
}

}  // namespace lootvale::app
