// Readings of characters with several readings, decided from the neighbouring words after
// tagging and before the dictionary lookups, which fill only the slots left open.
#include <cstring>

#include "tts/Engine.h"
#include "tts/Syllables.h"
#include "tts/ToneRules.h"
#include "tts/Words.h"

namespace {

struct Ctx {
    const std::vector<uint16_t>& t;
    CIARRAY& w;
    std::vector<uint16_t>& py;
    const DICTIONARY* dict;

    bool single(size_t i, const char* chars) const {
        return i < w.size() && w[i].nLen == 1 && w[i].nType == 3 && CharIn(t[w[i].nStart], chars);
    }
    bool word(size_t i, const char* utf8) const {
        if (i >= w.size()) return false;
        const WText& x = Gbk(utf8);
        if (static_cast<size_t>(w[i].nLen) != x.size()) return false;
        for (size_t k = 0; k < x.size(); ++k)
            if (t[w[i].nStart + static_cast<int>(k)] != x[k]) return false;
        return true;
    }
    bool endsWith(size_t i, const char* chars) const {
        return i < w.size() && w[i].nLen > 0 && w[i].nType == 3 &&
               CharIn(t[w[i].nStart + w[i].nLen - 1], chars);
    }
    bool startsWith(size_t i, const char* chars) const {
        return i < w.size() && w[i].nLen > 0 && w[i].nType == 3 && CharIn(t[w[i].nStart], chars);
    }
    char basic(size_t i) const { return i < w.size() ? static_cast<char>(w[i].nCiXin & 0xFF) : 0; }
    bool tag(size_t i, const char* code) const {
        if (i >= w.size()) return false;
        uint16_t c = static_cast<uint16_t>(static_cast<uint8_t>(code[0]) |
                                           (code[1] ? static_cast<uint8_t>(code[1]) << 8 : 0));
        return w[i].nCiXin == c;
    }
    bool end(size_t i) const { return i >= w.size() || w[i].nType == 11; }
    bool begin(size_t i) const { return i >= w.size() || w[i].nType == 10; }
    bool punct(size_t i) const {
        return i < w.size() && (w[i].nType == 2 || (w[i].nCiXin & 0xFF) == 'w');
    }
    void read(size_t i, const char* spelling) {
        int code = WhichPinYin(spelling);
        if (code < 0 || i >= w.size()) return;
        py[static_cast<size_t>(w[i].nStart)] = static_cast<uint16_t>(code);
        w[i].py[0] = static_cast<int16_t>(code);
    }
    void setTag(size_t i, const char* code) {
        if (i >= w.size()) return;
        w[i].nCiXin = static_cast<uint16_t>(static_cast<uint8_t>(code[0]) |
                                            (code[1] ? static_cast<uint8_t>(code[1]) << 8 : 0));
    }
    bool inList(size_t i, const char* const* list, int n) const {
        for (int k = 0; k < n; ++k) {
            const char* p = list[k];
            if (!std::strncmp(p, ">>", 2)) {
                if (endsWith(i, p + 2)) return true;
            } else if (!std::strncmp(p, "<<", 2)) {
                if (startsWith(i, p + 2)) return true;
            } else if (!std::strncmp(p, "**", 2)) {
                if (startsWith(i, p + 2) || endsWith(i, p + 2)) return true;
            } else if (word(i, p)) {
                return true;
            }
        }
        return false;
    }
};

void Chang(Ctx& c, size_t i) {
    static const char* const whatChang[] = {"东西", "南北"};
    static const char* const zhangWhat[] = {"知识", "智慧", "经验", "脑子", "见识",
                                            "力气", "本事", "勇气", "本领"};
    static const char* const zhangWhat2[] = {">>个"};
    size_t P = i - 1, N = i + 1;
    if (c.basic(P) == 's' || c.basic(N) == 'a' || c.basic(N) == 'p' || c.basic(N) == 'q') {
        c.setTag(i, "v");
    } else if (c.inList(P, whatChang, 2)) {
        c.setTag(i, "a");
    } else if (c.inList(N, zhangWhat, 9) ||
               (c.single(N, "了") &&
                (c.inList(N + 1, zhangWhat2, 1) || c.inList(N + 2, zhangWhat2, 1) ||
                 c.inList(N + 3, zhangWhat2, 1)))) {
        c.setTag(i, "v");
    } else if (c.basic(P) == 'd') {
        c.setTag(i, "a");
    } else if (c.single(N, "的得") && c.basic(N + 1) == 'a') {
        c.setTag(i, "v");
    } else if (!c.single(N, "的得") && c.tag(P, "vn")) {
        c.setTag(i, "ng");
    }
    if (c.tag(i, "a")) c.read(i, "chang2");
    if (c.tag(i, "v")) c.read(i, "zhang3");
}

void Hai(Ctx& c, size_t i) {
    size_t N = i + 1;
    if (c.end(N) || c.punct(N) || c.single(N, "了") ||
        (c.basic(N) == 'r' && c.startsWith(N, "他她你我它"))) {
        c.setTag(i, "v");
        c.read(i, "huan2");
    } else {
        c.setTag(i, "d");
        c.read(i, "hai2");
    }
}

void Di(Ctx& c, size_t i) {
    static const char* const whatDi[] = {"观光", "牺牲"};
    size_t P = i - 1, N = i + 1;
    auto digit = [&](size_t k) { return k < c.w.size() && c.w[k].nType == 1; };
    if (c.begin(P) || c.punct(P) || (c.basic(P) == 'u' && c.endsWith(P, "的地得着了过")) ||
        c.single(P, "等就")) {
        c.setTag(i, "n");
    } else if (c.basic(P) == 'a' || c.basic(P) == 'i' || c.basic(P) == 'l') {
        c.setTag(i, "u");
    } else if (c.single(P, "的") || c.basic(P) == 'p' ||
               (c.w[P].nLen == 1 && P > 0 && digit(P - 1)) || c.end(N) || c.basic(N) == 'u' ||
               (c.single(P, "分亩里块") && P > 0 && digit(P - 1)) || c.inList(P, whatDi, 2) ||
               c.single(P, "上")) {
        c.setTag(i, "n");
    } else if (c.basic(P) == 'n' &&
               !(c.basic(N) == 'p' || c.basic(N) == 'v' || c.basic(N) == 'w' || c.tag(N, "vn"))) {
        c.setTag(i, "n");
    } else if (c.basic(P) == 'v' && c.basic(N) != 'v') {
        bool early = i <= 2;
        bool beforeP = P > 0 && (c.basic(P - 1) == 'd' || c.basic(P - 1) == 'v');
        if (early || !beforeP) c.setTag(i, "n");
    }
    if (c.basic(i) == 'u') c.read(i, "de5");
    if (c.basic(i) == 'n') c.read(i, "di4");
}

void De(Ctx& c, size_t i) {
    size_t P = i - 1, N = i + 1;
    bool afterZhong = false;
    if (c.basic(P) == 'v' || c.tag(P, "vd") || c.tag(P, "dg") || c.tag(P, "vg")) {
        if (c.single(P, "可还") && (c.basic(N) == 'd' || c.basic(N) == 'v')) {
            c.setTag(P, "u");
            c.setTag(i, "v");
        } else if (c.basic(P) == 'v' && c.single(P, "中")) {
            c.setTag(i, "v");
            c.read(i, "de2");
            afterZhong = true;
        } else {
            c.setTag(i, "u");
        }
    } else if (c.basic(P) == 'a') {
        c.setTag(i, c.basic(N) == 'n' ? "v" : "u");
    } else if (c.single(P, "过")) {
        c.read(i, "de5");
        return;
    } else if (c.basic(N) == 'v') {
        c.setTag(i, c.single(N, "起") ? "u" : "v");
    } else if (c.basic(N) == 'f' || c.basic(P) == 'd' || c.basic(N) == 'p' || c.basic(N) == 'u') {
        c.setTag(i, "v");
    } else if (c.basic(N) == 'n') {
        c.setTag(i, c.basic(P) == 'p' ? "u" : "v");
    }
    if (afterZhong) return;
    if (c.tag(i, "u")) c.read(i, "de2");
    if (c.tag(i, "v")) c.read(i, "dei3");
}

void Wei(Ctx& c, size_t i) {
    size_t P = i - 1, N = i + 1;
    if ((c.punct(P) && !(c.w[P].nLen == 1 && c.t[c.w[P].nStart] == ')')) || c.basic(N) == 'c' ||
        c.single(N, "之")) {
        c.setTag(i, "p");
    } else if ((c.basic(N) == 'r' && c.startsWith(N, "他她你我它")) ||
               (c.basic(N) == 'u' && !c.single(N, "过"))) {
        c.setTag(i, "p");
    } else if (c.single(P, "多意原均大") || c.single(N, "人过")) {
        c.setTag(i, "v");
    } else if (c.single(P, "可")) {
        c.setTag(i, "p");
    }
    if (c.basic(i) == 'p') c.read(i, "wei4");
    if (c.basic(i) == 'v') c.read(i, "wei2");
}

void Zhe(Ctx& c, size_t i) {
    size_t P = i - 1, N = i + 1;
    if (c.endsWith(N, "服装衣裤裙地")) {
        c.setTag(i, "v");
    } else if (c.basic(P) == 'm') {
        c.setTag(i, "q");
    } else if (P < c.w.size() && c.w[P].nLen == 1 && (c.basic(P) == 'r' || c.tag(P, "a"))) {
        c.setTag(i, "n");
    }
    if (c.single(P, "正不")) c.setTag(i, "v");
    if (c.tag(i, "v")) c.read(i, "zhuo2");
    if (c.tag(i, "q")) c.read(i, "zhao1");
}

void Kong(Ctx& c, size_t i) {
    if (c.single(i + 1, "出")) {
        c.setTag(i, "v");
        c.read(i, "kong4");
    } else if (c.endsWith(i - 1, "有")) {
        c.setTag(i, "n");
        c.read(i, "kong4");
    }
}

void Ka(Ctx& c, size_t i) {
    if (c.w[i + 1].nLen == 1 && c.basic(i + 1) == 'p') {
        c.setTag(i, "v");
        c.read(i, "qia3");
    } else {
        c.read(i, "ka3");
    }
}

void He(Ctx& c, size_t i) {
    if (c.single(i + 1, "牌")) {
        c.setTag(i, "v");
        c.read(i, "hu2");
    } else if (c.single(i + 1, "些点") ||
               (c.w[i + 1].nLen == 1 && c.basic(i + 1) == 'n' && c.basic(i - 1) == 'm')) {
        c.setTag(i, "v");
        c.read(i, "huo4");
    }
}

}  // namespace

