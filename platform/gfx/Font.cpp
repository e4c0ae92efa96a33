#include "platform/gfx/Font.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "platform/gfx/FontRegistry.h"
#include "platform/gfx/Typeface.h"
#include "platform/ns/Text.h"

namespace gfx {

namespace {

constexpr const char* kSystemFamily = "sans-serif";
constexpr char32_t kEllipsis = U'\u2026';

// Ideographs, kana, hangul and full-width forms break anywhere when wrapping by words.
bool breaksAnywhere(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF) ||
           (c >= 0x20000 && c <= 0x2FFFF);
}

// Chinese typesetting keeps closing punctuation off the start of a line and opening
// punctuation off its end.
bool mayNotStartLine(char32_t c) {
    return std::u32string_view(U"，。、；：？！）》」』】〉”’…,.;:?!)]}").find(c) !=
           std::u32string_view::npos;
}

bool mayNotEndLine(char32_t c) {
    return std::u32string_view(U"（《「『【〈“‘([{").find(c) != std::u32string_view::npos;
}

bool isSpace(char32_t c) {
    return c == U' ' || c == U'\t' || c == 0x3000;
}

struct Item {
    char32_t cp;
    const Typeface* face;
    unsigned long glyph;
    double advance;
    uint32_t run = 0;
};

}  // namespace

std::u32string decodeUtf8Lenient(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        int len = 0;
        char32_t cp = 0, min = 0;
        if (b < 0x80) {
            out += char32_t(b);
            ++i;
            continue;
        } else if ((b & 0xE0) == 0xC0) {
            len = 2, cp = b & 0x1F, min = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            len = 3, cp = b & 0x0F, min = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            len = 4, cp = b & 0x07, min = 0x10000;
        } else {
            ++i;
            continue;
        }
        bool ok = i + len <= s.size();
        for (int k = 1; ok && k < len; ++k) {
            const auto c = static_cast<unsigned char>(s[i + k]);
            if ((c & 0xC0) != 0x80) ok = false;
            cp = (cp << 6) | (c & 0x3F);
        }
        if (!ok || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            ++i;
            continue;
        }
        out += cp;
        i += len;
    }
    return out;
}

namespace {

// Fonts are asked for at every draw; fontconfig is asked once per family and weight.
std::shared_ptr<Typeface> faceFor(const std::string& family, bool bold) {
    static std::mutex mutex;
    static std::map<std::pair<std::string, bool>, std::shared_ptr<Typeface>> faces;
    std::lock_guard lock(mutex);
    auto& face = faces[{family, bold}];
    if (!face) face = FontRegistry::sharedInstance().typeface(family, bold);
    return face;
}

}  // namespace

Font Font::named(const std::string& family, double size) {
    Font f;
    auto& registry = FontRegistry::sharedInstance();
    f.primary_ = faceFor(family, false);
    f.fallback_ = registry.defaultTypeface();
    if (!f.primary_) f.primary_ = f.fallback_;
    f.family_ = family;
    f.size_ = size;
    return f;
}

Font Font::system(double size) {
    return named(kSystemFamily, size);
}

Font Font::boldSystem(double size) {
    Font f;
    auto& registry = FontRegistry::sharedInstance();
    f.primary_ = faceFor(kSystemFamily, true);
    f.fallback_ = registry.defaultTypeface();
    if (!f.primary_) f.primary_ = f.fallback_;
    f.family_ = kSystemFamily;
    f.size_ = size;
    f.bold_ = true;
    return f;
}

Font Font::withSize(double size) const {
    Font f = *this;
    f.size_ = size;
    return f;
}

double Font::ascender() const {
    return primary_ ? primary_->metrics(float(size_)).ascent : 0;
}
double Font::descender() const {
    return primary_ ? primary_->metrics(float(size_)).descent : 0;
}
double Font::lineHeight() const {
    return primary_ ? primary_->metrics(float(size_)).lineHeight : 0;
}

