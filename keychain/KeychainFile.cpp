#include "keychain/KeychainFile.h"

#include <json/reader.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <exception>
#include <memory>

namespace keychain {
namespace {

constexpr const char* kBase64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Strict: whole groups of four, padding only at the end, nothing else; none for the empty text.
std::optional<std::string> base64Decode(std::string_view text) {
    if (text.empty() || text.size() % 4 != 0) return std::nullopt;
    std::string out;
    for (size_t i = 0; i < text.size(); i += 4) {
        uint32_t v = 0;
        int pad = 0;
        for (size_t k = 0; k < 4; ++k) {
            const char c = text[i + k];
            const char* at = c == '\0' ? nullptr : std::strchr(kBase64, c);
            if (c == '=' && k >= 2 && i + 4 == text.size()) {
                ++pad;
                v <<= 6;
                continue;
            }
            if (!at || pad > 0) return std::nullopt;
            v = v << 6 | uint32_t(at - kBase64);
        }
        for (int k = 0; k < 3 - pad; ++k) out.push_back(char((v >> (16 - 8 * k)) & 0xFF));
    }
    return out;
}

bool plainId(std::string_view id) {
    return !id.empty() && std::all_of(id.begin(), id.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-';
    });
}

bool hexDigits(std::string_view text, bool upper) {
    return std::all_of(text.begin(), text.end(), [upper](char c) {
        return (c >= '0' && c <= '9') || (upper ? c >= 'A' && c <= 'F' : c >= 'a' && c <= 'f');
    });
}

// The application's ids (an MD5 digest's 32 digits and 8 of a random number), or the UUID text
// earlier engine builds wrote plainly (8-4-4-4-12 upper-case digits), which still names the
// device it named.
bool deviceIdForm(std::string_view id) {
    if (id.size() == 40) return hexDigits(id, false);
    if (id.size() != 36) return false;
    for (size_t dash : {8u, 13u, 18u, 23u})
        if (id[dash] != '-') return false;
    return hexDigits(id.substr(0, 8), true) && hexDigits(id.substr(9, 4), true) &&
           hexDigits(id.substr(14, 4), true) && hexDigits(id.substr(19, 4), true) &&
           hexDigits(id.substr(24), true);
}

}  // namespace

bool isUtf8(std::string_view bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        // The length, and the range the second byte must fall in (which rules out overlong
        // forms, surrogates and code points past U+10FFFF).
        size_t length = 0;
        unsigned char low = 0x80, high = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            if (b == 0xE0) low = 0xA0;
            if (b == 0xED) high = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            if (b == 0xF0) low = 0x90;
            if (b == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        if (bytes.size() - i < length) return false;
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        if (second < low || second > high) return false;
        for (size_t k = 2; k < length; ++k)
            if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) return false;
        i += length;
    }
    return true;
}

std::optional<Json::Value> parseFile(std::string_view text) {
    if (text.find('\0') != std::string_view::npos || !isUtf8(text)) return std::nullopt;
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    // The reader throws, rather than failing, when nesting passes its stack limit.
    try {
        if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors))
            return std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (!root.isObject()) return std::nullopt;
    return root;
}

std::optional<std::string> item(const Json::Value& items, const std::string& name) {
    if (!items.isObject()) return std::nullopt;
    const Json::Value* v = items.find(name.data(), name.data() + name.size());
    if (v == nullptr || !v->isString()) return std::nullopt;
    const std::string stored = v->asString();
    if (auto bytes = base64Decode(stored)) return bytes;
    if (plainId(stored)) return stored;
    return std::nullopt;
}

std::optional<std::string> deviceId(const Json::Value& items) {
    if (!items.isObject()) return std::nullopt;
    const Json::Value* v = items.find(kDeviceIdItem, kDeviceIdItem + std::strlen(kDeviceIdItem));
    if (v == nullptr || !v->isString()) return std::nullopt;
    const std::string stored = v->asString();
    if (auto bytes = base64Decode(stored); bytes && deviceIdForm(*bytes)) return bytes;
    if (deviceIdForm(stored)) return stored;
    return std::nullopt;
}

std::optional<std::string> misfitDeviceId(const Json::Value& items) {
    if (!items.isObject() || deviceId(items)) return std::nullopt;
    const Json::Value* v = items.find(kDeviceIdItem, kDeviceIdItem + std::strlen(kDeviceIdItem));
    if (v == nullptr) return std::nullopt;
    if (!v->isString()) return std::string("is not text");
    const std::string stored = v->asString();
    if (stored.empty()) return std::nullopt;
    const auto bytes = base64Decode(stored);
    return "is not a device id (" + std::to_string(bytes ? bytes->size() : stored.size()) +
           " bytes)";
}

std::string encodeItem(std::string_view bytes) {
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t n = std::min<size_t>(3, bytes.size() - i);
        uint32_t v = 0;
        for (size_t k = 0; k < 3; ++k)
            v = v << 8 | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
        for (size_t k = 0; k < 4; ++k)
            out.push_back(k <= n ? kBase64[(v >> (18 - 6 * k)) & 63] : '=');
    }
    return out;
}

}  // namespace keychain
