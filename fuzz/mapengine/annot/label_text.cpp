#include <cstddef>
#include <cstdint>
#include <string>

#include "mapengine/annot/font/FontHandler.h"
#include "mapengine/data/style/LabelSymbolizer.h"

// The first byte picks the units per line of a point creator; the rest is the label text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static VodizIva::LabelSymbolizer* style = [] {
        auto* s = new VodizIva::LabelSymbolizer();
        s->name = "fuzz";
        s->textEffect = new VodizIva::TextEffect();
        s->textEffect->fontSize = 14;
        s->textEffect->fontColor = 0xFF000000;
        s->textEffect->haloRadius = 2;
        s->labelCreator = new VodizIva::LabelCreatorPoint();
        return s;
    }();
    static_cast<VodizIva::LabelCreatorPoint*>(style->labelCreator)->numbers[4] =
        float(int8_t(data[0]));
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    auto* fonts = vodiziva::engine::annot::FontHandlerFreeType::getInstance();
    auto layout = fonts->layout(text, "", style);
    if (!layout.isNull()) fonts->draw2DText(text, "", style, layout);
    return 0;
}
