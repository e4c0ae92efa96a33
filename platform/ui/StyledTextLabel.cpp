#include "platform/ui/StyledTextLabel.h"

#include <algorithm>
#include <cstdlib>

#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"
#include "platform/ns/Text.h"
#include "platform/ui/StyleSheet.h"

namespace ui {

namespace {

constexpr Color kLinkColor = Color::hex(0x2A5DB0);

std::string lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Text with its entities replaced; an unknown entity stays as written.
std::string decodeEntities(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '&') {
            out += s[i];
            continue;
        }
        const size_t semi = s.find(';', i);
        if (semi == std::string_view::npos || semi - i > 10) {
            out += s[i];
            continue;
        }
        const std::string name(s.substr(i + 1, semi - i - 1));
        static const std::pair<const char*, const char*> kNamed[] = {
            {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}, {"nbsp", " "}};
        bool done = false;
        for (auto [n, v] : kNamed) {
            if (name == n) {
                out += v;
                done = true;
            }
        }
        if (!done && name.size() > 1 && name[0] == '#') {
            const bool hex = name[1] == 'x' || name[1] == 'X';
            char* end = nullptr;
            const unsigned long code =
                std::strtoul(name.c_str() + (hex ? 2 : 1), &end, hex ? 16 : 10);
            if (end && *end == '\0' && code > 0 && code < 0x110000) {
                ns::text::appendUtf8(out, char32_t(code));
                done = true;
            }
        }
        if (!done) {
            out += s[i];
            continue;
        }
        i = semi;
    }
    return out;
}

struct Tag {
    std::string name;
    bool closing = false, selfClosing = false;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::string attribute(const std::string& key) const {
        for (const auto& [k, v] : attributes) {
            if (k == key) return v;
        }
        return {};
    }
};

Tag parseTag(std::string_view body) {
    Tag t;
    size_t i = 0;
    auto skipBlanks = [&] {
        while (i < body.size() && std::isspace(static_cast<unsigned char>(body[i]))) ++i;
    };
    skipBlanks();
    if (i < body.size() && body[i] == '/') {
        t.closing = true;
        ++i;
    }
    if (!body.empty() && body.back() == '/') {
        t.selfClosing = true;
        body.remove_suffix(1);
    }
    const size_t nameStart = i;
    while (i < body.size() && !std::isspace(static_cast<unsigned char>(body[i]))) ++i;
    t.name = lower(std::string(body.substr(nameStart, i - nameStart)));
    while (i < body.size()) {
        skipBlanks();
        const size_t keyStart = i;
        while (i < body.size() && body[i] != '=' &&
               !std::isspace(static_cast<unsigned char>(body[i])))
            ++i;
        std::string key = lower(std::string(body.substr(keyStart, i - keyStart)));
        skipBlanks();
        std::string value;
        if (i < body.size() && body[i] == '=') {
            ++i;
            skipBlanks();
            if (i < body.size() && (body[i] == '"' || body[i] == '\'')) {
                const char q = body[i++];
                const size_t end = std::min(body.find(q, i), body.size());
                value = std::string(body.substr(i, end - i));
                i = end + 1;
            } else {
                const size_t start = i;
                while (i < body.size() && !std::isspace(static_cast<unsigned char>(body[i]))) ++i;
                value = std::string(body.substr(start, i - start));
            }
        }
        if (!key.empty()) t.attributes.emplace_back(std::move(key), decodeEntities(value));
    }
    return t;
}

bool isWordChar(char32_t c) {
    return c < 0x80 && c != ' ' && c != '\t' && c != '\n';
}

}  // namespace

StyledText StyledText::fromText(const std::string& text) {
    StyledText t;
    if (text.empty()) return t;
    StyledSpan span;
    span.text = text;
    t.spans_.push_back(std::move(span));
    return t;
}

