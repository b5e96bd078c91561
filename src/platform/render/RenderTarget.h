#pragma once
// An offscreen framebuffer: colour (RGBA8) and depth, optionally multisampled (resolved on
// read). The main camera renders into one for screenshots and tests.

#include <string>

#include "platform/render/Bitmap.h"
#include "platform/render/Gl.h"

namespace lootvale::platform::render {

class RenderTarget {
public:
    RenderTarget() = default;
    ~RenderTarget();
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    // (Re)creates the buffers; false with the reason when the size is bad or GL refuses.
    bool Create(int width, int height, int samples, std::string& error);
    void Release();

    int Width() const { return _width; }
    int Height() const { return _height; }
    bool Valid() const { return _fbo != 0; }
    GLuint DrawFramebuffer() const { return _msaaFbo ? _msaaFbo : _fbo; }
    GLuint ColorTexture() const { return _color; }

    void Bind() const;  // as the draw target, with the viewport set to its size
    // Resolves multisampling and reads the picture back, top row first.
    Bitmap Read() const;

    static constexpr int kMaxSize = 8192;

private:
    int _width = 0;
    int _height = 0;
    GLuint _fbo = 0;
    GLuint _color = 0;
    GLuint _depth = 0;
    GLuint _msaaFbo = 0;
    GLuint _msaaColor = 0;
    GLuint _msaaDepth = 0;
};

// Reads the bottom-left width x height of the bound read framebuffer, top row first.
Bitmap ReadFramebuffer(int width, int height);

}  // namespace lootvale::platform::render
