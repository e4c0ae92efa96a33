// Symbols: punctuation codes and the spoken names of symbols.
#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "tts/frontend/normalize/NormalizeText.h"

namespace tts {

using namespace norm;

namespace norm {

// ---- symbols -----------------------------------------------------------------------------

}  // namespace norm

int GetPunctCode(uint16_t c) {
    if (c == ',' || c == GbkChar("，")) return 4300;
    if (c == ';' || c == GbkChar("；")) return 4301;
    if (c == GbkChar("。")) return 4302;
    if (c == '!' || c == GbkChar("！")) return 4303;
    if (c == '?' || c == GbkChar("？")) return 4304;
    if (c == ':' || c == GbkChar("：")) return 4305;
    if (c == '|' || c == GbkChar("｜")) return 4306;
    if (c == '\\' || c == '/' || c == GbkChar("＼") || c == GbkChar("／")) return 4307;
    if (c == GbkChar("、")) return 4320;
    if (c == '"' || c == '\'' || CharIn(c, "“”‘’「」『』")) return 4321;
    if (CharIn(c, "《》")) return 4322;
    if (c == GbkChar("—")) return 4323;
    if (c == GbkChar("…")) return 4324;
    if (CharIn(c, "〔〕〈〉（）〖〗【】") || (c < 128 && c && std::strchr("<>()[]{}", c)))
        return 4325;
    if (c == GbkChar("·")) return 4326;
    return 4399;
}

namespace norm {

int ConvertSymbol(TTSENGINE* e, const Blocks& src, size_t i, Blocks& out) {
    CIKUAI b = src[i];
    uint16_t c = b.wc[0];
    bool lineBreak = c == '\n' || c == '\r';
    bool lastBlock = i + 1 == src.size();
    if (lineBreak || (c == '.' && lastBlock)) {
        c = GbkChar("。");
        b.wc[0] = c;
    }
    SymbolInfo info;
    if (!FindSymbol(e, c, &info)) {
        if (IsSpaceChar(c) &&
            (i == 0 || lastBlock || (isChineseBlock(src[i - 1]) && isChineseBlock(src[i + 1]))))
            return 0;
        out.push_back(b);
        return 0;
    }
    int code = c == '/' ? 4307 : GetPunctCode(c);
    bool spoken =
        !lineBreak && (b.nReadFlag == 10 || info.rule == 1 ||
                       (info.rule == 0 && (code == 4399 || b.nReadMode == 1 || b.nReadMode == 3)));
    int skip = 0;
    if (spoken && !info.name.empty()) {
        const Text& n = info.name;
        bool noun = n[0] == GbkChar("星") || n[0] == GbkChar("井") ||
                    (n.size() >= 2 && n[0] == GbkChar("花") && n[1] == 'a') ||
                    (n.size() >= 2 && n[0] == GbkChar("美") && n[1] == GbkChar("元")) ||
                    (n.size() >= 3 && n[0] == GbkChar("百") && n[1] == GbkChar("分") &&
                     n[2] == GbkChar("号"));
        AddHzW(out, n, noun ? tag2('n') : kNoTag);
        if (n.back() == GbkChar("号") && i + 1 < src.size() && blockIsExact(src[i + 1], "号"))
            skip = 1;
    }
    if (code == 4399) return skip;
    CIKUAI k = b;
    k.py[0] = static_cast<int16_t>(code);
    int pause = info.pause;
    if ((code == 4306 || code == 4307) && pause < 500) pause = 500;
    k.py[1] = static_cast<int16_t>(pause);
    out.push_back(k);
    return skip;
}

}  // namespace norm

}  // namespace tts
