#include "mapengine/annot/font/FontStyle.h"

#include <sys/stat.h>

#include "mapengine/data/style/LabelSymbolizer.h"
#include "platform/gfx/FontRegistry.h"

namespace vodiziva::engine::annotation {

Font* Font::create(const VodizIva::LabelSymbolizer* style) {
    auto* font = new Font();
    const VodizIva::TextEffect* effect = style != nullptr ? style->getTextEffect() : nullptr;
    if (effect == nullptr) return font;
    font->family = effect->getFontFamily();
    font->bold = effect->getFontStyle() == "bold";
    font->italic = effect->getFontStyle() == "italic";
    return font;
}

zedor::core::AutoPtr<FontStyle> FontStyle::create(const VodizIva::LabelSymbolizer* style) {
    zedor::core::AutoPtr<FontStyle> out(new FontStyle());
    const VodizIva::TextEffect* effect = style != nullptr ? style->getTextEffect() : nullptr;
    if (effect == nullptr) {
        out->halo = true;
        return out;
    }
    out->size = int(effect->getFontSize());
    out->fontColor = effect->getFontColor();
    if (effect->getHaloRadius() > 0) {
        out->halo = true;
        out->haloColor = effect->getHaloColor();
        out->haloRadius = int(effect->getHaloRadius());
    }
    return out;
}

namespace {
bool isFile(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
}
}  // namespace

int FontConfiguration::queryFont(const Font*, std::string& path) const {
    static const char* const kPreferred[] = {"/System/Library/Fonts/Cache/STHeiti-Light.ttc",
                                             "/Library/Fonts/华文细黑.ttf"};
    for (const char* file : kPreferred) {
        if (isFile(file)) {
            path = file;
            return 0;
        }
    }
    // Desktop systems keep their fonts elsewhere: ask fontconfig for the CJK face.
    path = gfx::FontRegistry::sharedInstance().defaultFontFile();
    return path.empty() ? 1 : 0;
}

}  // namespace vodiziva::engine::annotation
