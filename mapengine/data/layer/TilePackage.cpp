#include "mapengine/data/layer/TilePackage.h"

#include <atomic>

#include "mapengine/data/io/BlockDecoder.h"
#include "mapengine/data/layer/GeometryLayer.h"

namespace VodizIva {

namespace {
// No real tile decodes to anywhere near this, so a larger announced size is a corrupt descriptor,
// refused before any memory is taken for it. The bound is absolute rather than a ratio to the
// stored size: very repetitive layers legitimately compress by thousands to one.
constexpr int kMaxDecodedBytes = 64 << 20;

std::atomic<int> loads{0};
}  // namespace

int TilePackage::loadsForTesting() {
    return loads.load();
}

int TileInfo::read(Stream& s) {
    return s.readInt(magic) && s.readInt(version) && s.readInt(segmentCount) && s.readInt(reserved);
}

int TileInfo::write(Stream& s) const {
    s.writeInt(magic);
    s.writeInt(version);
    s.writeInt(segmentCount);
    s.writeInt(reserved);
    return 1;
}

int SegmentInfo::read(Stream& s) {
    return s.readInt(kind) && s.readInt(uncompressedSize) && s.readInt(storedSize) &&
           s.readInt(reserved) && s.readInt(compression) && s.readInt(layerCount);
}

int SegmentInfo::write(Stream& s) const {
    s.writeInt(kind);
    s.writeInt(uncompressedSize);
    s.writeInt(storedSize);
    s.writeInt(reserved);
    s.writeInt(compression);
    s.writeInt(layerCount);
    return 1;
}

int TilePackage::loadPayload(const std::string& payload, std::vector<GeometryLayer*>& layers,
                             std::string& image) {
    VectorStream in;
    in.setData(payload);
    return TilePackage().loadData(in, layers, image);
}

int TilePackage::loadData(Stream& stream, std::vector<GeometryLayer*>& layers, std::string& image) {
    ++loads;
    stream.clearError();
    stream.setPosition(0);
    if (!info_.read(stream) || !info_.isValid()) return 0;
    if (info_.segmentCount < 0) return 0;
    for (int i = 0; i < info_.segmentCount; ++i) {
        SegmentInfo seg;
        if (!seg.read(stream) || seg.storedSize < 0 ||
            static_cast<unsigned>(seg.storedSize) > stream.remaining())
            return 0;
        if (seg.kind == SegmentInfo::GEOMETRY) {
            if (!loadGeometryLayer(stream, layers, seg)) return 0;
        } else if (seg.kind == SegmentInfo::IMAGE) {
            image.resize(seg.storedSize);
            if (seg.storedSize > 0 && stream.readBytes(image.data(), seg.storedSize) !=
                                          static_cast<unsigned>(seg.storedSize))
                return 0;
        } else {
            // Skipping an unknown segment by its stored size keeps the next descriptor in step.
            stream.setPosition(stream.position() + static_cast<unsigned>(seg.storedSize));
        }
    }
    return 1;
}

int TilePackage::loadGeometryLayer(Stream& stream, std::vector<GeometryLayer*>& layers,
                                   const SegmentInfo& info) {
    deleteLayers(layers);
    if (info.storedSize < 0 || static_cast<unsigned>(info.storedSize) > stream.remaining())
        return 0;
    stored_.resize(info.storedSize);
    if (info.storedSize > 0 &&
        stream.readBytes(stored_.data(), info.storedSize) != static_cast<unsigned>(info.storedSize))
        return 0;
    decoded_.close();
    if (!loadCompress(info, stored_, decoded_)) return 0;
    // A layer record takes at least five bytes (a code length and an int32 count).
    if (info.layerCount < 0 || static_cast<unsigned>(info.layerCount) > decoded_.size() / 5 + 1)
        return 0;
    decoded_.clearError();
    for (int i = 0; i < info.layerCount; ++i) {
        auto* layer = new GeometryLayer();
        const int ok = layer->read(decoded_);
        layers.push_back(layer);
        if (!ok || decoded_.hasError()) return 0;
    }
    return 1;
}

int TilePackage::loadCompress(const SegmentInfo& info, const std::string& stored,
                              VectorStream& out) {
    out.close();
    const int code = info.compression;
    if (code == SegmentInfo::STORED) {
        out.setData(stored);
        return 1;
    }
    if (code < 1 || code > 3) return 0;
    const int want = info.uncompressedSize;
    if (want < 0 || want > kMaxDecodedBytes) return 0;
    out.resize(want);
    const bool ok =
        decodeBlock(code, reinterpret_cast<const unsigned char*>(stored.data()), stored.size(),
                    reinterpret_cast<unsigned char*>(out.getBuffer()), size_t(want));
    if (!ok) {
        out.close();
        return 0;
    }
    out.setPosition(0);
    return 1;
}

}  // namespace VodizIva
