// Vertices go up as the engine gives them (output
// pixels, texture coordinates, colour bytes); the vertex shader carries pixels (y down) to clip
// space. Triangles without a texture sample a 1x1 white one, so one shader serves both.
#include "platform/gles2/Gles2Device.h"

#include <GLES2/gl2.h>

#include <cmath>
#include <cstddef>

#include "engine/Log.h"
#include "engine/Viewport.h"

namespace platform::gles2 {

namespace {

// On an output 540 wide, x = 135 becomes 135 / 540 * 2 - 1 = -0.5. The y term is subtracted from 1
// because clip space has y up.
const char* kVertexShader = R"(
attribute vec2 a_pos;
attribute vec2 a_uv;
attribute vec4 a_color;
uniform vec2 u_output;
varying vec2 v_uv;
varying vec4 v_color;
void main() {
  v_uv = a_uv;
  v_color = a_color;
  gl_Position = vec4(a_pos.x / u_output.x * 2.0 - 1.0, 1.0 - a_pos.y / u_output.y * 2.0, 0.0, 1.0);
})";

// GLSL ES gives fragment shaders no default float precision, so the precision line is required.
const char* kFragmentShader = R"(
precision mediump float;
uniform sampler2D u_tex;
varying vec2 v_uv;
varying vec4 v_color;
void main() { gl_FragColor = texture2D(u_tex, v_uv) * v_color; })";

// Returns 0 on failure, with the driver's log in error and the shader object already deleted.
GLuint compile(GLenum kind, const char* source, std::string& error) {
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[512] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        error = std::string("a shader does not compile: ") + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// Leaves the new texture bound and checks no errors; uploadTexture does that around the call. GL's
// default minifying filter expects mipmap levels, so without the linear one set here the texture
// would sample as black.
GLuint makeTexture(int w, int h, const void* rgba) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    // Any size in GL ES 2 (and WebGL 1): no mipmaps, clamped at the edges.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return t;
}

}  // namespace

// Needs a current GL context. If init fails, the half-built device is destroyed here, and its
// destructor frees the objects already stored in members.
std::unique_ptr<Gles2Device> Gles2Device::create(std::string& error) {
    std::unique_ptr<Gles2Device> d(new Gles2Device());
    if (!d->init(error)) return nullptr;
    return d;
}

// Also run again by contextRestored. The program, buffer bindings, vertex layout and blending set
// here are not set again per frame, so the drawing calls rely on them staying in place.
bool Gles2Device::init(std::string& error) {
    GLuint vs = compile(GL_VERTEX_SHADER, kVertexShader, error);
    GLuint fs = vs ? compile(GL_FRAGMENT_SHADER, kFragmentShader, error) : 0;
    if (!vs || !fs) return false;
    program_ = glCreateProgram();
    glAttachShader(program_, vs);
    glAttachShader(program_, fs);
    // Attribute locations take effect at linking, so they are bound first; 0, 1 and 2 must match
    // the vertex layout set below.
    glBindAttribLocation(program_, 0, "a_pos");
    glBindAttribLocation(program_, 1, "a_uv");
    glBindAttribLocation(program_, 2, "a_color");
    glLinkProgram(program_);
    // A shader still attached to a program is only marked for deletion and lives as long as the
    // program needs it.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program_, GL_LINK_STATUS, &ok);
    if (!ok) {
        error = "the shader program does not link";
        return false;
    }
    // glUniform calls act on the program in use, so this comes before the sampler is pointed at
    // texture unit 0.
    glUseProgram(program_);
    output_ = glGetUniformLocation(program_, "u_output");
    glUniform1i(glGetUniformLocation(program_, "u_tex"), 0);

    glGenBuffers(1, &vbo_);
    glGenBuffers(1, &ibo_);
    // glVertexAttribPointer records the array buffer bound at that moment and reads its last
    // argument as an offset into it, so binding comes first.
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    const GLsizei stride = sizeof(engine::RenderVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(engine::RenderVertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(engine::RenderVertex, u)));
    glEnableVertexAttribArray(2);
    // GL_TRUE scales each colour byte from 0..255 to 0..1.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<const void*>(offsetof(engine::RenderVertex, color)));

    const uint8_t white[4] = {255, 255, 255, 255};
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    white_ = makeTexture(1, 1, white);
    // Straight alpha, as the decoder and the text give it.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    return true;
}

