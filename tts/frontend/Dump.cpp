#include "tts/jTTS.h"

#include <iconv.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "tts/Engine.h"
#include "tts/text/Syllables.h"

namespace tts {

namespace {

std::string utf8Of(uint16_t ch) {
    if (ch < 128) return std::string(1, static_cast<char>(ch));
    char in[2] = {static_cast<char>(ch & 0xFF), static_cast<char>(ch >> 8)};
    char out[8] = {};
    iconv_t cd = iconv_open("UTF-8", "GBK");
    if (cd == reinterpret_cast<iconv_t>(-1)) return "?";
    char* ip = in;
    char* op = out;
    size_t il = 2, ol = sizeof out - 1;
    size_t r = iconv(cd, &ip, &il, &op, &ol);
    iconv_close(cd);
    if (r == static_cast<size_t>(-1)) return "?";
    return std::string(out, static_cast<size_t>(op - out));
}

std::string reading(uint16_t code) {
    if (code == 0xFFFF) return "";
    unsigned base = code;
    bool r = false;
    if (base >= 2100 && base < 4200) {
        base -= 2100;
        r = true;
    }
    if (base < 2100 && base / 5 < static_cast<unsigned>(sizePinYin)) {
        std::string s = arrayPinYin[base / 5];
        if (r) s += "r";
        return s + static_cast<char>('1' + base % 5);
    }
    return "<" + std::to_string(code) + ">";
}

// Calls each(e, segment, sentence, tags) for every sentence of a text.
template <class Each>
void forEachSentence(TTSENGINE* e, const std::string& utf8, Each each) {
    TEXTSEGMENT* first = nullptr;
    if (ConvertTextToSegment(utf8.c_str(), e->handle.cfg, &first) != 0) return;
    for (TEXTSEGMENT* seg = first; seg; seg = seg->next) {
        int32_t pos = 0;
        TAGNODE* cursor = seg->tags;
        while (pos < seg->length) {
            TAGINFO tags[kSentenceUnits];
            int tagCount = 0;
            std::memset(e->sentence, 0, sizeof e->sentence);
            int32_t before = pos;
            if (!GetSentence(e, seg, &pos, &cursor, e->sentence, tags, &tagCount)) break;
            if (pos <= before) break;
            if (e->sentence[0] == 0) continue;
            each(seg, tags);
        }
    }
    FreeTextSegments(first);
}

}  // namespace

std::string jtDumpPlan(JTTS_HANDLE h, const std::string& utf8) {
    if (!h) return "";
    TTSENGINE* e = static_cast<JTTSGLOBALDATA*>(h)->engine;
    if (!e) return "";
    std::string out;
    forEachSentence(e, utf8, [&](TEXTSEGMENT* seg, const TAGINFO* tags) {
        TTSSTRUCTARRAY records;
        AnalysisText(e, 0, e->sentence, tags, &records, seg->def, seg->run);
        std::vector<SYLINFO> units(records.size() + 1);
        int count = 0;
        if (records.empty() || SelSyllable(e, 0, records.data(), -1, units.data(), &count) != 0)
            return;
        for (int i = 0; i < count; ++i) {
            const SYLINFO& u = units[static_cast<size_t>(i)];
            if (u.code >= 4200) continue;
            char line[200];
            std::snprintf(line, sizeof line,
                          "%s%s word %d phrase %d planned %d+%d ms %d-%d Hz unit %u ms spoken %d "
                          "ms %d-%d-%d Hz\n",
                          utf8Of(static_cast<uint16_t>(static_cast<uint8_t>(u.ch[0]) |
                                                       (static_cast<uint8_t>(u.ch[1]) << 8)))
                              .c_str(),
                          reading(u.code).c_str(), u.wordPos, u.phrasePos, u.initialDur, u.finalDur,
                          u.lowPitch, u.highPitch, u.dataLength / 10 * 10, u.shapeMs, u.f0[0],
                          u.f0[1], u.f0[2]);
            out += line;
        }
        out += "\n";
    });
    return out;
}

std::string jtDumpAnalysis(JTTS_HANDLE h, const std::string& utf8) {
    if (!h) return "";
    TTSENGINE* e = static_cast<JTTSGLOBALDATA*>(h)->engine;
    if (!e) return "";
    TEXTSEGMENT* first = nullptr;
    if (ConvertTextToSegment(utf8.c_str(), e->handle.cfg, &first) != 0) return "";
    std::string out;
    for (TEXTSEGMENT* seg = first; seg; seg = seg->next) {
        int32_t pos = 0;
        TAGNODE* cursor = seg->tags;
        while (pos < seg->length) {
            TAGINFO tags[kSentenceUnits];
            int tagCount = 0;
            std::memset(e->sentence, 0, sizeof e->sentence);
            int32_t before = pos;
            if (!GetSentence(e, seg, &pos, &cursor, e->sentence, tags, &tagCount)) break;
            if (pos <= before) break;
            if (e->sentence[0] == 0) continue;
            TTSSTRUCTARRAY records;
            AnalysisText(e, seg->domain, e->sentence, tags, &records, seg->def, seg->run);
            std::string line;
            bool any = false;
            for (const TTSSTRUCT& r : records) {
                if (r.CH == 0) continue;
                if (any) {
                    if (r.wFlag & 0x2000)
                        line += " | ";
                    else if (r.wFlag & 0x1000)
                        line += " ";
                }
                any = true;
                if (r.CH >= 768 && r.CH <= 4095) {
                    line += "<mark>";
                    continue;
                }
                line += r.CH == 256 ? std::string("~") : utf8Of(r.CH);
                line += reading(r.iCode);
            }
            if (!line.empty()) out += line + "\n";
        }
    }
    FreeTextSegments(first);
    return out;
}

}  // namespace tts
