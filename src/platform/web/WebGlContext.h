#pragma once
// The page canvas's WebGL 1 context and the GL ES 2 render device that draws on it. Without WebGL
// create() fails and the game runs unseen.
#include <memory>
#include <string>

#include "platform/gles2/Gles2Device.h"

namespace platform::web {

class WebGlContext {
public:
    // Null, with the reason in `error`, when the canvas (a CSS selector) gives no WebGL 1 context.
    static std::unique_ptr<WebGlContext> create(const std::string& canvas, std::string& error);
    // The device's objects go before the context.
    ~WebGlContext();
    WebGlContext(const WebGlContext&) = delete;
    WebGlContext& operator=(const WebGlContext&) = delete;

    gles2::Gles2Device& device() { return *device_; }
    // The browser gave the context back after taking it away: see Gles2Device::contextRestored.
    bool contextRestored();

private:
    WebGlContext() = default;

    int context_ = 0;
    std::unique_ptr<gles2::Gles2Device> device_;
};

}  // namespace platform::web
