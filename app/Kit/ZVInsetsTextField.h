#pragma once

#include "platform/ui/TextField.h"

// A text field whose text and placeholder keep a distance from its left and right edges.
class ZVInsetsTextField : public ui::TextField {
  public:
    using ui::TextField::TextField;

    float insetText() const { return insetText_; }
    void setInsetText(float inset) { insetText_ = inset; }
    float insetPlaceHolder() const { return insetPlaceHolder_; }
    void setInsetPlaceHolder(float inset) { insetPlaceHolder_ = inset; }

    ui::Rect textRectForBounds(const ui::Rect& b) const override { return inset(b, insetText_); }
    ui::Rect editingRectForBounds(const ui::Rect& b) const override { return inset(b, insetText_); }
    ui::Rect placeholderRectForBounds(const ui::Rect& b) const override {
        return inset(b, insetPlaceHolder_);
    }

  private:
    static ui::Rect inset(const ui::Rect& b, float dx) {
        return {b.x + dx, b.y, b.width - 2 * dx, b.height};
    }
    float insetText_ = 0;
    float insetPlaceHolder_ = 0;
};
