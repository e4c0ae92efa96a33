#include <string>

#include "mapengine/data/io/CompoundFile.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    auto* s = new VodizIva::VectorStream();
    s->setData(std::string(reinterpret_cast<const char*>(data), size));
    VodizIva::CompoundFile file;
    if (!file.open(s)) {
        delete s;
        return 0;
    }
    std::string out;
    for (const char* name : {"city.bnd", "city.meta", "style_h.sym", ""}) {
        file.loadFile(name, out);
        if (VodizIva::Stream* w = file.openSubFile(name, false)) {
            char buf[64];
            while (w->readBytes(buf, sizeof buf) > 0) {
            }
            delete w;
        }
    }
    return 0;
}
