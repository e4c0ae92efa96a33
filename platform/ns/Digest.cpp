#include "platform/ns/Digest.h"

#include <openssl/evp.h>

#include <cstdio>
#include <memory>
#include <mutex>
#include <random>

namespace ns::digest {
namespace {

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

std::optional<std::string> aes(std::string_view in, std::string_view key, bool encrypt) {
    unsigned char k[16] = {};
    for (size_t i = 0; i < 16 && i < key.size(); ++i) k[i] = uint8_t(key[i]);
    const unsigned char iv[16] = {};
    CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!ctx || EVP_CipherInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, k, iv, encrypt) != 1) {
        return std::nullopt;
    }
    std::string out(in.size() + 32, '\0');
    int n1 = 0, n2 = 0;
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    if (EVP_CipherUpdate(ctx.get(), o, &n1, reinterpret_cast<const unsigned char*>(in.data()),
                         int(in.size())) != 1 ||
        EVP_CipherFinal_ex(ctx.get(), o + n1, &n2) != 1) {
        return std::nullopt;
    }
    out.resize(size_t(n1 + n2));
    return out;
}

struct RandomState {
    std::mutex mutex;
    std::mt19937_64 engine{std::random_device{}()};
};

RandomState& randomState() {
    static RandomState s;
    return s;
}

}  // namespace

std::string md5Hex(std::string_view bytes) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(bytes.data(), bytes.size(), md, &len, EVP_md5(), nullptr);
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned i = 0; i < len; ++i) {
        hex.push_back(kHex[md[i] >> 4]);
        hex.push_back(kHex[md[i] & 15]);
    }
    return hex;
}

std::optional<std::string> aes128Encrypt(std::string_view plain, std::string_view key) {
    return aes(plain, key, true);
}

std::optional<std::string> aes128Decrypt(std::string_view cipher, std::string_view key) {
    return aes(cipher, key, false);
}

std::string base64Encode(std::string_view bytes) {
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    int n =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                        reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()));
    out.resize(size_t(n));
    return out;
}

std::optional<std::string> base64Decode(std::string_view text) {
    std::string clean;
    for (char c : text) {
        if (c != ' ' && c != '\n' && c != '\r' && c != '\t') clean.push_back(c);
    }
    if (clean.size() % 4 != 0) return std::nullopt;
    std::string out(clean.size() / 4 * 3 + 1, '\0');
    int n =
        EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                        reinterpret_cast<const unsigned char*>(clean.data()), int(clean.size()));
    if (n < 0) return std::nullopt;
    // EVP_DecodeBlock counts the padding as zero bytes.
    size_t len = size_t(n);
    if (!clean.empty() && clean.back() == '=') --len;
    if (clean.size() >= 2 && clean[clean.size() - 2] == '=') --len;
    out.resize(len);
    return out;
}

std::string uuidString() {
    uint64_t hi, lo;
    {
        RandomState& s = randomState();
        std::lock_guard<std::mutex> g(s.mutex);
        hi = s.engine();
        lo = s.engine();
    }
    hi = (hi & 0xFFFFFFFFFFFF0FFFull) | 0x0000000000004000ull;
    lo = (lo & 0x3FFFFFFFFFFFFFFFull) | 0x8000000000000000ull;
    char buf[40];
    snprintf(buf, sizeof buf, "%08X-%04X-%04X-%04X-%012llX", unsigned(hi >> 32),
             unsigned((hi >> 16) & 0xFFFF), unsigned(hi & 0xFFFF), unsigned(lo >> 48),
             static_cast<unsigned long long>(lo & 0xFFFFFFFFFFFFull));
    return buf;
}

uint32_t fnv1a32(std::string_view bytes) {
    uint32_t h = 2166136261u;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 16777619u;
    }
    return h;
}

void Random::seed(uint64_t seed) {
    RandomState& s = randomState();
    std::lock_guard<std::mutex> g(s.mutex);
    s.engine.seed(seed);
}

uint32_t Random::uniform(uint32_t bound) {
    if (bound == 0) return 0;
    RandomState& s = randomState();
    std::lock_guard<std::mutex> g(s.mutex);
    return std::uniform_int_distribution<uint32_t>(0, bound - 1)(s.engine);
}

double Random::unit() {
    RandomState& s = randomState();
    std::lock_guard<std::mutex> g(s.mutex);
    return std::uniform_real_distribution<double>(0.0, 1.0)(s.engine);
}

}  // namespace ns::digest
