#include "platform/ui/Keyboard.h"

#include <memory>

#include "platform/ns/Notification.h"
#include "platform/ns/Sandbox.h"
#include "platform/ui/Window.h"

namespace ui {

namespace {

struct State {
    bool physical = false;
    bool visible = false;
    int handovers = 0;
    std::shared_ptr<View> host;
};

State& state() {
    static State s;
    return s;
}

const bool kRegistered = [] {
    platform::test::Sandbox::registerReset("ui.keyboard", [] { Keyboard::reset(); });
    return true;
}();

ns::Dictionary info() {
    const Rect f = Keyboard::frame();
    ns::Dictionary d(Json::objectValue);
    d["height"] = Keyboard::height();
    d["duration"] = Keyboard::kAnimationSeconds;
    d["frame"]["x"] = f.x;
    d["frame"]["y"] = f.y;
    d["frame"]["width"] = f.width;
    d["frame"]["height"] = f.height;
    return d;
}

}  // namespace

void Keyboard::setPhysical(bool physical) {
    state().physical = physical;
}

bool Keyboard::isPhysical() {
    return state().physical;
}

double Keyboard::height() {
    return state().physical ? 0 : kHeight;
}

bool Keyboard::isVisible() {
    return state().visible;
}

Rect Keyboard::frame() {
    const Rect s = Screen::main().bounds();
    return {0, s.height - height(), s.width, height()};
}

View* Keyboard::hostView() {
    return state().visible ? state().host.get() : nullptr;
}

void Keyboard::show() {
    State& s = state();
    if (s.visible) return;
    s.visible = true;
    s.host = std::make_shared<View>(frame());
    s.host->setBackgroundColor(Color::hex(0xD1D5DB));
    if (Window* w = Window::topmost()) {
        s.host->setFrame(w->convertRectFrom(frame(), nullptr));
        w->addSubview(s.host);
    }
    ns::NotificationCenter::defaultCenter().post(ns::notify::kKeyboardWillShow, nullptr, info());
}

void Keyboard::hide() {
    State& s = state();
    if (!s.visible) return;
    ns::NotificationCenter::defaultCenter().post(ns::notify::kKeyboardWillHide, nullptr, info());
    s.visible = false;
    if (s.host) s.host->removeFromSuperview();
    s.host.reset();
}

Keyboard::Handover::Handover() {
    ++state().handovers;
}

Keyboard::Handover::~Handover() {
    --state().handovers;
}

bool Keyboard::Handover::active() {
    return state().handovers > 0;
}

void Keyboard::reset() {
    State& s = state();
    s.visible = false;
    if (s.host) s.host->removeFromSuperview();
    s.host.reset();
}

}  // namespace ui
