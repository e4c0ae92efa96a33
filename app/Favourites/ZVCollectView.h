#pragma once

#include <functional>

#include "platform/ui/Control.h"

// The favourite star of callouts: favoured (yellow) or not (white). The star's pictures and
// its animation come with the favourites subsystem; until then it keeps and shows its state as
// a plain control and runs the completion at once.
class ZVCollectView : public ui::Control {
  public:
    explicit ZVCollectView(const ui::Rect& frame) : ui::Control(frame) {}

    // Horizontal shift of the star pictures.
    void setOffsetX(double x) { offsetX_ = x; }
    double offsetX() const { return offsetX_; }
    bool isFavoured() const { return favoured_; }

    void changeToYellowAnimate(bool animated, const std::function<void()>& finished);
    void changeToWhiteAnimate(bool animated, const std::function<void()>& finished);

  private:
    double offsetX_ = 0;
    bool favoured_ = false;
};
