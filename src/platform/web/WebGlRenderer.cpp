// The WebGL 1 renderer. Every quad is two triangles over a shared static index buffer; vertices go
// up as they are in the draw list (design points, texture coordinates, colour bytes) and the vertex
// shader carries design points to clip space through the letterbox.
#include "platform/web/WebGlRenderer.h"

#include <GLES2/gl2.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "engine/Log.h"
#include "engine/Texture.h"

namespace platform::web {

namespace {

// 16,384 quads of 4 vertices each, so the highest index is 65,535, the last one a uint16_t can
// hold.
constexpr size_t kMaxQuadsPerDraw = 65536 / 4;  // 16-bit indices
// The test is strictly greater: an upload last used in frame 10 is freed at the end of frame 131.
constexpr uint64_t kEvictAfterFrames = 120;     // uploads unused this long are freed (labels that changed)

// u_xform carries the scale in xy and the offset in zw, both already in clip space units.
const char* kVertexShader = R"(
attribute vec2 a_pos;
attribute vec2 a_uv;
attribute vec4 a_color;
uniform vec4 u_xform;
varying vec2 v_uv;
varying vec4 v_color;
void main() {
  v_uv = a_uv;
  v_color = a_color;
  gl_Position = vec4(a_pos * u_xform.xy + u_xform.zw, 0.0, 1.0);
})";

const char* kFragmentShader = R"(
precision mediump float;
uniform sampler2D u_tex;
varying vec2 v_uv;
varying vec4 v_color;
void main() { gl_FragColor = texture2D(u_tex, v_uv) * v_color; })";

// Returns 0 with the start of the compile log in error; the failed shader is deleted here, so the
// caller has nothing to free.
GLuint compile(GLenum kind, const char* source, std::string& error) {
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[512] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        error = std::string("shader does not compile: ") + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// Leaves the new texture bound, so a draw must bind its own afterwards, as flush does.
GLuint makeTexture(int w, int h, const void* rgba) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    // Any size in WebGL 1: no mipmaps, clamped at the edges.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return t;
}

}  // namespace

// A 480x800 design in 1000x1000 pixels gets scale min(2.08, 1.25) = 1.25, a 600x1000 box and x =
// 200, y = 0. An empty size gives an all-zero box, whose scale of 0 toDesign tests for.
Letterbox letterbox(engine::Size design, int outputW, int outputH) {
    if (design.width <= 0 || design.height <= 0 || outputW <= 0 || outputH <= 0) return {};
    Letterbox b;
    b.scale = std::min(float(outputW) / design.width, float(outputH) / design.height);
    b.w = design.width * b.scale;
    b.h = design.height * b.scale;
    b.x = std::floor((float(outputW) - b.w) / 2);
    b.y = std::floor((float(outputH) - b.h) / 2);
    return b;
}

// Undoes the letterbox and flips y: in a 480x800 design at scale 1.25 with x = 200, pixel (500,
// 250) becomes (300, 600). Pixels on the bars give points outside the design area, as nothing is
// clamped. With an empty box the pixel comes back unchanged, which avoids dividing by zero.
engine::Vec2 Letterbox::toDesign(float px, float py, engine::Size design) const {
    if (scale <= 0) return {px, py};
    return {(px - x) / scale, design.height - (py - y) / scale};
}

std::unique_ptr<WebGlRenderer> WebGlRenderer::create(const std::string& canvas, std::string& error) {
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
    std::unique_ptr<WebGlRenderer> r(new WebGlRenderer());
    // Set before init, so that a failed init still has its context destroyed with r.
    r->context_ = int(ctx);
    if (!r->init(error)) return nullptr;
    return r;
}