StyledText StyledText::fromXHTML(std::string_view m) {
    StyledText out;
    std::vector<Tag> open;
    auto current = [&] {
        StyledSpan s;
        for (const Tag& t : open) {
            if (t.name == "b" || t.name == "strong") s.bold = true;
            if (t.name == "i" || t.name == "em") s.italic = true;
            if (t.name == "a") s.link = t.attribute("href");
            const std::string cls = t.attribute("class");
            if (!cls.empty()) s.classes.push_back(cls);
        }
        return s;
    };
    auto lineBreak = [&] {
        StyledSpan s = current();
        s.lineBreak = true;
        out.spans_.push_back(std::move(s));
    };
    std::string pending;
    auto flush = [&] {
        if (pending.empty()) return;
        StyledSpan s = current();
        s.text = decodeEntities(pending);
        pending.clear();
        out.spans_.push_back(std::move(s));
    };
    size_t i = 0;
    while (i < m.size()) {
        const size_t lt = m.find('<', i);
        const size_t gt = lt == std::string_view::npos ? lt : m.find('>', lt);
        if (lt == std::string_view::npos || gt == std::string_view::npos) {
            pending += m.substr(i);
            break;
        }
        pending += m.substr(i, lt - i);
        // A tag starts with a name or "/" right after the "<"; anything else is text.
        const char first = lt + 1 < m.size() ? m[lt + 1] : ' ';
        if (!std::isalpha(static_cast<unsigned char>(first)) && first != '/') {
            pending += '<';
            i = lt + 1;
            continue;
        }
        i = gt + 1;
        const Tag tag = parseTag(m.substr(lt + 1, gt - lt - 1));
        if (tag.name.empty()) {
            pending += m.substr(lt, gt - lt + 1);
            continue;
        }
        flush();
        if (tag.closing) {
            for (size_t k = open.size(); k-- > 0;) {
                if (open[k].name != tag.name) continue;
                open.erase(open.begin() + long(k), open.end());
                if (tag.name == "div" || tag.name == "p") lineBreak();
                break;
            }
        } else if (tag.name == "br") {
            lineBreak();
        } else if (tag.name == "img") {
            StyledSpan s = current();
            s.imageURL = tag.attribute("src");
            s.imageSize = {std::atof(tag.attribute("width").c_str()),
                           std::atof(tag.attribute("height").c_str())};
            out.spans_.push_back(std::move(s));
        } else if (!tag.selfClosing) {
            open.push_back(tag);
        }
    }
    flush();
    return out;
}

std::string StyledText::plainText() const {
    std::string s;
    for (const auto& span : spans_) s += span.lineBreak ? "\n" : span.text;
    return s;
}

StyledTextLabel::StyledTextLabel(const Rect& frame)
    : View(frame), font_(StyleSheet::global()->font()) {
    setOpaque(false);
}

void StyledTextLabel::setText(StyledText text) {
    text_ = std::move(text);
    setNeedsDisplay();
}

void StyledTextLabel::setFont(const gfx::Font& f) {
    font_ = f;
    setNeedsDisplay();
}

void StyledTextLabel::setTextColor(Color c) {
    textColor_ = c;
    setNeedsDisplay();
}

void StyledTextLabel::setTextAlignment(gfx::TextAlign a) {
    align_ = a;
    setNeedsDisplay();
}

