#pragma once

#include <string>
#include <vector>

#include "mapengine/framework/io/Stream.h"

namespace VodizIva {

class GeometryLayer;

// The 16-byte header of a tile payload. A new header written alone is the empty-tile block.
class TileInfo {
  public:
    static constexpr int kMagic = static_cast<int>(0xC5A6ADD9u);

    int read(Stream& s);
    int write(Stream& s) const;
    int isValid() const { return magic == kMagic; }

    int magic = kMagic;
    int version = 1;
    int segmentCount = 0;
    int reserved = 0;
};

// The 24-byte descriptor in front of each segment body. Uncompressed size comes first.
class SegmentInfo {
  public:
    enum Kind { GEOMETRY = 1, IMAGE = 4 };
    enum Compression { STORED = 0, ZLIB = 1, LZMA = 2, LZ4 = 3 };

    int read(Stream& s);
    int write(Stream& s) const;

    int kind = 0;
    int uncompressedSize = 0;
    int storedSize = 0;
    int reserved = 0;
    int compression = 0;
    int layerCount = 0;
};

// Decodes a tile payload into geometry layers and an image. Buffers are reused between calls;
// one thread at a time.
class TilePackage {
  public:
    // 1 for a well-formed block; 0 for a wrong magic (layers and image untouched) and for a
    // block whose segments do not decode whole (the layers then hold what decoded last).
    int loadData(Stream& stream, std::vector<GeometryLayer*>& layers, std::string& image);
    // A block held whole in memory, decoded by a decoder of its own as loadData decodes it.
    static int loadPayload(const std::string& payload, std::vector<GeometryLayer*>& layers,
                           std::string& image);
    // Payloads loaded so far, by every decoder.
    static int loadsForTesting();
    int loadGeometryLayer(Stream& stream, std::vector<GeometryLayer*>& layers,
                          const SegmentInfo& info);
    // Decompresses into `out` (position 0 afterwards). 0 for an unknown code or a body that
    // does not decode to exactly the announced size (`out` then empty).
    int loadCompress(const SegmentInfo& info, const std::string& stored, VectorStream& out);

  private:
    TileInfo info_;
    VectorStream decoded_;
    std::string stored_;
};

}  // namespace VodizIva
