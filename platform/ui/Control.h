#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/View.h"

namespace ui {

// Control states and events, with the platform's bit values.
namespace control {
enum State : unsigned { kNormal = 0, kHighlighted = 1, kDisabled = 2, kSelected = 4 };
enum Event : unsigned {
    kTouchDown = 1u << 0,
    kTouchDownRepeat = 1u << 1,
    kTouchDragInside = 1u << 2,
    kTouchDragOutside = 1u << 3,
    kTouchDragEnter = 1u << 4,
    kTouchDragExit = 1u << 5,
    kTouchUpInside = 1u << 6,
    kTouchUpOutside = 1u << 7,
    kTouchCancel = 1u << 8,
    kValueChanged = 1u << 12,
    kEditingDidBegin = 1u << 16,
    kEditingChanged = 1u << 17,
    kEditingDidEnd = 1u << 18,
    kEditingDidEndOnExit = 1u << 19,
    kAllTouchEvents = 0xFFFu,
    kAllEvents = 0xFFFFFFFFu,
};
}  // namespace control

// A view that turns touches into events for its targets: down, drags in and out (a finger
// counts as inside up to kTrackingSlop points beyond the bounds), up inside or outside,
// cancel. A disabled control takes no touches.
class Control : public View {
  public:
    using Action = std::function<void(Control&)>;
    static constexpr double kTrackingSlop = 70;

    using View::View;
    // `owner` groups targets for removeTargets.
    void addTarget(unsigned events, Action action, const void* owner = nullptr);
    void removeTargets(const void* owner);
    // Drops the actions for these events, whoever added them.
    void removeAllTargets(unsigned events = control::kAllEvents);
    // Calls the targets of any of the events, in the order they were added.
    void sendActions(unsigned events);

    bool isEnabled() const { return enabled_; }
    virtual void setEnabled(bool on);
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool on);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool on);
    bool isTracking() const { return tracking_; }
    bool isTouchInside() const { return inside_; }
    unsigned state() const;

    void touchesBegan(const Touches& t) override;
    void touchesMoved(const Touches& t) override;
    void touchesEnded(const Touches& t) override;
    void touchesCancelled(const Touches& t) override;

  private:
    struct Target {
        unsigned events;
        Action action;
        const void* owner;
    };
    bool within(Point p) const;
    std::vector<Target> targets_;
    bool enabled_ = true;
    bool selected_ = false;
    bool highlighted_ = false;
    bool tracking_ = false;
    bool inside_ = false;
};

}  // namespace ui
