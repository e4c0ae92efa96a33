#include "mapsdk/engine/NQEDataManager.h"

#include <cstdint>
#include <mutex>

#include "mapengine/data/download/GeometryPackage.h"
#include "mapengine/data/manager/DataManager.h"
#include "mapengine/data/style/StylePackage.h"
#include "mapengine/map/view/MapView.h"

namespace {

void snapshot(const std::vector<std::string> VodizIva::DataManager::*list,
              std::vector<std::string>& out) {
    VodizIva::DataManager& dm = VodizIva::DataManager::getInstance();
    // A rescan swaps the lists under this lock; copying under it never sees a list half gone.
    std::lock_guard<std::recursive_mutex> g(dm.mutex);
    const std::vector<std::string>& files = dm.*list;
    out.insert(out.end(), files.begin(), files.end());
}

}  // namespace

int NQEMapPackageInfo::cityIdOf(const std::string& name) {
    // FNV-1a over the UTF-8 bytes.
    uint32_t h = 2166136261u;
    for (unsigned char c : name) h = (h ^ c) * 16777619u;
    return int(h);
}

void NQEMapPackageInfo::encode(ns::KeyedArchiver& c) const {
    c.encodeString("uniqueName", uniqueName);
    c.encodeString("province", province);
    c.encodeString("provinceSpell", provinceSpell);
    c.encodeString("provinceShort", provinceShort);
    c.encodeString("name", name);
    c.encodeString("nameSpell", nameSpell);
    c.encodeString("nameShort", nameShort);
    c.encodeDouble("centerX", centerX);
    c.encodeDouble("centerY", centerY);
    c.encodeInt32("zoom", zoom);
    c.encodeInt32("version", version);
    c.encodeInt32("cityId", cityId);
    c.encodeString("subversion", subversion);
}

bool NQEMapPackageInfo::init(ns::KeyedUnarchiver& d) {
    uniqueName = d.decodeString("uniqueName");
    province = d.decodeString("province");
    provinceSpell = d.decodeString("provinceSpell");
    provinceShort = d.decodeString("provinceShort");
    name = d.decodeString("name");
    nameSpell = d.decodeString("nameSpell");
    nameShort = d.decodeString("nameShort");
    centerX = d.decodeDouble("centerX");
    centerY = d.decodeDouble("centerY");
    zoom = d.decodeInt32("zoom");
    version = d.decodeInt32("version");
    cityId = d.decodeInt32("cityId");
    subversion = d.decodeString("subversion");
    return true;
}

bool NQEDataManager::refreshWithDataPath(const std::string& path) {
    return VodizIva::DataManager::getInstance().refresh(path, "") == 1;
}

bool NQEDataManager::hasResources() {
    return !VodizIva::DataManager::getInstance().getPaths()->resourcePath.empty();
}

void NQEDataManager::getSupportedMapPackages(std::vector<std::string>& out) {
    snapshot(&VodizIva::DataManager::supportedFiles, out);
}

void NQEDataManager::getUnSupportedMapPackages(std::vector<std::string>& out) {
    snapshot(&VodizIva::DataManager::unsupportedFiles, out);
}

int NQEDataManager::getMapPackageInfo(const std::string& path, NQEMapPackageInfo& info) {
    VodizIva::PkgMetaInfo meta;
    const int result = VodizIva::GeometryPackage::getPkgMeta(path, meta);
    info.uniqueName = meta.uniqueName;
    info.province = meta.province;
    info.provinceSpell = meta.provinceSpell;
    info.provinceShort = meta.provinceShort;
    info.name = meta.name;
    info.nameSpell = meta.nameSpell;
    info.nameShort = meta.nameShort;
    info.centerX = meta.centerX;
    info.centerY = meta.centerY;
    info.zoom = meta.zoom;
    info.version = meta.version;
    info.subversion = meta.subversion;
    info.cityId = NQEMapPackageInfo::cityIdOf(meta.name);
    return result;
}

std::string NQEVersion::version() {
    return mapengine::MapView::getVersion();
}
