#include "mapengine/annot/font/FontHandler.h"

#include <cmath>
#include <cstring>

#include "mapengine/annot/font/fe_canvas.h"
#include "mapengine/data/manager/DataManager.h"
#include "mapengine/data/style/LabelSymbolizer.h"
#include "mapengine/utility/utils/Logger.h"

namespace vodiziva::engine::annotation {
int TextureBitmap::power(int n) {
    int p = 1;
    while (p < n) p <<= 1;
    return p;
}
}  // namespace vodiziva::engine::annotation

namespace vodiziva::engine::annot {

namespace {

const char* kTag = "FontHandler";

const std::string& styleName(const VodizIva::LabelSymbolizer* style) {
    static const std::string kNone;
    return style != nullptr ? style->name : kNone;
}

// ARGB word to the canvas's byte order red, green, blue, alpha.
void colorBytes(uint32_t argb, uint8_t out[4]) {
    out[0] = uint8_t(argb >> 16);
    out[1] = uint8_t(argb >> 8);
    out[2] = uint8_t(argb);
    out[3] = uint8_t(argb >> 24);
}

}  // namespace

std::vector<uint16_t> utf8ToUnits(const std::string& text) {
    std::vector<uint16_t> units;
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        unsigned c = s[i];
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        unsigned code = extra > 0 ? c & (0x3F >> extra) : c;
        bool ok = extra >= 0 && i + size_t(extra) < n;
        for (int k = 1; ok && k <= extra; ++k) {
            ok = (s[i + k] & 0xC0) == 0x80;
            code = code << 6 | (s[i + k] & 0x3F);
        }
        if (!ok) {
            // A stray or cut-off byte stands for itself rather than swallowing what follows.
            units.push_back(uint16_t(c));
            ++i;
            continue;
        }
        units.push_back(uint16_t(code));
        i += size_t(extra) + 1;
    }
    return units;
}

AutoPtr<TextureBitmap> FontHandler::createTextureBitmap(const AutoPtr<Bitmap>& image) {
    AutoPtr<TextureBitmap> out(new TextureBitmap());
    if (image.isNull() || image->empty()) return out;
    int w = image->width(), h = image->height();
    AutoPtr<Bitmap> copy(new Bitmap());
    if (!copy->allocPixels(image->format(), TextureBitmap::power(w), TextureBitmap::power(h)))
        return out;
    size_t rowBytes = size_t(w) * gfx::bytesPerPixel(image->format());
    for (int y = 0; y < h; ++y) std::memcpy(copy->row(y), image->row(y), rowBytes);
    out->image = copy;
    out->u = double(w) / copy->width();
    out->v = double(h) / copy->height();
    return out;
}

AutoPtr<TextureBitmap> FontHandler::createTextureBitmap(int width, int height,
                                                        gfx::PixelFormat config) {
    AutoPtr<TextureBitmap> out(new TextureBitmap());
    AutoPtr<Bitmap> image(new Bitmap());
    int pw = TextureBitmap::power(width), ph = TextureBitmap::power(height);
    if (!image->allocPixels(config, pw, ph)) return out;
    out->image = image;
    out->u = double(std::max(width, 0)) / pw;
    out->v = double(std::max(height, 0)) / ph;
    return out;
}

AutoPtr<TextureBitmap> FontHandler::createTextureBitmapFromPixel(const void* pixels, int width,
                                                                 int height, int usedWidth,
                                                                 int usedHeight) {
    AutoPtr<TextureBitmap> out(new TextureBitmap());
    AutoPtr<Bitmap> image(new Bitmap());
    if (pixels == nullptr || !image->allocPixels(gfx::PixelFormat::kARGB8888, width, height))
        return out;
    std::memcpy(image->pixels(), pixels, image->byteSize());
    out->image = image;
    out->u = double(usedWidth) / width;
    out->v = double(usedHeight) / height;
    return out;
}

FontHandlerFreeType* FontHandlerFreeType::getInstance() {
    static FontHandlerFreeType* instance = new FontHandlerFreeType();
    return instance;
}

FontHandlerFreeType::FontHandlerFreeType() {
    imageCache_.setCapacity(100);
}

FontHandlerFreeType::~FontHandlerFreeType() {
    for (auto& entry : engines_) fe_destroy(entry.second);
}

bool FontHandlerFreeType::hasFace() const {
    return fe_has_face(engine_) != 0;
}

double FontHandlerFreeType::haloWidth(double radius) const {
    double w = scaleX_ * radius * 0.5;
    return (w > 0.3 && w < 1.0) ? 1.0 : w;
}

void FontHandlerFreeType::clearImgCache() {
    while (imageCache_.tail() != nullptr) imageCache_.removeLast();
}

void FontHandlerFreeType::setFontStyle(const VodizIva::LabelSymbolizer* style) {
    if (!font_.isNull() && styleName(style) == lastStyleName_) return;
    setFont(AutoPtr<annotation::Font>(annotation::Font::create(style)));
    setFontStyle(annotation::FontStyle::create(style));
    lastStyleName_ = styleName(style);
}

