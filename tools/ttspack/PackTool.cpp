#include "tools/ttspack/PackTool.h"

#include <utility>

#include "tts/jTTS.h"

using tts::WhichPinYin;

namespace ttspack {

std::string readPipe(const std::string& cmd) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

std::string utf8Encode(const std::u32string& s) {
    std::string out;
    for (char32_t c : s) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::u32string utf8Decode(const std::string& s) {
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        uint32_t c = static_cast<uint8_t>(s[i++]);
        int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        c &= more == 3 ? 0x07 : more == 2 ? 0x0F : more == 1 ? 0x1F : 0x7F;
        for (; more > 0 && i < s.size(); --more)
            c = (c << 6) | (static_cast<uint8_t>(s[i++]) & 0x3F);
        out.push_back(c);
    }
    return out;
}

int pinyinCode(const std::string& spelling) {
    if (!spelling.empty() && spelling.back() >= '0' && spelling.back() <= '5')
        return WhichPinYin(spelling.c_str());
    static const std::vector<std::pair<std::string, std::pair<char, int>>> marks = {
        {"ā", {'a', 1}}, {"á", {'a', 2}}, {"ǎ", {'a', 3}}, {"à", {'a', 4}}, {"ē", {'e', 1}},
        {"é", {'e', 2}}, {"ě", {'e', 3}}, {"è", {'e', 4}}, {"ī", {'i', 1}}, {"í", {'i', 2}},
        {"ǐ", {'i', 3}}, {"ì", {'i', 4}}, {"ō", {'o', 1}}, {"ó", {'o', 2}}, {"ǒ", {'o', 3}},
        {"ò", {'o', 4}}, {"ū", {'u', 1}}, {"ú", {'u', 2}}, {"ǔ", {'u', 3}}, {"ù", {'u', 4}},
        {"ǖ", {'v', 1}}, {"ǘ", {'v', 2}}, {"ǚ", {'v', 3}}, {"ǜ", {'v', 4}}, {"ü", {'v', 5}},
        {"ń", {'n', 2}}, {"ň", {'n', 3}}, {"ǹ", {'n', 4}}, {"ḿ", {'m', 2}}};
    std::string plain;
    int tone = 5;
    for (size_t i = 0; i < spelling.size();) {
        bool hit = false;
        for (auto& [m, v] : marks) {
            if (spelling.compare(i, m.size(), m) == 0) {
                plain += v.first;
                if (v.second != 5) tone = v.second;
                i += m.size();
                hit = true;
                break;
            }
        }
        if (!hit) plain += spelling[i++];
    }
    plain += static_cast<char>('0' + tone);
    return WhichPinYin(plain.c_str());
}

}  // namespace ttspack
