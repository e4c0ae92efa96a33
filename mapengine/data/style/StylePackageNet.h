#pragma once

#include <string>
#include <unordered_map>

namespace VodizIva {

class Stream;
class StyleLayer;
class Symbolizer;

// Style entries downloaded per layer code, kept in the key/value cache across restarts.
class StylePackageNet {
  public:
    StylePackageNet() = default;
    StylePackageNet(const StylePackageNet&) = delete;
    StylePackageNet& operator=(const StylePackageNet&) = delete;
    ~StylePackageNet() { clear(); }

    // "Style_Cache_" + version + "_" + code + "_1.lsym"
    static std::string entryKey(const std::string& styleVersion, const std::string& code);

    // Reads one entry (int32, a style layer, then per style entry a presence byte and a
    // symbolizer) and stores its bytes in the key/value cache. 0 for an entry that does not
    // read whole: nothing of it is kept or stored.
    int addSymbolizer(Stream& entry, const std::string& styleVersion);
    int containLayerCode(const std::string& code, const std::string& styleVersion);
    Symbolizer* getSymbolizer(const std::string& code, int level, const std::string& styleVersion,
                              int kind);
    int clear();

  private:
    std::unordered_map<std::string, StyleLayer*> layers_;
    std::unordered_map<std::string, Symbolizer*> symbolizers_;
};

}  // namespace VodizIva
