#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/TableViewCell.h"

// The table cell of the application's lists: while touched it lies on the highlight colour,
// or on the "cell_select.png" pattern when no colour is set.
class ZVTableViewCell : public ui::TableViewCell {
  public:
    using ui::TableViewCell::TableViewCell;

    const std::optional<ui::Color>& highlightedColor() const { return highlightedColor_; }
    void setHighlightedColor(std::optional<ui::Color> color) { highlightedColor_ = color; }

    void setHighlighted(bool highlighted, bool animated = false) override;

  private:
    std::optional<ui::Color> highlightedColor_;
};
