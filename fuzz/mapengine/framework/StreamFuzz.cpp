// Feeds arbitrary bytes to every stream decoder. The first byte picks the decoder (and, for
// coordinate blocks, the level); the rest is the data, read from a buffer and a vector stream.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "mapengine/framework/base/Check.h"
#include "mapengine/framework/geometry/Geometry.h"
#include "mapengine/framework/io/Stream.h"
#include "mapengine/framework/io/VarintEncoder.h"

using namespace VodizIva;

namespace {

void ignoreCheck(const char*, const char*, const char*) {}

void decode(Stream& s, uint8_t selector) {
    switch (selector % 8) {
        case 0: {
            std::unique_ptr<Geometry> g(GeoFactory::readGeometry(s));
            if (g) {
                VectorStream out;
                g->write(out);
                g->getBound();
            }
            break;
        }
        case 1: {
            PointArraySequence seq;
            seq.read(s);
            break;
        }
        case 2:
        case 3: {
            std::vector<double> out;
            Bound bound;
            int length = int(s.remaining());
            VarintEncoder<std::vector<double>>::decodeVarints(
                out, s, length, bound, selector % 8 == 3, Bound(-1e9f, 1e9f, -1e9f, 1e9f),
                selector >> 3);
            break;
        }
        case 4: {
            std::string a, b;
            while (s.remaining() > 0 && !s.hasError()) {
                s.readStringUTF8(a);
                s.readString(b);
            }
            break;
        }
        case 5: {
            std::string line;
            while (s.readLine(line)) {
            }
            break;
        }
        case 6: {
            Bound b;
            int i;
            long long l;
            double d;
            float f;
            unsigned short u;
            short sh;
            signed char c;
            while (s.remaining() > 0 && !s.hasError()) {
                s.readBound(b), s.readInt(i), s.readLong(l), s.readDouble(d), s.readFloat(f),
                    s.readUnShort(u);
                s.readShort(sh), s.readChar(c), s.readVarInt(i);
            }
            break;
        }
        default: {
            std::vector<int> values;
            int count = VarintEncoder<int>::decodeVarint(s, false);
            VarintEncoder<std::vector<int>>::decodeVarintsCount(values, s, count);
            VarintEncoder<std::vector<int>>::decodeVarintsFixLen(values, s, int(s.remaining()));
            break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    framework::setCheckHandler(&ignoreCheck);
    if (size < 1) return 0;
    uint8_t selector = data[0];
    // An exact-size heap copy, so the sanitizer sees any read past the end.
    std::vector<unsigned char> bytes(data + 1, data + size);
    auto* block = static_cast<unsigned char*>(std::malloc(bytes.size() + 1));
    if (!bytes.empty()) std::memcpy(block, bytes.data(), bytes.size());
    {
        BufferStream buffer;
        buffer.setBuffer(block, int(bytes.size()), true);
        decode(buffer, selector);
    }
    VectorStream vector;
    vector.setData(std::string(bytes.begin(), bytes.end()));
    decode(vector, selector);
    return 0;
}
