#pragma once

#include <condition_variable>
#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace VodizIva {

class GeometryLayer;

// A vector payload of the tile service as it decodes, whole: its layers, each feature's bound
// already computed, and its picture. Read-only once made, so any thread may copy from it.
struct DecodedPayload {
    DecodedPayload() = default;
    DecodedPayload(const DecodedPayload&) = delete;
    DecodedPayload& operator=(const DecodedPayload&) = delete;
    ~DecodedPayload();

    std::string payload;
    std::vector<GeometryLayer*> layers;
    std::string image;
};

// The payloads last decoded, for the tiles drawn from one: above data level 15 a tile of the
// service covers 4 to 64 drawn tiles, and each of them decoding all of it to keep a sixteenth
// or less was most of the loading of a zoomed-in view. Any thread.
class DecodedPayloads {
  public:
    explicit DecodedPayloads(size_t kept) : kept_(kept) {}
    DecodedPayloads(const DecodedPayloads&) = delete;
    DecodedPayloads& operator=(const DecodedPayloads&) = delete;

    // `payload`, stored under `key`, decoded; none when it does not decode. A payload being
    // decoded on another thread is waited for rather than decoded twice.
    std::shared_ptr<const DecodedPayload> get(const std::string& key, const std::string& payload);
    // Lets go of every payload decoded (not of those being decoded).
    void clear();

  private:
    struct Entry {
        std::string key;
        std::shared_ptr<const DecodedPayload> decoded;  // none while it decodes
    };
    std::list<Entry>::iterator find(const std::string& key);

    const size_t kept_;
    std::mutex mutex_;
    std::condition_variable decodedOne_;
    std::list<Entry> entries_;  // guarded by mutex_, the most recently used first
};

}  // namespace VodizIva
