#include <string>

#include "mapengine/data/style/StylePackage.h"
#include "mapengine/data/style/Symbolizer.h"
#include "mapengine/framework/io/Stream.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    // The whole input as one symbolizer record, then as a style file.
    VodizIva::VectorStream record;
    record.setData(bytes);
    delete VodizIva::Symbolizer::readStatic(record);
    auto* s = new VodizIva::VectorStream();
    s->setData(bytes);
    VodizIva::StylePackage package;
    if (!package.Open(s)) return 0;
    VodizIva::SymbolizerCache cache;
    for (const char* code : {"park", "road", "land", ""})
        for (int kind = 0; kind < 3; ++kind) package.getSymbolizer(cache, code, 15, kind);
    for (auto& [k, v] : cache) delete v;
    return 0;
}
