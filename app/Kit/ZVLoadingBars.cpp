#include "app/Kit/ZVLoadingBars.h"

#include <cmath>

#include "platform/gfx/Context.h"
#include "platform/ns/Clock.h"
#include "platform/ns/Timer.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Layer.h"

namespace {

constexpr double kMargin = 1.5;
// Endless in practice.
constexpr double kForever = 4294967296.0;

ui::Rect blockRect(size_t i, size_t n, ui::Size size) {
    const double w = (size.width - 2 * kMargin) / static_cast<double>(n);
    return {kMargin + static_cast<double>(i) * w, kMargin, w, size.height - 2 * kMargin};
}

template <typename Bar>
void defaults(Bar& bar) {
    if (bar.transitionDuration < 0.000001) bar.transitionDuration = 0.2;
    if (bar.animationCycleDuration < 0.000001) bar.animationCycleDuration = 1.0;
    if (bar.frameDuration < 0.00001) bar.frameDuration = 1.0 / 30;
    bar.blockCount = bar.colorScheme.size();
}

void lookOfBar(ui::View& bar) {
    bar.setBackgroundColor(ui::Color::white(1));
    bar.layer().setCornerRadius(2);
    bar.setClipsToBounds(true);
}

}  // namespace

ZVAsyncLoadingBar::ZVAsyncLoadingBar(const ui::Rect& frame) : ui::View(frame) {
    lookOfBar(*this);
}

ZVAsyncLoadingBar::~ZVAsyncLoadingBar() {
    cancelPending();
}

ZVColorScheme ZVAsyncLoadingBar::sampleColorScheme() {
    const std::pair<uint32_t, uint32_t> blocks[] = {{0x97E749, 0xE3FFC8},
                                                    {0xF05C5C, 0xFFD1D1},
                                                    {0xFFD21C, 0xFFF0B5},
                                                    {0x97E749, 0xE3FFC8},
                                                    {0xF05C5C, 0xFFD1D1}};
    ZVColorScheme scheme;
    for (const auto& [strong, pale] : blocks) {
        scheme.push_back(ZVColorCluster::colorClusterWithRGBAndAlphas({{strong, 1}, {pale, 1}}));
    }
    return scheme;
}

std::vector<double> ZVAsyncLoadingBar::sampleBeginScheme() {
    return {0.1, 0.34, 0.58, 0.82, 1.06};
}

std::shared_ptr<ZVAsyncLoadingBar> ZVAsyncLoadingBar::loadingBar() {
    auto bar = std::make_shared<ZVAsyncLoadingBar>(ui::Rect{20, 20, 200, 30});
    bar->colorScheme = sampleColorScheme();
    bar->beginScheme = sampleBeginScheme();
    bar->transitionDuration = 0.28;
    bar->animationCycleDuration = 1.4;
    bar->frameDuration = 1.0 / 24;
    return bar;
}

void ZVAsyncLoadingBar::cancelPending() {
    for (auto& t : pending_) t->invalidate();
    pending_.clear();
}

void ZVAsyncLoadingBar::startAnimating() {
    defaults(*this);
    beginTime = static_cast<float>(ns::Clock::now());
    isAnimating_ = true;
    // A restart rebuilds the blocks, so the starts meant for the old ones go with them.
    cancelPending();
    for (const auto& v : std::vector<std::shared_ptr<ui::View>>(subviews())) {
        v->removeFromSuperview();
    }
    const size_t n = blockCount;
    if (n < 1) return;
    const ui::Size size = bounds().size();
    for (size_t i = 0; i < n; ++i) {
        auto block = std::make_shared<ui::View>(blockRect(i, n, size));
        block->setBackgroundColor(colorFromCluster(*colorScheme[i], 1));
        addSubview(block);
    }
    std::weak_ptr<ui::View> weak = shared_from_this();
    for (size_t i = 0; i < n; ++i) {
        const double delay = i < beginScheme.size() ? beginScheme[i] : 0;
        pending_.push_back(ns::Timer::scheduled(delay, false, [weak, this, i] {
            if (weak.lock()) addAnimationOnViewOfIndex(i);
        }));
    }
}

void ZVAsyncLoadingBar::stopAnimating() {
    cancelPending();
    for (const auto& v : subviews()) v->layer().removeAll();
    isAnimating_ = false;
}

