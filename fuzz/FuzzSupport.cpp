/*
 * Gives the fuzz targets a way to abort with a message and a per-process scratch folder to write
 * input files into.
 */
#include "FuzzSupport.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "FuzzTargets.h"

namespace lootvale::fuzz {

void Broken(const char* target, const char* what) {
    std::fprintf(stderr, "fuzz %s: %s\n", target, what);
    std::fflush(stderr);
    std::abort();
}

ScratchDir::ScratchDir(const std::string& name) {
    _path =
        std::filesystem::temp_directory_path() / ("lootvale-fuzz-" + name + "-" + std::to_string(::getpid()));
    // A folder left by an ended process that had the same id would otherwise bring its old files
    // into this run.
    std::filesystem::remove_all(_path);
    std::filesystem::create_directories(_path);
}

ScratchDir::~ScratchDir() {
    // remove_all does not follow links, so linked content folders stay as they are.
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing.
    std::filesystem::remove_all(_path, ec);
}

void WriteFile(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace lootvale::fuzz
