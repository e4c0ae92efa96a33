#include "app/Home/ZVAnimationTrafficBar.h"

#include "app/Home/ZVHomeTrafficBar.h"
#include "platform/gfx/Context.h"
#include "platform/ui/Layer.h"

ZVAnimationTrafficBar::ZVAnimationTrafficBar(const ui::Rect& frame) : ZVLoadingBar(frame) {
    setBackgroundColor(ui::Color::clear());
    setOpaque(false);
    layer().setCornerRadius(0);
}

ZVColorScheme ZVAnimationTrafficBar::sampleColorScheme() {
    const std::pair<uint32_t, uint32_t> red{0xF05C5C, 0xFFD1D1}, yellow{0xFFD21C, 0xFFF0B5},
        green{0x97E749, 0xE3FFC8};
    ZVColorScheme scheme;
    for (const auto& [strong, pale] :
         {red, yellow, green, red, yellow, green, yellow, red, yellow, green})
        scheme.push_back(ZVColorCluster::colorClusterWithRGBAndAlphas({{strong, 1}, {pale, 1}}));
    return scheme;
}

std::vector<double> ZVAnimationTrafficBar::sampleBeginScheme() {
    return {0.04, 0.52, 0.24, 0.52, 0.32, 0.60, 0.20, 0.36, 0.28, 0.48};
}

std::shared_ptr<ZVAnimationTrafficBar> ZVAnimationTrafficBar::sampleAnimationTrafficBar() {
    auto bar = std::make_shared<ZVAnimationTrafficBar>(ui::Rect{20, 20, 200, 30});
    bar->colorScheme = sampleColorScheme();
    bar->beginScheme = sampleBeginScheme();
    bar->transitionDuration = 0.25;
    bar->animationCycleDuration = 1.0;
    bar->frameDuration = 1.0 / 45;
    return bar;
}

void ZVAnimationTrafficBar::draw(gfx::Context& ctx) {
    if (colorScheme.empty()) return;
    drawTrafficBorder(ctx, bounds());
    if (blockCount < 1) return;
    const double inset = ZVHomeTrafficBar::kInset;
    const double w = (bounds().width - 2 * inset) / double(blockCount);
    // Blocks without a computed colour yet stay empty.
    for (size_t i = 0; i < blockCount && i < currentColors.size(); ++i) {
        ctx.setFillColor(currentColors[i]);
        ctx.fillRect({inset + double(i) * w, inset, w, bounds().height - 2 * inset});
    }
}
