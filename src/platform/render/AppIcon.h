#pragma once
// The application icon (the desktop entry's, later the launcher's): drawn from the game's own UI
// icons, a button face with the sword on it, so it needs no art file of its own.

#include <string>
#include <vector>

#include "platform/render/Bitmap.h"
#include "platform/render/IconAtlas.h"

namespace lootvale::platform::render {

inline constexpr const char* kAppIconBackground = "button_blue";
inline constexpr const char* kAppIconEmblem = "sword";

// A `pixels`-square picture with straight (not premultiplied) alpha, ready for a PNG. Empty, with
// `error` naming what is missing, when the icon set lacks either icon or the size is outside 16..1024.
Bitmap ComposeAppIcon(const std::vector<IconSpec>& icons, int pixels, std::string& error);

}  // namespace lootvale::platform::render
