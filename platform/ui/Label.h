#pragma once

#include <string>

#include "platform/gfx/Context.h"
#include "platform/gfx/Font.h"
#include "platform/ui/View.h"

namespace ui {

// Read-only text: one font and colour, aligned, broken or truncated by the line-break mode
// over at most numberOfLines lines (0: as many as fit), vertically centred in its bounds.
class Label : public View {
  public:
    Label();
    explicit Label(const Rect& frame);

    const std::string& text() const { return text_; }
    void setText(const std::string& text);
    const gfx::Font& font() const { return font_; }
    void setFont(const gfx::Font& font);
    Color textColor() const { return textColor_; }
    void setTextColor(Color c);
    Color highlightedTextColor() const { return highlightedColor_; }
    void setHighlightedTextColor(Color c) { highlightedColor_ = c; }
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool on);
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool on);
    gfx::TextAlign textAlignment() const { return align_; }
    void setTextAlignment(gfx::TextAlign a);
    gfx::LineBreak lineBreakMode() const { return lineBreak_; }
    void setLineBreakMode(gfx::LineBreak mode);
    int numberOfLines() const { return lines_; }
    void setNumberOfLines(int lines);
    Color shadowColor() const { return shadowColor_; }
    void setShadowColor(Color c) { shadowColor_ = c; }
    Size shadowOffset() const { return shadowOffset_; }
    void setShadowOffset(Size s) { shadowOffset_ = s; }

    // The text's size within `bound` (zero dimensions: unlimited) under the label's rules.
    Size sizeThatFits(Size bound) const override;
    // Where the text goes within the bounds, for subclasses that draw it their own way.
    virtual Rect textRectForBounds(const Rect& bounds, int lines) const;
    // Draws the text into `rect`; subclasses override to decorate or replace it.
    virtual void drawText(gfx::Context& ctx, const Rect& rect);
    void draw(gfx::Context& ctx) override;

  private:
    std::string text_;
    gfx::Font font_;
    Color textColor_{0, 0, 0, 1};
    Color highlightedColor_{0, 0, 0, 0};
    Color shadowColor_{0, 0, 0, 0};
    Size shadowOffset_{0, -1};
    gfx::TextAlign align_ = gfx::TextAlign::kLeft;
    gfx::LineBreak lineBreak_ = gfx::LineBreak::kTail;
    int lines_ = 1;
    bool highlighted_ = false;
    bool enabled_ = true;
};

}  // namespace ui
