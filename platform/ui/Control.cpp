#include "platform/ui/Control.h"

#include <algorithm>

namespace ui {

void Control::addTarget(unsigned events, Action action, const void* owner) {
    targets_.push_back({events, std::move(action), owner});
}

void Control::removeTargets(const void* owner) {
    std::erase_if(targets_, [owner](const Target& t) { return t.owner == owner; });
}

void Control::removeAllTargets(unsigned events) {
    for (Target& t : targets_) t.events &= ~events;
    std::erase_if(targets_, [](const Target& t) { return t.events == 0; });
}

void Control::sendActions(unsigned events) {
    // A target may add or remove targets, or drop the last owner of the control.
    auto keep = weak_from_this().lock();
    const auto targets = targets_;
    for (const Target& t : targets) {
        if (t.events & events) t.action(*this);
    }
}

void Control::setEnabled(bool on) {
    enabled_ = on;
    setNeedsDisplay();
    setNeedsLayout();
}

void Control::setSelected(bool on) {
    selected_ = on;
    setNeedsDisplay();
    setNeedsLayout();
}

void Control::setHighlighted(bool on) {
    highlighted_ = on;
    setNeedsDisplay();
    setNeedsLayout();
}

unsigned Control::state() const {
    unsigned s = control::kNormal;
    if (highlighted_) s |= control::kHighlighted;
    if (!enabled_) s |= control::kDisabled;
    if (selected_) s |= control::kSelected;
    return s;
}

bool Control::within(Point p) const {
    return bounds().inset(-kTrackingSlop, -kTrackingSlop).contains(p);
}

void Control::touchesBegan(const Touches& t) {
    if (!enabled_ || t.empty()) return;
    tracking_ = true;
    inside_ = true;
    setHighlighted(true);
    sendActions(t.front()->tapCount > 1 ? control::kTouchDown | control::kTouchDownRepeat
                                        : control::kTouchDown);
}

void Control::touchesMoved(const Touches& t) {
    if (!tracking_ || t.empty()) return;
    const bool inside = within(t.front()->locationIn(this));
    if (inside != inside_) {
        inside_ = inside;
        setHighlighted(inside);
        sendActions(inside ? control::kTouchDragEnter : control::kTouchDragExit);
    }
    sendActions(inside ? control::kTouchDragInside : control::kTouchDragOutside);
}

void Control::touchesEnded(const Touches& t) {
    if (!tracking_ || t.empty()) return;
    tracking_ = false;
    const bool inside = within(t.front()->locationIn(this));
    setHighlighted(false);
    inside_ = false;
    sendActions(inside ? control::kTouchUpInside : control::kTouchUpOutside);
}

void Control::touchesCancelled(const Touches&) {
    if (!tracking_) return;
    tracking_ = false;
    inside_ = false;
    setHighlighted(false);
    sendActions(control::kTouchCancel);
}

}  // namespace ui
