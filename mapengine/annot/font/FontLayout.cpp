#include <algorithm>
#include <climits>
#include <cmath>

#include "mapengine/annot/font/FontHandler.h"
#include "mapengine/annot/font/fe_canvas.h"
#include "mapengine/data/style/LabelSymbolizer.h"
#include "mapengine/utility/utils/Logger.h"
#include "platform/gfx/Canvas.h"
#include "platform/gfx/ImageCodec.h"
#include "platform/gfx/Paint.h"

namespace vodiziva::engine::annot {

namespace {

bool isAsciiAlnum(uint16_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Breakable units: a bracket group, a run of ASCII letters and digits, or one code.
std::vector<std::pair<int, int>> splitUnits(const std::vector<uint16_t>& text, int count) {
    std::vector<std::pair<int, int>> units;  // start, length
    int i = 0;
    while (i < count) {
        uint16_t c = text[size_t(i)];
        int end = i + 1;
        if (c == '(' || c == '[') {
            uint16_t close = c == '(' ? ')' : ']';
            for (int k = i + 1; k < count; ++k) {
                if (text[size_t(k)] == close) {
                    end = k + 1;
                    break;
                }
            }
        } else if (isAsciiAlnum(c)) {
            while (end < count && isAsciiAlnum(text[size_t(end)])) ++end;
        }
        units.emplace_back(i, end - i);
        i = end;
    }
    return units;
}

gfx::Argb argb(uint32_t c) {
    return gfx::Argb(c);
}

}  // namespace

void FontHandlerFreeType::measureLine(FontLayoutResult& result, int start, int count, int index) {
    AutoPtr<annotation::FontLayoutParam> line(new annotation::FontLayoutParam());
    line->text = result.text.data() + start;
    line->length = count * 2;
    line->x = 0;
    line->y = index * lineHeight_;
    int w = 0, h = 0, bx = 0, by = 0;
    // A line whose glyphs cannot be measured keeps width 0: it is still drawn, only not centred.
    if (count > 0 && hasFace() &&
        fe_measure_horizontal_text(engine_, line->text, count, &w, &h, &bx, &by) == FE_OK)
        line->width = w;
    result.lines.push_back(line);
}

bool FontHandlerFreeType::breakSplit(FontLayoutResult& result, int firstUnits) {
    int n = int(result.text.size()) - 1;
    measureLine(result, 0, firstUnits, 0);
    measureLine(result, firstUnits, n - firstUnits, 1);
    result.height = int(2 * lineHeight_);
    return true;
}

bool FontHandlerFreeType::breakWrapped(FontLayoutResult& result, int maxUnits) {
    int count = int(result.text.size()) - 1;
    std::vector<std::pair<int, int>> units = splitUnits(result.text, count);
    int n = int(units.size());
    int lines = maxUnits > 0 ? (n + maxUnits - 1) / maxUnits : 1;
    int perLine = (n + lines - 1) / lines;
    int index = 0;
    for (int u = 0; u < n; u += perLine) {
        int last = std::min(u + perLine, n) - 1;
        int start = units[size_t(u)].first;
        int end = units[size_t(last)].first + units[size_t(last)].second;
        measureLine(result, start, end - start, index++);
    }
    result.height = int(lines * lineHeight_);
    return true;
}

AutoPtr<FontLayoutResult> FontHandlerFreeType::layout(const std::string& text, const std::string&,
                                                      const VodizIva::LabelSymbolizer* style) {
    setFontStyle(style);
    int maxUnits = INT_MAX;
    const VodizIva::LabelCreator* creator = style != nullptr ? style->getLabelCreator() : nullptr;
    if (creator != nullptr && creator->getCreatorType() == VodizIva::LabelCreator::POINT)
        maxUnits = int(static_cast<const VodizIva::LabelCreatorPoint*>(creator)->numbers[4]);

    std::string layoutText = text;
    int firstUnits = -1;
    size_t bar = text.find('|');
    if (bar != std::string::npos) {
        layoutText.erase(bar, 1);
        firstUnits = int(utf8ToUnits(text.substr(0, bar)).size());
    }
    AutoPtr<FontLayoutResult> result(new FontLayoutResult());
    result->text = utf8ToUnits(layoutText);
    result->text.push_back(0);
    if (result->text.size() < 2) return nullptr;
    int n = int(result->text.size()) - 1;
    if (firstUnits == 0 || firstUnits == n) {
        // A '|' at either end would leave a line without characters: keep the text on one line.
        zedor::utils::logger::warn(
            "FontHandler", "label text \"" + text + "\" has '|' at an end; laid out on one line");
        firstUnits = -1;
    }
    if (firstUnits > 0) {
        breakSplit(*result, firstUnits);
    } else {
        breakWrapped(*result, maxUnits);
    }
    double widest = 0;
    for (auto& line : result->lines) widest = std::max(widest, line->width);
    result->width = int(widest);
    for (auto& line : result->lines) line->x = (result->width - line->width) * 0.5;
    result->extraSpace = getExtraSpace(style);
    return result;
}

int FontHandlerFreeType::getExtraSpace(const VodizIva::TextDecoration* decoration) const {
    if (decoration == nullptr) return 0;
    switch (decoration->getDecorType()) {
        case VodizIva::TextDecoration::BOX: {
            auto* box = static_cast<const VodizIva::TextDecorationBox*>(decoration);
            return int(std::ceil(scaleX_ * (box->numbers[0] + 2 * box->numbers[1])));
        }
        case VodizIva::TextDecoration::SHIELD: {
            auto* shield = static_cast<const VodizIva::TextDecorationShield*>(decoration);
            return int(std::ceil(scaleX_ * shield->image.number1));
        }
        default:
            return 0;
    }
}

int FontHandlerFreeType::getExtraSpace(const VodizIva::LabelSymbolizer* style) const {
    int extra = 0;
    if (style == nullptr) return 0;
    for (const VodizIva::TextDecoration* d : style->getTextDecorations())
        extra = std::max(extra, getExtraSpace(d));
    return extra;
}

std::string FontHandlerFreeType::getTextDecorationType(const VodizIva::TextDecoration* decoration) {
    if (decoration == nullptr) return "";
    int type = decoration->getDecorType();
    return type >= 1 && type <= 3 ? decoration->placement : "";
}

void FontHandlerFreeType::drawTextDecoration(gfx::Canvas& canvas,
                                             const VodizIva::TextDecoration* decoration,
                                             const std::string&, float textWidth, float textHeight,
                                             float totalWidth, float totalHeight) const {
    if (decoration == nullptr) return;
    if (decoration->getDecorType() == VodizIva::TextDecoration::BOX) {
        auto* box = static_cast<const VodizIva::TextDecorationBox*>(decoration);
        float margin = box->numbers[1];
        gfx::Rect r;
        r.left = (totalWidth - textWidth) * 0.5f - margin;
        r.top = (totalHeight - textHeight) * 0.5f - margin;
        r.right = totalWidth - r.left;
        r.bottom = totalHeight - r.top;
        float rx = float(box->numbers[2] * scaleX_ * 0.5),
              ry = float(box->numbers[3] * scaleY_ * 0.5);
        gfx::Paint paint;
        paint.antiAlias = true;
        paint.color = argb(uint32_t(box->int2));
        canvas.drawRoundRect(r, rx, ry, paint);
        float stroke = float(box->numbers[0] * scaleX_);
        if (stroke > 0) {
            paint.style = gfx::Paint::Style::kStroke;
            paint.strokeWidth = stroke;
            paint.color = argb(uint32_t(box->int1));
            canvas.drawRoundRect(r, rx, ry, paint);
        }
    } else if (decoration->getDecorType() == VodizIva::TextDecoration::SHIELD) {
        auto* shield = static_cast<const VodizIva::TextDecorationShield*>(decoration);
        gfx::Bitmap image;
        if (shield->image.bytes.empty() ||
            !gfx::decodeImage(shield->image.bytes.data(), shield->image.bytes.size(), image))
            return;
        gfx::Matrix m = gfx::Matrix::translate((totalWidth - image.width() * scaleX_) * 0.5,
                                               (totalHeight - image.height() * scaleY_) * 0.5) *
                        gfx::Matrix::scale(scaleX_, scaleY_);
        gfx::Paint paint;
        paint.antiAlias = true;
        paint.dither = true;
        canvas.drawBitmapMatrix(image, m, &paint);
    }
}

AutoPtr<TextureBitmap> FontHandlerFreeType::draw2DText(const std::string& text, const std::string&,
                                                       const VodizIva::LabelSymbolizer* style,
                                                       const AutoPtr<FontLayoutResult>& result) {
    if (result.isNull()) return nullptr;
    if (hasFace() && !fontStyle_.isNull()) {
        fe_set_char_size(engine_, int(std::ceil(scaleX_ * fontStyle_->size)));
        if (fontStyle_->halo) fe_set_outline_width(engine_, haloWidth(fontStyle_->haloRadius));
    }
    struct Placed {
        AutoPtr<TextureBitmap> image;
        int x, y;
    };
    std::vector<Placed> glyphs;
    int widest = 0;
    for (auto& line : result->lines) {
        int pen = int(line->x), row = int(line->y);
        for (int k = 0; k < line->units(); ++k) {
            uint16_t code = line->text[k];
            AutoPtr<TextureBitmap> image = getCharBitmap(code, style);
            if (image.isNull() || image->image.isNull()) continue;
            glyphs.push_back({image, pen, row});
            double advance = image->width() * image->u;
            // Common Chinese ideographs stand 2 pixels tighter than their cells.
            if (code >= 0x4E01 && code <= 0x9FA4) advance -= 2;
            pen = int(pen + advance);
        }
        widest = std::max(widest, int(line->x) + pen);
    }
    int extra = result->extraSpace;
    AutoPtr<TextureBitmap> out =
        createTextureBitmap(extra + widest, extra + result->height, gfx::PixelFormat::kARGB8888);
    if (out->image.isNull()) return out;
    gfx::Canvas canvas(*out->image);
    if (style != nullptr) {
        for (const VodizIva::TextDecoration* d : style->getTextDecorations()) {
            if (getTextDecorationType(d) == "before")
                drawTextDecoration(canvas, d, text, float(widest), float(result->height),
                                   float(extra + widest), float(extra + result->height));
        }
    }
    int offset = int(extra * 0.5);
    for (const Placed& g : glyphs)
        canvas.drawBitmap(*g.image->image, float(g.x + offset), float(g.y + offset));
    canvas.flush();
    return out;
}

}  // namespace vodiziva::engine::annot
