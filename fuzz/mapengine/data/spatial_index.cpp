#include <string>
#include <vector>

#include "mapengine/data/index/DPSTRtree.h"
#include "mapengine/framework/io/Stream.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    VodizIva::VectorStream s;
    s.setData(std::string(reinterpret_cast<const char*>(data), size));
    VodizIva::DPSTRtree tree;
    tree.read(s);
    std::vector<int> out;
    for (int level = 0; level < 20; level += 3)
        tree.query(out, VodizIva::Bound(-1e6f, 1e6f, -1e6f, 1e6f), level);
    return 0;
}
