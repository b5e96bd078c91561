/*
 * Manages an offscreen framebuffer with a colour texture and depth-stencil storage, plus an
 * optional multisampled twin. Create builds it, Bind directs drawing to it, and Read resolves the
 * samples if there are any and returns the picture with its top row first. A failed Create leaves
 * an empty target, not the previous one. The GL context must be current throughout, including in
 * the destructor.
 */
#include "platform/render/RenderTarget.h"

#include <algorithm>
#include <cstring>

namespace lootvale::platform::render {

RenderTarget::~RenderTarget() { Release(); }

void RenderTarget::Release() {
    if (_fbo) glDeleteFramebuffers(1, &_fbo);
    if (_msaaFbo) glDeleteFramebuffers(1, &_msaaFbo);
    if (_color) glDeleteTextures(1, &_color);
    GLuint rbs[] = {_depth, _msaaColor, _msaaDepth};
    for (GLuint rb : rbs)
        if (rb) glDeleteRenderbuffers(1, &rb);
    // Zeroing the names makes a second Release harmless and lets Read tell that there is nothing
    // to read.
    _fbo = _color = _depth = _msaaFbo = _msaaColor = _msaaDepth = 0;
    _width = _height = 0;
}

// Replaces whatever the target held, even when the new size is then rejected. On failure `error`
// says why and the size stays 0x0.
bool RenderTarget::Create(int width, int height, int samples, std::string& error) {
    Release();
    if (width <= 0 || height <= 0 || width > kMaxSize || height > kMaxSize) {
        error = "render target size " + std::to_string(width) + "x" + std::to_string(height) +
                " is outside 1.." + std::to_string(kMaxSize);
        return false;
    }
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    // Limits the request to what the driver offers: 8 samples with a maximum of 4 become 4, and a
    // negative count becomes 0. A single sample gains nothing over the plain framebuffer, so it is
    // treated as none.
    samples = std::clamp(samples, 0, std::max(0, static_cast<int>(maxSamples)));
    if (samples == 1) samples = 0;

    glGenTextures(1, &_color);
    glBindTexture(GL_TEXTURE_2D, _color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // The default minifying filter expects mipmaps; with only level 0 present the texture would be
    // incomplete and could not be sampled.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenRenderbuffers(1, &_depth);
    glBindRenderbuffer(GL_RENDERBUFFER, _depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glGenFramebuffers(1, &_fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, _fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _color, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, _depth);
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    // The plain framebuffer is made in either case, because glReadPixels can't read multisampled
    // storage and needs a resolved copy. The status is overwritten below, so the one check at the
    // end covers both framebuffers.
    if (status == GL_FRAMEBUFFER_COMPLETE && samples > 0) {
        glGenRenderbuffers(1, &_msaaColor);
        glBindRenderbuffer(GL_RENDERBUFFER, _msaaColor);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
        glGenRenderbuffers(1, &_msaaDepth);
        glBindRenderbuffer(GL_RENDERBUFFER, _msaaDepth);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, width, height);
        glGenFramebuffers(1, &_msaaFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, _msaaFbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, _msaaColor);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, _msaaDepth);
        status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        Release();
        error = "the GL driver refused a " + std::to_string(width) + "x" + std::to_string(height) +
                " render target (status " + std::to_string(status) + ")";
        return false;
    }
    // Set last, so a non-zero size means that creation succeeded.
    _width = width;
    _height = height;
    return true;
}

void RenderTarget::Bind() const {
    glBindFramebuffer(GL_FRAMEBUFFER, DrawFramebuffer());
    // The viewport is not part of the framebuffer, so without this drawing would keep the area of
    // the previous target.
    glViewport(0, 0, _width, _height);
}

// Reads from whichever framebuffer is bound for reading; the caller has to bind it first. The pack
// alignment stays at 1 afterwards.
Bitmap ReadFramebuffer(int width, int height) {
    Bitmap image(width, height);
    if (image.Empty()) return image;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
    // GL's rows run bottom-up; pictures run top-down.
    size_t row = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> tmp(row);
    // Swaps rows from both ends towards the middle. With a height of 5, rows 0 and 4 and then 1
    // and 3 change places, and row 2 stays.
    for (int y = 0; y < height / 2; ++y) {
        uint8_t* a = &image.rgba[static_cast<size_t>(y) * row];
        uint8_t* b = &image.rgba[static_cast<size_t>(height - 1 - y) * row];
        std::memcpy(tmp.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, tmp.data(), row);
    }
    return image;
}

Bitmap RenderTarget::Read() const {
    if (!_fbo) return {};
    if (_msaaFbo) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, _msaaFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, _fbo);
        // Averages the samples into the plain framebuffer. A multisample resolve can't scale, so
        // both rectangles have the same size.
        glBlitFramebuffer(0, 0, _width, _height, 0, 0, _width, _height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    // Needed after the blit, which left the multisampled framebuffer bound for reading.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, _fbo);
    Bitmap image = ReadFramebuffer(_width, _height);
    // Leaves the default framebuffer bound for both reading and drawing, so call Bind again before
    // drawing more into this target.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return image;
}

}  // namespace lootvale::platform::render
