/*
 * Writes a small content folder to disk and puts the same questions to a folder source and a
 * packed source, which must give equal answers, first directly and then through Content. The
 * packed source depends on the index, so WriteContentIndex runs before a source is made. Two
 * further tests cover paths outside the content root and a packed source that has no index.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/Content.h"
#include "platform/ContentSource.h"
#include "support/TestWorld.h"

namespace lootvale::platform {
namespace {

// A small content folder, read through each kind of source: the same answers from both.
class ContentSourceTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        _dir.Write("build.json", R"({"scenes": ["Village", "Cave"]})");
        _dir.Write("layers.json", R"({"layers": ["Default", "Ground"]})");
        _dir.Write("scenes/Village.json", R"({"objects": [{"name": "Sun"}]})");
        // Written as b before a, so a listing in creation order would fail the sorted check.
        _dir.Write("Resources/Items/Base/b.json", "{}");
        _dir.Write("Resources/Items/Base/a.json", "{}");
        _dir.Write("Resources/Items/Extra/c.json", "{}");
        _dir.Write("Resources/Items/notes.txt", "not json");
        std::string error;
        // Comes after the writes so that the index can cover these files. If it fails, gtest skips
        // the test body.
        ASSERT_TRUE(WriteContentIndex(_dir.Path(), error)) << error;
    }
    std::shared_ptr<const ContentSource> Source() const {
        if (GetParam()) return std::make_shared<PackedContentSource>(_dir.Path().string());
        return std::make_shared<FolderContentSource>(_dir.Path());
    }
    testing::TempDir _dir;
};

TEST_P(ContentSourceTest, AnswersForFilesFoldersAndListings) {
    auto source = Source();
    EXPECT_TRUE(source->IsFolder(""));
    EXPECT_TRUE(source->IsFolder("Resources/Items"));
    EXPECT_TRUE(source->IsFolder("Resources/Items/"));
    EXPECT_FALSE(source->IsFolder("Resources/It")) << "a prefix of a name is not a folder";
    EXPECT_FALSE(source->IsFolder("scenes/Village.json"));
    EXPECT_TRUE(source->IsFile("scenes/Village.json"));
    EXPECT_FALSE(source->IsFile("scenes"));
    EXPECT_FALSE(source->IsFile("scenes/Nowhere.json"));

    // Upper case sorts before lower case here, so Base and Extra come before notes.txt. The text
    // file is listed too: the listing does not filter by extension.
    std::vector<std::string> want = {"Resources/Items/Base/a.json", "Resources/Items/Base/b.json",
                                     "Resources/Items/Extra/c.json", "Resources/Items/notes.txt"};
    EXPECT_EQ(source->ListFiles("Resources/Items/"), want) << "sorted, at every depth";
    EXPECT_TRUE(source->ListFiles("Resources/Nothing").empty());

    std::string error;
    // value_or turns a failed read into a plain text mismatch, where dereferencing an empty
    // optional would be undefined.
    EXPECT_EQ(source->Read("scenes/Village.json", error).value_or("<none>"), R"({"objects": [{"name": "Sun"}]})");
    EXPECT_FALSE(source->Read("scenes/Nowhere.json", error));
    EXPECT_EQ(error, "cannot open the file");
}

TEST_P(ContentSourceTest, ContentReadsEverythingThroughItsSource) {
    Content content(_dir.Path(), Source());
    EXPECT_EQ(content.BuildList(), (std::vector<std::string>{"Village", "Cave"}));
    EXPECT_EQ(content.LayerIndex("Ground"), 1);
    Json scene = content.ReadJson(content.ScenePath("Village"));
    EXPECT_EQ(scene["objects"][0]["name"], "Sun");
    // build.json lists Cave but no such scene file exists. Content is still built without
    // complaint, and the error comes when the scene is read.
    try {
        content.ReadJson(content.ScenePath("Cave"));
        ADD_FAILURE() << "a missing scene file is an error";
    } catch (const ContentError& e) {
        EXPECT_NE(std::string(e.what()).find("scenes/Cave.json: cannot open the file"), std::string::npos) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Sources, ContentSourceTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Packed" : "Folder"; });

TEST(ContentSourcePathsTest, FilesOutsideTheContentFolderAreRefused) {
    testing::TempDir dir;
    dir.Write("content/build.json", R"({"scenes": []})");
    dir.Write("secret.json", "{}");
    // The trailing slash gives the root path an empty last element, which a check that compares
    // paths piece by piece has to cope with. secret.json does exist, so the throws below can't
    // come from a missing file.
    for (auto root : {dir.Path() / "content", dir.Path() / "content/"}) {
        SCOPED_TRACE(root.string());
        Content content(root);
        EXPECT_NO_THROW(content.ReadJson(root / "build.json"));
        EXPECT_THROW(content.ReadJson(root / ".." / "secret.json"), ContentError);
        EXPECT_THROW(content.ReadJson(dir.Path() / "secret.json"), ContentError);
    }
}

TEST(ContentSourcePathsTest, APackedSourceWithoutAnIndexIsNoContent) {
    testing::TempDir dir;
    dir.Write("build.json", R"({"scenes": []})");
    // build.json is there, but without an index the packed source doesn't even know its root
    // folder, and Content refuses to start on it.
    PackedContentSource source(dir.Path().string());
    EXPECT_FALSE(source.IsFolder(""));
    EXPECT_THROW(Content(dir.Path(), std::make_shared<PackedContentSource>(dir.Path().string())), ContentError);
}

}  // namespace
}  // namespace lootvale::platform
