#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/Context.h"

namespace gfx {

class Typeface;

// A face at a size in points, with the CJK fallback face for characters it lacks. Widths are
// unhinted FreeType advances, so measuring and drawing agree at every scale.
class Font {
  public:
    static Font system(double size);
    static Font boldSystem(double size);
    // The fontconfig match for the family; the fallback face when nothing matches.
    static Font named(const std::string& family, double size);

    Font() = default;
    double pointSize() const { return size_; }
    const std::string& familyName() const { return family_; }
    bool isBold() const { return bold_; }
    Font withSize(double size) const;
    double ascender() const;
    double descender() const;  // positive, below the baseline
    double lineHeight() const;
    bool valid() const { return primary_ != nullptr; }

    // One line, no breaking (newlines are ignored).
    ns::Size measure(std::string_view utf8) const;
    // Within `bound` under the mode; a zero bound dimension means unlimited.
    ns::Size measure(std::string_view utf8, ns::Size bound, LineBreak mode = LineBreak::kWordWrap,
                     int maxLines = 0) const;

    struct Glyph {
        const Typeface* face;
        unsigned long index;
        double x;  // pen position on the line
    };
    struct Line {
        std::vector<Glyph> glyphs;
        double width = 0;
    };
    // The lines text breaks into within `width` (<= 0: unlimited), at most maxLines (0: any);
    // truncating modes put "…" into the last line when text is left over.
    std::vector<Line> layout(std::string_view utf8, double width, LineBreak mode,
                             int maxLines) const;

  private:
    std::shared_ptr<Typeface> primary_;
    std::shared_ptr<Typeface> fallback_;
    std::string family_;
    double size_ = 0;
    bool bold_ = false;
};

// Code points of the valid UTF-8 sequences in the text; invalid bytes are dropped one by one.
std::u32string decodeUtf8Lenient(std::string_view utf8);

}  // namespace gfx
