#pragma once

#include <cstdint>
#include <memory>
#include <optional>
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
        double x;      // pen position on the line
        uint32_t run;  // which run of the text it belongs to
    };
    struct Line {
        std::vector<Glyph> glyphs;
        double width = 0;
        double ascent = 0;  // of the tallest font on the line
        double height = 0;
    };
    // The lines text breaks into within `width` (<= 0: unlimited), at most maxLines (0: any);
    // truncating modes put "…" into the last line when text is left over.
    std::vector<Line> layout(std::string_view utf8, double width, LineBreak mode,
                             int maxLines) const;

    const Typeface* primaryFace() const { return primary_.get(); }
    const Typeface* fallbackFace() const { return fallback_.get(); }

  private:
    std::shared_ptr<Typeface> primary_;
    std::shared_ptr<Typeface> fallback_;
    std::string family_;
    double size_ = 0;
    bool bold_ = false;
};

// A stretch of text in one look. Without a colour it takes the context's fill.
struct TextRun {
    std::string text;
    Font font;
    std::optional<Color> color;
    bool underline = false;
};

// Runs laid out as one paragraph, broken and truncated as Font::layout does; each line is as
// tall as its tallest font.
std::vector<Font::Line> layoutRuns(const std::vector<TextRun>& runs, double width, LineBreak mode,
                                   int maxLines);
// Within `bound` (a zero dimension is unlimited); lines that fit the height are counted with
// the first run's line height.
ns::Size measureRuns(const std::vector<TextRun>& runs, ns::Size bound,
                     LineBreak mode = LineBreak::kWordWrap, int maxLines = 0);

// Code points of the valid UTF-8 sequences in the text; invalid bytes are dropped one by one.
std::u32string decodeUtf8Lenient(std::string_view utf8);

}  // namespace gfx
