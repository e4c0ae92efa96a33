#include <string>
#include <vector>

#include "mapengine/data/io/PageStore.h"
#include "mapengine/framework/io/Stream.h"

// First byte: method (1 zlib, 2 LZMA, 3 LZ4, other stored) and page budget; the rest: the store.
extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    if (size < 1) return 0;
    auto* s = new VodizIva::VectorStream();
    s->setData(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    unsigned capacity = 0;
    VodizIva::MemMgr* cache =
        VodizIva::openPagedStore(s, data[0] & 3, (data[0] >> 2) * 1024, capacity);
    if (cache == nullptr) return 0;
    VodizIva::CacheIO io(cache, capacity);
    std::vector<unsigned char> buf(4096);
    const unsigned limit = capacity < (1u << 22) ? capacity : (1u << 22);
    for (unsigned at = 0; at < limit; at += 4096) io.readBytes(buf.data(), 4096);
    io.setPosition(0);
    io.readBytes(buf.data(), 16);
    return 0;
}
