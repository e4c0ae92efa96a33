#pragma once

#include <string>
#include <vector>

namespace VodizIva {

class Stream;
class Bound;

// Varints are unsigned 32-bit values in 7-bit groups, low group first, at most five bytes; zigzag
// maps signed values to unsigned ones (-1 -> 1, 1 -> 2). Block decoders keep their scratch on the
// calling thread, so pool workers may decode at the same time.
namespace varint {
int encodeVarint(Stream& stream, int value, bool zigzag);
int decodeVarint(Stream& stream, bool zigzag);
void saveDiffVarsPnt(std::vector<double>& values);
void readDiffVarsPnt(std::vector<double>& values);
int encodeVarints(const std::vector<double>& values, Stream& stream, bool zigzag);
int encodeVarints(const std::vector<int>& values, Stream& stream, bool zigzag);
int decodeVarintsCount(std::vector<double>& values, Stream& stream, int count);
int decodeVarintsCount(std::vector<int>& values, Stream& stream, int count);
int decodeVarintsFixLen(std::vector<int>& values, Stream& stream, int byteLength);
int decodeVarints(std::vector<double>& out, Stream& stream, int byteLength);
int decodeVarints(std::vector<double>& out, Stream& stream, int byteLength, Bound& bound,
                  bool levelled, const Bound& clip, int level);
}  // namespace varint

template <typename T>
class VarintEncoder {
  public:
    static int encodeVarint(Stream& stream, int value, bool zigzag) {
        return varint::encodeVarint(stream, value, zigzag);
    }
    static int decodeVarint(Stream& stream, bool zigzag) {
        return varint::decodeVarint(stream, zigzag);
    }
    static void saveDiffVarsPnt(std::vector<double>& values) { varint::saveDiffVarsPnt(values); }
    static void readDiffVarsPnt(std::vector<double>& values) { varint::readDiffVarsPnt(values); }
    template <typename V>
    static int encodeVarints(const V& values, Stream& stream, bool zigzag) {
        return varint::encodeVarints(values, stream, zigzag);
    }
    template <typename V>
    static int decodeVarintsCount(V& values, Stream& stream, int count) {
        return varint::decodeVarintsCount(values, stream, count);
    }
    static int decodeVarintsFixLen(std::vector<int>& values, Stream& stream, int byteLength) {
        return varint::decodeVarintsFixLen(values, stream, byteLength);
    }
    static int decodeVarints(std::vector<double>& out, Stream& stream, int byteLength) {
        return varint::decodeVarints(out, stream, byteLength);
    }
    static int decodeVarints(std::vector<double>& out, Stream& stream, int byteLength, Bound& bound,
                             bool levelled, const Bound& clip, int level) {
        return varint::decodeVarints(out, stream, byteLength, bound, levelled, clip, level);
    }
};

class StringEncoder {
  public:
    // Skips `skip` bytes, then converts big-endian UTF-16 to UTF-8 into `out`.
    static void unicode_2_utf8(const std::string& bytes, int skip, std::string& out);
    // Returns a malloc'ed, zero-terminated UTF-8 text in `out` (the caller frees it).
    static int unicode_to_utf8(const unsigned char* bytes, int length, char*& out);
};

}  // namespace VodizIva
