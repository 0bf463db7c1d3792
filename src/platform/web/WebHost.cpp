// The page's loop and input. Touch handlers return true, which stops the browser from scrolling,
// zooming and making mouse events of the touch; the engine's pointer front end turns the touches
// and the mouse (in CSS pixels of the canvas) into the runner's. Keys and a game controller become
// the runner's controls, as on the desktop (the controller is read once per display frame: the
// browser sends no events for it). Hiding the page reaches the game at once: the browser stops
// requestAnimationFrame while hidden, so a queued event would wait until the page is shown again.
#include "platform/web/WebHost.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/Log.h"
#include "engine/PointerInput.h"
#include "engine/Renderer.h"
#include "engine/Storage.h"
#include "platform/web/WebGlContext.h"

namespace platform::web {

namespace {

constexpr const char* kCanvas = "#canvas";
constexpr size_t kCostsKept = 3600;

WebHost* g_host = nullptr;

EM_BOOL onTouch(int type, const EmscriptenTouchEvent* e, void*) {
    if (!g_host) return EM_FALSE;
    engine::TouchPhase phase = type == EMSCRIPTEN_EVENT_TOUCHSTART  ? engine::TouchPhase::Began
                               : type == EMSCRIPTEN_EVENT_TOUCHMOVE ? engine::TouchPhase::Moved
                               : type == EMSCRIPTEN_EVENT_TOUCHEND  ? engine::TouchPhase::Ended
                                                                    : engine::TouchPhase::Cancelled;
    for (int i = 0; i < e->numTouches; ++i) {
        const EmscriptenTouchPoint& t = e->touches[i];
        if (t.isChanged) g_host->touch(phase, int(t.identifier), float(t.clientX), float(t.clientY));
    }
    return EM_TRUE;
}

EM_BOOL onMouse(int type, const EmscriptenMouseEvent* e, void*) {
    if (!g_host) return EM_FALSE;
    engine::TouchPhase phase = type == EMSCRIPTEN_EVENT_MOUSEDOWN   ? engine::TouchPhase::Began
                               : type == EMSCRIPTEN_EVENT_MOUSEMOVE ? engine::TouchPhase::Moved
                                                                    : engine::TouchPhase::Ended;
    const bool left = e->button == 0;
    g_host->mouse(phase, left, float(e->clientX), float(e->clientY));
    return type == EMSCRIPTEN_EVENT_MOUSEDOWN && left ? EM_TRUE : EM_FALSE;
}

// Keys by their place on the keyboard (WASD wherever the layout puts those letters).
bool controlFor(const char* code, engine::Control& out) {
    static const struct {
        const char* code;
        engine::Control control;
    } keys[] = {
        {"ArrowLeft", engine::Control::Left},   {"KeyA", engine::Control::Left},
        {"ArrowRight", engine::Control::Right}, {"KeyD", engine::Control::Right},
        {"ArrowUp", engine::Control::Up},       {"KeyW", engine::Control::Up},
        {"ArrowDown", engine::Control::Down},   {"KeyS", engine::Control::Down},
        {"Enter", engine::Control::Confirm},    {"NumpadEnter", engine::Control::Confirm},
        {"Space", engine::Control::Confirm},    {"Escape", engine::Control::Back},
        {"KeyP", engine::Control::Pause},
    };
    for (const auto& k : keys)
        if (std::strcmp(code, k.code) == 0) {
            out = k.control;
            return true;
        }
    return false;
}

EM_BOOL onKey(int type, const EmscriptenKeyboardEvent* e, void*) {
    engine::Control c;
    if (!g_host || e->ctrlKey || e->metaKey || e->altKey || !controlFor(e->code, c)) return EM_FALSE;
    // Held keys repeat; the directions are held states and the rest act once per press.
    if (!e->repeat) g_host->control(c, type == EMSCRIPTEN_EVENT_KEYDOWN);
    return EM_TRUE;
}

EM_BOOL onBlur(int, const EmscriptenFocusEvent*, void*) {
    if (g_host) g_host->releaseKeys();
    return EM_FALSE;
}

// Prevented, so that the browser gives the context back.
EM_BOOL onContextLost(int, const void*, void*) {
    if (g_host) g_host->contextLost();
    return EM_TRUE;
}

EM_BOOL onContextRestored(int, const void*, void*) {
    if (g_host) g_host->contextRestored();
    return EM_TRUE;
}

EM_BOOL onFrame(double nowMs, void*) { return g_host && g_host->frame(nowMs) ? EM_TRUE : EM_FALSE; }

}  // namespace

}  // namespace platform::web

