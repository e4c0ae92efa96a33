#include "mapengine/data/download/DecodedPayloads.h"

#include "mapengine/data/layer/GeometryLayer.h"
#include "mapengine/data/layer/TilePackage.h"
#include "mapengine/framework/geometry/Feature.h"
#include "mapengine/framework/geometry/Geometry.h"

namespace VodizIva {

namespace {

std::shared_ptr<const DecodedPayload> decode(const std::string& payload) {
    auto decoded = std::make_shared<DecodedPayload>();
    if (TilePackage::loadPayload(payload, decoded->layers, decoded->image) != 1) return nullptr;
    // Computed here, while only this thread sees them: the copies start from them.
    for (GeometryLayer* layer : decoded->layers)
        for (Feature* f : layer->features)
            if (f->geometry != nullptr) f->geometry->getBound();
    decoded->payload = payload;
    return decoded;
}

}  // namespace

DecodedPayload::~DecodedPayload() {
    deleteLayers(layers);
}

void DecodedPayloads::clear() {
    std::lock_guard lock(mutex_);
    entries_.remove_if([](const Entry& e) { return e.decoded != nullptr; });
}

std::list<DecodedPayloads::Entry>::iterator DecodedPayloads::find(const std::string& key) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
        if (it->key == key) return it;
    return entries_.end();
}

std::shared_ptr<const DecodedPayload> DecodedPayloads::get(const std::string& key,
                                                           const std::string& payload) {
    std::unique_lock lock(mutex_);
    auto it = find(key);
    decodedOne_.wait(lock, [&] {
        it = find(key);
        return it == entries_.end() || it->decoded != nullptr;
    });
    // The store may hold another payload under the key since (one that did not decode is
    // fetched again).
    if (it != entries_.end() && it->decoded->payload == payload) {
        entries_.splice(entries_.begin(), entries_, it);
        return it->decoded;
    }
    if (it != entries_.end()) entries_.erase(it);
    entries_.push_front({key, nullptr});
    lock.unlock();
    auto decoded = decode(payload);
    lock.lock();
    it = find(key);
    if (decoded) {
        it->decoded = decoded;
        entries_.splice(entries_.begin(), entries_, it);
        // Those decoding now are not counted: they are kept until they are done.
        size_t done = 0;
        for (auto e = entries_.begin(); e != entries_.end();)
            e = e->decoded && ++done > kept_ ? entries_.erase(e) : std::next(e);
    } else {
        entries_.erase(it);
    }
    decodedOne_.notify_all();
    return decoded;
}

}  // namespace VodizIva
