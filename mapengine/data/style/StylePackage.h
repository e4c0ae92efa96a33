#pragma once

#include <string>
#include <unordered_map>

namespace VodizIva {

class Stream;
class StyleLayer;
class Symbolizer;

using SymbolizerCache = std::unordered_map<std::string, Symbolizer*>;

// A ".sym" style file: a trailer (name-table offset, layer-table offset, version, magic) points
// at the style names and the style layers; symbolizer records are read on first demand.
class StylePackage {
  public:
    static constexpr int kMagic = static_cast<int>(0x9F83336Du);

    StylePackage() = default;
    StylePackage(const StylePackage&) = delete;
    StylePackage& operator=(const StylePackage&) = delete;
    ~StylePackage() { close(); }

    // Takes the stream. 0 (and the package closed) for a wrong magic or tables that do not
    // read whole.
    int Open(Stream* stream);
    int Open(const std::string& path);
    int close();
    int containLayerCode(const std::string& code) const { return layers_.count(code) != 0; }
    // kind 0 geometry, 1 label, 2 arrow; `cache` owns what is read and keys it by code + name.
    Symbolizer* getSymbolizer(SymbolizerCache& cache, const std::string& code, int level, int kind);
    const StyleLayer* getStyleLayer(const std::string& code) const;
    int getVersion() const { return version_; }

  private:
    Stream* stream_ = nullptr;
    int version_ = 0;
    std::unordered_map<std::string, StyleLayer*> layers_;
    std::unordered_map<std::string, int> offsets_;
};

// The package meta record "city.meta": one comma-separated line of twelve fields.
class PkgMetaInfo {
  public:
    int read(Stream* stream);

    std::string uniqueName, province, provinceSpell, provinceShort, name, nameSpell, nameShort;
    float centerX = 0;
    float centerY = 0;
    int zoom = 0;
    int version = 0;
    std::string subversion;
};

}  // namespace VodizIva