// A finger's samples that the browser folded into one touch move (see zorvane_watch_samples).
extern "C" EMSCRIPTEN_KEEPALIVE void zorvane_touch_sample(float cssX, float cssY) {
    if (platform::web::g_host) platform::web::g_host->touchSample(cssX, cssY);
}

extern "C" EMSCRIPTEN_KEEPALIVE void zorvane_page_visible(int visible) {
    if (platform::web::g_host) platform::web::g_host->visibility(visible != 0);
}

// clang-format off
// The first connected game controller: its buttons as bits (bit 30: connected), its left stick in
// axes[0..1] (y down, as the browser gives it).
EM_JS(int, zorvane_gamepad, (float* axes), {
  var pads = navigator.getGamepads ? navigator.getGamepads() : [];
  for (var i = 0; pads && i < pads.length; i++) {
    var p = pads[i];
    if (!p || !p.connected) continue;
    var bits = 1 << 30;
    for (var b = 0; b < p.buttons.length && b < 17; b++) if (p.buttons[b] && p.buttons[b].pressed) bits |= 1 << b;
    HEAPF32[axes >> 2] = p.axes.length > 0 ? p.axes[0] : 0;
    HEAPF32[(axes >> 2) + 1] = p.axes.length > 1 ? p.axes[1] : 0;
    return bits;
  }
  return 0;
});

// 2: the share sheet has it, 1: on the clipboard, 0: neither. The browser's share and clipboard
// calls finish later; they need the touch that asked (its user activation lasts a few seconds, so a
// call from the frame after the tap still has it).
EM_JS(int, zorvane_share, (const char* textPtr), {
  var text = UTF8ToString(textPtr);
  if (navigator.share) {
    navigator.share({text: text}).catch(function(e) {
      if (e && e.name !== 'AbortError') console.warn('share: ' + e);
    });
    return 2;
  }
  if (navigator.clipboard && navigator.clipboard.writeText) {
    navigator.clipboard.writeText(text).catch(function(e) { console.warn('copy: ' + e); });
    return 1;
  }
  // Plain http on a network address has no clipboard API; the old copy command still works.
  var area = document.createElement('textarea');
  area.value = text;
  area.readOnly = true;
  area.style.position = 'fixed';
  area.style.opacity = '0';
  document.body.appendChild(area);
  area.select();
  var ok = false;
  try { ok = document.execCommand('copy'); } catch (e) {}
  document.body.removeChild(area);
  return ok ? 1 : 0;
});

// The page keeps the file (web/page.js): 2 when it went to the share sheet or a download, 0 when the
// page cannot. A picked file comes back through the page's own way in (a replay is watched).
EM_JS(int, zorvane_keep_file, (const char* name, const char* type, const char* bytes, int size), {
  if (!Module.keepFile) return 0;
  return Module.keepFile(UTF8ToString(name), UTF8ToString(type), HEAPU8.slice(bytes, bytes + size)) ? 2 : 0;
});
EM_JS(int, zorvane_resources_arrived, (), { return !Module.restArrived || Module.restArrived() ? 1 : 0; });
EM_JS(int, zorvane_can_pick_file, (), { return Module.pickFile ? 1 : 0; });
EM_JS(int, zorvane_can_keep_file, (), { return Module.keepFile ? 1 : 0; });
EM_JS(void, zorvane_pick_file, (const char* accept), { if (Module.pickFile) Module.pickFile(UTF8ToString(accept)); });

