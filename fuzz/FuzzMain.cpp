// The libFuzzer entry point for one target, chosen at compile time (LOOTVALE_FUZZ_TARGET).

#include <spdlog/spdlog.h>

#include "FuzzTargets.h"
#include "platform/Log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Every bad input logs an error; at thousands of inputs a second that is all the fuzzer would do.
    spdlog::set_level(spdlog::level::off);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return lootvale::fuzz::LOOTVALE_FUZZ_TARGET::FuzzOne(data, size);
}
