/*
 * Gives bounds-checked access to RGBA8 pixels and converts pictures to and from PNG through stb.
 * SavePng encodes fully in memory first and only then hands the bytes to Files, so a picture that
 * fails to encode never touches the disk.
 */
#include "platform/render/Bitmap.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cstdint>

#include "platform/Files.h"

namespace lootvale::platform::render {

glm::u8vec4 Bitmap::Pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return {0, 0, 0, 0};
    const uint8_t* p =
        &rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
    return {p[0], p[1], p[2], p[3]};
}

// A write outside the picture is dropped, so drawing code may run over the edges without clipping
// first.
void Bitmap::SetPixel(int x, int y, glm::u8vec4 c) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    uint8_t* p = &rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = c.a;
}

std::vector<uint8_t> EncodePng(const Bitmap& image) {
    std::vector<uint8_t> out;
    if (image.Empty()) return out;
    // stb passes the encoded data to the callback, which appends it to the vector behind the
    // context pointer. If encoding fails the vector stays empty, and SavePng relies on that to
    // detect it.
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            auto* bytes = static_cast<std::vector<uint8_t>*>(context);
            auto* p = static_cast<uint8_t*>(data);
            bytes->insert(bytes->end(), p, p + size);
        },
        &out, image.width, image.height, 4, image.rgba.data(), image.width * 4);
    return out;
}

std::optional<Bitmap> DecodePng(std::span<const uint8_t> bytes) {
    // stb_image takes the length as an int, so a larger buffer is refused before the cast.
    if (bytes.empty() || bytes.size() > static_cast<size_t>(INT32_MAX)) return std::nullopt;
    int w = 0, h = 0, channels = 0;
    // The final 4 makes stb expand every picture to RGBA, whatever channels the source has, which
    // matches the size Bitmap allocates.
    stbi_uc* pixels =
        stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels, 4);
    if (!pixels) return std::nullopt;
    Bitmap out(w, h);
    std::copy(pixels, pixels + out.rgba.size(), out.rgba.begin());
    stbi_image_free(pixels);
    return out;
}

bool SavePng(const std::filesystem::path& file, const Bitmap& image, std::string& error) {
    if (image.Empty()) {
        error = "nothing to save to " + file.string() + ": the picture is empty";
        return false;
    }
    std::vector<uint8_t> bytes = EncodePng(image);
    if (bytes.empty()) {
        error = "could not encode " + file.string() + " as PNG";
        return false;
    }
    std::filesystem::path folder = file.parent_path();
    // A bare file name such as "icon.png" has no parent path, so the current folder is used.
    if (folder.empty()) folder = ".";
    Files files(folder);
    if (!files.WriteAllBytes(file, bytes)) {
        error = "could not write " + file.string() + " (see the log for the reason)";
        return false;
    }
    return true;
}

}  // namespace lootvale::platform::render
