#include <string>

#include "mapengine/data/manager/DataManager.h"
#include "mapengine/data/style/StylePackage.h"
#include "mapengine/framework/io/Stream.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    VodizIva::VectorStream s;
    s.setData(bytes);
    VodizIva::CityGeos geos;
    if (geos.read(s))
        for (int level = 0; level < 20; level += 4) {
            geos.isInCity(VodizIva::Bound(0, 100, 0, 100), level, true);
            geos.isInCity(VodizIva::Bound(0, 100, 0, 100), level, false);
        }
    VodizIva::VectorStream list;
    list.setData(bytes);
    VodizIva::CityBound city;
    while (city.read(list)) {
    }
    VodizIva::VectorStream meta;
    meta.setData(bytes);
    VodizIva::PkgMetaInfo info;
    info.read(&meta);
    return 0;
}
