// `lootvale check-content`: every kind of content file is loaded, and each problem is reported with
// its file, object path and field.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/CheckContent.h"
#include "support/TestWorld.h"

namespace lootvale::testing {
namespace {

// Each test writes a small content tree to disk, runs the content check on it and inspects the
// exit status and the two text streams. The tree starts as a minimal sound game, and a test adds
// or replaces files to introduce the one thing it is about. Status 0 goes with a summary on the
// output stream, status 2 with messages on the error stream.
struct Folder {
    TempDir dir;
    explicit Folder(const std::vector<std::pair<std::string, std::string>>& files) {
        dir.Write("content/build.json", R"({"scenes": ["Village"]})");
        dir.Write("content/layers.json", R"({"layers": ["Default", "Player"]})");
        dir.Write("content/scenes/Village.json", R"({"objects": [{"name": "Ground"}]})");
        // Written after the defaults, so a test that passes "scenes/Village.json" or "build.json"
        // gets its own text in place of the sound one.
        for (auto& [path, text] : files) dir.Write("content/" + path, text);
    }
    // The folder's own name matters: expected messages begin with "content/", the last part of
    // this path.
    std::filesystem::path Root() const { return dir.Path() / "content"; }
};

struct Outcome {
    int status;
    std::string out, err;
};

Outcome Check(const Folder& f) {
    std::ostringstream out, err;
    // The check must finish before the streams are read, since str() copies only what has been
    // written so far.
    int status = app::RunCheckContent(f.Root(), out, err);
    return {status, out.str(), err.str()};
}

TEST(CheckContentTest, SoundContentPasses) {
    Folder f({{"Resources/Props/Box.json", R"({"template": {"name": "Box", "components": [{"type": "BoxCollider"}]}})"},
              {"Resources/Items/Base/Coin.json", R"({"asset": "BaseItemData", "id": 1, "weaponId": 1, "type": "Coin"})"}});
    Outcome r = Check(f);
    EXPECT_EQ(r.status, 0) << r.err;
    // The one scene is the default Village, the template is Box and the asset is Coin; build.json
    // and layers.json are in none of these counts.
    EXPECT_NE(r.out.find("1 scene(s), 1 template(s), 1 asset(s): 0 error(s)"), std::string::npos) << r.out;
}

TEST(CheckContentTest, EachKindOfProblemIsNamedWithItsFileObjectAndField) {
    struct Case {
        const char* what;
        std::string file, text, expected;
    };
    // An object path runs from the scene or template name through nested objects to component and
    // field, as in Village/Hero/Body/SphereCollider._radiu. The Coin and Bad cases pin only the
    // file, leaving the rest of their message free.
    const std::vector<Case> cases = {
        {"a scene's unknown field", "scenes/Village.json",
         R"({"objects": [{"name": "Hero", "children": [{"name": "Body", "components": [{"type": "SphereCollider", "_radiu": 1}]}]}]})",
         "content/scenes/Village.json: Village/Hero/Body/SphereCollider._radiu: unknown field"},
        {"a template's reference to nothing", "Resources/Props/Broken.json",
         R"({"template": {"name": "Broken", "components": [{"type": "Joystick", "_base": "Missing:Widget"}]}})",
         "content/Resources/Props/Broken.json: Broken/Joystick._base: no object at \"Missing\""},
        {"an asset's wrong value", "Resources/Items/Base/Coin.json", R"({"asset": "BaseItemData", "id": "one"})",
         "content/Resources/Items/Base/Coin.json"},
        {"a controller's transition to no state", "Resources/Anim/Bad.json",
         R"({"asset": "AnimatorController", "states": [{"name": "Idle"}], "transitions": [{"from": "Idle", "to": "Gone"}]})",
         "content/Resources/Anim/Bad.json: "},
        {"a resource of no kind", "Resources/Stray.json", R"({"something": 1})",
         "content/Resources/Stray.json: neither a template"},
        {"a scene the build list names but nobody wrote", "build.json", R"({"scenes": ["Village", "Nowhere"]})",
         "content/scenes/Nowhere.json: cannot open the file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh tree for each case keeps one case's broken file from causing another's error.
        Folder f({{c.file, c.text}});
        Outcome r = Check(f);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("error: " + c.expected), std::string::npos) << r.err;
    }
}

TEST(CheckContentTest, ErrorsTheGameLogsWhileLoadingCount) {
    // A negative radius loads, but the collider says what is wrong in the log.
    Folder f({{std::string("scenes/Village.json"),
               std::string(R"({"objects": [{"name": "Rock", "components": [{"type": "SphereCollider", "_radius": -1}]}]})")}});
    Outcome r = Check(f);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("error: content/scenes/Village.json: "), std::string::npos) << r.err;
    // Checked apart from the file prefix, so the wording between the two can change.
    EXPECT_NE(r.err.find("_radius"), std::string::npos) << r.err;
}

TEST(CheckContentTest, AMissingFolderIsAnError) {
    std::ostringstream out, err;
    // Called directly because Folder would create the directory this test needs absent.
    EXPECT_EQ(app::RunCheckContent("/nonexistent/lootvale/content", out, err), 2);
    EXPECT_NE(err.str().find("does not exist"), std::string::npos);
}

}  // namespace
}  // namespace lootvale::testing