// A phone or a tablet (its main pointer is a finger), not a desktop with a touch screen.
EM_JS(void, zorvane_vibrate, (int ms), { if (Module.vibrate) Module.vibrate(ms); });
EM_JS(void, zorvane_battle_recorded, (const char* path, const char* name), {
  if (Module.battleRecorded) Module.battleRecorded(UTF8ToString(path), UTF8ToString(name));
});
EM_JS(int, zorvane_touch_screen, (), { return window.matchMedia('(pointer: coarse)').matches ? 1 : 0; });

// Where the canvas starts on the page, in CSS pixels: inside the safe area (notches, the home bar).
EM_JS(void, zorvane_canvas_origin, (float* xy), {
  var r = document.querySelector('#canvas').getBoundingClientRect();
  HEAPF32[xy >> 2] = r.left;
  HEAPF32[(xy >> 2) + 1] = r.top;
});

// A fast swipe moves a finger several times between two display frames; the browser sends one
// touch move for them all, at the last position. The pointer event before it keeps the samples
// in between: they go to the game first, each a move of its own, in order.
EM_JS(void, zorvane_watch_samples, (), {
  var canvas = document.querySelector('#canvas');
  canvas.addEventListener('pointermove', function(e) {
    if (e.pointerType !== 'touch' || !e.getCoalescedEvents) return;
    var list = e.getCoalescedEvents();
    for (var i = 0; i + 1 < list.length; i++) Module._zorvane_touch_sample(list[i].clientX, list[i].clientY);
  });
});

EM_JS(void, zorvane_watch_page, (), {
  var report = function(visible) { Module._zorvane_page_visible(visible ? 1 : 0); };
  document.addEventListener('visibilitychange', function() { report(document.visibilityState === 'visible'); });
  window.addEventListener('pagehide', function() { report(false); });
  window.addEventListener('pageshow', function() { if (document.visibilityState === 'visible') report(true); });
});
// clang-format on