std::shared_ptr<ui::KeyframeAnimation> ZVAsyncLoadingBar::animationForCellIndex(
    size_t index) const {
    auto a = ui::KeyframeAnimation::make("backgroundColor");
    if (index >= colorScheme.size()) return a;
    const ZVColorCluster& c = *colorScheme[index];
    const ui::Color pale = colorFromCluster(c, 1);
    const ui::Color strong = colorFromCluster(c, 0);
    a->keyValues = {pale, strong, pale, pale};
    const double cycle = animationCycleDuration;
    a->keyTimes = {0, transitionDuration / 2 / cycle, transitionDuration / cycle, 1};
    a->duration = cycle;
    a->timing = ui::TimingFunction::easeInEaseOut();
    a->fillMode = ui::FillMode::kForwards;
    a->repeatCount = kForever;
    a->removedOnCompletion = false;
    return a;
}

void ZVAsyncLoadingBar::addAnimationOnViewOfIndex(size_t index) {
    const auto& subs = subviews();
    if (index >= subs.size()) return;
    subs[index]->layer().add(animationForCellIndex(index), "");
}

ZVLoadingBar::ZVLoadingBar(const ui::Rect& frame) : ui::View(frame) {
    lookOfBar(*this);
}

ZVLoadingBar::~ZVLoadingBar() {
    if (animateTimer_) animateTimer_->invalidate();
}

std::vector<double> ZVLoadingBar::sampleBeginScheme() {
    return {0, 0.14, 0.28, 0.42, 0.56};
}

std::shared_ptr<ZVLoadingBar> ZVLoadingBar::loadingBar() {
    auto bar = std::make_shared<ZVLoadingBar>(ui::Rect{20, 20, 200, 30});
    bar->colorScheme = ZVAsyncLoadingBar::sampleColorScheme();
    bar->beginScheme = sampleBeginScheme();
    bar->transitionDuration = 0.175;
    bar->animationCycleDuration = 0.7;
    bar->frameDuration = 1.0 / 45;
    return bar;
}

void ZVLoadingBar::applyDefaults() {
    defaults(*this);
}

void ZVLoadingBar::startAnimating() {
    applyDefaults();
    beginTime = ns::Clock::now();
    if (animateTimer_) animateTimer_->invalidate();
    std::weak_ptr<ui::View> weak = shared_from_this();
    animateTimer_ = ns::Timer::scheduled(frameDuration, true, [weak, this] {
        if (weak.lock()) redraw();
    });
    isAnimating_ = true;
}

void ZVLoadingBar::stopAnimating() {
    if (animateTimer_) animateTimer_->invalidate();
    animateTimer_.reset();
    isAnimating_ = false;
}

void ZVLoadingBar::setStatic() {
    applyDefaults();
    update(0);
    setNeedsDisplay();
}

void ZVLoadingBar::redraw() {
    update(ns::Clock::now() - beginTime);
    setNeedsDisplay();
}

void ZVLoadingBar::update(double t) {
    std::vector<ui::Color> colors;
    for (size_t i = 0; i < colorScheme.size(); ++i) colors.push_back(colorForCellIndex(i, t));
    currentColors = std::move(colors);
}

ui::Color ZVLoadingBar::colorForCellIndex(size_t index, double t) const {
    if (index >= colorScheme.size()) return ui::Color::clear();
    const ZVColorCluster& c = *colorScheme[index];
    const double cycle = animationCycleDuration;
    const double tc = t - cycle * std::floor(t / cycle);
    const double begin = index < beginScheme.size() ? beginScheme[index] : 0;
    const ui::Color strong = c.color(0);
    const ui::Color pale = c.color(1);
    if (tc <= begin) return index < currentColors.size() ? currentColors[index] : strong;
    if (tc >= begin + transitionDuration) return pale;
    const double f = (tc - begin) / transitionDuration;
    return {strong.r + (pale.r - strong.r) * f, strong.g + (pale.g - strong.g) * f,
            strong.b + (pale.b - strong.b) * f, strong.a + (pale.a - strong.a) * f};
}

void ZVLoadingBar::draw(gfx::Context& ctx) {
    const size_t n = colorScheme.size();
    if (n == 0) return;
    for (size_t i = 0; i < n && i < currentColors.size(); ++i) {
        ctx.setFillColor(currentColors[i]);
        ctx.fillRect(blockRect(i, n, bounds().size()));
    }
}
