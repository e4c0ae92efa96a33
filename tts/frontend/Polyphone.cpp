// Readings of characters with several readings, decided from the neighbouring words after
// tagging and before the dictionary lookups, which fill only the slots left open.
#include <cstring>

#include "tts/Engine.h"
#include "tts/frontend/Rules.h"
#include "tts/text/Syllables.h"
#include "tts/text/Words.h"

namespace tts {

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
    void readAt(size_t i, int k, const char* spelling) {
        int code = WhichPinYin(spelling);
        if (code < 0 || i >= w.size() || k >= w[i].nLen) return;
        py[static_cast<size_t>(w[i].nStart + k)] = static_cast<uint16_t>(code);
    }
    bool numeral(size_t i) const { return i < w.size() && (basic(i) == 'm' || w[i].nType == 1); }
    bool noun(size_t i) const { return basic(i) == 'n'; }
    bool verb(size_t i) const { return basic(i) == 'v'; }
    bool pronoun5(size_t i) const { return basic(i) == 'r' && startsWith(i, "他她你我它"); }
    size_t len(size_t i) const {
        return i < w.size() ? static_cast<size_t>(std::max<int>(w[i].nLen, 0)) : 0;
    }
    // a word of the list among the k words after (dir 1) or before (dir -1) i
    bool near(size_t i, int dir, int k, const char* const* list, int n) const {
        for (int d = 1; d <= k; ++d) {
            long j = static_cast<long>(i) + dir * d;
            if (j < 0 || static_cast<size_t>(j) >= w.size()) break;
            if (inList(static_cast<size_t>(j), list, n)) return true;
        }
        return false;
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
    } else if (c.basic(P) == 'a' || c.basic(P) == 'i' || c.basic(P) == 'l' || c.basic(P) == 'd' ||
               c.basic(P) == 'z') {
        // the segmenter tags manner words (慢慢, 悄悄, 猛) as adverbs or state words: 地
        // after them is the adverbial particle as after an adjective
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

template <size_t N>
constexpr int cnt(const char* const (&)[N]) {
    return static_cast<int>(N);
}

// Titles and kinship terms that follow a surname.
const char* const kNameSuffix[] = {
    "先生", "女士", "太太", "夫人", "小姐", "爷爷", "奶奶", "伯伯", "大伯", "大爷", "大娘", "叔叔",
    "阿姨", "大哥", "大嫂", "大姐", "兄弟", "主席", "总统", "书记", "总理", "总督", "省长", "市长",
    "县长", "州长", "乡长", "镇长", "村长", "队长", "区长", "部长", "厅长", "局长", "司长", "处长",
    "科长", "股长", "组长", "外长", "矿长", "秘书", "干事", "文书", "大使", "参赞", "领事", "行长",
    "元帅", "司令", "军长", "师长", "旅长", "团长", "营长", "连长", "排长", "班长", "教官", "参谋",
    "教授", "老师", "校长", "主任", "院长", "所长", "楼长", "博士", "教练", "老板", "经理", "厂长",
    "会计", "出纳", "大夫", "医生", "护士", "师傅", "助理", "导演", "总编", "主编"};

// A one-character word taken for a surname: a person name, read as a surname.
void Surname(Ctx& c, size_t i) {
    c.setTag(i, "nr");
    int code = SurnamePY(c.t[c.w[i].nStart]);
    if (code < 0) return;
    c.py[static_cast<size_t>(c.w[i].nStart)] = static_cast<uint16_t>(code);
    c.w[i].py[0] = static_cast<int16_t>(code);
}

// The rest of the one-character words, each a short rule.
bool OtherSingle(Ctx& c, size_t i, uint16_t ch) {
    size_t P = i - 1, N = i + 1;
    auto isCh = [&](const char* x) { return ch == GbkChar(x); };
    static const char* const chaWhat[] = {"**度"};
    static const char* const noChaWhat[] = {"态度"};
    static const char* const zhongWhat[] = {"奖", "邪", "彩", "听"};
    static const char* const ganWhat[] = {"**事", "**活", "家务", "工作",
                                          "架",   "仗",   "餐饮", "公司"};
    static const char* const daoWhat[] = {"**水", "**酒", "**茶", "**奶",
                                          ">>汁", "饮料", "可乐", "垃圾"};
    static const char* const shuWhat[] = {"不清", "不尽", "不完"};
    static const char* const zangWhat[] = {">>学", "文化", ">>路", "航线", "人"};
    static const char* const liaoWhat[] = {"不得", "不起"};
    static const char* const whatLiao[] = {"不得"};
    static const char* const zhuanNext[] = {">>周", ">>圈", "小时", "分钟", "秒", "天"};
    static const char* const zhuanPrev[] = {">>球", ">>星", "太阳", ">>表"};
    static const char* const dangWhat[] = {"老师", "医生", "大夫", "学生",
                                           "警察", "交警", "律师", "法官"};
    static const char* const tiaoNext[] = {"**帘", "**刺", "火"};
    static const char* const tiaoPrev[] = {"**帘", "**刺"};
    static const char* const beiWhat[] = {"书", "剧本", "台词", "稿件", "讲演", ">>稿"};
    static const char* const xiWhat[] = {">>带"};
    if (isCh("横")) {
        if (c.numeral(P)) {
            c.setTag(i, "n");
            c.read(i, "heng2");
        }
    } else if (isCh("户")) {
        if (c.numeral(P)) c.setTag(i, "q");
    } else if (isCh("应")) {
        c.setTag(i, "d");
        if (c.noun(N)) {
            c.setTag(i, "v");
            c.read(i, "ying4");
        } else {
            c.read(i, "ying1");
        }
    } else if (isCh("教")) {
        if (c.len(P) == 1 && c.basic(P) == 'u') {
            c.setTag(i, "v");
            c.read(i, "jiao1");
        }
    } else if (isCh("角")) {
        if (c.len(N) == 1 && (c.verb(N) || c.tag(N, "vg"))) {
            c.setTag(i, "v");
            c.read(i, "jue2");
        }
    } else if (isCh("剥")) {
        c.read(i, "bao1");
    } else if (isCh("削")) {
        // xue1 belongs to written compounds (削弱, 剥削), which the dictionary reads
        c.read(i, "xiao1");
    } else if (isCh("降")) {
        if (c.basic(N) == 'r') c.read(i, "xiang2");
    } else if (isCh("好")) {
        if (c.basic(N) == 'u') c.read(i, "hao3");
    } else if (isCh("更")) {
        if (c.single(N, "正") && (c.basic(P) == 'd' || c.verb(P))) {
            c.setTag(i, "v");
            c.read(i, "geng1");
        } else if (c.len(P) == 1 && c.numeral(P)) {
            c.setTag(i, "q");
        }
    } else if (isCh("落")) {
        if (c.noun(N)) c.read(i, "lao4");
    } else if (isCh("帖")) {
        if ((c.len(P) == 1 && c.verb(P)) || c.single(N, "子")) c.read(i, "tie3");
    } else if (isCh("见")) {
        if (c.single(N, "年")) c.read(i, "xian4");
    } else if (isCh("几")) {
        if (c.single(N, "至")) c.read(i, "ji1");
    } else if (isCh("观")) {
        if (c.len(P) == 2) c.read(i, "guan4");
    } else if (isCh("矫")) {
        c.read(i, "jiao3");
    } else if (isCh("差")) {
        if (c.endsWith(P, "出") || c.single(N, "人")) {
            c.setTag(i, "v");
            c.read(i, "chai1");
        } else if (c.len(P) == 2) {
            if (c.inList(P, chaWhat, 1) && !c.inList(P, noChaWhat, 1)) {
                c.setTag(i, "n");
                c.read(i, "cha1");
            } else {
                c.setTag(i, "a");
                c.read(i, "cha4");
            }
        }
    } else if (isCh("中")) {
        size_t k = P;
        while (k > 0 && c.numeral(k)) --k;
        bool hit = (c.len(k) == 1 && c.verb(k) && c.startsWith(k, "投射罚看相击打")) ||
                   c.near(i, 1, 3, zhongWhat, cnt(zhongWhat));
        if (hit) c.setTag(i, "v");
        c.read(i, c.verb(i) ? "zhong4" : "zhong1");
    } else if (isCh("干")) {
        if (c.noun(N)) {
            bool work = c.inList(N, ganWhat, cnt(ganWhat));
            c.setTag(i, work ? "v" : "a");
            c.read(i, work ? "gan4" : "gan1");
        } else if (N < c.w.size() && c.w[N].nLen >= 2 && c.t[c.w[N].nStart + 1] == GbkChar("净")) {
            c.setTag(i, "a");
            c.read(i, "gan1");
        } else if (c.punct(N) || c.end(N) || c.single(N, "的")) {
            static const char* const whatGan[] = {"人", "自己"};
            static const char* const whatGan2[] = {"来", "去"};
            if (c.near(i, -1, 4, ganWhat, cnt(ganWhat)) || c.near(i, -1, 4, whatGan, 2) ||
                c.near(i, -1, 4, whatGan2, 2)) {
                c.setTag(i, "v");
                c.read(i, "gan4");
            } else {
                c.setTag(i, "a");
                c.read(i, "gan1");
            }
        } else if (c.single(P, "吹晾晒烘抽") || (c.len(N) == 1 && c.verb(N)) || c.single(N, "种")) {
            c.setTag(i, "a");
            c.read(i, "gan1");
        }
    } else if (isCh("倒")) {
        if (c.verb(P))
            c.read(i, c.single(N, "很是") ? "dao4" : "dao3");
        else if (c.noun(N) || c.single(N, "了"))
            c.read(i, c.inList(N, daoWhat, cnt(daoWhat)) ? "dao4" : "dao3");
        else if (c.basic(N) == 'p')
            c.read(i, c.near(i, -1, 4, daoWhat, cnt(daoWhat)) ? "dao4" : "dao3");
        else
            c.read(i, "dao3");
    } else if (isCh("传")) {
        if (N < c.w.size() && c.w[N].nLen == 1 &&
            (CharIn(c.t[c.w[N].nStart], "》』”") || c.t[c.w[N].nStart] == '"' ||
             c.t[c.w[N].nStart] == ')'))
            c.setTag(i, "ng");
    } else if (isCh("数")) {
        // 数一数, 数了数: a verb said twice
        bool twice = (c.single(N, "一了") && c.single(N + 1, "数")) ||
                     (c.single(P, "一了") && P > 0 && c.single(P - 1, "数"));
        if (twice || c.noun(N) || c.inList(N, shuWhat, cnt(shuWhat)) ||
            (c.len(N) == 1 && c.basic(N) == 'u')) {
            c.setTag(i, "v");
            c.read(i, "shu3");
        }
    } else if (isCh("量")) {
        if (c.noun(N)) {
            c.setTag(i, "v");
            c.read(i, "liang2");
        }
    } else if (isCh("露")) {
        if (N < c.w.size() && c.w[N].nType == 1 && c.single(N + 1, "手")) c.read(i, "lou4");
    } else if (isCh("封")) {
        if (!c.numeral(P)) c.setTag(i, "v");
    } else if (isCh("蒙")) {
        if (c.single(N, "在上了")) {
            c.setTag(i, "v");
            c.read(i, "meng1");
        }
    } else if (isCh("藏")) {
        if (c.inList(N, zangWhat, cnt(zangWhat)) || c.single(P, "进出")) {
            c.setTag(i, "j");
            c.read(i, "zang4");
        } else {
            c.setTag(i, "v");
            c.read(i, "cang2");
        }
    } else if (isCh("背")) {
        bool pair = c.single(N, "靠对反");
        if (c.len(N) == 1 && c.basic(N) != 'p' && !pair && c.verb(N)) {
            bool afterVerb = c.len(P) == 1 && c.verb(P);
            c.setTag(i, afterVerb ? "n" : "v");
            c.read(i, afterVerb ? "bei4" : "bei1");
        } else if ((c.len(N) == 1 && c.basic(N) == 'p') || pair) {
            c.setTag(i, "n");
            c.read(i, "bei4");
        } else if (c.near(i, 1, 4, beiWhat, cnt(beiWhat))) {
            c.setTag(i, "v");
            c.read(i, "bei4");
        } else if (c.basic(N) == 'a' || c.noun(N)) {
            c.setTag(i, "v");
            c.read(i, "bei1");
        }
    } else if (isCh("了")) {
        if (!c.verb(i) &&
            (c.single(N, "之") || c.near(i, 1, 2, liaoWhat, 2) || c.near(i, -1, 2, whatLiao, 1))) {
            c.setTag(i, "v");
        } else if (!c.verb(i) && c.single(N, "却断事")) {
            if (!c.verb(P) || c.single(P, "算"))
                c.setTag(i, "v");
            else if (c.punct(N + 1))
                c.setTag(i, "v");
        } else if (i >= 2 && c.single(P, "得") && !c.single(N, "解望")) {
            c.setTag(i, "v");
        }
        if (c.verb(i)) c.read(i, "liao3");
    } else if (isCh("炸")) {
        if (c.noun(N)) c.read(i, "zha2");
    } else if (isCh("扎")) {
        if (c.numeral(P)) c.setTag(i, "q");
    } else if (isCh("挑")) {
        if (c.inList(N, tiaoNext, cnt(tiaoNext)) || c.near(i, -1, 4, tiaoPrev, cnt(tiaoPrev)))
            c.read(i, "tiao3");
    } else if (isCh("行")) {
        bool measure = c.len(P) == 1 && c.numeral(P);
        c.setTag(i, measure ? "q" : "v");
        c.read(i, measure ? "hang2" : "xing2");
    } else if (isCh("调")) {
        c.read(i, c.single(N, "来走到") && c.verb(N) ? "diao4" : "tiao2");
    } else if (isCh("解")) {
        if (c.single(N, "开下"))
            c.setTag(i, "v");
        else if (c.inList(N, kNameSuffix, cnt(kNameSuffix)))
            Surname(c, i);
    } else if (isCh("重")) {
        static const char* const congWhat[] = {"树"};
        if (c.inList(N, congWhat, 1))
            c.setTag(i, "d");
        else if (c.len(P) == 1 && c.numeral(P))
            c.setTag(i, "q");
    } else if (isCh("切")) {
        bool adv = N < c.w.size() && c.w[N].nLen >= 2 && c.t[c.w[N].nStart] == GbkChar("不") &&
                   c.t[c.w[N].nStart + 1] == GbkChar("可");
        c.setTag(i, adv ? "d" : "v");
        c.read(i, adv ? "qie4" : "qie1");
    } else if (isCh("种")) {
        if (c.single(N, "下上"))
            c.setTag(i, "v");
        else if (c.numeral(P) || (c.basic(P) == 'r' && !c.pronoun5(P) && c.basic(N) != 'u'))
            c.setTag(i, "q");
        else if (c.noun(P) && !c.noun(N))
            c.setTag(i, "ng");
        else if (i >= 3 && c.verb(i - 2) && c.len(P) == 1)
            c.setTag(i, "ng");
        else
            c.setTag(i, "v");
        c.read(i, c.verb(i) ? "zhong4" : "zhong3");
    } else if (isCh("只")) {
        if (c.numeral(P) || c.word(P, "百余") || (c.basic(P) == 'r' && !c.pronoun5(P))) {
            c.setTag(i, "q");
            c.read(i, "zhi1");
        } else if (c.verb(N) || c.basic(i) == 'd') {
            c.setTag(i, "d");
            c.read(i, "zhi3");
        } else if (c.basic(i) == 'q') {
            c.read(i, "zhi1");
        }
    } else if (isCh("转")) {
        if (c.near(i, 1, 4, zhuanNext, cnt(zhuanNext)) ||
            c.near(i, -1, 4, zhuanPrev, cnt(zhuanPrev)) || c.punct(N) || c.end(N))
            c.read(i, "zhuan4");
    } else if (isCh("系")) {
        c.setTag(i, "n");
        c.read(i, "xi4");
        if (c.near(i, 1, 4, xiWhat, 1) || c.near(i, -1, 4, xiWhat, 1)) {
            c.setTag(i, "v");
            c.read(i, "ji4");
        }
    } else if (isCh("觉")) {
        if (c.single(P, "的")) {
            c.setTag(i, "n");
            c.read(i, "jiao4");
        }
    } else if (isCh("薄")) {
        if (c.len(P) == 1) c.read(i, "bao2");
    } else if (isCh("吓")) {
        if (c.single(N, "得")) {
            c.setTag(i, "v");
            c.read(i, "xia4");
            c.setTag(N, "u");
            c.read(N, "de2");
        }
    } else if (isCh("仆")) {
        if (c.single(N, "倒")) {
            c.setTag(i, "v");
            c.read(i, "pu1");
        }
    } else if (isCh("曲")) {
        if (c.len(P) == 2 && c.tag(i, "ag")) {
            c.setTag(i, "n");
            c.read(i, "qu3");
        } else if (c.numeral(P)) {
            c.setTag(i, "q");
            c.read(i, "qu3");
        }
    } else if (isCh("盛")) {
        if (c.len(N) == 1 && (c.noun(N) || c.verb(N))) c.setTag(i, "v");
    } else if (isCh("都")) {
        if (c.single(P, "之") || c.noun(N)) c.setTag(i, "n");
    } else if (isCh("塞")) {
        static const char* const saiWhat[] = {">>区"};
        if (c.near(i, 1, 4, saiWhat, 1)) {
            c.setTag(i, "n");
            c.read(i, "sai4");
        }
    } else if (isCh("囤")) {
        if (c.len(N) == 1 && c.noun(N)) c.setTag(i, "v");
    } else if (isCh("任") || isCh("曾")) {
        if (isCh("任") && c.numeral(P))
            c.setTag(i, "q");
        else if (isCh("曾") && (c.basic(N) == 'p' || c.verb(N)))
            c.setTag(i, "d");
        else if (c.inList(N, kNameSuffix, cnt(kNameSuffix)))
            Surname(c, i);
    } else if (CharIn(ch, "查仇宁缪华区单朴盖")) {
        if (c.inList(N, kNameSuffix, cnt(kNameSuffix))) Surname(c, i);
    } else if (isCh("称")) {
        if (c.single(P, "用")) c.setTag(i, "n");
    } else if (isCh("煞")) {
        static const char* const shaWhat[] = {"<<眼"};
        bool huang = c.single(N, "慌") && (c.single(N + 1, "得的"));
        if (huang || c.inList(N, shaWhat, 1)) c.setTag(i, "v");
    } else if (isCh("涨")) {
        static const char* const whatZhang[] = {"**脸"};
        if (c.near(i, -1, 4, whatZhang, 1)) c.read(i, "zhang4");
    } else if (isCh("将")) {
        if ((c.len(P) == 1 && c.basic(P) == 'a') || c.single(P, "名好老小少中大上"))
            c.setTag(i, "ng");
    } else if (isCh("少")) {
        static const char* const shaoWhat[] = {"老", "青", "中"};
        static const char* const notShaoWhat[] = {"边", "穷"};
        if (c.near(i, -1, 2, shaoWhat, 3) && !c.near(i, 1, 2, notShaoWhat, 2)) c.setTag(i, "ng");
    } else if (isCh("率")) {
        if (N < c.w.size() && c.w[N].nType != 3)
            c.setTag(i, "ng");
        else if (c.tag(P, "nr") || c.begin(P) || c.punct(P) ||
                 c.inList(P, kNameSuffix, cnt(kNameSuffix)))
            c.setTag(i, "v");
        else
            c.setTag(i, "k");
    } else if (isCh("散")) {
        static const char* const sanNext[] = {"**药", ">>剂"};
        static const char* const sanPrev[] = {"研制", "卖"};
        if (c.punct(P) && c.punct(N))
            c.setTag(i, "a");
        else if ((c.punct(N) || c.single(N, "等")) && !c.word(P, "没有"))
            c.setTag(i, "ng");
        else if (c.near(i, 1, 4, sanNext, 2) || c.near(i, -1, 4, sanPrev, 2))
            c.setTag(i, "ng");
    } else if (isCh("缝")) {
        static const char* const whatFeng[] = {">>道"};
        if (c.inList(P, whatFeng, 1)) {
            c.setTag(i, "n");
        } else if (c.basic(N) != 'f') {
            if (c.single(N, "的"))
                c.setTag(i, "n");
            else if (!((c.basic(N) != 'a' && !c.noun(N) && c.basic(N) != 'q') &&
                       !(c.basic(P) == 'd' || c.punct(P) || c.begin(P)) && !c.single(N, "着了")))
                c.setTag(i, "v");
        } else if (c.verb(P)) {
            c.setTag(i, "v");
        } else if (c.noun(P)) {
            c.setTag(i, "ng");
        }
        c.read(i, c.verb(i) ? "feng2" : "feng4");
    } else if (isCh("圈")) {
        static const char* const animal[] = {"马", "牛", "羊", "狗", "猪", "鸡"};
        if (c.basic(P) == 'p' && c.basic(N) == 'f') {
            c.setTag(i, "n");
            c.read(i, "juan4");
        } else if ((c.near(i, 1, 2, animal, 6) || c.near(i, -1, 2, animal, 6) ||
                    (c.len(P) == 1 && c.verb(P))) &&
                   !c.verb(i)) {
            c.setTag(i, "n");
            c.read(i, "juan4");
        }
    } else if (isCh("划")) {
        static const char* const huaWhat[] = {">>水", ">>船", ">>桨", "火柴", "玻璃"};
        if (c.near(i, 1, 5, huaWhat, cnt(huaWhat)) || c.single(N, "过")) c.read(i, "hua2");
    } else if (isCh("撇")) {
        static const char* const pieWhat[] = {"<<笔", "**横", "**竖", "**点", "**捺", "**折"};
        if (c.numeral(P))
            c.setTag(i, "q");
        else if (c.near(i, 1, 4, pieWhat, cnt(pieWhat)) || c.near(i, -1, 4, pieWhat, cnt(pieWhat)))
            c.setTag(i, "n");
    } else if (isCh("搂")) {
        static const char* const louWhat[] = {"**柴", "**草", "**钱", "**帐", "衣裳", "袖子"};
        if (c.numeral(P) && !c.single(P, "一")) c.setTag(i, "q");
        if (c.verb(i) &&
            (c.near(i, 1, 5, louWhat, cnt(louWhat)) || c.near(i, -1, 4, louWhat, cnt(louWhat))))
            c.read(i, "lou1");
    } else if (isCh("钻")) {
        if (c.numeral(P) || c.single(P, "钢铁木铜")) {
            c.setTag(i, "n");
        } else if (c.single(N, "声")) {
            c.setTag(i, "n");
            c.setTag(N, "ng");
        }
    } else if (isCh("卷")) {
        static const char* const juanWhat[] = {"**书", "著作", "史诗"};
        static const char* const juanWhat1[] = {"上", "中", "下", "末"};
        static const char* const juanNext[] = {"《", "『"};
        static const char* const juanPrev[] = {"》", "等", "』"};
        if (N < c.w.size() && c.w[N].nLen == 1 && CharIn(c.t[c.w[N].nStart], "》』)")) {
            c.setTag(i, c.numeral(P) ? "q" : "n");
            c.read(i, "juan4");
        } else if (c.numeral(N)) {
            c.setTag(i, "n");
            c.read(i, "juan4");
        } else if (!c.verb(i) && (c.near(i, 1, 4, juanWhat, 3) || c.near(i, 1, 4, juanNext, 2) ||
                                  c.near(i, -1, 4, juanWhat, 3) || c.near(i, -1, 4, juanPrev, 3) ||
                                  (c.len(P) == 1 && c.inList(P, juanWhat1, 4)))) {
            c.read(i, "juan4");
        }
    } else if (isCh("舍")) {
        if (c.verb(i) && c.punct(N)) c.setTag(i, "n");
    } else if (isCh("打") || isCh("日")) {
        if (c.numeral(P)) c.setTag(i, "q");
    } else if (CharIn(ch, "宿服担朝")) {
        if (c.len(P) == 1 && c.numeral(P)) c.setTag(i, "q");
    } else if (isCh("当")) {
        if (c.single(N, "上了成") || c.near(i, 1, 2, dangWhat, cnt(dangWhat))) {
            c.setTag(i, "v");
            c.read(i, "dang1");
        }
    } else if (isCh("难")) {
        if (c.verb(N)) {
            c.setTag(i, "a");
            c.read(i, "nan2");
        }
    } else if (isCh("弹")) {
        if (c.verb(N)) {
            c.setTag(i, "v");
            c.read(i, "tan2");
        }
    } else {
        return false;
    }
    return true;
}

// Word edits of the two-character rules: the words keep covering the text without a gap.
void shiftOwn(CI& w, int by) {
    if (by > 0) {
        for (int k = 0; k + by < 20; ++k) w.py[k] = w.py[k + by];
        for (int k = 20 - by; k < 20; ++k) w.py[k] = -1;
    } else {
        for (int k = 19; k >= -by; --k) w.py[k] = w.py[k + by];
        for (int k = 0; k < -by; ++k) w.py[k] = -1;
    }
}
// The first character of word i becomes the last of word i - 1.
void MoveFirstToPrev(Ctx& c, size_t i) {
    CI& p = c.w[i - 1];
    CI& w = c.w[i];
    if (p.nLen >= 20 || w.nLen < 2) return;
    p.py[p.nLen] = w.py[0];
    ++p.nLen;
    ++w.nStart;
    --w.nLen;
    shiftOwn(w, 1);
}
// The last character of word i becomes the first of word i + 1.
void MoveLastToNext(Ctx& c, size_t i) {
    CI& w = c.w[i];
    CI& n = c.w[i + 1];
    if (n.nLen >= 20 || w.nLen < 2) return;
    shiftOwn(n, -1);
    n.py[0] = w.py[w.nLen - 1];
    w.py[w.nLen - 1] = -1;
    --w.nLen;
    --n.nStart;
    ++n.nLen;
}
// SplitCi: word i is cut after its first character.
void SplitCi(Ctx& c, size_t i, const char* firstTag, const char* secondTag) {
    CI second = c.w[i];
    second.nStart = static_cast<int16_t>(c.w[i].nStart + 1);
    second.nLen = static_cast<int16_t>(c.w[i].nLen - 1);
    shiftOwn(second, 1);
    c.w[i].nLen = 1;
    for (int k = 1; k < 20; ++k) c.w[i].py[k] = -1;
    c.w.insert(c.w.begin() + static_cast<long>(i) + 1, second);
    c.setTag(i, firstTag);
    c.setTag(i + 1, secondTag);
}

// Two-character words whose rule re-cuts them; true when the words changed.
bool TwoCharsCut(Ctx& c, size_t i) {
    size_t P = i - 1, N = i + 1;
    auto own = [&](size_t word, int k, const char* spelling) {
        int code = WhichPinYin(spelling);
        if (code < 0) return;
        c.w[word].py[k] = static_cast<int16_t>(code);
        c.py[static_cast<size_t>(c.w[word].nStart + k)] = static_cast<uint16_t>(code);
    };
    if (c.word(i, "上铺")) {
        static const char* const puWhat[] = {"摊子"};
        if (c.noun(P) && (c.single(N, "着了过") || c.near(i, 1, 4, puWhat, 1) ||
                          (c.single(N, "的") && c.single(N + 1, "是")))) {
            SplitCi(c, i, "f", "v");
            return true;
        }
    } else if (c.word(i, "地道") && c.basic(P) == 'a' && P > 0 && c.w[P].nType == 3) {
        MoveFirstToPrev(c, i);
        own(P, c.w[P].nLen - 1, "de5");
        c.setTag(i, "v");
        return true;
    } else if ((c.word(i, "打包") || c.word(i, "服药")) && c.len(P) == 1 && c.numeral(P) &&
               c.w[P].nType == 3) {
        bool da = c.word(i, "打包");
        MoveFirstToPrev(c, i);
        c.setTag(P, "q");
        own(P, 1, da ? "da3" : "fu2");
        c.setTag(i, da ? "v" : "n");
        return true;
    } else if (c.word(i, "排长") && c.single(N, "队")) {
        MoveLastToNext(c, i);
        own(N, 0, "chang2");
        c.setTag(i, "v");
        return true;
    } else if (c.word(i, "老到") && c.single(P, "从") && c.single(N, "少")) {
        c.setTag(N, "ng");
        SplitCi(c, i, "a", "v");
        return true;
    } else if (c.len(i) == 2 && c.t[c.w[i].nStart] == c.t[c.w[i].nStart + 1] &&
               CharIn(c.t[c.w[i].nStart], "区团行处连") && c.single(N, "长")) {
        MoveLastToNext(c, i);
        c.setTag(i, "n");
        c.setTag(N, "n");
        own(N, 1, "zhang3");
        return true;
    }
    return false;
}

// Two-character words.
void TwoChars(Ctx& c, size_t i) {
    if (TwoCharsCut(c, i)) return;
    size_t P = i - 1, N = i + 1;
    static const char* const whatTongHang[] = {"业界", "业内", "国内", "国际"};
    static const char* const whatFenZi[] = {"武装", "极端", "劳动", "反动", "腐败", "捣乱", "右翼",
                                            "左翼", "犯罪", "积极", "不法", "走私", "纳粹"};
    if (c.word(i, "一行")) {
        bool people = c.tag(P, "nr") || c.tag(P, "ns") || c.noun(P) || c.pronoun5(P);
        c.readAt(i, 1, people ? "xing2" : "hang2");
    } else if (c.word(i, "同行")) {
        if (c.single(P, "和的是让") || c.tag(P, "ns") || c.inList(P, whatTongHang, 4)) {
            c.readAt(i, 1, "hang2");
        } else {
            c.setTag(i, "v");
            c.readAt(i, 1, "xing2");
        }
    } else if (c.word(i, "部分")) {
        if (c.numeral(P)) {
            c.setTag(i, "n");
            c.readAt(i, 1, "fen4");
        }
    } else if (c.word(i, "都会")) {
        if (c.basic(N) == 'a' || c.basic(N) == 'd' || c.verb(N)) {
            c.setTag(i, "d");
            c.readAt(i, 0, "dou1");
        }
    } else if (c.word(i, "重在")) {
        if (c.basic(N) == 'r' || c.tag(N, "ns")) c.readAt(i, 0, "chong2");
    } else if (c.word(i, "分子")) {
        if (c.basic(P) == 'a' || c.inList(P, whatFenZi, cnt(whatFenZi))) c.readAt(i, 0, "fen4");
    } else if (c.word(i, "曾因")) {
        c.setTag(i, "p");
        c.readAt(i, 0, "ceng2");
    } else if (c.word(i, "正当")) {
        if (c.numeral(N)) c.readAt(i, 1, "dang1");
    } else if (c.word(i, "之子")) {
        c.setTag(i, "n");
        int code = WhichPinYin("zi3");
        if (code >= 0)
            c.py[static_cast<size_t>(c.w[i].nStart + 1)] = static_cast<uint16_t>(code | 0x8000);
    } else if (c.word(i, "教会")) {
        if (c.single(N, "了") || c.pronoun5(N) || c.tag(N, "nr")) {
            c.setTag(i, "v");
            c.readAt(i, 0, "jiao1");
        }
    } else if (c.len(i) == 2 && c.t[c.w[i].nStart + 1] == GbkChar("宿") &&
               CheckHZProp(c.t[c.w[i].nStart], kHzSimpleDigit)) {
        c.readAt(i, 1, "xiu3");
    } else if (c.word(i, "所长")) {
        static const char* const whatSuoChang[] = {"博采"};
        if (c.near(i, -1, 5, whatSuoChang, 1)) c.readAt(i, 1, "chang2");
    } else if (c.word(i, "穿着")) {
        if (N + 1 < c.w.size() && !c.end(N + 1) &&
            (!(c.basic(N) == 'a' || c.verb(N)) || c.noun(N + 1)))
            c.readAt(i, 1, "zhe5");
    } else if (c.word(i, "着手")) {
        if (c.single(P, "牵拉")) c.readAt(i, 0, "zhe5");
    } else if (c.word(i, "上调")) {
        static const char* const tiaoWhat[] = {"价格", ">>息"};
        bool tiao =
            c.near(i, 1, 4, tiaoWhat, 2) || c.near(i, -1, 4, tiaoWhat, 2) || c.basic(N) == 'u';
        c.readAt(i, 1, tiao ? "tiao2" : "diao4");
    } else if (c.word(i, "曲曲")) {
        if (c.len(P) == 1 && c.numeral(P)) {
            c.setTag(i, "q");
            c.readAt(i, 0, "qu3");
            c.readAt(i, 1, "qu3");
        }
    } else if (c.word(i, "仇家")) {
        if (c.inList(N, kNameSuffix, cnt(kNameSuffix)) ||
            (c.basic(N) == 'u' && c.inList(N + 1, kNameSuffix, cnt(kNameSuffix))))
            c.readAt(i, 0, "qiu2");
    } else if (c.word(i, "更深")) {
        if (c.single(N, "地")) {
            c.readAt(i, 0, "geng4");
            c.read(N, "de5");
        }
    } else if (c.word(i, "得了")) {
        if (c.startsWith(P, "还")) {
            int code = WhichPinYin("liao3");
            if (code >= 0)
                c.py[static_cast<size_t>(c.w[i].nStart + 1)] = static_cast<uint16_t>(code | 0x8000);
        }
    } else if (c.word(i, "背着")) {
        static const char* const beiWhat[] = {"书", "剧本", "台词", "稿件", "讲演", ">>稿"};
        if (c.near(i, 1, 4, beiWhat, 6)) {
            c.setTag(i, "v");
            c.readAt(i, 0, "bei4");
        }
    } else if (c.word(i, "背上")) {
        if (c.single(P, "山畦")) {
            c.setTag(i, "ng");
            c.readAt(i, 0, "bei4");
        } else if (c.verb(N) || c.single(N, "长")) {
            c.setTag(i, "s");
            c.readAt(i, 0, "bei4");
            c.setTag(N, "v");
            if (c.single(N, "长")) c.read(N, "zhang3");
        } else if (c.basic(N) == 'a' || c.noun(N)) {
            c.setTag(i, "v");
            c.readAt(i, 0, "bei1");
        } else {
            bool prep = false;
            for (int d = 1; d <= 4 && i >= static_cast<size_t>(d); ++d)
                prep = prep || c.basic(i - static_cast<size_t>(d)) == 'p';
            if (prep || c.basic(N) == 'u') {
                c.setTag(i, "s");
                c.readAt(i, 0, "bei4");
            }
        }
    } else if (c.word(i, "称称")) {
        if (c.single(P, "用")) c.readAt(i, 0, "cheng4");
    } else if (c.word(i, "挑起")) {
        static const char* const tiaoPrev[] = {"**帘", "**刺"};
        static const char* const tiaoNext[] = {"**帘", "**刺", "火"};
        if (c.single(N, "的") || c.near(i, -1, 4, tiaoPrev, 2) || c.inList(N, tiaoNext, 3))
            c.readAt(i, 0, "tiao3");
    } else if (c.tag(i, "ns") && c.endsWith(i, "圈") && !c.word(i, "篮圈")) {
        static const char* const animal[] = {"马", "牛", "羊", "狗", "猪", "鸡"};
        bool count = c.word(i, "三圈") || c.word(i, "两圈") || c.word(i, "几圈");
        if (!count || c.near(i, 1, 2, animal, 6) || c.near(i, -1, 2, animal, 6))
            c.readAt(i, 1, "juan4");
    } else if (c.word(i, "东西")) {
        bool place = c.tag(P, "ns") || (c.basic(P) == 'u' && P > 0 && c.tag(P - 1, "ns")) ||
                     (c.single(N, "长宽") && c.numeral(N + 1)) || c.word(N, "绵延");
        if (place) {
            c.setTag(i, "f");
            c.readAt(i, 1, "xi1");
            if (c.single(N, "长")) c.read(N, "chang2");
        }
    }
}

// A character that starts a name before a place suffix (兴达路, 长中路, 华X街) reads as in place
// names, not as in running text: the package reads the names it knows whole, this is for the
// ones it cuts into characters (藏 is left out: it begins names as cang2, 藏龙岛, and ends them as
// zang4, 西藏). Between the character and the suffix there may stand one more
// character of the name, but no function word or verb (长在路边 stays a verb).
bool PlaceName(Ctx& c, size_t i, uint16_t ch) {
    static const struct {
        const char *ch, *spelling;
    } readings[] = {{"兴", "xing1"}, {"长", "chang2"}, {"华", "hua2"},
                    {"曲", "qu1"},   {"朝", "chao2"},  {"佛", "fo2"}};
    const char* spelling = nullptr;
    for (const auto& r : readings)
        if (ch == GbkChar(r.ch)) spelling = r.spelling;
    if (!spelling) return false;
    static const char kSuffix[] = "路街巷岛县区镇桥村乡庄弄";
    auto suffix = [&](size_t j) {
        return j < c.w.size() && c.w[j].nType == 3 && c.len(j) <= 2 && c.endsWith(j, kSuffix);
    };
    auto nameChar = [&](size_t j) {
        return c.len(j) == 1 && c.w[j].nType == 3 && c.basic(j) != 0 &&
               !std::strchr("pucrdmqfyevw", c.basic(j));
    };
    if (!suffix(i + 1) && !(nameChar(i + 1) && c.len(i + 2) == 1 && suffix(i + 2))) return false;
    c.setTag(i, "ns");
    c.read(i, spelling);
    return true;
}

}  // namespace

// Readings of characters as surnames where they differ from the characters' usual ones.
int SurnamePY(uint16_t ch) {
    static const struct {
        const char *ch, *spelling;
    } names[] = {
        {"曾", "zeng1"},  {"查", "zha1"},  {"仇", "qiu2"},  {"解", "xie4"},  {"区", "ou1"},
        {"华", "hua4"},   {"朴", "piao2"}, {"单", "shan4"}, {"盖", "ge3"},   {"缪", "miao4"},
        {"宁", "ning4"},  {"乐", "yue4"},  {"覃", "qin2"},  {"翟", "zhai2"}, {"召", "shao4"},
        {"种", "chong2"}, {"秘", "bi4"},   {"员", "yun4"},  {"繁", "po2"},   {"过", "guo1"},
        {"句", "gou1"},   {"隗", "wei3"},  {"谌", "chen2"}, {"任", "ren2"},  {"纪", "ji3"}};
    for (const auto& n : names)
        if (ch == GbkChar(n.ch)) return WhichPinYin(n.spelling);
    return -1;
}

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
        // 数一数, 数了数: the verb said twice is read as the verb
        if (w.nLen == 3 && text[w.nStart] == GbkChar("数") &&
            text[w.nStart + 2] == text[w.nStart] && CharIn(text[w.nStart + 1], "一了")) {
            c.readAt(i, 0, "shu3");
            c.readAt(i, 2, "shu3");
            continue;
        }
        // 削 before a thing of two or more characters (削苹果, 削铅笔) is the verb to peel,
        // xiao1; its written compounds (削弱, 削价) are words of their own
        if (w.nLen >= 3 && text[w.nStart] == GbkChar("削")) {
            WORDITEM head;
            uint32_t at = GetMatchItemOffset(c.dict, text.data() + w.nStart + 1, w.nLen - 1, &head);
            SUBITEM sub;
            if (at && MatchPOSFromItemOffset(c.dict, at, 'n', head, &sub)) c.readAt(i, 0, "xiao1");
        }
        if (w.nLen == 2) {
            // the two-character rules may re-cut the words: this word is looked at no further
            TwoChars(c, i);
            continue;
        }
        if (w.nLen != 1) continue;
        if (py[static_cast<size_t>(w.nStart)] & 0x4000 &&
            py[static_cast<size_t>(w.nStart)] != 0xFFFF)
            continue;  // the markup gave the reading
        uint16_t ch = text[w.nStart];
        if (PlaceName(c, i, ch))
            continue;
        else if (ch == GbkChar("长"))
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
        else
            OtherSingle(c, i, ch);
        // the word after 姓 is a surname
        if (c.single(i - 1, "姓")) Surname(c, i);
        // a verb before 着了过 or before 不 and the same verb
        if (c.len(i + 1) == 1) {
            if (c.single(i + 1, "着了过") && !CharIn(ch, "干好长")) {
                uint16_t v = GetPinyin(c.dict, ch, 'v');
                if (v != 0xFFFF) c.setTag(i, "v");
            } else if (c.single(i + 1, "不") && c.verb(i + 2) && i + 2 < words.size() &&
                       words[i + 2].nLen > 0 && text[words[i + 2].nStart] == ch) {
                c.setTag(i, "v");
            }
        }
    }
}

}  // namespace tts