namespace platform::web {

WebHost::WebHost() {
    g_host = this;
    gl_ = WebGlContext::create(kCanvas, glError_);
    if (gl_) renderer_ = std::make_unique<engine::Renderer>(gl_->device());
    fitCanvas();
}

WebHost::~WebHost() {
    renderer_.reset();  // its uploads go before the device
    if (g_host == this) g_host = nullptr;
}

void WebHost::fitCanvas() {
    double cssW = 0, cssH = 0;
    emscripten_get_element_css_size(kCanvas, &cssW, &cssH);
    const double dpr = std::max(1.0, emscripten_get_device_pixel_ratio());
    const engine::Size canvas(float(std::max(1L, std::lround(cssW * dpr))),
                              float(std::max(1L, std::lround(cssH * dpr))));
    const engine::Size css{float(cssW), float(cssH)};
    if (canvas == canvas_ && css == css_) return;
    if (canvas != canvas_) emscripten_set_canvas_element_size(kCanvas, int(canvas.width), int(canvas.height));
    canvas_ = canvas;
    css_ = css;
    float origin[2] = {0, 0};
    zorvane_canvas_origin(origin);
    origin_ = engine::Vec2(origin[0], origin[1]);
    if (view_) view_->setFrameSize(engine::Viewport::layoutFrame(canvas_));
    if (runner_) runner_->setOutput(canvas_, css_);
}

engine::Ref<engine::View> WebHost::createView(const std::string& name) {
    // The design height comes from this frame once, at launch. A phone started sideways lays the
    // game out for its upright shape, so that turned upright it fits as a fresh upright load; a
    // desktop's wide window shows the portrait game between bars.
    engine::Size frame = canvas_;
    if (zorvane_touch_screen() && frame.width > frame.height) std::swap(frame.width, frame.height);
    if (!view_) view_ = engine::Ref<engine::View>(new engine::View(name, engine::Viewport::layoutFrame(frame)));
    return view_;
}

void WebHost::vibrate(int milliseconds) { zorvane_vibrate(milliseconds); }

void WebHost::offerFile(const std::string& path, const std::string& keepAs) {
    zorvane_battle_recorded(path.c_str(), keepAs.c_str());
}

engine::ShareResult WebHost::share(const std::string& text) {
    switch (zorvane_share(text.c_str())) {
        case 2: return engine::ShareResult::Shared;
        case 1: return engine::ShareResult::Copied;
        default: return engine::ShareResult::Unavailable;
    }
}

bool WebHost::canKeepFile() const { return zorvane_can_keep_file() != 0; }

engine::ShareResult WebHost::keepFile(const std::string& name, const std::string& mediaType, const std::string& bytes) {
    return zorvane_keep_file(name.c_str(), mediaType.c_str(), bytes.data(), int(bytes.size())) == 2
               ? engine::ShareResult::Shared
               : engine::ShareResult::Unavailable;
}

bool WebHost::resourcesArrived() const { return zorvane_resources_arrived() != 0; }

bool WebHost::canPickFile() const { return zorvane_can_pick_file() != 0; }

void WebHost::pickFile(const std::string& accept) { zorvane_pick_file(accept.c_str()); }

void WebHost::touch(engine::TouchPhase phase, int browserId, float cssX, float cssY) {
    if (!pointer_) return;
    fingerAt(browserId, phase, {cssX, cssY});
    // Positions on the canvas, which may sit inside the page's safe area.
    pointer_->finger(phase, browserId, engine::Vec2(cssX - origin_.x, cssY - origin_.y));
}

void WebHost::mouse(engine::TouchPhase phase, bool leftButton, float cssX, float cssY) {
    if (pointer_) pointer_->mouse(phase, leftButton, engine::Vec2(cssX - origin_.x, cssY - origin_.y));
}

void WebHost::fingerAt(int browserId, engine::TouchPhase phase, engine::Vec2 css) {
    auto it = std::find_if(fingers_.begin(), fingers_.end(), [browserId](auto& f) { return f.first == browserId; });
    if (phase == engine::TouchPhase::Ended || phase == engine::TouchPhase::Cancelled) {
        if (it != fingers_.end()) fingers_.erase(it);
    } else if (it != fingers_.end()) {
        it->second = css;
    } else if (phase == engine::TouchPhase::Began) {
        fingers_.emplace_back(browserId, css);
    }
}

void WebHost::touchSample(float cssX, float cssY) {
    if (!pointer_ || fingers_.empty()) return;
    // The pointer's id is not the touch's: the sample belongs to the finger it lies nearest.
    auto nearest = std::min_element(fingers_.begin(), fingers_.end(), [&](auto& a, auto& b) {
        return std::hypot(a.second.x - cssX, a.second.y - cssY) < std::hypot(b.second.x - cssX, b.second.y - cssY);
    });
    nearest->second = engine::Vec2(cssX, cssY);
    pointer_->finger(engine::TouchPhase::Moved, nearest->first, engine::Vec2(cssX - origin_.x, cssY - origin_.y));
}

void WebHost::control(engine::Control c, bool down) {
    if (runner_) runner_->post(engine::HostEvent::press(c, down));
}

void WebHost::releaseKeys() {
    if (!runner_) return;
    for (engine::Control c :
         {engine::Control::Left, engine::Control::Right, engine::Control::Up, engine::Control::Down})
        runner_->post(engine::HostEvent::press(c, false));
}

void WebHost::pollGamepad() {
    // The browser's standard layout: A, B, ..., Back (8), Start (9), the pad's directions (12-15).
    static const struct {
        int button;
        engine::Control control;
    } kButtons[] = {
        {0, engine::Control::Confirm}, {1, engine::Control::Back},   {8, engine::Control::Back},
        {9, engine::Control::Start},   {12, engine::Control::Up},    {13, engine::Control::Down},
        {14, engine::Control::Left},   {15, engine::Control::Right},
    };
    float axes[2] = {0, 0};
    const int bits = zorvane_gamepad(axes);
    if (bits == pad_ && axes[0] == stick_.x && -axes[1] == stick_.y) return;
    for (const auto& b : kButtons) {
        const bool now = (bits >> b.button) & 1, was = (pad_ >> b.button) & 1;
        if (now != was) control(b.control, now);
    }
    // Unplugged: what it held is let go (the loop above has released its buttons).
    const engine::Vec2 stick = bits ? engine::Vec2(axes[0], -axes[1]) : engine::Vec2(0, 0);
    if (stick.x != stick_.x || stick.y != stick_.y) runner_->post(engine::HostEvent::stickAt(stick));
    pad_ = bits;
    stick_ = stick;
}

void WebHost::visibility(bool visible) {
    if (!runner_) return;
    if (!visible) {
        // The page may not come back: what was written is made durable now.
        if (storage_) storage_->commit();
        releaseKeys();
    }
    // A closed game stays silent until the player opens it again.
    if (closed_) return;
    using T = engine::HostEvent::Type;
    runner_->apply(engine::HostEvent::of(visible ? T::Foreground : T::Background));
}

void WebHost::contextLost() { glLost_ = true; }

void WebHost::contextRestored() {
    if (!gl_) return;
    // The renderer's uploads belong to the lost context: the device forgets them first (so the old
    // renderer releases nothing), then a new renderer uploads every texture again as frames need them.
    glLost_ = !gl_->contextRestored();
    renderer_.reset();
    if (!glLost_) renderer_ = std::make_unique<engine::Renderer>(gl_->device());
}

void WebHost::setSpeed(int framesPerDisplayFrame) { speed_ = std::clamp(framesPerDisplayFrame, 1, 64); }

void WebHost::start(engine::Runner& runner, engine::Storage& storage) {
    runner_ = &runner;
    storage_ = &storage;
    pointer_ = std::make_unique<engine::PointerInput>(runner);
    runner_->setOutput(canvas_, css_);
    emscripten_set_touchstart_callback(kCanvas, nullptr, EM_TRUE, onTouch);
    emscripten_set_touchmove_callback(kCanvas, nullptr, EM_TRUE, onTouch);
    emscripten_set_touchend_callback(kCanvas, nullptr, EM_TRUE, onTouch);
    emscripten_set_touchcancel_callback(kCanvas, nullptr, EM_TRUE, onTouch);
    emscripten_set_mousedown_callback(kCanvas, nullptr, EM_TRUE, onMouse);
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, onMouse);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, onMouse);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, onKey);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, onKey);
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, onBlur);
    emscripten_set_webglcontextlost_callback(kCanvas, nullptr, EM_TRUE, onContextLost);
    emscripten_set_webglcontextrestored_callback(kCanvas, nullptr, EM_TRUE, onContextRestored);
    zorvane_watch_page();
    zorvane_watch_samples();
    emscripten_request_animation_frame_loop(onFrame, nullptr);
}

void WebHost::reopen() {
    if (!runner_ || !closed_) return;
    closed_ = false;
    runner_->stage().reopen();
}

bool WebHost::frame(double nowMs) {
    if (!runner_) return false;
    if (!runner_->isRunning()) {
        if (!closedHandler_ || !runner_->stage().hasEnded()) return false;
        if (!closed_) {
            closed_ = true;
            releaseKeys();
            closedHandler_();
        }
        return true;  // idle, so that reopen() finds the loop still going
    }
    const double begin = emscripten_get_now();
    fitCanvas();
    int frames = 0;
    pollGamepad();
    if (!hold_) {
        frames = runner_->advance(nowMs / 1000.0);
        for (int extra = frames * (speed_ - 1); extra > 0 && runner_->isRunning(); --extra) runner_->step();
    }
    if (renderer_ && !glLost_) runner_->draw(*renderer_);
    if (frames > 0) {
        if (costs_.size() >= kCostsKept) costs_.erase(costs_.begin(), costs_.begin() + kCostsKept / 2);
        costs_.push_back(float(emscripten_get_now() - begin));
    }
    return true;
}

}  // namespace platform::web
