#include "Common/Log/LogCodec.h"

#include <zlib.h>

#include <cmath>

#include "Common/Util/QMDataExtensions.h"

namespace logcodec {

std::string gzip(std::string_view bytes) {
    z_stream z{};
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    std::string out(deflateBound(&z, static_cast<uLong>(bytes.size())) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return rc == Z_STREAM_END ? out : std::string();
}

std::optional<std::string> gunzip(std::string_view bytes, size_t limit) {
    z_stream z{};
    if (inflateInit2(&z, 31) != Z_OK) return std::nullopt;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    std::string out;
    char chunk[16384];
    int rc = Z_OK;
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(chunk);
        z.avail_out = sizeof chunk;
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) break;
        out.append(chunk, sizeof chunk - z.avail_out);
        if (out.size() > limit) rc = Z_MEM_ERROR;
        if (rc == Z_OK && z.avail_in == 0 && z.avail_out != 0) rc = Z_BUF_ERROR;
    }
    inflateEnd(&z);
    if (rc != Z_STREAM_END) return std::nullopt;
    return out;
}

std::string encryDataWithBase64AndMoveBits(std::string_view bytes) {
    return base64Encoding(encodeData(bytes));
}

std::string decryDataWithBase64AndMoveBits(std::string_view text) {
    return decodeData(dataWithBase64EncodedString(text));
}

std::string ringShiftLeftToEncrypt(std::string_view text) {
    return encryDataWithBase64AndMoveBits(text);
}

std::optional<std::string> ringShiftRightToDecrypt(std::string_view line) {
    std::string bytes = decryDataWithBase64AndMoveBits(line);
    if (!isValidUtf8(bytes)) return std::nullopt;
    return bytes;
}

std::string packedPayload(std::string_view json) {
    return encryDataWithBase64AndMoveBits(gzip(json));
}

std::optional<std::string> unpackPayload(std::string_view info) {
    return gunzip(decryDataWithBase64AndMoveBits(info));
}

bool isValidUtf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        size_t n = 0;
        uint32_t cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            n = 1, cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            n = 2, cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            n = 3, cp = c & 0x07;
        } else {
            return false;
        }
        if (i + n >= s.size()) return false;
        for (size_t k = 1; k <= n; ++k) {
            const auto d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        static constexpr uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += n + 1;
    }
    return true;
}

namespace {

double factorOf(int precision) {
    double f = 1.0;
    for (int i = 0; i < precision; ++i) f *= 10.0;
    return f;
}

void emit(std::string& out, uint64_t e) {
    while (e >= 32) {
        out.push_back(static_cast<char>((e & 31) + 95));
        e >>= 5;
    }
    out.push_back(static_cast<char>(e + 63));
}

// One zig-zagged value of 5-bit groups from `pos`; false when the text ends inside it.
bool take(std::string_view text, size_t& pos, uint64_t& result) {
    result = 0;
    unsigned shift = 0;
    for (;;) {
        if (pos >= text.size() || shift > 63) return false;
        const int c = static_cast<unsigned char>(text[pos++]);
        result |= static_cast<uint64_t>((c - 63) & 31) << shift;
        shift += 5;
        if (c <= 94) return true;
    }
}

}  // namespace

std::string encodePointsWithPrecision(const std::vector<double>& values, int precision) {
    const double f = factorOf(precision);
    std::string out;
    int32_t prev = 0;
    for (double v : values) {
        const double scaled = std::trunc(f * v);
        const int32_t cur = std::isfinite(scaled) && std::fabs(scaled) < 2147483647.0
                                ? static_cast<int32_t>(scaled)
                                : 0;
        const int32_t d =
            static_cast<int32_t>(static_cast<uint32_t>(cur) - static_cast<uint32_t>(prev));
        const uint32_t e = (static_cast<uint32_t>(d) << 1) ^ static_cast<uint32_t>(d >> 31);
        emit(out, e);
        prev = cur;
    }
    return out;
}

std::string encodeLongPointsWithPrecision(const std::vector<int64_t>& values, int precision) {
    const double f = factorOf(precision);
    std::string out;
    int64_t prev = 0;
    for (int64_t v : values) {
        const double scaled = std::trunc(f * static_cast<double>(v));
        const int64_t cur = std::fabs(scaled) < 9.2e18 ? static_cast<int64_t>(scaled) : 0;
        const int64_t d =
            static_cast<int64_t>(static_cast<uint64_t>(cur) - static_cast<uint64_t>(prev));
        const uint64_t e = (static_cast<uint64_t>(d) << 1) ^ static_cast<uint64_t>(d >> 63);
        emit(out, e);
        prev = cur;
    }
    return out;
}

std::vector<double> decodePointsWithPrecision(std::string_view text, int precision) {
    const double f = factorOf(precision);
    std::vector<double> out;
    size_t pos = 0;
    uint32_t sum = 0;
    uint64_t r = 0;
    while (take(text, pos, r)) {
        const auto result = static_cast<uint32_t>(r);
        sum += (result >> 1) ^ (0u - (result & 1u));
        out.push_back(static_cast<int32_t>(sum) / f);
    }
    return out;
}

std::vector<int64_t> decodeLongPointsWithPrecision(std::string_view text, int precision) {
    const double f = factorOf(precision);
    std::vector<int64_t> out;
    size_t pos = 0;
    uint64_t sum = 0;
    uint64_t r = 0;
    while (take(text, pos, r)) {
        sum += (r >> 1) ^ (0ull - (r & 1ull));
        out.push_back(static_cast<int64_t>(static_cast<double>(static_cast<int64_t>(sum)) / f));
    }
    return out;
}

}  // namespace logcodec
