#pragma once

#include <memory>

// What the kit asks of the first-launch instruction slides: whether they are up. The shell
// installs the slides; until then nothing is showing.
class ZVInstructionSlides {
  public:
    virtual ~ZVInstructionSlides() = default;
    virtual bool isShowing() const = 0;
};

class ZVInstructionManager {
  public:
    static ZVInstructionManager& sharedInstance();
    // Yes while the manager holds slides that report they are showing.
    bool isShowingInstrunction() const { return slides_ && slides_->isShowing(); }
    void setSlides(std::shared_ptr<ZVInstructionSlides> slides) { slides_ = std::move(slides); }

  private:
    std::shared_ptr<ZVInstructionSlides> slides_;
};