void FixDuoYinZi(TTSENGINE* e, const std::vector<uint16_t>& text, CIARRAY& words,
                 std::vector<uint16_t>& py) {
    Ctx c{text, words, py, &e->generic->dict};
    for (size_t i = 1; i + 1 < words.size(); ++i) {
        const CI& w = words[i];
        if (w.nType != 3 || w.nLen <= 0) continue;
        // a place name ending in 曲 reads qu3
        if (w.nCiXin == ('n' | ('s' << 8)) && text[w.nStart + w.nLen - 1] == GbkChar("曲")) {
            int code = WhichPinYin("qu3");
            py[static_cast<size_t>(w.nStart + w.nLen - 1)] = static_cast<uint16_t>(code);
            continue;
        }
        if (w.nLen != 1) continue;
        if (py[static_cast<size_t>(w.nStart)] & 0x4000 &&
            py[static_cast<size_t>(w.nStart)] != 0xFFFF)
            continue;  // the markup gave the reading
        uint16_t ch = text[w.nStart];
        if (ch == GbkChar("长"))
            Chang(c, i);
        else if (ch == GbkChar("还"))
            Hai(c, i);
        else if (ch == GbkChar("地"))
            Di(c, i);
        else if (ch == GbkChar("得"))
            De(c, i);
        else if (ch == GbkChar("为"))
            Wei(c, i);
        else if (ch == GbkChar("着"))
            Zhe(c, i);
        else if (ch == GbkChar("空"))
            Kong(c, i);
        else if (ch == GbkChar("卡"))
            Ka(c, i);
        else if (ch == GbkChar("和"))
            He(c, i);
    }
}