void FontHandlerFreeType::setFont(AutoPtr<annotation::Font> font) {
    if (font.isNull()) return;
    if (!font_.isNull() && font_->family == font->family && font_->italic == font->italic &&
        font_->bold == font->bold)
        return;
    std::string path;
    fontConfiguration_.queryFont(font.getPointer(), path);
    fe_engine_tag* engine = nullptr;
    auto found = engines_.find(path);
    if (found != engines_.end()) {
        engine = found->second;
    } else if (fe_create(&engine) == FE_OK) {
        if (path.empty() || fe_create_file_face(engine, path.c_str()) != FE_OK) {
            zedor::utils::logger::error(kTag, "no font face could be opened (\"" + path +
                                                  "\"): labels are placed without text");
        }
        engines_[path] = engine;
    } else {
        zedor::utils::logger::error(
            kTag, "the font engine could not be started: labels are placed without text");
    }
    if (engine != engine_) fontStyle_ = nullptr;  // a new engine has not been sized yet
    engine_ = engine;
    font_ = font;
}

void FontHandlerFreeType::setFontStyle(AutoPtr<annotation::FontStyle> style) {
    if (style.isNull()) return;
    if (!fontStyle_.isNull() && fontStyle_->sameLook(*style)) return;
    fontStyle_ = style;
    applyEngineStyle();
}

bool FontHandlerFreeType::applyEngineStyle() {
    if (!hasFace() || fontStyle_.isNull()) {
        lineHeight_ = 0;
        return false;
    }
    ++styleSwitches_;
    int size = int(std::ceil(scaleX_ * fontStyle_->size));
    if (size < 1 || fe_set_char_size(engine_, size) != 0) {
        lineHeight_ = 0;
        return false;
    }
    fe_set_outline_width(engine_, fontStyle_->halo ? haloWidth(fontStyle_->haloRadius) : 0.0);
    int lineHeight = 0;
    fe_get_line_height(engine_, &lineHeight);
    lineHeight_ = lineHeight;
    return true;
}

AutoPtr<TextureBitmap> FontHandlerFreeType::getCharBitmap(uint16_t code,
                                                          const VodizIva::LabelSymbolizer* style) {
    const std::string& name = styleName(style);
    ImageCacheValue cached = imageCache_.get(name, code);
    if (cached.width != 0 && !cached.bitmap.isNull()) return cached.bitmap;
    setFontStyle(style);
    if (!hasFace() || fontStyle_.isNull()) return nullptr;
    const VodizIva::TextEffect* effect = style != nullptr ? style->getTextEffect() : nullptr;
    int bold = effect != nullptr && effect->getFontStyle() == "bold" ? 1 : 0;
    int baseLine = 0;
    fe_get_base_line(engine_, &baseLine);
    int y = int(lineHeight_ - baseLine);
    int minHeight = int(lineHeight_ + 0.5);
    uint8_t fill[4], outline[4];
    colorBytes(fontStyle_->fontColor, fill);
    colorBytes(fontStyle_->haloColor, outline);
    fe_canvas* canvas = nullptr;
    int width = 0, height = 0;
    fe_draw_one_text(engine_, &code, 1, fill, fontStyle_->halo ? outline : nullptr, &canvas, 0, y,
                     minHeight, &width, &height, bold);
    AutoPtr<TextureBitmap> image;
    if (canvas != nullptr && canvas->pixels != nullptr && width >= 1 && height >= 1) {
        image = createTextureBitmapFromPixel(canvas->pixels, canvas->width, canvas->height, width,
                                             height);
        imageCache_.put(name, code, image, canvas->width, canvas->height);
    }
    fe_canvas_destroy(canvas);
    return image;
}

void FontHandlerFreeType::getCharDim(uint16_t code, const VodizIva::LabelSymbolizer* style,
                                     int& width, int& height) {
    const std::string& name = styleName(style);
    ImageCacheValue cached = imageCache_.get(name, code);
    if (cached.width != 0) {
        width = cached.width;
        height = cached.height;
        return;
    }
    setFontStyle(style);
    width = height = 0;
    if (!hasFace() || fontStyle_.isNull()) return;
    if (fontStyle_->halo) fe_set_outline_width(engine_, haloWidth(fontStyle_->haloRadius));
    int density = VodizIva::DataManager::getInstance().getDensity();
    std::pair<int, int> size = wordSizeCache_.get(name, density);
    if (size.first <= 0) {
        if (fe_measure_max_horizontal_text(engine_, &code, 1, &size.first, &size.second) != FE_OK)
            return;
        wordSizeCache_.put(name, density, size.first, size.second);
    }
    width = int(std::ceil(double(size.first)));
    height = int(std::ceil(std::max(double(size.second), lineHeight_)));
    imageCache_.put(name, code, nullptr, width, height);
}

AutoPtr<TextureBitmap> FontHandlerFreeType::getBitMapCache(const std::string& name, uint16_t code) {
    return imageCache_.get(name, code).bitmap;
}

void FontHandlerFreeType::putBitMapCache(const std::string& name, uint16_t code,
                                         const AutoPtr<TextureBitmap>& image) {
    imageCache_.put(name, code, image, 0, 0);
}

bool FontHandlerFreeType::getCharWidthHeight(const VodizIva::LabelSymbolizer* style, int& width,
                                             int& height) {
    setFontStyle(style);
    if (!hasFace()) return false;
    // A byte-order mark then "国"; only the first unit is measured.
    const uint16_t reference[2] = {0xFEFF, 0x56FD};
    int bx = 0, by = 0;
    return fe_measure_horizontal_text(engine_, reference, 1, &width, &height, &bx, &by) == FE_OK;
}

}  // namespace vodiziva::engine::annot
