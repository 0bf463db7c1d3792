// The page's loop and input. Touch handlers return true, which stops the browser from scrolling,
// zooming and making mouse events of the touch; a touch gets a small id of its own (the lowest
// free one from 1; 0 is the mouse). Input is queued in design points and delivered before the next
// fixed frame.
#include "platform/web/WebHost.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>

#include "engine/Application.h"
#include "engine/DrawList.h"
#include "engine/Log.h"
#include "platform/web/WebGlRenderer.h"
#include "platform/web/WebStorage.h"

namespace platform::web {

namespace {

constexpr const char* kCanvas = "#canvas";
constexpr int kDesignW = 540, kDesignH = 960;
// A display frame this close to a whole fixed frame steps one: rAF intervals jitter around 16.7 ms
// at 60 Hz, and waiting for the full interval would step 0 then 2 frames.
constexpr double kSlack = 0.002;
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
        if (t.isChanged) g_host->pointer(phase, int(t.identifier), false, float(t.clientX), float(t.clientY));
    }
    return EM_TRUE;
}

EM_BOOL onMouse(int type, const EmscriptenMouseEvent* e, void*) {
    if (!g_host || e->button != 0) return EM_FALSE;
    engine::TouchPhase phase = type == EMSCRIPTEN_EVENT_MOUSEDOWN   ? engine::TouchPhase::Began
                               : type == EMSCRIPTEN_EVENT_MOUSEMOVE ? engine::TouchPhase::Moved
                                                                    : engine::TouchPhase::Ended;
    g_host->pointer(phase, 0, true, float(e->clientX), float(e->clientY));
    return type == EMSCRIPTEN_EVENT_MOUSEDOWN ? EM_TRUE : EM_FALSE;
}

EM_BOOL onFrame(double nowMs, void*) { return g_host && g_host->frame(nowMs) ? EM_TRUE : EM_FALSE; }

}  // namespace

}  // namespace platform::web

extern "C" EMSCRIPTEN_KEEPALIVE void zorvane_page_visible(int visible) {
    if (platform::web::g_host) platform::web::g_host->visibility(visible != 0);
}

// clang-format off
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
    renderer_ = WebGlRenderer::create(kCanvas, glError_);
    fitCanvas();
}

WebHost::~WebHost() {
    if (g_host == this) g_host = nullptr;
}

void WebHost::fitCanvas() {
    double cssW = 0, cssH = 0;
    emscripten_get_element_css_size(kCanvas, &cssW, &cssH);
    const double dpr = std::max(1.0, emscripten_get_device_pixel_ratio());
    const int w = std::max(1, int(std::lround(cssW * dpr))), h = std::max(1, int(std::lround(cssH * dpr)));
    cssW_ = cssW;
    cssH_ = cssH;
    if (w != canvasW_ || h != canvasH_) {
        emscripten_set_canvas_element_size(kCanvas, w, h);
        canvasW_ = w;
        canvasH_ = h;
        if (view_) view_->setFrameSize(portraitFrame());
    }
}

engine::Size WebHost::portraitFrame() const {
    // A window wider than the 9:16 portrait shape (a desktop, a phone held sideways) shows the
    // portrait area between bars; a taller one gives the design more height.
    float w = float(canvasW_), h = float(canvasH_);
    w = std::min(w, h * kDesignW / kDesignH);
    return engine::Size(w, h);
}

engine::Ref<engine::View> WebHost::createView(const std::string& name) {
    if (!view_) view_ = engine::Ref<engine::View>(new engine::View(name, portraitFrame()));
    return view_;
}

int WebHost::touchId(int browserId, bool create) {
    for (auto& [b, id] : touches_)
        if (b == browserId) return id;
    if (!create) return -1;
    int id = 1;
    while (std::any_of(touches_.begin(), touches_.end(), [id](auto& t) { return t.second == id; })) ++id;
    touches_.emplace_back(browserId, id);
    return id;
}

