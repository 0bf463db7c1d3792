/*
 * Pairs a WebGL 1 context on the canvas with the GL ES 2 device that draws through it, and makes
 * that context current before the device is touched.
 */
#include "platform/web/WebGlContext.h"

#include <emscripten/html5.h>

namespace platform::web {

std::unique_ptr<WebGlContext> WebGlContext::create(const std::string& canvas, std::string& error) {
    EmscriptenWebGLContextAttributes attrs;
    emscripten_webgl_init_context_attributes(&attrs);
    attrs.alpha = false;
    attrs.depth = false;
    attrs.stencil = false;
    attrs.antialias = false;
    attrs.premultipliedAlpha = false;
    attrs.majorVersion = 1;
    attrs.minorVersion = 0;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE ctx = emscripten_webgl_create_context(canvas.c_str(), &attrs);
    if (ctx <= 0) {
        error = "this browser gives no WebGL context";
        return nullptr;
    }
    emscripten_webgl_make_context_current(ctx);
    std::unique_ptr<WebGlContext> gl(new WebGlContext());
    // Set before the device is built: if that fails, dropping gl runs the destructor, which then
    // gives the context back.
    gl->context_ = int(ctx);
    gl->device_ = gles2::Gles2Device::create(error);
    if (!gl->device_) return nullptr;
    return gl;
}

WebGlContext::~WebGlContext() {
    // Reset by hand, since members are otherwise destroyed after this body, when the context is
    // already gone.
    device_.reset();
    if (context_ > 0) emscripten_webgl_destroy_context(EMSCRIPTEN_WEBGL_CONTEXT_HANDLE(context_));
}

bool WebGlContext::contextRestored() {
    emscripten_webgl_make_context_current(EMSCRIPTEN_WEBGL_CONTEXT_HANDLE(context_));
    return device_->contextRestored();
}

}  // namespace platform::web
