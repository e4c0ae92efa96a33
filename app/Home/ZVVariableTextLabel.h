#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Label.h"

// A one-line label whose text marks small runs with square brackets: "25[min]" draws 25 in the
// big font and min in the small one, sitting low; a bracketed "|" is a thin vertical bar. The
// brackets never show; a "[" without its "]" leaves the rest of the text big.
class ZVVariableTextLabel : public ui::Label {
  public:
    explicit ZVVariableTextLabel(const std::optional<std::string>& text = std::nullopt);

    struct Run {
        std::string text;
        bool small = false;
    };
    static std::vector<Run> runs(const std::string& text);

    gfx::Font bigFont() const;
    gfx::Font smallFont() const;
    void setSmallFont(const gfx::Font& font);
    double fixOriginX() const { return fixOriginX_; }
    void setFixOriginX(double x);

    // The width of the markup; the height stays unless the label has none yet.
    ui::Size sizeThatFits(ui::Size) const override;
    void draw(gfx::Context& ctx) override;

  private:
    std::optional<gfx::Font> smallFont_;
    double fixOriginX_ = 0;
};
