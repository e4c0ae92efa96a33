// The caller's text becomes a text segment (a private copy, its encoding detected, its markup
// recorded as tag nodes); each pull then cuts the next sentence out of it.
#include <cstdlib>
#include <cstring>
#include <string>

#include "tts/Engine.h"
#include "tts/text/TextUtil.h"

namespace tts {

namespace {

constexpr int kMaxSentenceUnits = 46;

bool startsWithI(const uint8_t* p, const uint8_t* end, const char* word) {
    size_t n = std::strlen(word);
    if (static_cast<size_t>(end - p) < n) return false;
    for (size_t i = 0; i < n; ++i) {
        int a = p[i], b = static_cast<uint8_t>(word[i]);
        if (a >= 'A' && a <= 'Z') a += 32;
        if (b >= 'A' && b <= 'Z') b += 32;
        if (a != b) return false;
    }
    return true;
}

void addNode(TEXTSEGMENT* seg, TAGNODE** tail, int32_t pos, int span, int type, int32_t value,
             int32_t textOffset = -1, int32_t textLength = 0) {
    auto* n = static_cast<TAGNODE*>(std::calloc(1, sizeof(TAGNODE)));
    if (!n) return;
    *n = TAGNODE{pos,
                 static_cast<int16_t>(span),
                 static_cast<int16_t>(type),
                 value,
                 textOffset,
                 textLength,
                 nullptr};
    if (*tail)
        (*tail)->next = n;
    else
        seg->tags = n;
    *tail = n;
}

constexpr int kMaxInlineFileName = 255;

// Inline tag at p (a backslash). Returns the bytes it spans, 0 when it is no tag.
int parseInlineTag(TEXTSEGMENT* seg, TAGNODE** tail, const uint8_t* base, int32_t at, int32_t end) {
    const uint8_t* p = base + at;
    const uint8_t* e = base + end;
    struct Name {
        const char* name;
        int type;
        int maxDigit;
    };
    static const Name digits[] = {{"punc=", 3, 1},   {"digit=", 4, 3}, {"eng=", 5, 3},
                                  {"volume=", 6, 9}, {"pitch=", 7, 9}, {"speed=", 8, 9}};
    for (const auto& d : digits) {
        if (!startsWithI(p + 1, e, d.name)) continue;
        const uint8_t* v = p + 1 + std::strlen(d.name);
        if (v < e && *v == '\\') {
            addNode(seg, tail, at, static_cast<int>(v + 1 - p), d.type, -1);
            return static_cast<int>(v + 1 - p);
        }
        if (v + 1 < e && *v >= '0' && *v <= '0' + d.maxDigit && v[1] == '\\') {
            addNode(seg, tail, at, static_cast<int>(v + 2 - p), d.type, *v - '0');
            return static_cast<int>(v + 2 - p);
        }
        return 0;
    }
    if (startsWithI(p + 1, e, "pause=")) {
        const uint8_t* v = p + 7;
        int n = 0, value = 0;
        while (v + n < e && n < 6 && v[n] >= '0' && v[n] <= '9')
            value = value * 10 + (v[n++] - '0');
        if (n < 1 || n > 5 || value > 10000 || v + n >= e || v[n] != '\\') return 0;
        addNode(seg, tail, at, static_cast<int>(v + n + 1 - p), 9, value);
        return static_cast<int>(v + n + 1 - p);
    }
    if (startsWithI(p + 1, e, "reset=")) {
        if (p + 7 >= e || p[7] != '\\') return 0;
        addNode(seg, tail, at, 8, 0, 0);
        return 8;
    }
    // a sound file played where the tag stands: it opens and closes at once
    for (const char* name : {"s=", "a=", "sound=", "audio="}) {
        if (!startsWithI(p + 1, e, name)) continue;
        const int from = 1 + static_cast<int>(std::strlen(name));
        const uint8_t* v = p + from;
        int n = 0;
        while (v + n < e && n < kMaxInlineFileName && v[n] != '\\' && v[n] != 0) ++n;
        if (n < 1 || v + n >= e || v[n] != '\\') return 0;
        const int span = from + n + 1;
        addNode(seg, tail, at, span, 103, 0, at + from, n);
        addNode(seg, tail, at + span, 0, 103, 1);
        return span;
    }
    if (startsWithI(p + 1, e, "read=")) {
        const uint8_t* v = p + 6;
        int n = 0;
        while (v + n < e && n < 8 && v[n] != '\\' && v[n] != 0) ++n;
        if (n < 1 || n > 7 || v + n >= e || v[n] != '\\') return 0;
        addNode(seg, tail, at, static_cast<int>(v + n + 1 - p), 2, 0, at + 6, n);
        return static_cast<int>(v + n + 1 - p);
    }
    return 0;
}

int32_t breakTime(const std::string& v) {
    static const std::pair<const char*, int> named[] = {{"x-small", 100},  {"small", 500},
                                                        {"medium", 1000},  {"large", 2000},
                                                        {"x-large", 5000}, {"none", 10}};
    for (auto& [n, ms] : named)
        if (strcasecmp(v.c_str(), n) == 0) return ms;
    size_t i = 0;
    long value = 0;
    while (i < v.size() && v[i] >= '0' && v[i] <= '9' && value < 1000000)
        value = value * 10 + (v[i++] - '0');
    if (i == 0) return 0;
    std::string unit = v.substr(i);
    if (unit == "ms") return value > 60000 ? 0 : static_cast<int32_t>(value);
    if (unit == "s") return value * 1000 > 60000 ? 0 : static_cast<int32_t>(value * 1000);
    return 0;
}

std::string attribute(const std::string& tag, const char* name) {
    std::string lower = tag;
    for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    size_t at = lower.find(name);
    if (at == std::string::npos) return "\x01";
    at += std::strlen(name);
    while (at < tag.size() && tag[at] == ' ') ++at;
    if (at < tag.size() && tag[at] == '"') {
        size_t end = tag.find('"', at + 1);
        return tag.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
    }
    size_t end = tag.find_first_of(" />", at);
    return tag.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// The element form understood so far: break, prosody and the sentence and paragraph
// elements. Other elements add no node, so their characters are read as text.
bool parseElement(TEXTSEGMENT* seg, TAGNODE** tail, const uint8_t* base, int32_t at, int32_t close,
                  std::vector<std::vector<std::pair<int, int>>>* prosody) {
    std::string tag(reinterpret_cast<const char*>(base + at), static_cast<size_t>(close - at + 1));
    int span = close - at + 1;
    bool closing = tag.size() > 2 && tag[1] == '/';
    std::string body = tag.substr(closing ? 2 : 1);
    auto is = [&](const char* n) {
        size_t k = std::strlen(n);
        return strncasecmp(body.c_str(), n, k) == 0 && body.size() > k &&
               (body[k] == ' ' || body[k] == '>' || body[k] == '/');
    };
    // where an attribute's value lies in the text (for nodes that carry it as their text)
    auto valueAt = [&](const char* name, int32_t* off, int32_t* len) {
        std::string v = attribute(tag, name);
        if (v == "\x01") return false;
        std::string lower = tag;
        for (auto& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        size_t p = tag.find(v, lower.find(name) + std::strlen(name));
        *off = at + static_cast<int32_t>(p);
        *len = static_cast<int32_t>(v.size());
        return true;
    };
    auto lookup = [](const std::string& v,
                     std::initializer_list<std::pair<const char*, int>> table) {
        for (auto& [n, value] : table)
            if (strcasecmp(v.c_str(), n) == 0) return value;
        return -1;
    };
    struct Simple {
        const char* name;
        int type;
        int openValue, closeValue;
    };
    static const Simple simple[] = {{"speak", 150, 0, 1},
                                    {"voice", 121, 0, 1},
                                    {"domain", 130, 0, 1},
                                    {"phrase", 112, 0, 1},
                                    {"word", 113, 0, 1}};
    for (const Simple& sm : simple) {
        if (!is(sm.name)) continue;
        addNode(seg, tail, at, span, sm.type, closing ? sm.closeValue : sm.openValue);
        return true;
    }
    if (is("sub")) {
        int32_t off, len;
        if (closing)
            addNode(seg, tail, at, span, 100, 1);
        else if (valueAt("alias=", &off, &len))
            addNode(seg, tail, at, span, 100, 0, off, len);
        else
            return false;
        return true;
    }
    if (is("phoneme")) {
        if (closing) {
            addNode(seg, tail, at, span, 10, 3);
            return true;
        }
        std::string alphabet = attribute(tag, "alphabet=");
        int value = alphabet == "\x01" ? 0 : lookup(alphabet, {{"ipa", 0}, {"py", 1}});
        int32_t off, len;
        if (value < 0 || !valueAt("ph=", &off, &len)) return false;
        addNode(seg, tail, at, span, 10, value, off, len);
        return true;
    }
    if (is("say-as") || is("sayas")) {
        if (closing) {
            addNode(seg, tail, at, span, 101, 100);
            return true;
        }
        struct SayAs {
            const char *interpret, *format;
            int value;
        };
        static const SayAs table[] = {
            {"letters", nullptr, 0},     {"spell-out", nullptr, 0},  {"words", nullptr, 1},
            {"acronym", nullptr, 1},     {"number", "cardinal", 12}, {"number", "telegram", 13},
            {"number", "digits", 13},    {"number", "score", 15},    {"number", "fraction", 16},
            {"number", "telephone", 20}, {"telephone", nullptr, 20}, {"date", "ymd", 21},
            {"date", "mdy", 22},         {"date", "dmy", 23},        {"date", "ym", 24},
            {"date", "my", 25},          {"date", "md", 26},         {"date", "dm", 27},
            {"date", "y", 28},           {"phoneme", "ipa", 90},     {"phoneme", "py", 91},
            {"time", "hm", 40},          {"time", "hms", 41},        {"time2", "ms", 42},
            {"time2", "msms", 43},       {"time2", "sms", 44},       {"name", nullptr, 1},
            {"address", nullptr, 2},     {"math", nullptr, 70},      {"net", "email", 50},
            {"net", "uri", 51},          {"net", "url", 51}};
        std::string interpret = attribute(tag, "interpret-as="), format = attribute(tag, "format=");
        if (interpret == "\x01") {
            std::string type = attribute(tag, "type=");
            if (type == "\x01") return false;
            size_t colon = type.find(':');
            interpret = type.substr(0, colon);
            format = colon == std::string::npos ? "\x01" : type.substr(colon + 1);
        }
        for (const SayAs& sa : table) {
            if (strcasecmp(interpret.c_str(), sa.interpret) != 0) continue;
            if (sa.format && (format == "\x01" || strcasecmp(format.c_str(), sa.format) != 0))
                continue;
            addNode(seg, tail, at, span, 101, sa.value);
            return true;
        }
        return false;
    }
    if (is("emphasis")) {
        if (closing) {
            addNode(seg, tail, at, span, 102, 10);
            return true;
        }
        std::string level = attribute(tag, "level=");
        int value =
            level == "\x01"
                ? 1
                : lookup(level, {{"Strong", 0}, {"Moderate", 1}, {"None", 2}, {"Reduced", 3}});
        if (value < 0) return false;
        addNode(seg, tail, at, span, 102, value);
        return true;
    }
    if (is("audio") || is("backaudio")) {
        bool back = is("backaudio");
        int type = back ? 104 : 103;
        int closeValue = back ? 2000 : 1;
        if (closing) {
            addNode(seg, tail, at, span, type, closeValue);
            return true;
        }
        int32_t off = -1, len = 0;
        valueAt("src=", &off, &len);
        int value = 0;
        if (back) {
            int repeat = lookup(attribute(tag, "repeat="), {{"no", 0}, {"yes", 1000}});
            std::string vol = attribute(tag, "volume=");
            int volume = vol == "\x01" ? 50 : TextNumber(vol, 50);
            if (volume < 0 || volume > 100) volume = 50;
            value = (repeat < 0 ? 1000 : repeat) + volume;
        }
        addNode(seg, tail, at, span, type, value, off, len);
        if (tag.size() >= 2 && tag[tag.size() - 2] == '/')
            addNode(seg, tail, at, span, type, closeValue);
        return true;
    }
    if (is("mark") && !closing) {
        int32_t off, len;
        if (!valueAt("name=", &off, &len)) return false;
        addNode(seg, tail, at, span, 1, 0, off, len);
        return true;
    }
    if (is("punctuation")) {
        int value = closing ? seg->def.puncMode
                            : lookup(attribute(tag, "speak_out="), {{"no", 0}, {"yes", 1}});
        addNode(seg, tail, at, span, 3, value < 0 ? 0 : value);
        return true;
    }
    if (is("break") && !closing) {
        std::string t = attribute(tag, "time=");
        addNode(seg, tail, at, span, 9, t == "\x01" ? 1000 : breakTime(t));
        return true;
    }
    if (is("p") || is("paragraph") || is("s") || is("sentence")) {
        bool para = is("p") || is("paragraph");
        addNode(seg, tail, at, span, para ? 110 : 111, closing ? 1 : 0);
        return true;
    }
    if (is("prosody")) {
        if (closing) {
            if (prosody->empty()) return true;
            auto opened = prosody->back();
            prosody->pop_back();
            for (auto& [type, value] : opened) {
                (void)value;
                int restore = type == 8   ? seg->def.speed
                              : type == 6 ? seg->def.volume
                                          : seg->def.pitch;
                for (auto it = prosody->rbegin(); it != prosody->rend(); ++it)
                    for (auto& [t2, v2] : *it)
                        if (t2 == type) {
                            restore = v2;
                            goto found;
                        }
            found:
                addNode(seg, tail, at, span, type, restore);
            }
            return true;
        }
        static const std::pair<const char*, int> levels[] = {
            {"x-fast", 900}, {"fast", 700},  {"x-slow", 100}, {"slow", 300},   {"x-high", 900},
            {"high", 700},   {"x-low", 100}, {"low", 300},    {"x-loud", 900}, {"loud", 700},
            {"x-soft", 100}, {"soft", 300},  {"silent", 0},   {"medium", 500}};
        std::vector<std::pair<int, int>> opened;
        const std::pair<const char*, int> attrs[] = {{"rate=", 8}, {"volume=", 6}, {"pitch=", 7}};
        for (auto& [name, type] : attrs) {
            std::string v = attribute(tag, name);
            if (v == "\x01") continue;
            int value = -2;
            if (strcasecmp(v.c_str(), "default") == 0)
                value = type == 8 ? seg->def.speed : type == 6 ? seg->def.volume : seg->def.pitch;
            for (auto& [n, lv] : levels)
                if (strcasecmp(v.c_str(), n) == 0) value = lv;
            if (v.size() == 2 && (v[0] == 'L' || v[0] == 'l') && v[1] >= '0' && v[1] <= '9')
                value = 100 * (v[1] - '0');
            if (value == -2) continue;
            addNode(seg, tail, at, span, type, value);
            opened.push_back({type, value});
        }
        prosody->push_back(opened);
        return true;
    }
    return false;
}

}  // namespace

int ConvertTextToSegment(const char* text, const TTSCFG& cfg, TEXTSEGMENT** out) {
    *out = nullptr;
    const auto* t = reinterpret_cast<const uint8_t*>(text);
    int codePage = cfg.codePage;
    bool detect = cfg.tagMode == 0 || cfg.tagMode == 2;
    uint32_t markup = 0;
    // The text ends where the configured code page puts its terminator: at the first zero byte
    // of an 8-bit text, at the first 16-bit zero of a UTF-16 one. A byte-order mark changes how
    // the bytes are read, never how far: a UTF-16 text handed over as an 8-bit string ends at its
    // first zero byte, and an odd last byte is no character.
    bool configuredWide = codePage == 1200 || codePage == 1201;
    size_t n = 0;
    if (configuredWide) {
        while (t[n] != 0 || t[n + 1] != 0) n += 2;
    } else {
        n = std::strlen(text);
    }
    auto byteAt = [&](size_t i) -> int { return i < n ? t[i] : -1; };
    // byte-order marks and declarations
    int skip = 0;
    if (detect) {
        if (byteAt(0) == 0xFF && byteAt(1) == 0xFE)
            codePage = 1200;
        else if (byteAt(0) == 0xFE && byteAt(1) == 0xFF)
            codePage = 1201;
        else if (byteAt(0) == 0xEF && byteAt(1) == 0xBB && byteAt(2) == 0xBF && byteAt(3) == '<')
            codePage = 65001;
        else if (configuredWide && byteAt(0) == '<' && byteAt(1) == 0 && byteAt(2) == '?' &&
                 byteAt(3) == 0)
            codePage = 1200;
        else if (configuredWide && byteAt(0) == 0 && byteAt(1) == '<' && byteAt(2) == 0 &&
                 byteAt(3) == '?')
            codePage = 1201;
        else if (n >= 4 && std::memcmp(text, "<?xm", 4) == 0)
            codePage = 936;
    }
    bool wide = codePage == 1200 || codePage == 1201;
    // the copy ends in a 16-bit zero whatever the code page
    size_t total = n + 2;
    int32_t contentEnd = static_cast<int32_t>(n);
    if (detect && !wide) {
        int at = (byteAt(0) == 0xEF && byteAt(1) == 0xBB && byteAt(2) == 0xBF) ? 3 : 0;
        if (std::strncmp(text + at, "<?xml ", 6) == 0) {
            const char* close = std::strchr(text + at, '>');
            if (close) {
                std::string decl(text + at, close);
                std::string enc = attribute(decl, "encoding=");
                if (!enc.empty() && enc.back() == '?') enc.pop_back();
                int required = -1, declared = -1;
                if (!strcasecmp(enc.c_str(), "UTF-8"))
                    required = declared = 65001;
                else if (!strcasecmp(enc.c_str(), "GB2312"))
                    required = declared = 936;
                else if (!strcasecmp(enc.c_str(), "big5")) {
                    required = 936;
                    declared = 950;
                } else if (!strcasecmp(enc.c_str(), "SHIFT-JIS")) {
                    required = 936;
                    declared = 932;
                } else if (!strcasecmp(enc.c_str(), "KCS")) {
                    required = 936;
                    declared = 949;
                } else if (!strcasecmp(enc.c_str(), "IS0-8859-1")) {
                    required = 936;
                    declared = 1252;
                } else if (!strcasecmp(enc.c_str(), "unicode") ||
                           !strcasecmp(enc.c_str(), "UTF-16") ||
                           !strcasecmp(enc.c_str(), "ISO-10646-UCS-2"))
                    return 17;  // an 8-bit text that declares a 16-bit encoding
                if (required != -1) {
                    if (required != codePage && !(required == 65001 && at == 3)) {
                        if (!(required == 65001 && codePage == 936 && at == 0)) return 17;
                    }
                    codePage = declared;
                    markup = 1;
                    skip = static_cast<int>(close - text) + 1;
                }
            }
        }
    }
    auto* copy = static_cast<uint8_t*>(std::malloc(total));
    auto* seg = static_cast<TEXTSEGMENT*>(std::calloc(1, sizeof(TEXTSEGMENT)));
    if (!copy || !seg) {
        std::free(copy);
        std::free(seg);
        return 3;
    }
    std::memcpy(copy, t, n);
    copy[n] = copy[n + 1] = 0;
    seg->base = copy;
    seg->start = skip;
    seg->length = contentEnd - skip;
    seg->def = cfg;
    seg->def.codePage = static_cast<uint16_t>(codePage);
    seg->run = seg->def;
    seg->domain = cfg.domainPrompt;
    if (cfg.tagMode == 2) markup = 1;
    if (cfg.tagMode != 3 && !wide) {
        TAGNODE* tail = nullptr;
        std::vector<std::vector<std::pair<int, int>>> prosody;
        bool elements = cfg.tagMode == 0 || cfg.tagMode == 2;
        bool inlineTags = cfg.tagMode == 0 || cfg.tagMode == 1;
        int32_t p = skip;
        while (p < contentEnd) {
            uint8_t b = copy[p];
            if (b == '<' && elements) {
                int32_t q = p + 1;
                while (q < contentEnd && copy[q] != '>' && copy[q] != '<') ++q;
                if (q < contentEnd && copy[q] == '>') {
                    if (parseElement(seg, &tail, copy, p, q, &prosody)) markup = 1;
                    p = q + 1;
                    continue;
                }
                p = q;
                continue;
            }
            if (b == '\\' && inlineTags) {
                int span = parseInlineTag(seg, &tail, copy, p, contentEnd);
                p += span > 0 ? span : 1;
                continue;
            }
            // step over a double-byte character so that its trail byte is never read as ASCII
            if (b >= 0x81 && codePage != 65001 && p + 1 < contentEnd)
                p += 2;
            else
                p += 1;
        }
    }
    seg->markup = markup;
    *out = seg;
    return 0;
}

void FreeTextSegments(TEXTSEGMENT* first) {
    uint8_t* freed = nullptr;
    while (first) {
        TEXTSEGMENT* next = first->next;
        for (TAGNODE* n = first->tags; n;) {
            TAGNODE* nn = n->next;
            std::free(n);
            n = nn;
        }
        if (first->base != freed) {
            freed = first->base;
            std::free(first->base);
        }
        std::free(first);
        first = next;
    }
}

namespace {

bool isLeftQuote(uint16_t c) {
    return IsLeftQuotationChar(c);
}
bool isRightQuote(uint16_t c) {
    return IsRightQuotationChar(c);
}
bool isLetterOrDigit(uint16_t c) {
    return IsAlphaChar(c) || IsNumberChar(c);
}

bool sentenceIs(const uint16_t* s, int n, const char* word) {
    int from = 1;  // after the sentence start code
    int len = n - from;
    if (len > 0 && s[n - 1] == ' ') --len;
    if (static_cast<int>(std::strlen(word)) != len) return false;
    for (int i = 0; i < len; ++i) {
        uint16_t c = s[from + i];
        if (c > 127 || std::tolower(c) != std::tolower(static_cast<unsigned char>(word[i])))
            return false;
    }
    return true;
}

bool isBreakable(const uint16_t* s, int n, uint16_t c, uint16_t prev, const uint16_t next[3]) {
    if (c == '.') {
        for (const char* w : {"Mr", "Mrs", "Dr", "Miss", "A.M", "P.M", "B.C", "A.D", "i.e"})
            if (sentenceIs(s, n - 1, w)) return false;
        if (sentenceIs(s, n - 1, "No") &&
            (IsSBCNumberChar(next[0]) || (next[0] == ' ' && IsSBCNumberChar(next[1]))))
            return false;
    }
    if (IsDotChar(c)) {
        if (IsDotChar(next[0])) return false;
        if (IsDotChar(prev) && next[0] != ' ' && next[0] != '\n' && next[0] != '\r') return false;
        if (prev == ' ' || next[0] == ' ' || next[0] == '\n' || next[0] == '\r' || next[0] == 0)
            return true;
        if (IsDBCChineseChar(prev) || IsDBCChineseChar(next[0])) return true;
        return false;
    }
    if (c == '?' || c == 0xBFA3) return !(isLetterOrDigit(prev) && isLetterOrDigit(next[0]));
    if (c == ':' || c == 0xBAA3) return isLeftQuote(next[0]) || next[0] == '\n' || next[0] == '\r';
    if (c == ',' || c == 0xACA3 || c == 0x6FA9) {  // , ， ﹐
        if (!IsNumberChar(prev)) return true;
        if (IsNumberChar(next[0]) && IsNumberChar(next[1]) && IsNumberChar(next[2])) return false;
        if (next[0] != ' ') return true;
        return !IsNumberChar(next[1]);
    }
    return c == ';' || c == '!' || c == 0xBBA3 || c == 0xA1A3 || c == 0xA3A1;
}

}  // namespace

// The argument text of a tag becomes, in place, a zero-terminated byte string of internal
// codes (two bytes for a double-byte character); it never grows.
void ConvertTagCharInfo(TTSENGINE* e, TEXTSEGMENT* seg, TAGNODE* node) {
    if (node->textLength < 0) return;
    int32_t pos = node->textOffset, end = node->textOffset + node->textLength;
    uint8_t* out = seg->base + node->textOffset;
    std::vector<uint8_t> converted;
    while (pos < end) {
        int32_t before = pos;
        uint16_t c = GetNextChar(e, seg->def.codePage, seg->base, &pos, end);
        if (pos == before || c == 0) break;
        if (c > 0xFF) converted.push_back(static_cast<uint8_t>(c & 0xFF));
        converted.push_back(static_cast<uint8_t>(c > 0xFF ? c >> 8 : c));
    }
    size_t room = static_cast<size_t>(node->textLength);
    if (converted.size() > room) converted.resize(room);
    std::copy(converted.begin(), converted.end(), out);
    // the terminator takes the byte after the value (a quote or the tag's own text)
    out[converted.size()] = 0;
    node->textLength = -1;  // converted: never again
}

int GetSentence(TTSENGINE* e, TEXTSEGMENT* seg, int32_t* textPos, TAGNODE** cursor,
                uint16_t* sentence, TAGINFO* tags, int* tagCount) {
    const int32_t end = seg->start + seg->length;
    int32_t pos = seg->start + *textPos;
    *tagCount = 0;
    sentence[0] = 0;
    if (pos >= end) return 0;
    const int cp = seg->def.codePage;
    int n = 0;
    sentence[n++] = kSentenceBegin;
    int cutUnits = -1;
    int32_t cutPos = -1;
    bool broke = false;
    auto peek = [&](int32_t from, uint16_t out[3]) {
        int32_t p = from;
        for (int i = 0; i < 3; ++i) out[i] = p < end ? GetNextChar(e, cp, seg->base, &p, end) : 0;
    };
    uint16_t prev = 0;
    while (pos < end && n < kMaxSentenceUnits + 1) {
        // markup nodes reached
        bool stop = false;
        while (*cursor && (*cursor)->position <= pos) {
            TAGNODE* node = *cursor;
            if (node->type == 110 || node->type == 111) {
                if (n > 1) {
                    if (node->value == 1) {
                        pos = node->position + node->span;
                        *cursor = node->next;
                    }
                    stop = true;
                    break;
                }
            } else if (node->type != 121 && node->type != 130 && node->type != 150) {
                if (*tagCount < kSentenceUnits && n < kSentenceUnits - 3) {
                    TAGINFO& ti = tags[*tagCount];
                    ti.type = static_cast<uint16_t>(node->type);
                    ti.value = node->value;
                    ti.data = node->type == 1 ? static_cast<uintptr_t>((node->textLength & 0xFF) |
                                                                       (node->textOffset << 8))
                              : node->textOffset >= 0
                                  ? reinterpret_cast<uintptr_t>(seg->base + node->textOffset)
                                  : 0;
                    if (node->type != 1 && node->textOffset >= 0) ConvertTagCharInfo(e, seg, node);
                    sentence[n++] = static_cast<uint16_t>(768 + (*tagCount)++);
                }
            }
            if (!node->next || node->next->position != node->position)
                pos = std::max(pos, node->position + node->span);
            *cursor = node->next;
        }
        if (stop || pos >= end) break;
        uint16_t c = GetNextChar(e, cp, seg->base, &pos, end);
        if (c == 0) {
            pos = end;
            break;
        }
        if (c == '\r' || c == '\n') {
            if (c == '\r' && pos < end && seg->base[pos] == '\n') ++pos;
            uint16_t next[3];
            peek(pos, next);
            bool ends = seg->run.puncMode >= 2 || IsSpaceChar(next[0]) || next[0] == '\n' ||
                        next[0] == '\r' || (isLetterOrDigit(next[0]) && isLetterOrDigit(prev));
            if (ends) {
                if (seg->run.puncMode >= 2) sentence[n++] = 10;
                break;
            }
            cutUnits = n;
            cutPos = pos;
            continue;
        }
        if (c < 32 && c != 9) continue;
        if (c == 127) continue;
        if (IsSpaceChar(c)) {
            if (n > 1 && sentence[n - 1] != ' ') {
                sentence[n++] = ' ';
                cutUnits = n;
                cutPos = pos;
            }
            prev = c;
            continue;
        }
        sentence[n++] = c;
        if (!isLetterOrDigit(c) && !IsDotChar(c)) {
            cutUnits = n;
            cutPos = pos;
        }
        uint16_t next[3];
        peek(pos, next);
        if (isBreakable(sentence, n, c, prev, next)) {
            broke = true;
            // a closing quotation mark and dashes stay with the sentence
            int32_t p = pos;
            uint16_t q = GetNextChar(e, cp, seg->base, &p, end);
            if (isRightQuote(q) && n < kMaxSentenceUnits) {
                sentence[n++] = q;
                pos = p;
            }
            for (;;) {
                p = pos;
                q = GetNextChar(e, cp, seg->base, &p, end);
                if (q != 0xAAA1 || n >= kMaxSentenceUnits) break;
                sentence[n++] = q;
                pos = p;
            }
            break;
        }
        prev = c;
        if (n >= kMaxSentenceUnits + 1) break;
    }
    if (!broke && n >= kMaxSentenceUnits + 1 && cutUnits > 1 && cutUnits < n) {
        // too long: cut back at the last cut point (the rest goes to the next sentence)
        n = cutUnits;
        pos = cutPos;
    }
    sentence[n++] = kSentenceEnd;
    sentence[n] = 0;
    // spaces and line breaks after the sentence are skipped
    while (pos < end) {
        int32_t p = pos;
        uint16_t c = GetNextChar(e, cp, seg->base, &p, end);
        if (!(IsSpaceChar(c) || c == '\n' || c == '\r')) break;
        if (*cursor && (*cursor)->position <= pos) break;
        pos = p;
    }
    *textPos = pos - seg->start;
    return 1;
}

}  // namespace tts
