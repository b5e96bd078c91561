#pragma once
// RGBA8 pictures in memory (row 0 at the top, as PNG stores them) and PNG output.

#include <cstdint>
#include <filesystem>
#include <glm/vec4.hpp>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace lootvale::platform::render {

struct Bitmap {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4

    Bitmap() = default;
    Bitmap(int w, int h)
        : width(w), height(h), rgba(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 0) {}
    bool Empty() const { return width <= 0 || height <= 0; }
    // (x, y) from the top-left; out-of-range reads are transparent black.
    glm::u8vec4 Pixel(int x, int y) const;
    void SetPixel(int x, int y, glm::u8vec4 c);
};

std::vector<uint8_t> EncodePng(const Bitmap& image);
// Nothing when the bytes are not a picture stb_image can read.
std::optional<Bitmap> DecodePng(std::span<const uint8_t> bytes);
// Writes the PNG atomically, creating the folder; false with the reason in `error`.
bool SavePng(const std::filesystem::path& file, const Bitmap& image, std::string& error);

}  // namespace lootvale::platform::render