// Sets up state that lasts as long as the context: program, buffers, attribute pointers and
// blending stay as they are left here, and render and flush rely on them without setting them
// again.
bool WebGlRenderer::init(std::string& error) {
    GLuint vs = compile(GL_VERTEX_SHADER, kVertexShader, error);
    GLuint fs = vs ? compile(GL_FRAGMENT_SHADER, kFragmentShader, error) : 0;
    if (!vs || !fs) return false;
    program_ = glCreateProgram();
    glAttachShader(program_, vs);
    glAttachShader(program_, fs);
    // Attribute locations take effect only at linking, so they are bound before it; they match the
    // numbers used for the vertex pointers below.
    glBindAttribLocation(program_, 0, "a_pos");
    glBindAttribLocation(program_, 1, "a_uv");
    glBindAttribLocation(program_, 2, "a_color");
    glLinkProgram(program_);
    // The shaders are still attached, so GL only marks them and frees them along with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program_, GL_LINK_STATUS, &ok);
    if (!ok) {
        error = "shader program does not link";
        return false;
    }
    glUseProgram(program_);
    xform_ = glGetUniformLocation(program_, "u_xform");
    // Uniforms go to the program in use, hence after glUseProgram. Unit 0 is the one active by
    // default, where flush binds.
    glUniform1i(glGetUniformLocation(program_, "u_tex"), 0);

    std::vector<uint16_t> indices(kMaxQuadsPerDraw * 6);
    for (size_t q = 0; q < kMaxQuadsPerDraw; ++q) {
        const uint16_t b = uint16_t(q * 4);
        // Quad 1 gives 4, 5, 6 and 4, 6, 7: the triangles share the diagonal from corner 0 to
        // corner 2, so a quad's corners must be listed going round it.
        const uint16_t quad[6] = {b, uint16_t(b + 1), uint16_t(b + 2), b, uint16_t(b + 2), uint16_t(b + 3)};
        std::copy(quad, quad + 6, indices.begin() + ptrdiff_t(q * 6));
    }
    glGenBuffers(1, &ibo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(uint16_t)), indices.data(), GL_STATIC_DRAW);
    glGenBuffers(1, &vbo_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    const GLsizei stride = sizeof(engine::DrawVertex);
    glEnableVertexAttribArray(0);
    // The pointer remembers the buffer bound at this moment, so vbo_ is bound first; flush refills
    // that same buffer and the pointers stay good.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(engine::DrawVertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(engine::DrawVertex, u)));
    // Normalised, so a colour byte of 255 reaches the shader as 1.0.
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<const void*>(offsetof(engine::DrawVertex, color)));

    // Quads without a texture sample this one white texel, which leaves their vertex colour
    // unchanged.
    const uint8_t white[4] = {255, 255, 255, 255};
    white_ = makeTexture(1, 1, white);
    // Straight alpha, as the decoder and the text give it.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    return true;
}

WebGlRenderer::~WebGlRenderer() {
    if (context_ <= 0) return;
    for (auto& [id, up] : uploads_)
        if (up.texture) glDeleteTextures(1, &up.texture);
    if (white_) glDeleteTextures(1, &white_);
    if (vbo_) glDeleteBuffers(1, &vbo_);
    if (ibo_) glDeleteBuffers(1, &ibo_);
    if (program_) glDeleteProgram(program_);
    emscripten_webgl_destroy_context(EMSCRIPTEN_WEBGL_CONTEXT_HANDLE(context_));
}

// Finds the GL texture by the engine texture's id, uploading on first use and marking it used this
// frame. Pixels changed under the same id are not sent again.
unsigned WebGlRenderer::upload(const engine::Texture* tex) {
    if (!tex) return white_;
    auto it = uploads_.find(tex->getId());
    if (it != uploads_.end()) {
        it->second.lastUsed = frame_;
        return it->second.texture;
    }
    Upload up;
    up.lastUsed = frame_;
    if (tex->getWidth() > 0 && tex->getHeight() > 0) {
        // Clears errors left by earlier calls, so the check below answers for this upload alone.
        while (glGetError() != GL_NO_ERROR) {
        }
        up.texture = makeTexture(tex->getWidth(), tex->getHeight(), tex->getPixels().data());
        if (GLenum e = glGetError(); e != GL_NO_ERROR) {
            engine::logError("cannot upload texture '%s' (%dx%d): GL error 0x%x", tex->getKey().c_str(), tex->getWidth(),
                        tex->getHeight(), e);
            glDeleteTextures(1, &up.texture);
            up.texture = 0;
        }
    }
    // A failed or empty texture is stored too, as 0, so it is not tried again every frame while it
    // stays in use.
    uploads_[tex->getId()] = up;
    return up.texture;
}

