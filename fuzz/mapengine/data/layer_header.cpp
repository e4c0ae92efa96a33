#include <memory>
#include <string>
#include <vector>

#include "mapengine/data/index/DPSTRtree.h"
#include "mapengine/data/storage/FeatureStorage.h"
#include "mapengine/framework/geometry/Feature.h"
#include "mapengine/framework/io/Stream.h"

// A layer header, then feature records read with its field dictionary until the bytes run out.
extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    VodizIva::VectorStream s;
    s.setData(std::string(reinterpret_cast<const char*>(data), size));
    VodizIva::LayerHeader header;
    if (!header.read(s) || header.getCompressInfo() == nullptr) return 0;
    std::vector<int> keys;
    if (header.getRtree() != nullptr)
        header.getRtree()->query(keys, VodizIva::Bound(-1e7f, 1e7f, -1e7f, 1e7f), 16);
    const VodizIva::Bound query(0, 100000, 0, 100000);
    for (int i = 0; i < 64 && s.remaining() > 0 && !s.hasError(); ++i) {
        const unsigned before = s.position();
        std::unique_ptr<VodizIva::Feature> f(
            VodizIva::FeatureStorage::read(s, header.getCompressInfo(), query, 12 + i % 8));
        if (s.position() == before) break;
    }
    return 0;
}
