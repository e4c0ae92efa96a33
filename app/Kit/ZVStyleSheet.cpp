#include "app/Kit/ZVStyleSheet.h"

ZVStyleSheet::ZVStyleSheet() {
    // Names that styled text and screens look up rather than call.
    defineFont("smallsmallFont", [this] { return smallsmallFont(); });
    defineFont("smallTextFont", [this] { return smallTextFont(); });
    defineFont("middleTextFont", [this] { return middleTextFont(); });
    defineFont("largeTextFont", [this] { return largeTextFont(); });
    defineFont("boldSmallsmallFont", [this] { return boldSmallsmallFont(); });
    defineFont("boldSmallTextFont", [this] { return boldSmallTextFont(); });
    defineFont("boldMiddleTextFont", [this] { return boldMiddleTextFont(); });
    defineFont("boldLargeTextFont", [this] { return boldLargeTextFont(); });
    defineColor("whiteColor", [this] { return whiteColor(); });
    defineColor("blackTextColor", [this] { return blackTextColor(); });
    defineColor("blueTextColor", [this] { return blueTextColor(); });
    defineColor("grayTextColor", [this] { return grayTextColor(); });
    defineColor("greenTextColor", [this] { return greenTextColor(); });
    defineColor("darkGreenTextColor", [this] { return darkGreenTextColor(); });
    defineColor("brownTextColor", [this] { return brownTextColor(); });
    defineColor("naviTitleColor", [this] { return naviTitleColor(); });
    defineColor("faceTinColor", [this] { return faceTinColor(); });
    defineColor("naviTinColor", [this] { return naviTinColor(); });
}

std::shared_ptr<ZVStyleSheet> ZVStyleSheet::globalSheet() {
    if (auto ours = std::dynamic_pointer_cast<ZVStyleSheet>(ui::StyleSheet::global())) return ours;
    return std::make_shared<ZVStyleSheet>();
}
