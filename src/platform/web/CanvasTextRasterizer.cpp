// Canvas text: one measuring call for the bitmap's size, one drawing call that copies the canvas's
// pixels into the bitmap. The canvas is the page's own (never shown), kept between calls.
#include "platform/web/CanvasTextRasterizer.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "engine/Log.h"

namespace {
// Holds the one callback waiting for the font: loadFont fills it, zorvane_font_loaded empties it.
std::function<void()>& fontDone() {
    static std::function<void()> done;
    return done;
}
}  // namespace

// Ends a font load, whether the page's script calls it through Module or loadFont calls it
// directly; EMSCRIPTEN_KEEPALIVE keeps it in the build, as no C++ caller stands for the script's.
extern "C" EMSCRIPTEN_KEEPALIVE void zorvane_font_loaded(int ok) {
    if (!ok) engine::logError("text: the browser cannot use the font %s; using its sans-serif font", engine::kTextFont);
    // Taken out and cleared before it runs, so a callback that starts another load does not have
    // its new callback wiped afterwards.
    auto done = std::move(fontDone());
    fontDone() = nullptr;
    if (done) done();
}

// clang-format off
EM_JS(void, zorvane_font_load, (const unsigned char* bytes, int size), {
  var finish = function(ok) { Module._zorvane_font_loaded(ok ? 1 : 0); };
  if (typeof FontFace !== 'function' || !document.fonts) { setTimeout(function() { finish(false); }, 0); return; }
  try {
    // slice copies the font out of the heap: loading goes on after loadFont has returned and freed
    // its string, and .buffer of the heap view itself would be the whole memory.
    var face = new FontFace('ZorvaneText', HEAPU8.slice(bytes, bytes + size).buffer);
    // The face joins document.fonts before finish, so text drawn from the callback already finds
    // it.
    face.load().then(function(f) { document.fonts.add(f); finish(true); }, function() { finish(false); });
  } catch (e) {
    setTimeout(function() { finish(false); }, 0);
  }
});

// Writes width and height to out and leaves ascent and lineHeight in Module.zorvaneText for the
// draw call. Without font box metrics, size 20 gives 18.6 + 4.8, so 24 pixels a line and 48 for
// two.
EM_JS(void, zorvane_text_measure, (const char* text, int size, int* out), {
  var t = Module.zorvaneText || (Module.zorvaneText = {});
  if (!t.ctx) {
    t.canvas = document.createElement('canvas');
    t.ctx = t.canvas.getContext('2d', {willReadFrequently: true});
  }
  var ctx = t.ctx;
  if (!ctx) { HEAP32[out >> 2] = 0; HEAP32[(out >> 2) + 1] = 0; return; }
  ctx.font = size + 'px ZorvaneText, sans-serif';
  var lines = UTF8ToString(text).split('\n');
  var width = 0;
  var m = ctx.measureText('Hg');
  var ascent = m.fontBoundingBoxAscent !== undefined ? m.fontBoundingBoxAscent : size * 0.93;
  var descent = m.fontBoundingBoxDescent !== undefined ? m.fontBoundingBoxDescent : size * 0.24;
  for (var i = 0; i < lines.length; i++) width = Math.max(width, ctx.measureText(lines[i]).width);
  t.ascent = ascent;
  t.lineHeight = Math.ceil(ascent + descent);
  HEAP32[out >> 2] = Math.ceil(width);
  HEAP32[(out >> 2) + 1] = t.lineHeight * lines.length;
});

// Relies on a measuring call just before with the same text and size. Setting the canvas size
// resets the context's state, so font, fill and baseline are set after it.
EM_JS(void, zorvane_text_draw, (const char* text, int size, unsigned char* pixels, int w, int h), {
  var t = Module.zorvaneText;
  var c = t.canvas;
  c.width = w;
  c.height = h;
  var ctx = t.ctx;
  ctx.clearRect(0, 0, w, h);
  ctx.font = size + 'px ZorvaneText, sans-serif';
  ctx.fillStyle = '#ffffff';
  ctx.textBaseline = 'alphabetic';
  var lines = UTF8ToString(text).split('\n');
  for (var i = 0; i < lines.length; i++) ctx.fillText(lines[i], 0, t.ascent + i * t.lineHeight);
  HEAPU8.set(ctx.getImageData(0, 0, w, h).data, pixels);
});
// clang-format on

namespace platform::web {

// The callback is stored before anything can fail, because a failed read runs it before this
// function returns.
void CanvasTextRasterizer::loadFont(const engine::ResourceSource& resources, std::function<void()> done) {
    fontDone() = std::move(done);
    std::string bytes;
    if (!resources.read(engine::kTextFont, bytes) || bytes.empty()) {
        engine::logError("text: cannot read the font %s", resources.locate(engine::kTextFont).c_str());
        zorvane_font_loaded(1);  // said once; the fallback font needs no second line
        return;
    }
    zorvane_font_load(reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()));
}

engine::TextBitmap CanvasTextRasterizer::render(const std::string& text, const std::string& /*fontName*/,
                                                float fontSize) {
    // Rounded to whole pixels and at least 1: 23.5 becomes 24, 0.3 becomes 1.
    const int size = std::max(1, int(std::lround(fontSize)));
    int dims[2] = {0, 0};
    zorvane_text_measure(text.c_str(), size, dims);
    engine::TextBitmap out;
    out.width = dims[0];
    out.height = dims[1];
    // Empty text measures as one line of no width: its height is kept, the pixels stay empty and
    // nothing is drawn.
    if (out.width <= 0 || out.height <= 0) {
        out.width = 0;
        return out;
    }
    out.rgba.assign(size_t(out.width) * size_t(out.height) * 4, 0);
    zorvane_text_draw(text.c_str(), size, out.rgba.data(), out.width, out.height);
    // The canvas gives back the colour of nearly transparent pixels inexactly: glyphs are white.
    for (size_t i = 0; i < out.rgba.size(); i += 4) out.rgba[i] = out.rgba[i + 1] = out.rgba[i + 2] = 255;
    return out;
}

}  // namespace platform::web
