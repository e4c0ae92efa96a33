#include <string>

#include "mapengine/data/io/TextMarkLoader.h"
#include "mapengine/framework/geometry/TextMarkLayer.h"
#include "mapengine/framework/io/Stream.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    auto* s = new VodizIva::VectorStream();
    s->setData(std::string(reinterpret_cast<const char*>(data), size));
    VodizIva::TextMarkLoader loader;
    loader.loadBytes(s);
    for (int key : {0, 1, 7, 12345, -1})
        for (int level = 0; level < 20; level += 5) delete loader.getAnchor("default", key, level);
    return 0;
}
