// Paths that come from outside stay inside their folder: automation commands write inside the
// data folder only, content names files inside the content folder only.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/Automation.h"
#include "platform/Content.h"
#include "platform/Files.h"
#include "platform/Reflection.h"
#include "support/TestWorld.h"

namespace lootvale::reliability {
namespace {

namespace fs = std::filesystem;
using platform::ContentError;
using platform::Files;
using testing::TempDir;
using testing::TestWorld;

// An accepted row leaves `why` empty. A refused row must fill it, because an empty string is found
// in every message and the check would pass on anything.
struct PathCase {
    std::string given;
    bool accepted;
    std::string why;  // part of the reason when refused
};

TEST(PathConfinement, OnlyPathsThatStayInsideTheFolderAreAccepted) {
    TempDir dir;
    const fs::path root = dir.Path() / "data";
    // Creating shots also creates the data folder above it, which has to exist before the links
    // below are placed in it.
    fs::create_directories(root / "shots");
    fs::create_directories(dir.Path() / "elsewhere");
    fs::create_directory_symlink(dir.Path() / "elsewhere", root / "out");  // a link that leads out
    fs::create_directory_symlink(root / "shots", root / "pictures");       // a link that stays in
    // Nothing creates f.png, so this link dangles: the refusal has to come from where the link
    // points, not from finding a file there.
    fs::create_symlink(dir.Path() / "elsewhere" / "f.png", root / "trap.png");

    // Accepted files and folders need not exist yet, as with new/folder. Any ".." is refused, even
    // in "shots/../x.png", which would end up inside. The NUL case gives its length, 8 + 1 + 8 =
    // 17 characters; without it the string would end at the NUL and become the accepted
    // "shot.png".
    const std::vector<PathCase> cases = {
        {"shot.png", true, ""},
        {"shots/shot.png", true, ""},
        {"./shot.png", true, ""},
        {"new/folder/shot.png", true, ""},
        {"pictures/shot.png", true, ""},
        {"", false, "the path is empty"},
        {"/etc/passwd", false, "is an absolute path"},
        {(dir.Path() / "elsewhere" / "x.png").string(), false, "is an absolute path"},
        {"../x.png", false, "goes up with \"..\""},
        {"shots/../../x.png", false, "goes up with \"..\""},
        {"shots/../x.png", false, "goes up with \"..\""},
        {"..", false, "goes up with \"..\""},
        {std::string("shot.png\0/../../x", 17), false, "NUL byte"},
        {"out/x.png", false, "leads out of"},
        {"trap.png", false, "leads out of"},
        {".", false, "names the folder itself"},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE("\"" + c.given + "\"");
        // Declared inside the loop so that a reason left by one case cannot satisfy the next.
        std::string error;
        const auto path = Files::PathInside(root, c.given, error);
        EXPECT_EQ(path.has_value(), c.accepted) << error;
        if (path) {
            // rfind from position 0 tests for a prefix. The added slash keeps a sibling such as
            // "data2" from passing as the data folder.
            EXPECT_EQ(path->string().rfind(root.string() + "/", 0), 0u) << path->string();
        } else {
            EXPECT_NE(error.find(c.why), std::string::npos) << error;
        }
    }
}

// The automation `screenshot` command refuses to write anywhere but the data folder; the check
// comes before any drawing, so nothing is written outside even when no picture could be drawn.
TEST(PathConfinement, TheAutomationScreenshotCommandWritesInsideTheDataFolderOnly) {
    TempDir dir;
    const fs::path data = dir.Path() / "data";
    fs::create_directories(dir.Path() / "elsewhere");
    // The world comes before the link because the test itself does not create the data folder that
    // has to hold it.
    TestWorld w({.dataDir = data});
    fs::create_directory_symlink(dir.Path() / "elsewhere", data / "out");
    w.LoadJson(R"({"objects": []})");
    app::Automation automation(w.World());
    // The names with ".." both resolve to escape.png beside the data folder; the absolute one and
    // the one through the link resolve into elsewhere. Those are the two places checked at the
    // end.
    const std::vector<std::string> refused = {
        "../escape.png", (dir.Path() / "elsewhere" / "escape.png").string(), "out/escape.png", "a/../../escape.png", ""};
    for (const std::string& file : refused) {
        SCOPED_TRACE(file);
        const app::Json answer = automation.Handle(app::Json{{"cmd", "screenshot"}, {"file", file}});
        // The fallback is true, so an answer without an "ok" field fails here instead of passing
        // as a refusal.
        EXPECT_FALSE(answer.value("ok", true)) << answer.dump();
        EXPECT_NE(answer.value("error", std::string()).find("name a file inside the data folder"), std::string::npos)
            << answer.dump();
    }
    EXPECT_TRUE(fs::is_empty(dir.Path() / "elsewhere"));
    EXPECT_FALSE(fs::exists(dir.Path() / "escape.png"));
}

// The id tells which file was read: 1 for the one inside the content folder, 666 for the one
// outside.
class SecretAsset : public platform::DataAsset {
public:
    int id = 0;
};
// Gives scene JSON two kinds of field that take a path, an asset reference and a template
// reference.
class SecretHolder : public platform::Component {
public:
    std::shared_ptr<SecretAsset> loot;
    platform::TemplateRef spawn;
};

// Content names resources and scenes by paths below the content folder; one that leads out of
// it is an error naming it, even when a loadable file waits at the other end.
TEST(PathConfinement, ContentPathsThatLeaveTheContentFolderAreErrors) {
    // The registered names are the ones the JSON below uses as "asset" and "type", so registration
    // comes before anything is loaded.
    platform::TypeRegistry::Asset<SecretAsset>("ReliabilitySecretAsset").Field("id", &SecretAsset::id);
    platform::TypeRegistry::Component<SecretHolder>("ReliabilitySecretHolder")
        .Field("loot", &SecretHolder::loot)
        .Field("spawn", &SecretHolder::spawn);
    TempDir dir;
    dir.Write("content/build.json", R"({"scenes": ["Village"]})");
    dir.Write("content/Resources/Gold.json", R"({"asset": "ReliabilitySecretAsset", "id": 1})");
    // These files really exist and are well formed, so a load that fails does so because of the
    // path and not because of a missing or broken file. From content/Resources, "../../secret"
    // leads to this one.
    dir.Write("secret.json", R"({"asset": "ReliabilitySecretAsset", "id": 666})");
    dir.Write("box.json", R"({"template": {"name": "Box"}})");
    dir.Write("scenes/Outside.json", R"({"objects": [{"name": "Outside"}]})");
    const std::string outside = (dir.Path() / "secret").string();

    struct Case {
        const char* name;
        std::string scene;
        std::string says;
    };
    // The value is pasted into the JSON without escaping, so it must not contain quotes or
    // backslashes.
    auto holder = [](const std::string& field, const std::string& value) {
        return R"({"objects": [{"name": "P", "components": [{"type": "ReliabilitySecretHolder", ")" + field + R"(": ")" +
               value + R"("}]}]})";
    };
    // "Items/../Gold" would resolve to the existing Gold.json, yet it is refused like the paths
    // that leave.
    const std::vector<Case> cases = {
        {"asset up and out", holder("loot", "../../secret"), "resource path: \"../../secret\" goes up with \"..\""},
        {"asset by absolute path", holder("loot", outside), "is an absolute path"},
        {"asset going up inside the folder", holder("loot", "Items/../Gold"), "goes up with \"..\""},
        {"template up and out", R"({"objects": [{"template": "../../box"}]})", "goes up with \"..\""},
        {"template field up and out", holder("spawn", "../../box"), "goes up with \"..\""},
    };
    TestWorld w({.contentDir = dir.Path() / "content"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A try block instead of EXPECT_THROW, because the message is checked too.
        try {
            w->LoadSceneFromJson(c.scene);
            ADD_FAILURE() << "loaded content that names a file outside the content folder";
        } catch (const ContentError& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("inside the content folder"), std::string::npos) << e.what();
        }
        // The failed load must not leave a half-built object behind; the next case uses the same
        // world.
        EXPECT_TRUE(w->ActiveScene().Roots().empty());
    }
    for (const std::string& scene : {std::string("../scenes/Outside"), std::string("/etc/passwd")}) {
        SCOPED_TRACE(scene);
        EXPECT_THROW(w->LoadSceneNow(scene), ContentError);
        EXPECT_TRUE(w->ActiveScene().Roots().empty());
    }
    EXPECT_THROW(w->RequireContent().LoadAll<SecretAsset>("../"), ContentError);
    // Run last, on the world that refused all the paths above, to show that those errors did not
    // stop ordinary loading.
    EXPECT_EQ(w->RequireContent().LoadAsset<SecretAsset>("Gold")->id, 1) << "paths inside still load";
}

}  // namespace
}  // namespace lootvale::reliability
