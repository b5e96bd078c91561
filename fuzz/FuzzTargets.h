#pragma once
// The fuzz targets: one function per input the game reads from outside. Each takes one input,
// feeds it to the real loader or parser and returns 0; a broken promise (a crash, an exception
// that is not the loader's own error, a result that does not read back) aborts. The libFuzzer
// executables (LOOTVALE_FUZZ, clang) call them, and so does the test suite, which replays every
// file under fuzz/corpus/ and fuzz/regressions/ in the ordinary build.

#include <cstddef>
#include <cstdint>

namespace lootvale::fuzz {

// The bag file (JsonData.json) as read from the data directory.
namespace bag_file {
int FuzzOne(const uint8_t* data, size_t size);
}

// A scene, template or data asset file through the content loader and every field codec.
namespace content {
int FuzzOne(const uint8_t* data, size_t size);
}

// One automation command line through the parser, then, for commands that do not run frames,
// through the automation interface itself on a small scene.
namespace automation {
int FuzzOne(const uint8_t* data, size_t size);
}

// Aborts with a message naming the target and the broken promise.
[[noreturn]] void Broken(const char* target, const char* what);

}  // namespace lootvale::fuzz
