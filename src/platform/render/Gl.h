#pragma once
// OpenGL through libepoxy. Everything in render/ assumes a current GL 3.3 core (or GLES 3.0)
// context on the calling thread.

#include <epoxy/gl.h>

#include <string>

namespace lootvale::platform::render {

// Minimum context the renderer needs.
constexpr int kGlMajor = 3;
constexpr int kGlMinor = 3;

// Text of any pending GL errors ("GL_INVALID_ENUM, ..."), empty when there are none. Clears them.
std::string TakeGlErrors();

}  // namespace lootvale::platform::render
