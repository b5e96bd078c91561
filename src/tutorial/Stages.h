#pragma once
// The tutorial's stages; the value is also the index of the stage's hint.

#include <cstdint>

namespace lootvale::core::tutor {

enum class Stages : int32_t {
    Stage1 = 0,  // defeat the tutorial enemies
    Stage2 = 1,  // build the house
    Stage3 = 2,  // walk into the cave
    Stage4 = 3,  // later visit: build the smithy
};

}  // namespace lootvale::core::tutor
