#include "app/CheckContent.h"

#include <CLI/CLI.hpp>
#include <spdlog/spdlog.h>
#include <algorithm>
#include <functional>
#include <ostream>
#include <set>
#include <vector>

#include "game/GameModule.h"
#include "platform/AnimatorController.h"
#include "platform/Content.h"
#include "platform/Log.h"
#include "platform/World.h"

namespace lootvale::app {

namespace {

namespace fs = std::filesystem;
using platform::ContentError;
using platform::LogCapture;
using platform::LogLevel;

constexpr const char* kScratchScene = "CheckContent";

struct Report {
    std::ostream& err;
    int errors = 0;
    int warnings = 0;

    void Error(const std::string& text) {
        err << "error: " << text << "\n";
        ++errors;
    }
    void Warning(const std::string& text) {
        err << "warning: " << text << "\n";
        ++warnings;
    }
};

// A world of its own for every check, so one broken file cannot hide or cause another's errors
// (kept objects, class-wide instances and cached resources all start fresh).
platform::WorldOptions Options(const fs::path& contentDir) {
    platform::WorldOptions options;
    options.contentDir = contentDir;  // no data folder: settings stay in memory, nothing is written
    options.seed = 1;
    options.headless = true;
    return options;
}

// Runs `check` in a fresh world and reports the content error it throws and every error (and
// warning) line the game logs meanwhile, each prefixed with `where`.
void Checked(const fs::path& contentDir, const std::string& where, Report& report,
             const std::function<void(platform::World&)>& check) {
    LogCapture capture;
    std::string thrown;
    try {
        platform::World world(Options(contentDir));
        check(world);
        world.Quit();
    } catch (const ContentError& e) {
        thrown = e.what();
    } catch (const std::exception& e) {
        thrown = where + ": " + e.what();
    }
    if (!thrown.empty()) report.Error(thrown);
    std::set<std::string> seen{thrown};
    for (const auto& line : capture.Lines()) {
        if (line.level == LogLevel::Log) continue;
        std::string text = line.text;
        // A broken template copy is logged with the content error inside; that error already names
        // its file, object and field.
        if (auto inner = text.find(": content/"); text.starts_with("Cannot create from template ") && inner != std::string::npos)
            text = text.substr(inner + 2);
        if (auto scratch = text.find(std::string(": ") + kScratchScene + "/"); scratch != std::string::npos)
            text.erase(scratch + 2, std::string(kScratchScene).size() + 1);
        if (!seen.insert(text).second) continue;
        bool located = text.starts_with("content/");
        if (line.level == LogLevel::Error)
            report.Error(located ? text : where + ": " + text);
        else
            report.Warning(located ? text : where + ": " + text);
    }
}

std::string ResourceKey(const fs::path& resources, const fs::path& file) {
    std::string key = fs::relative(file, resources).generic_string();
    return key.substr(0, key.size() - std::string(".json").size());
}

}  // namespace

CLI::App* AddCheckContentCommand(CLI::App& cli, std::string& contentDir) {
    CLI::App* command = cli.add_subcommand(
        "check-content",
        "Load every scene of the build list, every object template and every data asset, and report each "
        "problem with its file, object path and field (exit status 2 when there is any)");
    command->add_option("--content", contentDir, "Content folder (default: the one the game would use)");
    return command;
}

int RunCheckContent(const fs::path& contentDir, std::ostream& out, std::ostream& err) {
    game::RegisterGameTypes();
    // The game's own log lines would bury the report: a logger without sinks keeps the console
    // quiet, while each check's capture still sees every line.
    spdlog::set_default_logger(std::make_shared<spdlog::logger>("check-content"));
    Report report{err};
    if (!fs::is_directory(contentDir)) {
        report.Error(contentDir.string() + ": the content folder does not exist");
        out << "check-content: " << report.errors << " error(s)\n";
        return 2;
    }

    // The build list and the layers: the world reads both when it is made.
    std::vector<std::string> buildList;
    Checked(contentDir, "content", report, [&](platform::World& world) { buildList = world.RequireContent().BuildList(); });
    if (report.errors > 0) {
        out << "check-content: " << report.errors << " error(s); the build list or the layers could not be read\n";
        return 2;
    }
    if (buildList.empty()) report.Error("content/build.json: lists no scenes (index 0 must be the village)");

    int scenes = 0, templates = 0, assets = 0;
    std::set<std::string> listed(buildList.begin(), buildList.end());
    for (const std::string& scene : buildList) {
        ++scenes;
        Checked(contentDir, "content/scenes/" + scene + ".json", report, [&](platform::World& world) {
            world.LoadSceneNow(scene);
            // The first frame runs every creation-time and first-frame check of the game's own.
            world.Step(1.0f / 60.0f);
            if (world.ContentFailed()) throw ContentError("content/scenes/" + scene + ".json: the scene failed to load");
        });
    }
    if (fs::is_directory(contentDir / "scenes"))
        for (const auto& entry : fs::directory_iterator(contentDir / "scenes"))
            if (entry.path().extension() == ".json" && !listed.contains(entry.path().stem().string()))
                report.Warning("content/scenes/" + entry.path().filename().string() +
                               ": not in content/build.json, so no one can load it");

    const fs::path resources = contentDir / "Resources";
    std::vector<fs::path> files;
    if (fs::is_directory(resources))
        for (const auto& entry : fs::recursive_directory_iterator(resources))
            if (entry.is_regular_file() && entry.path().extension() == ".json") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        const std::string key = ResourceKey(resources, file);
        const std::string where = "content/Resources/" + key + ".json";
        platform::Json spec;
        try {
            platform::Content reader(contentDir);
            spec = reader.ReadJson(file);
        } catch (const ContentError& e) {
            report.Error(e.what());
            continue;
        }
        if (spec.is_object() && spec.contains("template")) {
            ++templates;
            Checked(contentDir, where, report, [&](platform::World& world) {
                world.LoadSceneFromJson(R"({"objects": []})", "<check-content>", kScratchScene);
                platform::TemplateRef tmpl = world.RequireContent().LoadTemplate(key);
                // A broken copy logs its error and returns null; the log capture reports it.
                world.Instantiate(*tmpl);
            });
        } else if (spec.is_object() && spec.contains("asset")) {
            ++assets;
            Checked(contentDir, where, report, [&](platform::World& world) {
                auto asset = world.RequireContent().LoadAsset(key);
                if (auto controller = std::dynamic_pointer_cast<platform::AnimatorController>(asset);
                    controller && !controller->Compiled())
                    throw ContentError(where + ": " + controller->Error());
            });
        } else {
            report.Error(where + ": neither a template ({\"template\": {...}}) nor a data asset ({\"asset\": \"Type\", ...})");
        }
    }

    out << "check-content: " << scenes << " scene(s), " << templates << " template(s), " << assets << " asset(s): "
        << report.errors << " error(s), " << report.warnings << " warning(s)\n";
    return report.errors > 0 ? 2 : 0;
}

}  // namespace lootvale::app
