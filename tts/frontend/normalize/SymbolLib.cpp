// Symbol library lookups: a character's entry gives its spoken name, its reading rule and its
// pause.
#include "tts/frontend/normalize/Normalize.h"
#include "tts/package/SymbolTable.h"

namespace tts {

namespace {

int SymbolIndex(uint16_t c) {
    int i = 0;
    for (const auto& s : pkg::kSymbols) {
        const WText& w = Gbk(s.ch);
        if (w.size() == 1 && w[0] == c) return i;
        ++i;
    }
    return -1;
}

}  // namespace

bool FindSymbol(TTSENGINE* e, uint16_t c, SymbolInfo* out) {
    if (!e || !e->generic) return false;
    const SYMBOLLIB& lib = e->generic->symbol;
    int i = SymbolIndex(c);
    if (i < 0 || !lib.file[0] || lib.size < pkg::kSymbolPool) return false;
    uint8_t b[2];
    auto rd = [&](uint32_t at) -> int {
        if (!jtReadAt(lib.file[0], lib.offset + at, b, 2)) return -1;
        return pkg::rd16(b);
    };
    int start = rd(static_cast<uint32_t>(2 * i));
    int next = i + 1 < pkg::kSymbolCount ? rd(static_cast<uint32_t>(2 * (i + 1))) : lib.poolLength;
    int rule = rd(static_cast<uint32_t>(416 + 2 * i));
    int pause = rd(static_cast<uint32_t>(832 + 2 * i));
    if (start < 0 || next < start || rule < 0 || pause < 0 || next > lib.poolLength) return false;
    std::vector<uint8_t> text(static_cast<size_t>(next - start));
    if (!text.empty() &&
        !jtReadAt(lib.file[0], lib.offset + pkg::kSymbolPool + static_cast<uint32_t>(start),
                  text.data(), static_cast<uint32_t>(text.size())))
        return false;
    // an entry the package leaves empty is no symbol of the library
    if (text.empty() && rule == 0 && pause == 0) return false;
    out->name.clear();
    for (size_t k = 0; k < text.size(); ++k) {
        if (text[k] >= 0x81 && k + 1 < text.size()) {
            out->name.push_back(static_cast<uint16_t>(text[k] | (text[k + 1] << 8)));
            ++k;
        } else if (text[k]) {
            out->name.push_back(text[k]);
        }
    }
    out->rule = rule;
    out->pause = pause;
    return true;
}

}  // namespace tts
