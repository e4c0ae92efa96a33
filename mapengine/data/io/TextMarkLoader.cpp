#include "mapengine/data/io/TextMarkLoader.h"

#include <limits>
#include <sstream>
#include <vector>

#include "mapengine/framework/geometry/TextMarkLayer.h"
#include "mapengine/framework/io/Stream.h"
#include "mapengine/utility/utils/StringOpt.h"

namespace VodizIva {

const char* const TextMarkLoader::DEFAULT_LABEL = "default";

std::unordered_map<int, unsigned>& TextMarkLoader::getOrCreateMap(const std::string& name) {
    return maps_[name];
}

int TextMarkLoader::loadBytes(Stream* stream) {
    release();
    stream_ = stream;
    if (stream_ == nullptr) return 0;
    std::string line;
    stream_->setPosition(0);
    // Refused without a line: the caller names the file.
    if (!stream_->readLine(line) || line != "TMB") return 0;
    auto& keys = getOrCreateMap(DEFAULT_LABEL);
    while (stream_->position() < stream_->size()) {
        if (!stream_->readLine(line)) break;
        std::istringstream fields(line);
        std::string name;
        long long count = -1;
        if (!(fields >> name >> count) || count < 0) return 0;
        // A record is at least 6 bytes: a count beyond what is left cannot be real.
        if (static_cast<unsigned long long>(count) > stream_->remaining() / 6) return 0;
        keys.reserve(keys.size() + static_cast<size_t>(count));
        for (long long i = 0; i < count; ++i) {
            const unsigned at = stream_->position();
            int key = 0;
            unsigned char lo = 0, hi = 0;
            // A mark spans at most the 19 levels a mark holds (TextMark).
            if (!stream_->readInt(key) || !stream_->readByte(lo) || !stream_->readByte(hi) ||
                hi < lo || hi - lo > 18)
                return 0;
            const unsigned words = 2u * (hi - lo + 1u);
            if (stream_->remaining() < words) return 0;
            stream_->setPosition(stream_->position() + words);
            keys[key] = at;
        }
    }
    return 1;
}

TextMarkLayer* TextMarkLoader::getAnchor(const std::string&, int key, int level) {
    auto map = maps_.find(DEFAULT_LABEL);
    if (map == maps_.end() || stream_ == nullptr) return nullptr;
    auto found = map->second.find(key);
    if (found == map->second.end()) return nullptr;
    unsigned char record[40] = {};
    stream_->setPosition(found->second + 4);
    const unsigned n = std::min<unsigned>(sizeof record, stream_->remaining());
    stream_->readBytes(record, n);
    TextMark mark;
    mark.loadBytes(record, static_cast<int>(n));
    return new TextMarkLayer(mark, level);
}

TextMarkLayer* TextMarkLoader::getAnnotSimulator(const std::string& identifier, int level) {
    const size_t at = identifier.rfind('_');
    if (at == std::string::npos) return nullptr;
    // The key after the last "_", whole: "12x" or a number beyond an int names no mark.
    const auto key =
        StringOpt::ReadInteger(std::string_view(identifier).substr(at + 1),
                               std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    if (!key) return nullptr;
    return getAnchor(DEFAULT_LABEL, static_cast<int>(*key), level);
}

void TextMarkLoader::release() {
    maps_.clear();
    delete stream_;
    stream_ = nullptr;
}

}  // namespace VodizIva
