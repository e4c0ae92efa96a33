#include "Common/Util/QMStringExtensions.h"

#include <json/reader.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>

#include "platform/ns/Bundle.h"
#include "platform/ns/Device.h"
#include "platform/ns/Digest.h"
#include "platform/ns/Files.h"
#include "platform/ns/Json.h"
#include "platform/ns/Text.h"

namespace {

constexpr char kLowerHex[] = "0123456789abcdef";

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Leading valid hex digits of `digits`; 0 when there are none.
unsigned leadingHex(std::string_view digits) {
    unsigned v = 0;
    for (char c : digits) {
        const int d = hexDigit(c);
        if (d < 0) break;
        v = v * 16 + unsigned(d);
    }
    return v;
}

bool isAsciiAlnum(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
}

}  // namespace

std::u16string QMUtf16(std::string_view s) {
    std::u16string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        char32_t cp = 0xFFFD;
        size_t len = 1;
        if (b < 0x80) {
            cp = b;
        } else if ((b >> 5) == 0x6) {
            len = 2;
        } else if ((b >> 4) == 0xE) {
            len = 3;
        } else if ((b >> 3) == 0x1E) {
            len = 4;
        }
        if (len > 1) {
            if (i + len > s.size()) {
                len = 1;
            } else {
                cp = b & (0xFF >> (len + 1));
                for (size_t k = 1; k < len; ++k) {
                    const auto c = static_cast<unsigned char>(s[i + k]);
                    if ((c >> 6) != 0x2) {
                        cp = 0xFFFD;
                        len = k;
                        break;
                    }
                    cp = (cp << 6) | (c & 0x3F);
                }
            }
        }
        i += len;
        if (cp >= 0x10000 && cp <= 0x10FFFF) {
            cp -= 0x10000;
            out.push_back(char16_t(0xD800 + (cp >> 10)));
            out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(cp > 0x10FFFF ? u'\uFFFD' : char16_t(cp));
        }
    }
    return out;
}

std::string QMUtf8(std::u16string_view s) {
    std::string out;
    out.reserve(s.size() * 3);
    for (size_t i = 0; i < s.size(); ++i) {
        char32_t cp = s[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
            s[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;  // a lone half of a pair has no UTF-8 form
        }
        ns::text::appendUtf8(out, cp);
    }
    return out;
}

std::string stringByAddingVodizIvaEscape(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size() * 3);
    for (char16_t c : QMUtf16(utf8)) {
        if (isAsciiAlnum(c)) {
            out.push_back(char(c));
        } else if (c > 255) {
            out += "%u";
            for (int shift = 12; shift >= 0; shift -= 4)
                out.push_back(kLowerHex[(c >> shift) & 0xF]);
        } else {
            out.push_back('%');
            out.push_back(kLowerHex[c >> 4]);
            out.push_back(kLowerHex[c & 0xF]);
        }
    }
    return out;
}

std::string stringByReplacingVodizIvaEscape(std::string_view escaped) {
    std::u16string units;
    const std::u16string in = QMUtf16(escaped);
    size_t i = 0;
    while (i < in.size()) {
        if (in[i] != u'%') {
            units.push_back(in[i++]);
            continue;
        }
        const bool wide = i + 1 < in.size() && in[i + 1] == u'u';
        const size_t start = wide ? i + 2 : i + 1;
        const size_t digits = wide ? 4 : 2;
        if (start + digits > in.size()) {
            // Too close to the end to hold its digits: kept as written.
            units.append(in, i, std::u16string::npos);
            break;
        }
        std::string hex;
        for (size_t k = 0; k < digits; ++k)
            hex.push_back(in[start + k] < 128 ? char(in[start + k]) : 'x');
        units.push_back(char16_t(leadingHex(hex)));
        i = start + digits;
    }
    return QMUtf8(units);
}

std::string stringByEscapingFullURLUsingEncoding(std::string_view utf8) {
    // The platform escaper keeps letters, digits and "-._~"; this form also escapes "~".
    const std::string escaped = ns::text::percentEscape(utf8, "UTF-8").bytes;
    std::string out;
    out.reserve(escaped.size());
    for (size_t i = 0; i < escaped.size(); ++i) {
        if (escaped[i] == '~') {
            out += "%7E";
        } else if (escaped.compare(i, 3, "%5B") == 0) {
            out.push_back('[');
            i += 2;
        } else if (escaped.compare(i, 3, "%5D") == 0) {
            out.push_back(']');
            i += 2;
        } else {
            out.push_back(escaped[i]);
        }
    }
    return out;
}

std::string stringByUnescapingFullURLUsingEncoding(std::string_view escaped) {
    std::string out;
    out.reserve(escaped.size());
    for (size_t i = 0; i < escaped.size(); ++i) {
        if (escaped[i] == '%' && i + 2 < escaped.size() && hexDigit(escaped[i + 1]) >= 0 &&
            hexDigit(escaped[i + 2]) >= 0) {
            const char c = char(hexDigit(escaped[i + 1]) * 16 + hexDigit(escaped[i + 2]));
            if (c == '[' || c == ']') {
                out.append(escaped.substr(i, 3));
            } else {
                out.push_back(c);
            }
            i += 2;
        } else {
            out.push_back(escaped[i]);
        }
    }
    return out;
}

std::string stringByAddingPercentEscapesUsingEncoding(std::string_view utf8) {
    // Bytes that may not stand in a URL at all: controls, blanks, non-ASCII and these.
    static const auto kEscaped = [] {
        std::array<bool, 256> t{};
        for (int b = 0; b < 256; ++b) t[size_t(b)] = b < 0x21 || b >= 0x7F;
        for (char c : std::string_view("\"%<>[\\]^`{|}")) t[static_cast<unsigned char>(c)] = true;
        return t;
    }();
    static constexpr char kUpperHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(utf8.size() + utf8.size() / 2);
    size_t run = 0;  // start of the bytes kept as they are
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        if (!kEscaped[b]) continue;
        out.append(utf8.data() + run, i - run);
        const char esc[3] = {'%', kUpperHex[b >> 4], kUpperHex[b & 0xF]};
        out.append(esc, 3);
        run = i + 1;
    }
    out.append(utf8.data() + run, utf8.size() - run);
    return out;
}

