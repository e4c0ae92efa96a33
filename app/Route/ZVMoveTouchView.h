#pragma once

#include <memory>

#include "platform/ui/View.h"

// The grip drawn on a panel's grab handle: small while idle, large while held.
class ZVMoveLineView : public ui::View {
  public:
    static constexpr uint32_t kGripColor = 0xff9000;

    explicit ZVMoveLineView(const ui::Rect& frame);
    bool scaled() const { return scaled_; }
    void scaleUp();
    void scaleDown();
    void draw(gfx::Context& ctx) override;

  private:
    bool scaled_ = false;
};

// The grab handle at the top of the bottom panels.
class ZVMoveTouchView : public ui::View {
  public:
    static constexpr double kHeight = 31;

    explicit ZVMoveTouchView(const ui::Rect& frame);
    ZVMoveLineView& backView() const { return *backView_; }
    void scaleup() { backView_->scaleUp(); }
    void scaledown() { backView_->scaleDown(); }

  private:
    std::shared_ptr<ZVMoveLineView> backView_;
};
