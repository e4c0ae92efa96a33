#include "platform/ns/Text.h"

#include <iconv.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <regex>
#include <vector>

#include "keychain/KeychainFile.h"

namespace ns::text {
namespace {

Error makeError(TextError code, const std::string& what) {
    Dictionary info(Json::objectValue);
    info["NSLocalizedDescription"] = what;
    return Error(kErrorDomain, code, info);
}

// Decodes one UTF-8 sequence; false at bytes that are not UTF-8.
bool nextCodePoint(std::string_view s, size_t& i, uint32_t& cp) {
    const auto b = [&](size_t k) { return uint8_t(s[k]); };
    uint8_t c = b(i);
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (extra < 0 || i + size_t(extra) >= s.size()) {
        if (extra != 0) return false;
    }
    cp = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
    for (int k = 1; k <= extra; ++k) {
        uint8_t n = b(i + size_t(k));
        if ((n & 0xC0) != 0x80) return false;
        cp = (cp << 6) | (n & 0x3F);
    }
    i += size_t(extra) + 1;
    return true;
}

}  // namespace

Converted convert(std::string_view bytes, const std::string& from, const std::string& to) {
    Converted out;
    iconv_t cd = iconv_open(to.c_str(), from.c_str());
    if (cd == iconv_t(-1)) {
        out.error = makeError(kUnknownCharset, "unknown charset " + from + " or " + to);
        return out;
    }
    std::vector<char> input(bytes.begin(), bytes.end());
    char* in = input.data();
    size_t inLeft = input.size();
    std::string result;
    char buffer[4096];
    for (;;) {
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        size_t rc = iconv(cd, inLeft > 0 ? &in : nullptr, &inLeft, &outPtr, &outLeft);
        result.append(buffer, size_t(outPtr - buffer));
        if (rc != size_t(-1)) {
            if (inLeft == 0) {
                // Flush any shift state.
                outPtr = buffer;
                outLeft = sizeof buffer;
                iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
                result.append(buffer, size_t(outPtr - buffer));
                break;
            }
            continue;
        }
        if (errno == E2BIG) continue;
        iconv_close(cd);
        out.error = makeError(kBrokenEncoding, "bytes not valid in " + from + " for " + to);
        return out;
    }
    iconv_close(cd);
    out.bytes = std::move(result);
    return out;
}

Converted percentEscape(std::string_view utf8, const std::string& charset, bool plusForSpace) {
    Converted encoded = convert(utf8, "UTF-8", charset);
    if (!encoded.ok()) return encoded;
    static const char kHex[] = "0123456789ABCDEF";
    Converted out;
    for (unsigned char c : encoded.bytes) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '.' || c == '_' || c == '~') {
            out.bytes.push_back(char(c));
        } else if (c == ' ' && plusForSpace) {
            out.bytes.push_back('+');
        } else {
            out.bytes.push_back('%');
            out.bytes.push_back(kHex[c >> 4]);
            out.bytes.push_back(kHex[c & 15]);
        }
    }
    return out;
}

Converted percentUnescape(std::string_view escaped, const std::string& charset) {
    std::string raw;
    for (size_t i = 0; i < escaped.size(); ++i) {
        char c = escaped[i];
        if (c == '+') {
            raw.push_back(' ');
        } else if (c == '%' && i + 2 < escaped.size() && std::isxdigit(uint8_t(escaped[i + 1])) &&
                   std::isxdigit(uint8_t(escaped[i + 2]))) {
            raw.push_back(
                char(std::strtol(std::string(escaped.substr(i + 1, 2)).c_str(), nullptr, 16)));
            i += 2;
        } else {
            raw.push_back(c);
        }
    }
    return convert(raw, charset, "UTF-8");
}

size_t utf16Length(std::string_view utf8) {
    size_t units = 0;
    for (size_t i = 0; i < utf8.size();) {
        uint32_t cp = 0;
        if (!nextCodePoint(utf8, i, cp)) {
            ++i;
            ++units;  // a stray byte counts as one replacement character
            continue;
        }
        units += cp >= 0x10000 ? 2 : 1;
    }
    return units;
}

std::optional<std::string> utf16Replace(std::string_view utf8, size_t location, size_t length,
                                        std::string_view replacement) {
    // Byte offsets of UTF-16 positions; a position inside a surrogate pair does not fit.
    size_t units = 0, i = 0, startByte = std::string::npos, endByte = std::string::npos;
    const size_t end = location + length;
    for (;;) {
        if (units == location && startByte == std::string::npos) startByte = i;
        if (units == end) {
            endByte = i;
            break;
        }
        if (i >= utf8.size() || units > end) break;
        uint32_t cp = 0;
        if (!nextCodePoint(utf8, i, cp)) return std::nullopt;
        units += cp >= 0x10000 ? 2 : 1;
    }
    if (startByte == std::string::npos || endByte == std::string::npos) return std::nullopt;
    std::string out(utf8.substr(0, startByte));
    out.append(replacement);
    out.append(utf8.substr(endByte));
    return out;
}

std::string trim(std::string_view s) {
    static constexpr std::string_view kIdeographicSpace = "\xE3\x80\x80";
    auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    for (;;) {
        if (!s.empty() && isBlank(s.front())) {
            s.remove_prefix(1);
        } else if (s.substr(0, 3) == kIdeographicSpace) {
            s.remove_prefix(3);
        } else {
            break;
        }
    }
    for (;;) {
        if (!s.empty() && isBlank(s.back())) {
            s.remove_suffix(1);
        } else if (s.size() >= 3 && s.substr(s.size() - 3) == kIdeographicSpace) {
            s.remove_suffix(3);
        } else {
            break;
        }
    }
    return std::string(s);
}

std::string trim(std::string_view text, std::string_view blanks) {
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    const size_t last = text.find_last_not_of(blanks);
    return std::string(text.substr(first, last - first + 1));
}

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x110000) {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

std::optional<double> scanDouble(std::string_view text) {
    std::string s(text);
    const char* start = s.c_str();
    char* end = nullptr;
    double v = std::strtod(start, &end);
    if (end == start) return std::nullopt;
    return v;
}

std::optional<int64_t> scanInteger(std::string_view text) {
    std::string s(text);
    const char* start = s.c_str();
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(start, &end, 10);
    if (end == start || errno == ERANGE) return std::nullopt;
    return int64_t(v);
}

bool fullMatch(std::string_view text, const std::string& pattern) {
    try {
        std::regex re(pattern, std::regex::ECMAScript);
        return std::regex_match(text.begin(), text.end(), re);
    } catch (const std::regex_error&) {
        return false;
    }
}

bool containsEmoji(std::string_view utf8) {
    for (size_t i = 0; i < utf8.size();) {
        uint32_t cp = 0;
        if (!nextCodePoint(utf8, i, cp)) {
            ++i;
            continue;
        }
        if ((cp >= 0x1F000 && cp <= 0x1FAFF) ||  // pictographs, emoticons, transport, flags
            (cp >= 0x2600 && cp <= 0x27BF) ||    // symbols and dingbats
            (cp >= 0x2B00 && cp <= 0x2BFF) || cp == 0x20E3 || cp == 0xFE0F ||
            (cp >= 0x2190 && cp <= 0x21FF) || cp == 0x3030 || cp == 0x303D || cp == 0x00A9 ||
            cp == 0x00AE || cp == 0x2122) {
            return true;
        }
    }
    return false;
}

// One rule for well-formed text, shared with the keychain file's reader below the platform.
bool isUtf8(std::string_view bytes) {
    return keychain::isUtf8(bytes);
}

}  // namespace ns::text