std::string stringByReplacingMD5Hash(std::string_view utf8) {
    return ns::digest::md5Hex(utf8);
}

std::optional<Json::Value> JSONObject(std::string_view utf8) {
    // One strict reader per thread: replies are read by the thousand, and building a reader
    // costs more than reading a short reply.
    thread_local const std::unique_ptr<Json::CharReader> reader = [] {
        // Plain JSON and nothing after it; a repeated key keeps its last value, as the
        // platform's reader did.
        Json::CharReaderBuilder builder;
        builder["allowComments"] = false;
        builder["failIfExtra"] = true;
        builder["allowSingleQuotes"] = false;
        builder["allowSpecialFloats"] = false;
        builder["allowDroppedNullPlaceholders"] = false;
        builder["allowNumericKeys"] = false;
        return std::unique_ptr<Json::CharReader>(builder.newCharReader());
    }();
    Json::Value value;
    std::string errors;
    try {
        if (!reader->parse(utf8.data(), utf8.data() + utf8.size(), &value, &errors))
            return std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;  // nesting beyond the reader's limit
    }
    if (!value.isObject() && !value.isArray()) return std::nullopt;
    return value;
}

bool isPureInt(std::string_view text) {
    std::string s(text);
    const char* start = s.c_str();
    while (*start == ' ' || *start == '\t' || *start == '\n') ++start;
    char* end = nullptr;
    std::strtoll(start, &end, 10);
    return end != start && *end == '\0';
}

bool isPureFloat(std::string_view text) {
    std::string s(text);
    const char* start = s.c_str();
    while (*start == ' ' || *start == '\t' || *start == '\n') ++start;
    char* end = nullptr;
    std::strtod(start, &end);
    return end != start && *end == '\0';
}

bool fileDisableMobileBackup(const std::string& path) {
    std::string full = path;
    if (full.empty() || full[0] != '/') {
        char* cwd = ::getcwd(nullptr, 0);
        if (cwd == nullptr) return false;
        full = std::string(cwd) + "/" + path;
        std::free(cwd);
    }
    if (!ns::files::exists(full)) return false;
    return ns::files::excludeFromBackup(full);
}

std::string pathForApplicationDocumentFolder() {
    return ns::paths::expandTilde(ns::paths::documents());
}
std::string pathForApplicationLibraryFolder() {
    return ns::paths::library();
}
std::string pathForApplicationCacheFolder() {
    return ns::paths::caches();
}

std::optional<std::string> decodeUtf8CharString(std::string_view hex) {
    if (hex.size() % 2 != 0) return std::nullopt;
    std::string out;
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int hi = hexDigit(hex[i]), lo = hexDigit(hex[i + 1]);
        out.push_back(char((hi < 0 ? 0 : hi) * 16 + (lo < 0 ? 0 : lo)));
    }
    return out;
}

std::string toUtf8CharString(std::string_view utf8) {
    std::string out;
    char buf[4];
    for (char c : utf8) {
        std::snprintf(buf, sizeof buf, "%X", unsigned(static_cast<unsigned char>(c)));
        out += buf;
    }
    return out;
}

std::optional<std::vector<std::string>> emojiDemotionArray() {
    auto path = ns::Bundle::main().path("emoji", "txt");
    if (!path) return std::nullopt;
    // The bundle's emoji list: some thousand short lines.
    constexpr uint64_t kEmojiFileLimitBytes = 1u << 20;
    auto lines = ns::files::readLines(*path, kEmojiFileLimitBytes);
    if (!lines) return std::nullopt;
    std::vector<std::string> out;
    for (const auto& line : *lines) {
        std::string_view l = line;
        while (!l.empty() && (l.back() == '\r' || l.back() == ' ')) l.remove_suffix(1);
        // A line with an odd digit count spells no bytes and is skipped.
        if (auto e = decodeUtf8CharString(l); e && !e->empty()) out.push_back(*e);
    }
    return out;
}

std::string stringByEliminateNewEmoji(std::string_view utf8) {
    std::string out(utf8);
    auto list = emojiDemotionArray();
    if (!list) return out;
    for (const auto& emoji : *list) {
        for (size_t at = out.find(emoji); at != std::string::npos; at = out.find(emoji, at))
            out.erase(at, emoji.size());
    }
    return out;
}

std::string stringByEliminateEmoji(std::string_view utf8) {
    const double version = std::strtod(ns::Device::current().systemVersion.c_str(), nullptr);
    return version > 4.999 ? stringByEliminateNewEmoji(utf8) : std::string(utf8);
}

bool appendToFile(std::string_view utf8, const std::string& path) {
    if (ns::files::exists(path)) return ns::files::append(path, utf8);
    return ns::files::writeAtomically(path, utf8);
}

std::string QMSizeToString(int32_t bytes) {
    const float v = float(bytes);
    char buf[32];
    if (v >= 1048576.0f) {
        std::snprintf(buf, sizeof buf, "%.1fM", double(v * (1.0f / 1048576.0f)));
    } else if (v >= 1024.0f) {
        std::snprintf(buf, sizeof buf, "%.1fK", double(v * (1.0f / 1024.0f)));
    } else if (v >= 1.0f) {
        std::snprintf(buf, sizeof buf, "%.1fB", double(v));
    } else {
        return "0";
    }
    return buf;
}
