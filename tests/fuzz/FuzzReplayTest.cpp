/*
 * Replays stored input files through the fuzz targets as ordinary tests. The suite runs once per
 * target, and the target's name selects its folders under corpus and regressions. An input passes
 * if the target returns 0 without aborting the process.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <vector>

#include "FuzzTargets.h"

namespace lootvale::fuzz {
namespace {

namespace fs = std::filesystem;

// The output operator lets the test framework print a parameter by name instead of dumping its raw
// bytes.
struct Target {
    const char* name;
    int (*fuzzOne)(const uint8_t*, size_t);
    friend std::ostream& operator<<(std::ostream& os, const Target& t) { return os << t.name; }
};

// A missing folder gives an empty list, and subfolders are not entered. Sorting fixes the replay
// order, which directory iteration leaves unspecified.
std::vector<fs::path> FilesUnder(const fs::path& dir) {
    std::vector<fs::path> files;
    if (fs::is_directory(dir))
        for (auto& e : fs::directory_iterator(dir))
            if (e.is_regular_file()) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

class FuzzReplay : public ::testing::TestWithParam<Target> {};

// Every input the fuzzers were seeded with or that once broke a target goes through the target
// again; a broken promise aborts the test. Found crashes stay fixed this way without libFuzzer.
TEST_P(FuzzReplay, CorpusAndRegressionsPass) {
    const fs::path root = LOOTVALE_FUZZ_DIR;
    auto corpus = FilesUnder(root / "corpus" / GetParam().name);
    auto regressions = FilesUnder(root / "regressions" / GetParam().name);
    // Without this check a wrong root path would pass with nothing replayed. Regressions may be
    // empty, as a target need not have any.
    ASSERT_FALSE(corpus.empty()) << "no seed inputs for " << GetParam().name;
    corpus.insert(corpus.end(), regressions.begin(), regressions.end());
    for (const fs::path& file : corpus) {
        SCOPED_TRACE(file.filename().string());
        // Binary mode keeps line endings from being translated, so the target gets the exact bytes
        // of the file.
        std::ifstream in(file, std::ios::binary);
        std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        EXPECT_EQ(GetParam().fuzzOne(bytes.data(), bytes.size()), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay,
                         ::testing::Values(Target{"bag_file", &bag_file::FuzzOne},
                                           Target{"content", &content::FuzzOne},
                                           Target{"automation", &automation::FuzzOne}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lootvale::fuzz
