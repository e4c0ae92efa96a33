#include "Common/Util/QMDataExtensions.h"

#include <openssl/evp.h>

#include <cctype>
#include <cstring>
#include <memory>

#include "Common/Util/QMStringExtensions.h"
#include "platform/ns/Digest.h"

namespace {

constexpr std::string_view kBase64Alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::optional<std::string> aes256(std::string_view in, std::string_view keyText, bool encrypt) {
    unsigned char key[33] = {};
    std::memcpy(key, keyText.data(), std::min<size_t>(keyText.size(), 32));
    const unsigned char iv[16] = {};
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                        EVP_CIPHER_CTX_free);
    if (!ctx ||
        EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, key, iv, encrypt ? 1 : 0) != 1)
        return std::nullopt;
    std::string out(in.size() + 16, '\0');
    int n = 0, tail = 0;
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    if (EVP_CipherUpdate(ctx.get(), o, &n, reinterpret_cast<const unsigned char*>(in.data()),
                         int(in.size())) != 1 ||
        EVP_CipherFinal_ex(ctx.get(), o + n, &tail) != 1)
        return std::nullopt;
    out.resize(size_t(n + tail));
    return out;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 0;
}

}  // namespace

std::string stringByGeneratingMD5Hash(std::string_view bytes) {
    return ns::digest::md5Hex(bytes);
}

std::string stringByGeneratingMD5HashUsingUpperCase(std::string_view bytes, bool upperCase) {
    std::string hex = ns::digest::md5Hex(bytes);
    if (upperCase) {
        for (char& c : hex) c = char(std::toupper(static_cast<unsigned char>(c)));
    }
    return hex;
}

std::optional<Json::Value> dataJSONObject(std::string_view bytes) {
    return JSONObject(bytes);
}

std::optional<std::string> AES256EncryptWithKey(std::string_view bytes, std::string_view key) {
    return aes256(bytes, key, true);
}
std::optional<std::string> AES256DecryptWithKey(std::string_view bytes, std::string_view key) {
    return aes256(bytes, key, false);
}
std::optional<std::string> AES128EncryptWithKey(std::string_view bytes, std::string_view key) {
    return ns::digest::aes128Encrypt(bytes, key);
}
std::optional<std::string> AES128DecryptWithKey(std::string_view bytes, std::string_view key) {
    return ns::digest::aes128Decrypt(bytes, key);
}

std::optional<std::string> stringAES256EncryptWithKey(std::string_view utf8, std::string_view key) {
    auto cipher = AES256EncryptWithKey(utf8, key);
    if (!cipher) return std::nullopt;
    return base64Encoding(*cipher);
}

std::optional<std::string> stringAES256DecryptWithKey(std::string_view base64,
                                                      std::string_view key) {
    return AES256DecryptWithKey(dataWithBase64EncodedString(base64), key);
}

std::string base64Encoding(std::string_view bytes) {
    return ns::digest::base64Encode(bytes);
}

std::string base64EncodingWithLineLength(std::string_view bytes, size_t lineLength) {
    const std::string plain = ns::digest::base64Encode(bytes);
    if (lineLength == 0) return plain;
    std::string out;
    size_t sinceBreak = 0;
    for (size_t i = 0; i < plain.size(); i += 4) {
        out.append(plain, i, 4);
        sinceBreak += 4;
        if (sinceBreak >= lineLength) {
            out.push_back('\n');
            sinceBreak = 0;
        }
    }
    return out;
}

std::string dataWithBase64EncodedString(std::string_view text) {
    std::string clean;
    bool padded = false;
    for (char c : text) {
        if (c == '=') {
            padded = true;
            break;
        }
        if (kBase64Alphabet.find(c) != std::string_view::npos) clean.push_back(c);
    }
    const size_t rest = clean.size() % 4;
    if (rest != 0) {
        if (!padded || rest == 1) {
            clean.resize(clean.size() - rest);
        } else {
            clean.append(4 - rest, '=');
        }
    }
    return ns::digest::base64Decode(clean).value_or("");
}

std::string hexString(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 0xF]);
    }
    return out;
}

std::optional<std::string> dataWithHexString(std::string_view hex) {
    if (hex.empty() || hex.size() % 2 != 0) return std::nullopt;
    std::string out;
    out.reserve(hex.size() / 2);
    for (size_t i = 0; i < hex.size(); i += 2)
        out.push_back(char(hexValue(hex[i]) * 16 + hexValue(hex[i + 1])));
    return out;
}

bool hasPrefixBytes(std::string_view data, const void* bytes, size_t length) {
    if (bytes == nullptr || length == 0 || data.size() < length) return false;
    return std::memcmp(data.data(), bytes, length) == 0;
}

bool hasSuffixBytes(std::string_view data, const void* bytes, size_t length) {
    if (bytes == nullptr || length == 0 || data.size() < length) return false;
    return std::memcmp(data.data() + data.size() - length, bytes, length) == 0;
}

std::string ringShiftLeftWithBitsCount(std::string_view data, unsigned n) {
    n %= 8;
    std::string out(data);
    if (n == 0) return out;
    for (char& c : out) {
        const auto b = static_cast<unsigned char>(c);
        c = char(uint8_t((b << n) | (b >> (8 - n))));
    }
    return out;
}

std::string ringShiftRightWithBitsCount(std::string_view data, unsigned n) {
    return ringShiftLeftWithBitsCount(data, 8 - (n % 9));
}
