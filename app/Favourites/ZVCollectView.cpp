#include "app/Favourites/ZVCollectView.h"

void ZVCollectView::changeToYellowAnimate(bool, const std::function<void()>& finished) {
    favoured_ = true;
    setNeedsDisplay();
    if (finished) finished();
}

void ZVCollectView::changeToWhiteAnimate(bool, const std::function<void()>& finished) {
    favoured_ = false;
    setNeedsDisplay();
    if (finished) finished();
}
