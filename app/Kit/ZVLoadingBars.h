#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "app/Kit/ZVColorCluster.h"
#include "platform/ui/View.h"

namespace ns {
class Timer;
}
namespace ui {
class KeyframeAnimation;
}

using ZVColorScheme = std::vector<std::shared_ptr<ZVColorCluster>>;

// A row of blocks that flash from pale to strong and back, one after another from left to
// right, for as long as the bar runs, on layer animations.
class ZVAsyncLoadingBar : public ui::View {
  public:
    explicit ZVAsyncLoadingBar(const ui::Rect& frame);
    ~ZVAsyncLoadingBar() override;
    // The factory bar at (20, 20, 200, 30) with the sample scheme.
    static std::shared_ptr<ZVAsyncLoadingBar> loadingBar();
    static ZVColorScheme sampleColorScheme();
    static std::vector<double> sampleBeginScheme();
    static ui::Color colorFromCluster(const ZVColorCluster& cluster, size_t index) {
        return cluster.color(index);
    }

    void startAnimating();
    // The blocks stay, pale; block starts still waiting are dropped.
    void stopAnimating();
    bool isAnimating() const { return isAnimating_; }
    std::shared_ptr<ui::KeyframeAnimation> animationForCellIndex(size_t index) const;
    void addAnimationOnViewOfIndex(size_t index);

    ZVColorScheme colorScheme;
    std::vector<double> beginScheme;
    double frameDuration = 0;
    double transitionDuration = 0;
    double animationCycleDuration = 0;
    float beginTime = 0;
    size_t blockCount = 0;
    // Block starts scheduled and not yet run, for tests.
    size_t pendingStarts() const { return pending_.size(); }

  private:
    void cancelPending();
    bool isAnimating_ = false;
    std::vector<std::shared_ptr<ns::Timer>> pending_;
};

// The drawn twin: it works the block colours out itself on a timer.
class ZVLoadingBar : public ui::View {
  public:
    explicit ZVLoadingBar(const ui::Rect& frame);
    ~ZVLoadingBar() override;
    static std::shared_ptr<ZVLoadingBar> loadingBar();
    static std::vector<double> sampleBeginScheme();

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return isAnimating_; }
    // A still bar: every block keeps its colour, or shows its strong one.
    void setStatic();
    void redraw();
    void update(double t);
    ui::Color colorForCellIndex(size_t index, double t) const;
    void draw(gfx::Context& ctx) override;

    ZVColorScheme colorScheme;
    std::vector<double> beginScheme;
    double frameDuration = 0;
    double transitionDuration = 0;
    double animationCycleDuration = 0;
    double beginTime = 0;
    size_t blockCount = 0;
    std::vector<ui::Color> currentColors;

  private:
    void applyDefaults();
    bool isAnimating_ = false;
    std::shared_ptr<ns::Timer> animateTimer_;
};
