#pragma once

#include <cstdint>
#include <string>

#include "mapengine/annot/font/AnnotObject.h"

namespace VodizIva {
class LabelSymbolizer;
}

namespace vodiziva::engine::annotation {

class Font : public AnnotObject {
  public:
    // Family, bold ("bold") and italic ("italic") from the style's text settings.
    static Font* create(const VodizIva::LabelSymbolizer* style);

    std::string family = "黑体";
    bool italic = false;
    bool bold = false;
};

class FontStyle : public AnnotObject {
  public:
    static zedor::core::AutoPtr<FontStyle> create(const VodizIva::LabelSymbolizer* style);
    bool sameLook(const FontStyle& o) const {
        return size == o.size && halo == o.halo && haloRadius == o.haloRadius &&
               fontColor == o.fontColor && haloColor == o.haloColor;
    }

    int size = 16;
    bool halo = false;
    uint32_t fontColor = 0xFFFF0000;
    uint32_t haloColor = 0xFFFFFF00;
    int haloRadius = 1;
};

// Names the font file labels render from.
class FontConfiguration {
  public:
    // 0 with the path of the first face found: the two preferred files in order, then the CJK
    // face fontconfig chooses. 1 with an empty path when the machine has none.
    int queryFont(const Font* font, std::string& path) const;
};

}  // namespace vodiziva::engine::annotation
