// A content file through the real loader: a scene ({"objects": ...}) is loaded as the active
// scene, a template ({"template": ...}) is copied into the scene, a data asset ({"asset": ...}) is
// loaded with every field through its codec. The file sits in a content folder whose other
// resources are the game's own, so it can name real templates and assets. Bad content may only
// end in a ContentError that names a file; anything else escaping the loader is a crash.

#include <nlohmann/json.hpp>
#include <string>

#include "FuzzSupport.h"
#include "FuzzTargets.h"
#include "game/GameModule.h"
#include "platform/Content.h"
#include "platform/World.h"

namespace lootvale::fuzz::content {

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

// A content folder: the game's build list, layers and resources (linked), plus Resources/Fuzz/.
struct Folder {
    ScratchDir dir{"content"};
    fs::path root = dir.Path() / "content";
    fs::path input = root / "Resources" / "Fuzz" / "Input.json";
    // Whatever the loaded objects write (settings, analytics) lands here.
    fs::path data = dir.Path() / "data";

    Folder() {
        game::RegisterGameTypes();
        const fs::path game = LOOTVALE_SOURCE_CONTENT;
        fs::create_directories(root / "Resources" / "Fuzz");
        fs::copy_file(game / "build.json", root / "build.json");
        fs::copy_file(game / "layers.json", root / "layers.json");
        for (auto& entry : fs::directory_iterator(game / "Resources"))
            fs::create_symlink(entry.path(), root / "Resources" / entry.path().filename());
    }
};

bool NamesAFile(const std::string& message) {
    return message.find(".json") != std::string::npos || message.find("<inline>") != std::string::npos;
}

}  // namespace

int FuzzOne(const uint8_t* data, size_t size) {
    static Folder folder;
    const std::string text(reinterpret_cast<const char*>(data), size);
    // Only to pick what kind of file this is; the loader parses the text itself.
    Json peek = Json::parse(text, nullptr, false, true);
    const bool isTemplate = peek.is_object() && peek.contains("template") && !peek.contains("objects");
    const bool isAsset = peek.is_object() && peek.contains("asset") && !peek.contains("objects");

    platform::WorldOptions options;
    options.contentDir = folder.root;
    options.dataDir = folder.data;
    options.seed = 1;
    options.wallClockStart = 1'800'000'000.0;
    platform::World world(options);
    try {
        if (isTemplate || isAsset) {
            WriteFile(folder.input, text);
            platform::Content& content = *world.GetContent();
            if (isAsset) {
                (void)content.LoadAsset("Fuzz/Input");
            } else {
                platform::TemplateRef t = content.LoadTemplate("Fuzz/Input");
                (void)world.Instantiate(*t);
            }
        } else {
            world.LoadSceneFromJson(text, "fuzz.json", "Fuzz");
        }
    } catch (const platform::ContentError& e) {
        if (!NamesAFile(e.what()))
            Broken("content", (std::string("an error names no file: ") + e.what()).c_str());
    }
    return 0;
}

}  // namespace lootvale::fuzz::content