// The old GL names died with the old context, so they are dropped, not deleted. Earlier texture
// handles stop resolving and their images must be uploaded again; next_ runs on, so new handles do
// not repeat old ones.
bool Gles2Device::contextRestored() {
    textures_.clear();
    program_ = vbo_ = ibo_ = white_ = 0;
    std::string error;
    if (init(error)) return true;
    engine::logError("the GL context came back but cannot be set up again: %s", error.c_str());
    return false;
}

Gles2Device::~Gles2Device() {
    // The context must still be current here. Zero names mark objects that init never reached.
    for (auto& [handle, t] : textures_) glDeleteTextures(1, &t);
    if (white_) glDeleteTextures(1, &white_);
    if (vbo_) glDeleteBuffers(1, &vbo_);
    if (ibo_) glDeleteBuffers(1, &ibo_);
    if (program_) glDeleteProgram(program_);
}

void Gles2Device::beginFrame(const engine::Viewport& viewport) {
    const engine::Size out = viewport.getOutputSize();
    const int w = int(std::lround(out.width)), h = int(std::lround(out.height));
    glViewport(0, 0, w, h);
    glUniform2f(output_, float(w), float(h));
    // The scissor also limits glClear, so it is off while the whole output, bars included, is
    // cleared to black, and then on to keep drawing within the design area.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // The design area; GL counts rows from the bottom.
    const engine::Rect a = viewport.getArea();
    const int x = int(std::lround(a.origin.x)), top = int(std::lround(a.origin.y));
    const int aw = int(std::lround(a.size.width)), ah = int(std::lround(a.size.height));
    glEnable(GL_SCISSOR_TEST);
    // With h = 961, top = 0 and ah = 960, the lower edge is row 1. An empty viewport has a
    // zero-sized area, which clips away all drawing.
    glScissor(x, h - top - ah, aw, ah);
}

engine::TextureHandle Gles2Device::uploadTexture(int width, int height, const uint8_t* rgba, const std::string& name) {
    // Errors left by earlier calls are drained, so the check below sees only this upload's.
    while (glGetError() != GL_NO_ERROR) {
    }
    GLuint t = makeTexture(width, height, rgba);
    if (GLenum e = glGetError(); e != GL_NO_ERROR || !t) {
        engine::logError("cannot upload texture '%s' (%dx%d): GL error 0x%x", name.c_str(), width, height, e);
        if (t) glDeleteTextures(1, &t);
        // Zero is also the handle for no texture, so drawing with it gives plain coloured
        // triangles.
        return 0;
    }
    const engine::TextureHandle handle = next_++;
    textures_[handle] = t;
    return handle;
}

void Gles2Device::releaseTexture(engine::TextureHandle handle) {
    auto it = textures_.find(handle);
    if (it == textures_.end()) return;
    glDeleteTextures(1, &it->second);
    textures_.erase(it);
}

// Handle 0 selects the white texture, while an unknown or released handle draws nothing. Indices
// are 16-bit, so one call can address at most 65536 vertices.
void Gles2Device::drawTriangles(engine::TextureHandle handle, const engine::RenderVertex* vertices, size_t vertexCount,
                                const uint16_t* indices, size_t indexCount) {
    GLuint t = white_;
    if (handle) {
        auto it = textures_.find(handle);
        if (it == textures_.end()) return;
        t = it->second;
    }
    glBindTexture(GL_TEXTURE_2D, t);
    // Both buffers are refilled whole on each call, through the bindings init left in place.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertexCount * sizeof(engine::RenderVertex)), vertices, GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indexCount * sizeof(uint16_t)), indices, GL_STREAM_DRAW);
    // With an index buffer bound, the null pointer means offset 0 in that buffer.
    glDrawElements(GL_TRIANGLES, GLsizei(indexCount), GL_UNSIGNED_SHORT, nullptr);
}

// Lifts the design-area clip, so it does not cut off GL work done between frames.
void Gles2Device::endFrame() { glDisable(GL_SCISSOR_TEST); }

}  // namespace platform::gles2
