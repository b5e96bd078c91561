#pragma once
// Shared by the fuzz targets.

#include <filesystem>
#include <string>

namespace lootvale::fuzz {

// A scratch folder for one process, removed when the process ends.
class ScratchDir {
public:
    explicit ScratchDir(const std::string& name);
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::filesystem::path& Path() const { return _path; }

private:
    std::filesystem::path _path;
};

// Replaces a file's bytes (no flush: the fuzzer writes thousands a second).
void WriteFile(const std::filesystem::path& file, const std::string& bytes);

}  // namespace lootvale::fuzz