void WebHost::pointer(engine::TouchPhase phase, int browserId, bool mouse, float cssX, float cssY) {
    if (!stage_) return;
    int id = 0;
    if (mouse) {
        if (phase == engine::TouchPhase::Began) mouseDown_ = true;
        else if (!mouseDown_) return;
        if (phase == engine::TouchPhase::Ended) mouseDown_ = false;
    } else {
        id = touchId(browserId, phase == engine::TouchPhase::Began);
        if (id < 0) return;
        if (phase == engine::TouchPhase::Ended || phase == engine::TouchPhase::Cancelled)
            touches_.erase(std::remove_if(touches_.begin(), touches_.end(),
                                          [browserId](auto& t) { return t.first == browserId; }),
                           touches_.end());
    }
    // CSS pixels of the canvas (it sits at the page's top-left) to canvas pixels to design points.
    const float sx = cssW_ > 0 ? float(canvasW_ / cssW_) : 1.f, sy = cssH_ > 0 ? float(canvasH_ / cssH_) : 1.f;
    const engine::Size design = stage_->getWinSize();
    const engine::Vec2 p = letterbox(design, canvasW_, canvasH_).toDesign(cssX * sx, cssY * sy, design);
    events_.push_back({phase, id, p});
}

void WebHost::visibility(bool visible) {
    if (!app_) return;
    if (!visible) WebStorage::sync();
    if (visible == !background_) return;
    background_ = !visible;
    if (background_) {
        app_->applicationDidEnterBackground();
    } else {
        lastMs_ = -1;  // no catching up on the time spent hidden
        app_->applicationWillEnterForeground();
    }
}

void WebHost::setSpeed(int framesPerDisplayFrame) { speed_ = std::clamp(framesPerDisplayFrame, 1, 64); }

void WebHost::start(engine::Stage& stage, engine::Application& app, std::function<void(engine::Stage&)> beforeFrame) {
    stage_ = &stage;
    app_ = &app;
    beforeFrame_ = std::move(beforeFrame);
    emscripten_set_touchstart_callback(kCanvas, nullptr, EM_TRUE, onTouch);
    emscripten_set_touchmove_callback(kCanvas, nullptr, EM_TRUE, onTouch);
    emscripten_set_touchend_callback(kCanvas, nullptr, EM_TRUE, onTouch);
    emscripten_set_touchcancel_callback(kCanvas, nullptr, EM_TRUE, onTouch);
    emscripten_set_mousedown_callback(kCanvas, nullptr, EM_TRUE, onMouse);
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, onMouse);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, onMouse);
    zorvane_watch_page();
    emscripten_request_animation_frame_loop(onFrame, nullptr);
}

bool WebHost::frame(double nowMs) {
    if (!stage_) return false;
    if (stage_->hasEnded()) return false;
    const double begin = emscripten_get_now();
    fitCanvas();
    if (lastMs_ < 0) lastMs_ = nowMs - kFrame * 1000.0;
    acc_ = std::min(acc_ + (nowMs - lastMs_) / 1000.0, kMaxCatchUpFrames * kFrame);
    lastMs_ = nowMs;
    int steps = 0;
    if (hold_) {
        acc_ = 0;
    } else {
        while (acc_ >= kFrame - kSlack) {
            acc_ -= kFrame;
            steps += speed_;
        }
    }
    for (int i = 0; i < steps && !stage_->hasEnded(); ++i) {
        // Input waits for a frame that steps, so it is never delivered to a stage that will not
        // see it until later.
        if (i == 0) {
            std::vector<Event> now;
            now.swap(events_);
            for (const Event& e : now) stage_->dispatchTouch(e.phase, e.id, e.at);
        }
        if (beforeFrame_) beforeFrame_(*stage_);
        stage_->tick(kFrame);
    }
    if (renderer_) {
        engine::DrawList list;
        stage_->draw(list);
        renderer_->render(list, stage_->getWinSize(), canvasW_, canvasH_);
    }
    WebStorage::syncIfChanged();
    if (steps > 0) {
        if (costs_.size() >= kCostsKept) costs_.erase(costs_.begin(), costs_.begin() + kCostsKept / 2);
        costs_.push_back(float(emscripten_get_now() - begin));
    }
    return true;
}

}  // namespace platform::web