std::vector<StyledTextLabel::Fragment> StyledTextLabel::layoutFragments(double width) const {
    struct Piece {
        Fragment f;
        double ascent = 0, descent = 0;
        bool blank = false, breakAfter = false;
    };
    std::vector<Piece> pieces;
    auto sheet = StyleSheet::global();
    for (const StyledSpan& span : text_.spans()) {
        gfx::Font font = font_;
        Color color = textColor_;
        for (const auto& cls : span.classes) {
            auto style = sheet->styleWithSelector(cls);
            for (const Style* s = style.get(); s; s = s->next.get()) {
                if (auto* t = dynamic_cast<const TextStyle*>(s)) {
                    if (t->font) font = *t->font;
                    if (t->color) color = *t->color;
                }
            }
        }
        if (span.bold && !font.isBold()) font = gfx::Font::boldSystem(font.pointSize());
        if (!span.link.empty()) color = kLinkColor;
        if (span.lineBreak) {
            Piece p;
            p.f.font = font;
            p.breakAfter = true;
            p.ascent = font.ascender();
            p.descent = font.descender();
            pieces.push_back(p);
            continue;
        }
        if (!span.imageURL.empty()) {
            Piece p;
            p.f.image = imageForURL(span.imageURL);
            if (!p.f.image) continue;
            const Size s = span.imageSize.width > 0 && span.imageSize.height > 0
                               ? span.imageSize
                               : p.f.image->size();
            p.f.frame = {0, 0, s.width, s.height};
            p.ascent = s.height;
            pieces.push_back(p);
            continue;
        }
        // Words of ASCII letters stay whole; other characters may break anywhere.
        const std::u32string chars = gfx::decodeUtf8Lenient(span.text);
        for (size_t i = 0; i < chars.size();) {
            size_t j = i + 1;
            if (isWordChar(chars[i])) {
                while (j < chars.size() && isWordChar(chars[j])) ++j;
            }
            Piece p;
            if (chars[i] == '\n') {
                p.breakAfter = true;
            } else {
                for (size_t k = i; k < j; ++k) ns::text::appendUtf8(p.f.text, chars[k]);
            }
            p.blank = chars[i] == ' ' || chars[i] == '\t';
            p.f.font = font;
            p.f.color = color;
            p.f.underline = !span.link.empty();
            p.f.frame.width = p.breakAfter ? 0 : font.measure(p.f.text).width;
            p.ascent = font.ascender();
            p.descent = font.descender();
            pieces.push_back(std::move(p));
            i = j;
        }
    }
    // Lines: pieces until the width runs out; blanks at a line's start are dropped.
    std::vector<Fragment> out;
    const double inner = width > 0 ? width - contentInset.left - contentInset.right : 0;
    double y = contentInset.top;
    size_t i = 0;
    while (i < pieces.size()) {
        std::vector<Piece*> line;
        double x = 0, ascent = 0, descent = 0;
        for (; i < pieces.size(); ++i) {
            Piece& p = pieces[i];
            if (line.empty() && p.blank) continue;
            if (!line.empty() && inner > 0 && x + p.f.frame.width > inner && !p.breakAfter) break;
            line.push_back(&p);
            x += p.f.frame.width;
            ascent = std::max(ascent, p.ascent);
            descent = std::max(descent, p.descent);
            if (p.breakAfter) {
                ++i;
                break;
            }
        }
        if (line.empty()) break;
        const double used = x;
        double left = contentInset.left;
        if (inner > 0 && align_ == gfx::TextAlign::kCenter) left += (inner - used) / 2;
        if (inner > 0 && align_ == gfx::TextAlign::kRight) left += inner - used;
        double at = left;
        for (Piece* p : line) {
            if (p->breakAfter && p->f.text.empty()) continue;
            Fragment f = p->f;
            const double h = f.image ? f.frame.height : p->ascent + p->descent;
            f.frame = {at, y + ascent - p->ascent, f.frame.width, h};
            at += f.frame.width;
            if (!f.text.empty() && p->blank) continue;
            out.push_back(std::move(f));
        }
        y += ascent + descent;
    }
    return out;
}

Size StyledTextLabel::sizeThatFits(Size bound) const {
    const auto frags = layoutFragments(bound.width);
    double w = 0, h = 0;
    for (const auto& f : frags) {
        w = std::max(w, f.frame.maxX());
        h = std::max(h, f.frame.maxY());
    }
    return {w + contentInset.right, h + contentInset.bottom};
}

void StyledTextLabel::draw(gfx::Context& ctx) {
    for (const Fragment& f : layoutFragments(bounds().width)) {
        if (f.image) {
            ctx.drawImage(f.image.get(), f.frame);
            continue;
        }
        if (!f.font.valid()) continue;
        ctx.setFillColor(f.color);
        ctx.setUnderline(f.underline);
        ctx.drawText(f.text, f.frame.origin(), f.font);
        ctx.setUnderline(false);
    }
}

}  // namespace ui
