#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Animation.h"
#include "platform/ui/Label.h"

// A text in fragments (each in the bracket markup of ZVVariableTextLabel) whose fragments fly
// in from the left: those further left start further out, so that all arrive together, and
// each fades in as it crosses the left edge.
class ZVFlyingLabel : public ui::Label, public ui::AnimationDelegate {
  public:
    ZVFlyingLabel(const ui::Rect& frame, std::vector<std::string> fragments);

    // Without fragments nothing happens. A new start drops the old completion unrun.
    void startFlyInWithCompletionBlock(std::function<void()> completion);
    // Stops without running the completion.
    void stopFlyIn();
    bool isFlying() const { return isFlying_; }

    double moveDistanceForViewAtIndex(size_t index) const;
    std::shared_ptr<ui::AnimationGroup> flyinAnimationForViewAtIndex(size_t index) const;
    void animationDidStop(ui::Animation& animation, bool finished) override;

    double duration() const { return duration_; }
    void setDuration(double d) { duration_ = d; }
    const std::optional<gfx::Font>& smallFont() const { return smallFont_; }
    void setSmallFont(const gfx::Font& f) { smallFont_ = f; }
    const std::vector<std::string>& fragments() const { return fragments_; }

  private:
    std::vector<std::string> fragments_;
    double duration_ = 0;
    std::optional<gfx::Font> smallFont_;
    std::function<void()> completion_;
    size_t finished_ = 0;
    bool isFlying_ = false;
};
