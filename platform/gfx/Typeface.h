#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/Geometry.h"

namespace gfx {

struct FontMetrics {
    float ascent = 0;   // above the baseline, positive
    float descent = 0;  // below the baseline, positive
    float lineHeight = 0;
};

// Glyphs of a text laid out on one line from x = 0, without kerning.
struct GlyphRun {
    std::vector<unsigned long> glyphs;
    std::vector<float> x;         // pen position of each glyph
    std::vector<float> advances;  // advance of each glyph
    float width = 0;              // sum of the advances
};

// One face of a font file, drawn through FreeType at any size. Safe to share between
// threads: faces are locked while glyphs are loaded.
class Typeface {
  public:
    // Null when the file cannot be opened as a font.
    static std::shared_ptr<Typeface> fromFile(const std::string& path, int index = 0);
    ~Typeface();
    Typeface(const Typeface&) = delete;
    Typeface& operator=(const Typeface&) = delete;

    const std::string& file() const { return file_; }
    int index() const { return index_; }

    FontMetrics metrics(float size) const;
    // Unhinted advances. Invalid UTF-8 yields an empty run.
    GlyphRun layout(std::string_view utf8, float size) const;
    float measureText(std::string_view utf8, float size) const { return layout(utf8, size).width; }
    // Ink bounds of the text drawn at (0, 0) on the baseline, y downwards.
    Rect inkBounds(std::string_view utf8, float size) const;
    // Whether the face maps the code point to a glyph.
    bool hasGlyph(char32_t codePoint) const;

    struct Impl;
    const Impl& impl() const { return *impl_; }

  private:
    Typeface(std::string file, int index, std::unique_ptr<Impl> impl);

    std::string file_;
    int index_ = 0;
    std::unique_ptr<Impl> impl_;
};

}  // namespace gfx