// Draws the collected quads with one texture and empties the list; with texture 0 they are dropped
// undrawn.
void WebGlRenderer::flush(unsigned texture) {
    if (vertices_.empty()) return;
    if (texture) {
        glBindTexture(GL_TEXTURE_2D, texture);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices_.size() * sizeof(engine::DrawVertex)), vertices_.data(),
                     GL_STREAM_DRAW);
        // The null is offset 0 in the bound index buffer. Each batch starts at vertex 0, so the
        // same indices serve them all: 8 vertices draw 12 indices.
        glDrawElements(GL_TRIANGLES, GLsizei(vertices_.size() / 4 * 6), GL_UNSIGNED_SHORT, nullptr);
        ++calls_;
    }
    vertices_.clear();
}

void WebGlRenderer::render(const engine::DrawList& list, engine::Size design, int outputW, int outputH) {
    ++frame_;
    calls_ = 0;
    emscripten_webgl_make_context_current(EMSCRIPTEN_WEBGL_CONTEXT_HANDLE(context_));
    glViewport(0, 0, outputW, outputH);
    // The previous frame left the scissor on; with it the clear would miss the bars.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    if (design.width <= 0 || design.height <= 0 || outputW <= 0 || outputH <= 0) return;

    // For a 480-wide design at scale 1.25 and x = 200 in 1000 pixels, the x factor below is 0.0025
    // and the offset -0.6, so design x 0 to 480 spans -0.6 to 0.6 in clip space.
    const Letterbox box = letterbox(design, outputW, outputH);
    // GL counts rows from the bottom.
    const float bottom = float(outputH) - box.h - box.y;
    glEnable(GL_SCISSOR_TEST);
    // Keeps quads that reach past the design area off the bars.
    glScissor(GLint(box.x), GLint(bottom), GLsizei(std::lround(box.w)), GLsizei(std::lround(box.h)));
    // Design point p lands on pixel box.x + p.x * scale from the left and bottom + p.y * scale from
    // the bottom; then into clip space.
    glUniform4f(xform_, 2 * box.scale / float(outputW), 2 * box.scale / float(outputH), 2 * box.x / float(outputW) - 1,
                2 * bottom / float(outputH) - 1);

    unsigned runTexture = 0;
    const engine::Texture* runKey = nullptr;
    // Needed because runKey starts null: a first quad without a texture would otherwise seem to
    // continue a run and be dropped with texture 0.
    bool first = true;
    for (const engine::DrawQuad& q : list.quads()) {
        // Only neighbouring quads are joined, since blending depends on the list's order. Quads go
        // in whole, so the count reaches the limit exactly and never splits one.
        if (first || q.texture != runKey || vertices_.size() >= kMaxQuadsPerDraw * 4) {
            // Flushes before runTexture changes, as the collected vertices belong to the old
            // texture.
            flush(runTexture);
            runKey = q.texture;
            runTexture = upload(q.texture);
            first = false;
        }
        vertices_.insert(vertices_.end(), q.v, q.v + 4);
    }
    // The last run has no following quad to flush it.
    flush(runTexture);

    // Runs after drawing, so textures used this frame have an age of 0 and stay.
    for (auto it = uploads_.begin(); it != uploads_.end();) {
        if (frame_ - it->second.lastUsed > kEvictAfterFrames) {
            if (it->second.texture) glDeleteTextures(1, &it->second.texture);
            it = uploads_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace platform::web
