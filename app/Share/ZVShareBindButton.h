#pragma once

#include <memory>
#include <mutex>

#include "platform/ui/Button.h"

namespace ns {
class Timer;
}

// The square target button of the share panels: whether the account on its network is bound
// (0 unbound, 1 bound, 2 bound and chosen, with a check mark), and a single blink to draw the
// eye 1.98 s after it is asked for.
class ZVShareBindButton : public ui::Button {
  public:
    static constexpr double kShineDelaySeconds = 1.8;
    static constexpr double kShineTickSeconds = 0.18;
    static constexpr double kDimmedAlpha = 0.65;
    static constexpr double kCheckMarkOrigin = 38;

    explicit ZVShareBindButton(const ui::Rect& frame = {});
    ~ZVShareBindButton() override;

    int bindState() const { return bindState_; }
    void setBindState(int state);
    void setBindImage(std::shared_ptr<gfx::Image> image) { bindImage_ = std::move(image); }
    void setUnbindImage(std::shared_ptr<gfx::Image> image) { unbindImage_ = std::move(image); }
    void setHighlightedImage(std::shared_ptr<gfx::Image> image) {
        highlightedImage_ = std::move(image);
    }

    void startShines();
    void stopShines();
    bool isShining() const { return isShining_; }
    void setIsShining(bool on) { isShining_ = on; }

    const ui::ImageView& checkMark() const { return *checkMark_; }
    void layoutSubviews() override;

  private:
    void startInnerTimer();
    void tick();

    int bindState_ = 0;
    std::shared_ptr<gfx::Image> bindImage_, unbindImage_, highlightedImage_;
    std::shared_ptr<ui::ImageView> checkMark_;
    std::shared_ptr<ns::Timer> outer_, inner_;
    std::mutex mutex_;
    int count_ = 0;
    bool isShining_ = false;
};