namespace {

// Glyphs and advances for every code point, each from the first face that has it.
std::vector<Item> shape(const std::u32string& text, const Typeface* primary,
                        const Typeface* fallback, float size) {
    std::vector<Item> items;
    items.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        auto faceFor = [&](char32_t c) -> const Typeface* {
            if (!primary || c < 0x80 || c == U'\n' || primary->hasGlyph(c)) return primary;
            if (fallback && fallback != primary && fallback->hasGlyph(c)) return fallback;
            // An emoji or symbol neither text face draws: a face that has it, else the empty
            // box of the text face.
            if (const Typeface* other = FontRegistry::sharedInstance().faceForCharacter(c))
                return other;
            return fallback ? fallback : primary;
        };
        const Typeface* face = faceFor(text[i]);
        size_t j = i + 1;
        while (j < text.size() && text[j] != U'\n' && text[i] != U'\n' && faceFor(text[j]) == face)
            ++j;
        std::string utf8;
        for (size_t k = i; k < j; ++k)
            ns::text::appendUtf8(utf8, text[k] == U'\n' ? U' ' : text[k]);
        const GlyphRun run = face->layout(utf8, size);
        if (run.glyphs.size() == j - i) {
            for (size_t k = i; k < j; ++k) {
                items.push_back({text[k], face, run.glyphs[k - i], run.advances[k - i]});
            }
        } else {
            for (size_t k = i; k < j; ++k) {
                std::string one;
                ns::text::appendUtf8(one, text[k]);
                const GlyphRun r = face->layout(one, size);
                items.push_back({text[k], face, r.glyphs.empty() ? 0 : r.glyphs[0], r.width});
            }
        }
        if (text[i] == U'\n') items.back().advance = 0;
        i = j;
    }
    return items;
}

double widthOf(const std::vector<Item>& items, size_t from, size_t to) {
    double w = 0;
    for (size_t k = from; k < to; ++k) w += items[k].advance;
    return w;
}

Font::Line lineOf(const std::vector<Item>& items, const std::vector<TextRun>& runs) {
    Font::Line line;
    double x = 0;
    for (const Item& it : items) {
        line.glyphs.push_back({it.face, it.glyph, x, it.run});
        x += it.advance;
    }
    line.width = x;
    // The tallest font on the line sets its height; an empty line takes its run's font.
    const uint32_t first = items.empty() ? 0 : items.front().run;
    for (const Item& it : items) {
        const Font& f = runs[it.run].font;
        line.ascent = std::max(line.ascent, f.ascender());
        line.height = std::max(line.height, f.lineHeight());
    }
    if (items.empty() && first < runs.size()) {
        line.ascent = runs[first].font.ascender();
        line.height = runs[first].font.lineHeight();
    }
    return line;
}

// Ranges [from, to) of the items on each line; a line break item ends its line.
std::vector<std::pair<size_t, size_t>> breakLines(const std::vector<Item>& items, double width,
                                                  LineBreak mode) {
    std::vector<std::pair<size_t, size_t>> ranges;
    const bool unlimited = width <= 0;
    size_t start = 0;
    while (start < items.size()) {
        double x = 0;
        size_t lastBreak = std::string::npos;  // a break allowed before this index
        size_t end = items.size(), next = items.size();
        for (size_t k = start; k < items.size(); ++k) {
            const Item& it = items[k];
            if (it.cp == U'\n') {
                end = k;
                next = k + 1;
                break;
            }
            if (k > start && mode != LineBreak::kCharWrap &&
                (isSpace(items[k - 1].cp) || breaksAnywhere(it.cp) ||
                 breaksAnywhere(items[k - 1].cp)) &&
                !mayNotStartLine(it.cp) && !mayNotEndLine(items[k - 1].cp)) {
                lastBreak = k;
            }
            // Blanks may hang past the edge; anything else starts a new line.
            if (!unlimited && x + it.advance > width + 1e-9 && k > start && !isSpace(it.cp)) {
                end = next = (mode == LineBreak::kCharWrap || lastBreak == std::string::npos)
                                 ? k
                                 : lastBreak;
                break;
            }
            x += it.advance;
        }
        ranges.emplace_back(start, end);
        start = next;
        if (start == end) {
            // A line broken at blanks does not start the next one with them.
            while (start < items.size() && isSpace(items[start].cp)) ++start;
        }
    }
    return ranges;
}

