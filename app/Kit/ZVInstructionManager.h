#pragma once

#include <functional>
#include <memory>
#include <vector>

namespace gfx {
class Image;
}
namespace ui {
class KeyframeAnimation;
}

// What the kit asks of the first-launch instruction slides: whether they are up.
class ZVInstructionSlides {
  public:
    virtual ~ZVInstructionSlides() = default;
    virtual bool isShowing() const = 0;
};

// Puts a set of instruction pictures over the key window, moves them in from the right and out
// to the left, and tells its callers when they have arrived (the completion) and when they are
// gone (the slide-out completion, once per show: closed, started from, scrolled past the end,
// taken away or replaced by a new show).
class ZVInstructionManager {
  public:
    static ZVInstructionManager& sharedInstance();
    // Yes while the manager holds slides that report they are showing.
    bool isShowingInstrunction() const { return slides_ && slides_->isShowing(); }
    void setSlides(std::shared_ptr<ZVInstructionSlides> slides) { slides_ = std::move(slides); }
    const std::shared_ptr<ZVInstructionSlides>& slides() const { return slides_; }

    // One page per image in (0, 20, 320, screen height - 20) of the key window; any slides up
    // are taken away first. Without a key window the slides are skipped: both closures run.
    void showInstructionSlidesAnimated(bool animated,
                                       const std::vector<std::shared_ptr<gfx::Image>>& images,
                                       std::function<void()> completion,
                                       std::function<void()> slideOutCompletion);
    void showInstructionSlidesAnimated(bool animated,
                                       const std::vector<std::shared_ptr<gfx::Image>>& images,
                                       std::function<void()> completion) {
        showInstructionSlidesAnimated(animated, images, std::move(completion), {});
    }
    // Animated, only the page on screen moves out when `removePendingSlides`.
    void removeIntructionSlidesAnimated(bool animated, std::function<void()> completion,
                                        bool removePendingSlides);
    void removeIntructionSlidesAnimated(bool animated, std::function<void()> completion) {
        removeIntructionSlidesAnimated(animated, std::move(completion), false);
    }
    void removeIntructionSlides() { removeIntructionSlidesAnimated(false, {}, false); }
    // Empties the slides and runs the slide-out completion.
    void cleanupInstructionSlides();
    void setCompletionBlock(std::function<void()> c) { completion_ = std::move(c); }
    void setSlideOutCompletionBlock(std::function<void()> c) { slideOut_ = std::move(c); }

    static std::shared_ptr<ui::KeyframeAnimation> moveInAnimation();
    static std::shared_ptr<ui::KeyframeAnimation> moveOutAnimation();

    class Relay;

  private:
    friend class Relay;
    void slidesDidEnd();
    void animationDidStop(bool finished, bool movedOut);
    void runSlideOut();

    std::shared_ptr<ZVInstructionSlides> slides_;
    std::shared_ptr<Relay> relay_;
    std::function<void()> completion_;
    std::function<void()> slideOut_;
};
