#pragma once

#include <optional>

#include "platform/ui/View.h"

class ZVTouchDispatcherView;

class ZVTouchDispatcherViewDelegate {
  public:
    virtual ~ZVTouchDispatcherViewDelegate() = default;
    virtual void touchesBeginAtPoint(ui::Point point, ZVTouchDispatcherView& view) = 0;
    // Whether the catcher takes a touch at the point; unanswered, it takes every touch.
    virtual std::optional<bool> acceptTouchAtPoint(ui::Point, ZVTouchDispatcherView&) {
        return std::nullopt;
    }
};

// Covers a panel's super view while the panel glides and hands the first touch to the panel,
// which stops there. Its creator removes it.
class ZVTouchDispatcherView : public ui::View {
  public:
    static constexpr int kTag = 44401;

    explicit ZVTouchDispatcherView(const ui::Rect& frame) : ui::View(frame) {}

    // A new catcher over the whole super view of a gliding panel, on top, replacing any other;
    // and its removal when the glide ends.
    static void coverSuperviewOf(ui::View& panel, ZVTouchDispatcherViewDelegate* delegate);
    static void uncoverSuperviewOf(ui::View& panel);

    ZVTouchDispatcherViewDelegate* delegate() const { return delegate_; }
    void setDelegate(ZVTouchDispatcherViewDelegate* d) { delegate_ = d; }

    ui::View* hitTest(ui::Point p) override;
    void touchesBegan(const ui::Touches& touches) override;
    void touchesMoved(const ui::Touches&) override {}
    void touchesEnded(const ui::Touches&) override {}
    void touchesCancelled(const ui::Touches&) override {}

  private:
    ZVTouchDispatcherViewDelegate* delegate_ = nullptr;
};
