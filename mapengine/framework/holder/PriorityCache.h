#pragma once

#include <vector>

#include "mapengine/utility/collection/Array.h"
#include "mapengine/utility/collection/Map.h"

namespace framework {

template <class K, class V>
class CacheListener {
  public:
    virtual ~CacheListener() = default;
    virtual void onCacheNodeRemoved(K key, V value) = 0;
};

template <class K>
class Comparator {
  public:
    virtual ~Comparator() = default;
    virtual int compare(const K& a, const K& b) = 0;
};

// A map with a capacity: past it, the entries last in priority order leave, and every entry that
// leaves (evicted, replaced or cleared) is reported to the listener. Not synchronised: its owner
// serialises access.
template <class K, class V>
class PriorityCache : public zedor::collection::Map<K, V> {
  public:
    using Base = zedor::collection::Map<K, V>;

    PriorityCache() = default;
    // Leaves without reporting: whoever destroys the cache disposes of the values.
    ~PriorityCache() override = default;

    void put(const K& key, const V& value) override {
        if (Base::contains(key) && listener_ != nullptr)
            listener_->onCacheNodeRemoved(key, Base::get(key));
        Base::put(key, value);
        pack();
    }

    void clear() override {
        if (listener_ != nullptr) {
            std::vector<K> all;
            Base::keys(&all);
            for (const K& key : all) listener_->onCacheNodeRemoved(key, Base::get(key));
        }
        Base::clear();
    }

    virtual void setCacheListener(CacheListener<K, V>* listener) { listener_ = listener; }
    virtual void setPriorityComparator(Comparator<K>* comparator) { comparator_ = comparator; }
    // Only stores the capacity: eviction waits for the next put.
    virtual void setVolume(int volume) { volume_ = volume; }
    virtual int getVolume() { return volume_; }
    virtual int getFree() { return volume_ - int(Base::size()); }

    virtual void pack() {
        int excess = int(Base::size()) - volume_;
        if (excess < 1) return;
        std::vector<K> order;
        Base::keys(&order);
        if (comparator_ != nullptr)
            zedor::collection::Array<K>::sortRange(
                order, 0, int(order.size()) - 1,
                [this](const K& a, const K& b) { return comparator_->compare(a, b); });
        for (int i = 0; i < excess; ++i) {
            const K key = order[order.size() - 1 - size_t(i)];
            V value = Base::get(key);
            Base::remove(key);
            if (listener_ != nullptr) listener_->onCacheNodeRemoved(key, value);
        }
    }

  private:
    CacheListener<K, V>* listener_ = nullptr;
    Comparator<K>* comparator_ = nullptr;
    int volume_ = 0;
};

}  // namespace framework
