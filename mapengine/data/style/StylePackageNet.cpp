#include "mapengine/data/style/StylePackageNet.h"

#include <cstdlib>
#include <memory>
#include <vector>

#include "mapengine/data/style/Symbolizer.h"
#include "mapengine/framework/cache/DBCache.h"
#include "mapengine/framework/io/Stream.h"

namespace VodizIva {

std::string StylePackageNet::entryKey(const std::string& styleVersion, const std::string& code) {
    return "Style_Cache_" + styleVersion + "_" + code + "_1.lsym";
}

int StylePackageNet::addSymbolizer(Stream& entry, const std::string& styleVersion) {
    const unsigned start = entry.position();
    entry.clearError();
    int ignored = 0;
    auto layer = std::make_unique<StyleLayer>();
    if (!entry.readInt(ignored) || !layer->read(entry)) return 0;
    std::vector<std::pair<std::string, std::unique_ptr<Symbolizer>>> read;
    for (const StyleInfo& info : layer->entries) {
        unsigned char present = 0;
        if (entry.remaining() < 1 || !entry.readByte(present)) return 0;
        if (present != 1) continue;
        std::unique_ptr<Symbolizer> sym(Symbolizer::readStatic(entry));
        if (!sym) return 0;
        read.emplace_back(layer->getLayerCode() + info.styleName, std::move(sym));
    }
    for (auto& [key, sym] : read) {
        Symbolizer*& slot = symbolizers_[key];
        delete slot;
        slot = sym.release();
    }
    const std::string code = layer->getLayerCode();
    StyleLayer*& slot = layers_[code];
    delete slot;
    slot = layer.release();
    // The whole entry as it came, so that a restart rebuilds the same layer.
    std::string bytes(entry.size() - start, '\0');
    entry.setPosition(start);
    bytes.resize(entry.readBytes(bytes.data(), static_cast<unsigned>(bytes.size())));
    DBCache::getInstance()->put(entryKey(styleVersion, code), bytes.data(),
                                static_cast<int>(bytes.size()));
    return 1;
}

int StylePackageNet::containLayerCode(const std::string& code, const std::string& styleVersion) {
    if (layers_.count(code) != 0) return 1;
    return DBCache::getInstance()->exists(entryKey(styleVersion, code)) ? 1 : 0;
}

Symbolizer* StylePackageNet::getSymbolizer(const std::string& code, int level,
                                           const std::string& styleVersion, int kind) {
    if (layers_.count(code) == 0) {
        int n = 0;
        char* bytes = DBCache::getInstance()->get(entryKey(styleVersion, code), n);
        if (bytes == nullptr) return nullptr;
        BufferStream stored;
        stored.setBuffer(bytes, n, true);
        if (addSymbolizer(stored, styleVersion) != 1 || layers_.count(code) == 0) {
            // A stored entry that no longer reads would answer for its code for good and keep
            // the style service from being asked again: it is forgotten instead.
            const std::string key = entryKey(styleVersion, code);
            DBCache::getInstance()->remove(key.data(), static_cast<int>(key.size()));
            return nullptr;
        }
    }
    const StyleLayer* layer = layers_[code];
    const StyleInfo* info = layer->chooseEntry(level, kind);
    if (info == nullptr) return nullptr;
    auto found = symbolizers_.find(code + info->styleName);
    if (found == symbolizers_.end()) return nullptr;
    // The values never change for a key, and raster workers read these fields of symbolizers
    // already handed out: write them only the first time, so a later look-up is read-only.
    Symbolizer* symbolizer = found->second;
    const float weight = static_cast<float>(layer->getLabelWeight());
    if (symbolizer->index != layer->getIndex()) symbolizer->index = layer->getIndex();
    if (symbolizer->labelWeight != weight) symbolizer->labelWeight = weight;
    if (symbolizer->name != info->styleName) symbolizer->name = info->styleName;
    return symbolizer;
}

int StylePackageNet::clear() {
    for (auto& [k, v] : layers_) delete v;
    for (auto& [k, v] : symbolizers_) delete v;
    layers_.clear();
    symbolizers_.clear();
    return 1;
}

}  // namespace VodizIva
