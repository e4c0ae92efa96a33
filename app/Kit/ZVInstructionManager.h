#pragma once

#include <functional>
#include <memory>
#include <vector>

namespace gfx {
class Image;
}

// What the kit asks of the first-launch instruction slides: whether they are up.
class ZVInstructionSlides {
  public:
    virtual ~ZVInstructionSlides() = default;
    virtual bool isShowing() const = 0;
};

// Shows the first-launch instruction slides over the key window and takes them away when the
// user swipes past the last one, closes them or starts the application from the last page.
class ZVInstructionManager {
  public:
    static ZVInstructionManager& sharedInstance();
    // Yes while the manager holds slides that report they are showing.
    bool isShowingInstrunction() const { return slides_ && slides_->isShowing(); }
    void setSlides(std::shared_ptr<ZVInstructionSlides> slides) { slides_ = std::move(slides); }
    const std::shared_ptr<ZVInstructionSlides>& slides() const { return slides_; }

    // One page per image over the key window. `completion` runs once the slides are shown,
    // `slideOutCompletion` once they are gone (either may be empty). Without a key window the
    // slides are skipped: both closures run at once.
    void showInstructionSlidesAnimated(bool animated,
                                       const std::vector<std::shared_ptr<gfx::Image>>& images,
                                       std::function<void()> completion,
                                       std::function<void()> slideOutCompletion);
    void showInstructionSlidesAnimated(bool animated,
                                       const std::vector<std::shared_ptr<gfx::Image>>& images,
                                       std::function<void()> completion) {
        showInstructionSlidesAnimated(animated, images, {}, std::move(completion));
    }

    class Relay;

  private:
    void slidesEnded();

    std::shared_ptr<ZVInstructionSlides> slides_;
    std::shared_ptr<Relay> relay_;
    std::function<void()> slideOut_;
};
