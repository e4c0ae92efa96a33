#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "mapengine/data/layer/BoundUtil.h"
#include "mapengine/data/layer/DataPackageFile.h"
#include "mapengine/data/layer/GeometryLayer.h"
#include "mapengine/data/style/Symbolizer.h"

// The input is a whole package container, opened from a file as the geometry package does.
extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    static const std::string path = "/tmp/zuvo-fuzz-package-" + std::to_string(::getpid()) + ".vec";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    VodizIva::DataPackageFile pkg;
    if (pkg.open(path) == 1) {
        VodizIva::SymbolizerCache symbols;
        std::vector<VodizIva::GeometryLayer*> out;
        for (int level : {12, 16, 18}) {
            VodizIva::Bound b;
            VodizIva::BoundUtil::calcBound(b, 402000 >> (level - 10), 302000 >> (level - 10),
                                           level);
            pkg.queryGeometry(out, b, level, -1, nullptr, symbols, nullptr);
            for (VodizIva::GeometryLayer* l : out) delete l;
            out.clear();
        }
        for (auto& [k, s] : symbols) delete s;
    }
    std::remove(path.c_str());
    return 0;
}
