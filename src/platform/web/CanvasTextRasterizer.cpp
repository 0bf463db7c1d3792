// Canvas text: one measuring call for the bitmap's size, one drawing call that copies the canvas's
// pixels into the bitmap. The canvas is the page's own (never shown), kept between calls.
#include "platform/web/CanvasTextRasterizer.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>

// clang-format off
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

engine::TextBitmap CanvasTextRasterizer::render(const std::string& text, const std::string& /*fontName*/,
                                                float fontSize) {
    const int size = std::max(1, int(std::lround(fontSize)));
    int dims[2] = {0, 0};
    zorvane_text_measure(text.c_str(), size, dims);
    engine::TextBitmap out;
    out.width = dims[0];
    out.height = dims[1];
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
