#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/Font.h"
#include "platform/ui/View.h"

namespace gfx {
class Image;
}

namespace ui {

// One run of marked-up text: its text (or an image, or a line break) and the markup around it.
struct StyledSpan {
    std::string text;
    std::vector<std::string> classes;  // outermost first
    bool bold = false;
    bool italic = false;
    std::string link;
    std::string imageURL;
    Size imageSize;  // zero: the image's own
    bool lineBreak = false;
};

// Text marked up in a small XHTML: <span class="…">, <b>, <strong>, <i>, <em>, <a href="…">,
// <br/>, <div> and <p> (which end their line) and <img src="bundle://…" width=… height=…/>,
// with the usual entities. Unknown tags are skipped and unclosed ones end with the text; a
// "<" that opens no tag is text.
class StyledText {
  public:
    static StyledText fromXHTML(std::string_view markup);
    static StyledText fromText(const std::string& text);
    const std::vector<StyledSpan>& spans() const { return spans_; }
    std::string plainText() const;

  private:
    std::vector<StyledSpan> spans_;
};

// Draws styled text: each span takes the label's font and colour, changed by the text
// elements of the global style sheet's style for each of its classes in turn (a class the
// sheet does not define changes nothing); bold spans take the bold face, links are blue and
// underlined. Lines break at words, or anywhere between Chinese characters.
class StyledTextLabel : public View {
  public:
    struct Fragment {
        Rect frame;
        std::string text;
        gfx::Font font;
        Color color;
        bool underline = false;
        std::shared_ptr<gfx::Image> image;
    };

    explicit StyledTextLabel(const Rect& frame = {});
    const StyledText& text() const { return text_; }
    void setText(StyledText text);
    void setHTML(std::string_view markup) { setText(StyledText::fromXHTML(markup)); }
    const gfx::Font& font() const { return font_; }
    void setFont(const gfx::Font& f);
    Color textColor() const { return textColor_; }
    void setTextColor(Color c);
    gfx::TextAlign textAlignment() const { return align_; }
    void setTextAlignment(gfx::TextAlign a);
    EdgeInsets contentInset;

    // Where every piece goes within `width` (0: one unbroken line), in the label's bounds.
    std::vector<Fragment> layoutFragments(double width) const;
    Size sizeThatFits(Size bound) const override;
    void draw(gfx::Context& ctx) override;

  private:
    StyledText text_;
    gfx::Font font_;
    Color textColor_{0, 0, 0, 1};
    gfx::TextAlign align_ = gfx::TextAlign::kLeft;
};

}  // namespace ui
