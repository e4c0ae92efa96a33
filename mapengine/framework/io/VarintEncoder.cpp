#include "mapengine/framework/io/VarintEncoder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "mapengine/framework/geometry/Bound.h"
#include "mapengine/framework/io/Stream.h"

namespace VodizIva {
namespace varint {
namespace {

// Truncation toward zero; values beyond the 32-bit range (only corrupt data gets there) are
// clamped rather than left to undefined conversion.
inline int toInt32(double v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return int(-2147483647 - 1);
    return int(v);
}

inline int unzigzag(uint32_t r) {
    return int((r >> 1) ^ (0u - (r & 1u)));
}

// Reads `byteLength` bytes of `stream` into this thread's scratch block; false when the stream
// holds fewer.
bool copyBlock(Stream& stream, int byteLength, std::vector<unsigned char>& block) {
    if (byteLength < 0 || unsigned(byteLength) > stream.remaining()) {
        stream.markError();
        return false;
    }
    block.resize(size_t(byteLength) + 1);  // never empty, so data() is a valid block
    if (byteLength > 0 &&
        stream.readBytes(block.data(), unsigned(byteLength)) != unsigned(byteLength)) {
        stream.markError();
        return false;
    }
    return true;
}

template <typename V>
int decodeCount(V& values, Stream& stream, int count) {
    values.clear();
    // Every varint takes at least one byte: a count beyond the data is corrupt, not a reason to
    // allocate.
    if (count < 0 || unsigned(count) > stream.remaining()) {
        stream.markError();
        return 0;
    }
    values.reserve(size_t(count));
    for (int i = 0; i < count; ++i) values.push_back(decodeVarint(stream, true));
    return stream.hasError() ? 0 : 1;
}

template <typename V>
int encodeAll(const V& values, Stream& stream, bool zigzag) {
    int ok = 1;
    for (auto v : values) ok &= encodeVarint(stream, toInt32(double(v)), zigzag);
    return ok;
}

}  // namespace

int encodeVarint(Stream& stream, int value, bool zigzag) {
    int v = zigzag ? int((uint32_t(value) << 1) ^ uint32_t(value >> 31)) : value;
    return stream.writeVarInt(v);
}

int decodeVarint(Stream& stream, bool zigzag) {
    int r = 0;
    stream.readVarInt(r);
    return zigzag ? unzigzag(uint32_t(r)) : r;
}

void saveDiffVarsPnt(std::vector<double>& values) {
    int px = 0, py = 0;
    for (size_t i = 0; i + 1 < values.size(); i += 2) {
        int cx = toInt32(values[i]), cy = toInt32(values[i + 1]);
        values[i] -= px;
        values[i + 1] -= py;
        px = cx;
        py = cy;
    }
}

void readDiffVarsPnt(std::vector<double>& values) {
    double px = 0, py = 0;
    for (size_t i = 0; i + 1 < values.size(); i += 2) {
        values[i] = std::trunc(px) + values[i];
        values[i + 1] = std::trunc(py) + values[i + 1];
        px = values[i];
        py = values[i + 1];
    }
}

int encodeVarints(const std::vector<double>& values, Stream& stream, bool zigzag) {
    return encodeAll(values, stream, zigzag);
}
int encodeVarints(const std::vector<int>& values, Stream& stream, bool zigzag) {
    return encodeAll(values, stream, zigzag);
}
int decodeVarintsCount(std::vector<double>& values, Stream& stream, int count) {
    return decodeCount(values, stream, count);
}
int decodeVarintsCount(std::vector<int>& values, Stream& stream, int count) {
    return decodeCount(values, stream, count);
}

int decodeVarintsFixLen(std::vector<int>& values, Stream& stream, int byteLength) {
    values.clear();
    if (byteLength < 0 || unsigned(byteLength) > stream.remaining()) {
        stream.markError();
        return 0;
    }
    unsigned end = stream.position() + unsigned(byteLength);
    while (stream.position() < end && !stream.hasError())
        values.push_back(decodeVarint(stream, true));
    // A varint running past the H bytes means the framing is wrong.
    if (stream.position() != end) stream.markError();
    return stream.hasError() ? 0 : 1;
}

int decodeVarints(std::vector<double>& out, Stream& stream, int byteLength) {
    thread_local std::vector<unsigned char> block;
    if (!copyBlock(stream, byteLength, block)) return 0;
    BufferStream inner;
    inner.setBuffer(block.data(), byteLength, false);
    std::vector<double> result;
    double x = 0, y = 0;
    while (inner.position() < unsigned(byteLength) && !inner.hasError()) {
        x += decodeVarint(inner, true);
        y += decodeVarint(inner, true);
        result.push_back(x);
        result.push_back(y);
    }
    if (inner.hasError()) return 0;
    out.swap(result);
    return 1;
}

int decodeVarints(std::vector<double>& out, Stream& stream, int byteLength, Bound& bound,
                  bool levelled, const Bound& clip, int level) {
    if (!levelled) return decodeVarints(out, stream, byteLength);
    thread_local std::vector<unsigned char> block;
    if (!copyBlock(stream, byteLength, block)) return 0;
    BufferStream in;
    in.setBuffer(block.data(), byteLength, false);

    int headerLength = decodeVarint(in, false);
    std::vector<int> header;
    if (in.hasError() || !decodeVarintsFixLen(header, in, headerLength)) return 0;
    std::vector<long long> summed(header.size());
    long long running = 0;
    for (size_t i = 0; i < header.size(); ++i) summed[i] = running += header[i];
    if (summed.size() < 2) return 0;
    long long firstLevel = summed[0];
    long long levelCount = summed[1];
    if (levelCount < 0 || levelCount > (long long)summed.size() - 2) return 0;

    long long pointCount = (long long)uint32_t(decodeVarint(in, false));
    double x = decodeVarint(in, true);
    double y = decodeVarint(in, true);
    bound.merge(float(x), float(y));
    x += decodeVarint(in, true);
    y += decodeVarint(in, true);
    bound.merge(float(x), float(y));
    if (in.hasError()) return 0;
    if (!bound.intersect(clip)) return 0;

    long long k = std::clamp<long long>((long long)level - firstLevel + 1, 0, levelCount);
    long long selected = 0;
    for (long long i = 0; i < k; ++i) {
        if (summed[size_t(2 + i)] < 0) return 0;
        selected += summed[size_t(2 + i)];
    }
    size_t indexStart = size_t(2 + levelCount);
    if (selected > (long long)(summed.size() - indexStart)) return 0;
    // Each selected point needs two varints of at least one byte each.
    if (selected * 2 > (long long)in.remaining()) return 0;

    std::vector<long long> indices(summed.begin() + long(indexStart),
                                   summed.begin() + long(indexStart + selected));
    for (long long index : indices)
        if (index < 0 || index >= pointCount) return 0;
    std::vector<long long> sorted(indices);
    std::sort(sorted.begin(), sorted.end());

    std::vector<double> result(size_t(selected) * 2, 0.0);
    for (size_t i = 0; i < indices.size(); ++i) {
        x += decodeVarint(in, true);
        y += decodeVarint(in, true);
        // Rank of the index among the selected ones: its place in line order.
        size_t rank =
            size_t(std::upper_bound(sorted.begin(), sorted.end(), indices[i]) - sorted.begin()) - 1;
        result[2 * rank] = x;
        result[2 * rank + 1] = y;
    }
    if (in.hasError()) return 0;
    out.swap(result);
    return 1;
}

}  // namespace varint

void StringEncoder::unicode_2_utf8(const std::string& bytes, int skip, std::string& out) {
    out = "";
    if (int(bytes.size()) - skip <= 0) return;
    char* text = nullptr;
    unicode_to_utf8(reinterpret_cast<const unsigned char*>(bytes.data()) + skip,
                    int(bytes.size()) - skip, text);
    if (text != nullptr) out = text;
    std::free(text);
}

int StringEncoder::unicode_to_utf8(const unsigned char* bytes, int length, char*& out) {
    if (length < 0) length = 0;
    int units = length / 2;
    auto* text = static_cast<unsigned char*>(std::calloc(size_t(units) * 3 + 1, 1));
    out = reinterpret_cast<char*>(text);
    if (text == nullptr) return 0;
    size_t n = 0;
    for (int i = 0; i < units; ++i) {
        unsigned u = dpReadLittleUnShort(bytes, 2 * i);
        if (u <= 0x7F) {
            text[n++] = uint8_t(u);
        } else if (u <= 0x7FF) {
            text[n++] = uint8_t(0xC0 | (u >> 6));
            text[n++] = uint8_t(0x80 | (u & 0x3F));
        } else {
            // Surrogates are written one by one, as the stored texts expect.
            text[n++] = uint8_t(0xE0 | (u >> 12));
            text[n++] = uint8_t(0x80 | ((u >> 6) & 0x3F));
            text[n++] = uint8_t(0x80 | (u & 0x3F));
        }
    }
    return 1;
}

}  // namespace VodizIva
