/*
 * File access is tested against a real temporary directory, created fresh for each test and
 * removed afterwards. Writes must replace a file whole or leave it as it was, so the directory
 * listing is checked along with the content to show that no temporary file stays behind. Failures
 * come from injected faults or from real conditions on disk, and each must log one error with the
 * path and the system's reason. Reads of things that are not files are checked in both the logging
 * and the error-returning variant.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <functional>
#include <iterator>

#include "platform/Files.h"
#include "platform/Log.h"

namespace lootvale::platform {
namespace {

namespace fs = std::filesystem;

// Directory iteration has no fixed order, so the names are sorted to make two listings comparable.
std::vector<std::string> Listing(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "lootvale-files-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so it needs a writable buffer, and the
        // pattern holds the real path afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        _dir = pattern;
    }
    void TearDown() override { fs::remove_all(_dir); }

    fs::path _dir;
};

TEST_F(FilesTest, DataPathsNameTheDirectoryWithoutTrailingSeparator) {
    const fs::path wanted = _dir / "nested" / "data";
    // Neither level exists yet and the path ends in a slash: the constructor has to create both
    // and drop the slash, since callers append "/name" to the returned strings.
    Files files(_dir / "nested" / "data/");
    EXPECT_TRUE(fs::is_directory(wanted)) << "the data directory is created";
    EXPECT_EQ(files.PersistentDataPath(), wanted.string());
    EXPECT_EQ(files.ApplicationDataPath(), wanted.string());

    ASSERT_TRUE(files.WriteAllText(files.PersistentDataPath() + "/JsonData.json", "{}"));
    EXPECT_TRUE(files.Exists(wanted / "JsonData.json"));
}

TEST_F(FilesTest, DefaultDataDirIsThePerUserDataDirectory) {
    const char* previous = std::getenv("XDG_DATA_HOME");
    // The value is copied because the pointer from getenv may no longer be valid once setenv
    // changes the variable.
    const std::string saved = previous ? previous : "";
    setenv("XDG_DATA_HOME", _dir.c_str(), 1);
    const fs::path dir = Files::DefaultDataDir();
    // The environment belongs to the whole process, so it is put back before the checks. A
    // variable that was not set is unset again and not left empty.
    if (previous)
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");

    const std::string text = dir.string();
    // Finding the text at position 0 means the result starts with the temporary directory.
    EXPECT_EQ(text.rfind(_dir.string(), 0), 0u) << text;
    EXPECT_NE(text.back(), '/');
    EXPECT_TRUE(fs::is_directory(dir));
}

TEST_F(FilesTest, WriteReplacesTheWholeFile) {
    struct Case {
        const char* name;
        std::string content;
    };
    // All 256 byte values include zero and line ends, which would expose a write that stops at a
    // terminator or translates text.
    std::string binary;
    for (int i = 0; i < 256; ++i) binary.push_back(static_cast<char>(i));
    const std::vector<Case> cases = {
        {"Text", "{\"Inventory\":[{\"x\":501,\"y\":-1,\"z\":1}]}"},
        {"Empty", ""},
        {"EveryByteValue", binary},
        {"Large", std::string(3 * 1024 * 1024 + 7, 'q')},
    };
    Files files(_dir);
    const fs::path file = _dir / "JsonData.json";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The old file has 5000 bytes; a write that did not shorten it would leave a tail of 'o'
        // behind the short contents.
        ASSERT_TRUE(files.WriteAllText(file, std::string(5000, 'o'))) << "a longer old file";
        ASSERT_TRUE(files.WriteAllBytes(
            file, std::span(reinterpret_cast<const uint8_t*>(c.content.data()), c.content.size())));
        EXPECT_EQ(files.ReadAllText(file), c.content);
        ASSERT_TRUE(files.WriteAllText(file, c.content));
        EXPECT_EQ(files.ReadAllText(file), c.content);
        EXPECT_EQ(Listing(_dir), std::vector<std::string>{"JsonData.json"}) << "no temporary file is left";
    }
}

struct FailureCase {
    const char* name;
    // The failure comes either from this fault or, when it is None, from the state of the disk.
    FileFault fault;
    bool oldFile;                                  // a file is there before the write
    std::function<void(const fs::path&)> prepare;  // makes the OS refuse on its own
    const char* osError;
};

TEST_F(FilesTest, FailedWriteLeavesTheOldFileAndNoTemporary) {
    const std::vector<FailureCase> cases = {
        {"FullDisk", FileFault::FailWrite, true, nullptr, "No space left on device"},
        {"FullDiskNoOldFile", FileFault::FailWrite, false, nullptr, "No space left on device"},
        {"SyncFails", FileFault::FailSync, true, nullptr, "Input/output error"},
        {"RenameFails", FileFault::FailRename, true, nullptr, "Permission denied"},
        {"RenameFailsNoOldFile", FileFault::FailRename, false, nullptr, "Permission denied"},
        {"TargetIsADirectory", FileFault::None, false,
         [](const fs::path& file) { fs::create_directories(file / "inside"); }, "Is a directory"},
        {"DirectoryMissing", FileFault::None, false, nullptr, "No such file or directory"},
    };
    const std::string oldText = "{\"Inventory\":[{\"x\":501,\"y\":0,\"z\":1}]}";
    const std::string newText = std::string(10000, 'n');
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one directory, so leftovers of the previous case must go before the
        // listing is taken.
        for (const auto& entry : fs::directory_iterator(_dir)) fs::remove_all(entry.path());
        Files files(_dir);
        const bool missingDir = std::string(c.name) == "DirectoryMissing";
        // Only the parent of this target is absent. The data directory itself exists, and a write
        // is expected to fail here without creating the missing folder.
        const fs::path file = missingDir ? _dir / "gone" / "JsonData.json" : _dir / "JsonData.json";
        if (c.oldFile) {
            ASSERT_TRUE(files.WriteAllText(file, oldText));
        }
        if (c.prepare) c.prepare(file);
        // Taken after the preparation, so that a directory put in the way of the target counts as
        // part of the expected state.
        const std::vector<std::string> before = Listing(_dir);

        LogCapture log;
        // Set only now, because the old file above has to be written successfully first.
        files.SetFaultInjection(c.fault);
        EXPECT_FALSE(files.WriteAllText(file, newText));

        EXPECT_EQ(Listing(_dir), before) << "the temporary file is removed";
        if (c.oldFile) {
            EXPECT_EQ(files.ReadAllText(file), oldText) << "the old file is intact";
        } else {
            // This also holds where a directory stands at the path, since Exists answers for files
            // only.
            EXPECT_FALSE(files.Exists(file));
        }
        // One failure gives one error line. Stopping here on a mismatch also keeps the next line
        // from reading the front of an empty list.
        ASSERT_EQ(log.Count(LogLevel::Error), 1u);
        const std::string& line = log.Lines().front().text;
        EXPECT_NE(line.find(file.string()), std::string::npos) << line;
        EXPECT_NE(line.find(c.osError), std::string::npos) << line;

        // Only an injected fault can be switched off; the real obstacles are still there, so those
        // cases have no retry.
        if (c.fault != FileFault::None) {
            files.SetFaultInjection(FileFault::None);
            EXPECT_TRUE(files.WriteAllText(file, newText)) << "writes work again once the fault is gone";
            EXPECT_EQ(files.ReadAllText(file), newText);
        }
    }
}

TEST_F(FilesTest, ReadOfWhatIsNotAFileGivesAnError) {
    struct Case {
        const char* name;
        fs::path path;
        const char* error;
    };
    fs::create_directories(_dir / "folder");
    const std::vector<Case> cases = {
        {"Missing", _dir / "JsonData.json", "No such file or directory"},
        {"Directory", _dir / "folder", "directory"},
    };
    Files files(_dir);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(files.Exists(c.path));

        std::string error;
        LogCapture quiet;
        // The result is nullopt and not an empty string, because an empty file is valid content.
        EXPECT_EQ(files.ReadAllText(c.path, error), std::nullopt);
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_EQ(quiet.Lines().size(), 0u) << "the variant with an error text logs nothing";

        // This capture starts after the silent variant has been checked, so its one error belongs
        // to the read below.
        LogCapture log;
        EXPECT_EQ(files.ReadAllText(c.path), std::nullopt);
        ASSERT_EQ(log.Count(LogLevel::Error), 1u);
        EXPECT_NE(log.Lines().front().text.find(c.path.string()), std::string::npos);
        EXPECT_NE(log.Lines().front().text.find(c.error), std::string::npos);
    }
}

}  // namespace
}  // namespace lootvale::platform
