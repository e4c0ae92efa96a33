#include "mapengine/data/style/StylePackage.h"

#include <cmath>
#include <limits>

#include "mapengine/data/style/StyleIO.h"
#include "mapengine/data/style/Symbolizer.h"
#include "mapengine/framework/io/Stream.h"
#include "mapengine/utility/utils/StringOpt.h"

namespace VodizIva {
namespace {
// The deepest zoom a package may open at.
constexpr long long kMostZoom = 30;
}  // namespace

int StylePackage::Open(Stream* stream) {
    if (stream == nullptr) return 0;
    if (stream_ != stream) delete stream_;
    stream_ = stream;
    stream_->clearError();
    const unsigned size = stream_->size();
    int names = 0, layers = 0, magic = 0;
    if (size < 16 || !stream_->seek(-16, 2) || !stream_->readInt(names) ||
        !stream_->readInt(layers) || !stream_->readInt(version_) || !stream_->readInt(magic) ||
        magic != kMagic) {
        close();
        return 0;
    }
    const unsigned end = size - 16;
    int count = 0;
    // Each name entry is at least five bytes, each layer record at least seventeen.
    if (names < 0 || static_cast<unsigned>(names) >= end || !stream_->setPosition(names) ||
        !readCount(*stream_, count, 5)) {
        close();
        return 0;
    }
    for (int i = 0; i < count; ++i) {
        std::string name;
        int offset = 0;
        if (!styleio::readText(*stream_, name) || !stream_->readInt(offset)) {
            close();
            return 0;
        }
        offsets_[name] = offset;
    }
    if (layers < 0 || static_cast<unsigned>(layers) >= end || !stream_->setPosition(layers) ||
        !readCount(*stream_, count, 17)) {
        close();
        return 0;
    }
    for (int i = 0; i < count; ++i) {
        auto* layer = new StyleLayer();
        if (!layer->read(*stream_)) {
            delete layer;
            close();
            return 0;
        }
        StyleLayer*& slot = layers_[layer->getLayerCode()];
        delete slot;
        slot = layer;
    }
    return 1;
}

int StylePackage::Open(const std::string& path) {
    auto* file = new FileStream();
    if (!file->openFile(path, false)) {
        delete file;
        return 0;
    }
    return Open(file);
}

int StylePackage::close() {
    for (auto& [code, layer] : layers_) delete layer;
    layers_.clear();
    delete stream_;
    stream_ = nullptr;
    offsets_.clear();
    return 1;
}

const StyleLayer* StylePackage::getStyleLayer(const std::string& code) const {
    auto found = layers_.find(code);
    return found == layers_.end() ? nullptr : found->second;
}

Symbolizer* StylePackage::getSymbolizer(SymbolizerCache& cache, const std::string& code, int level,
                                        int kind) {
    const StyleLayer* layer = getStyleLayer(code);
    if (layer == nullptr) return nullptr;
    const StyleInfo* entry = layer->chooseEntry(level, kind);
    if (entry == nullptr) return nullptr;
    const std::string key = code + entry->styleName;
    auto cached = cache.find(key);
    if (cached != cache.end()) return cached->second;
    auto offset = offsets_.find(entry->styleName);
    if (offset == offsets_.end() || offset->second < 0 || stream_ == nullptr) return nullptr;
    stream_->clearError();
    if (!stream_->setPosition(offset->second)) return nullptr;
    Symbolizer* sym = Symbolizer::readStatic(*stream_);
    if (sym == nullptr) return nullptr;
    sym->index = layer->getIndex();
    sym->labelWeight = static_cast<float>(layer->getLabelWeight());
    sym->name = entry->styleName;
    cache[key] = sym;
    return sym;
}

int PkgMetaInfo::read(Stream* stream) {
    if (stream == nullptr) return 0;
    std::string text;
    const unsigned size = stream->size();
    if (size == 0 || size > (1u << 20)) return 0;
    text.resize(size);
    stream->setPosition(0);
    text.resize(stream->readBytes(text.data(), size));
    if (text.empty()) return 0;
    if (text.back() == '\n') text.pop_back();
    std::vector<std::string> f;
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(',', start);
        f.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) break;
        start = at + 1;
    }
    if (f.size() < 12) return 0;
    // A number that is not one, or out of its range, makes the line unreadable.
    const auto x = StringOpt::ReadDecimal(f[7]), y = StringOpt::ReadDecimal(f[8]);
    const auto z = StringOpt::ReadInteger(f[9], 0, kMostZoom);
    const auto v = StringOpt::ReadInteger(f[10], 0, std::numeric_limits<int>::max());
    if (!x || !y || !z || !v || std::fabs(*x) > std::numeric_limits<float>::max() ||
        std::fabs(*y) > std::numeric_limits<float>::max())
        return 0;
    std::string* texts[7] = {&uniqueName, &province,  &provinceSpell, &provinceShort,
                             &name,       &nameSpell, &nameShort};
    for (int i = 0; i < 7; ++i) *texts[i] = f[i];
    centerX = static_cast<float>(*x);
    centerY = static_cast<float>(*y);
    zoom = static_cast<int>(*z);
    version = static_cast<int>(*v);
    subversion = f[11];
    return 1;
}

}  // namespace VodizIva