// The rest of the text from `from` on one line, shortened around an ellipsis to fit.
Font::Line truncated(const std::vector<Item>& items, size_t from, size_t to, double width,
                     LineBreak mode, const std::vector<TextRun>& runs) {
    std::vector<Item> rest;
    for (size_t k = from; k < to; ++k) {
        Item it = items[k];
        if (it.cp == U'\n') it.advance = 0;
        rest.push_back(it);
    }
    const bool unlimited = width <= 0;
    auto ellipsisFor = [&](uint32_t run) {
        const Font& f = runs[run].font;
        std::vector<Item> e = shape(std::u32string(1, kEllipsis), f.primaryFace(), f.fallbackFace(),
                                    float(f.pointSize()));
        Item it = e.empty() ? Item{kEllipsis, nullptr, 0, 0} : e[0];
        it.run = run;
        return it;
    };
    const Item probe = ellipsisFor(rest.empty() ? 0 : rest.front().run);
    const double room = (unlimited ? 1e18 : width) - probe.advance;
    size_t keepHead = 0, keepTail = 0;
    double used = 0;
    auto fits = [&](double w) { return used + w <= room + 1e-9; };
    if (mode == LineBreak::kTail) {
        while (keepHead < rest.size() && fits(rest[keepHead].advance))
            used += rest[keepHead++].advance;
    } else if (mode == LineBreak::kHead) {
        while (keepTail < rest.size() && fits(rest[rest.size() - 1 - keepTail].advance)) {
            used += rest[rest.size() - 1 - keepTail++].advance;
        }
    } else {
        bool front = true;
        while (keepHead + keepTail < rest.size()) {
            const Item& it = front ? rest[keepHead] : rest[rest.size() - 1 - keepTail];
            if (!fits(it.advance)) break;
            used += it.advance;
            (front ? keepHead : keepTail)++;
            front = !front;
        }
    }
    std::vector<Item> out(rest.begin(), rest.begin() + long(keepHead));
    // The ellipsis takes the look of the text it replaces.
    const uint32_t run = keepHead > 0   ? rest[keepHead - 1].run
                         : rest.empty() ? 0
                                        : rest.front().run;
    Item dots = ellipsisFor(run);
    if (dots.face) out.push_back(dots);
    out.insert(out.end(), rest.end() - long(keepTail), rest.end());
    return lineOf(out, runs);
}

}  // namespace

std::vector<Font::Line> layoutRuns(const std::vector<TextRun>& runs, double width, LineBreak mode,
                                   int maxLines) {
    std::vector<Item> items;
    for (uint32_t r = 0; r < runs.size(); ++r) {
        const Font& f = runs[r].font;
        if (!f.valid() || runs[r].text.empty()) continue;
        for (Item it : shape(decodeUtf8Lenient(runs[r].text), f.primaryFace(), f.fallbackFace(),
                             float(f.pointSize()))) {
            it.run = r;
            items.push_back(it);
        }
    }
    std::vector<Font::Line> lines;
    if (items.empty()) return lines;
    const auto ranges = breakLines(items, width, mode);
    const bool truncating =
        mode == LineBreak::kHead || mode == LineBreak::kTail || mode == LineBreak::kMiddle;
    const size_t allowed = maxLines > 0 ? size_t(maxLines) : ranges.size();
    const size_t count = std::min(allowed, ranges.size());
    for (size_t i = 0; i < count; ++i) {
        auto [from, to] = ranges[i];
        const bool last = i + 1 == count;
        if (last && truncating &&
            (ranges.size() > allowed || (width > 0 && widthOf(items, from, to) > width))) {
            lines.push_back(truncated(items, from, ranges.back().second, width, mode, runs));
            continue;
        }
        // Blanks at the end of a wrapped line take no room.
        while (to > from && isSpace(items[to - 1].cp)) --to;
        lines.push_back(
            lineOf(std::vector<Item>(items.begin() + long(from), items.begin() + long(to)), runs));
        if (from == to && from < items.size()) {
            const Font& f = runs[items[from].run].font;
            lines.back().ascent = f.ascender();
            lines.back().height = f.lineHeight();
        }
    }
    return lines;
}

ns::Size measureRuns(const std::vector<TextRun>& runs, ns::Size bound, LineBreak mode,
                     int maxLines) {
    if (runs.empty()) return {};
    const double lh = runs.front().font.lineHeight();
    if (bound.height > 0 && lh > 0) {
        const int fit = std::max(1, int(bound.height / lh + 1e-9));
        maxLines = maxLines > 0 ? std::min(maxLines, fit) : fit;
    }
    double w = 0, h = 0;
    for (const Font::Line& l : layoutRuns(runs, bound.width, mode, maxLines)) {
        w = std::max(w, l.width);
        h += l.height;
    }
    return {w, h};
}

std::vector<Font::Line> Font::layout(std::string_view utf8, double width, LineBreak mode,
                                     int maxLines) const {
    return layoutRuns({TextRun{std::string(utf8), *this, std::nullopt}}, width, mode, maxLines);
}

ns::Size Font::measure(std::string_view utf8) const {
    if (!primary_) return {};
    const std::u32string text = decodeUtf8Lenient(utf8);
    double w = 0;
    for (const Item& it : shape(text, primary_.get(), fallback_.get(), float(size_)))
        w += it.advance;
    return {w, text.empty() ? 0 : lineHeight()};
}

ns::Size Font::measure(std::string_view utf8, ns::Size bound, LineBreak mode, int maxLines) const {
    return measureRuns({TextRun{std::string(utf8), *this, std::nullopt}}, bound, mode, maxLines);
}

}  // namespace gfx
