#pragma once

#include <json/value.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"

// A text field whose text and placeholder keep a horizontal inset on both sides.
class ZVInsetsTextField : public ui::TextField {
  public:
    using ui::TextField::TextField;
    float insetText = 0;
    float insetPlaceHolder = 0;
    ui::Rect textRectForBounds(const ui::Rect& b) const override {
        return {b.x + insetText, b.y, b.width - 2 * insetText, b.height};
    }
    ui::Rect editingRectForBounds(const ui::Rect& b) const override { return textRectForBounds(b); }
    ui::Rect placeholderRectForBounds(const ui::Rect& b) const override {
        return {b.x + insetPlaceHolder, b.y, b.width - 2 * insetPlaceHolder, b.height};
    }
};

// The cell base: while highlighted it shows the highlight colour, or the selection picture
// when no colour is set.
class ZVTableViewCell : public ui::TableViewCell {
  public:
    using ui::TableViewCell::TableViewCell;
    std::optional<ui::Color> highlightedColor;
    void setHighlighted(bool highlighted, bool animated = false) override;

  protected:
    // A view over the content bounds in `highlightedColor` (when asked and set), else tiled
    // with the kit's selection picture.
    std::shared_ptr<ui::View> selectionBackground(bool useHighlightedColor);
};

// The four components of a colour.
inline void getColorComponents(ui::Color c, float* r, float* g, float* b, float* a) {
    *r = static_cast<float>(c.r);
    *g = static_cast<float>(c.g);
    *b = static_cast<float>(c.b);
    *a = static_cast<float>(c.a);
}

// Time stamps as whole micro- or milliseconds since 1970; none for a value that is no number.
namespace LongLong1970 {
std::optional<double> dateWithLongLongMicrosecondsSince1970(const Json::Value& v);
std::optional<double> dateWithLongLongMillisecondsSince1970(const Json::Value& v);
int64_t longLongMicrosecondsSince1970(double date);
int64_t longLongMillisecondsSince1970(double date);
int64_t longLongMicrosecondsSince1970();
int64_t longLongMillisecondsSince1970();
}  // namespace LongLong1970

// Appends unless an equal element is already there.
template <typename T>
void addUniqueObject(std::vector<T>& list, const T& object) {
    if (std::find(list.begin(), list.end(), object) == list.end()) list.push_back(object);
}
