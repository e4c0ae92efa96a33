#pragma once

#include <map>
#include <vector>

#include "mapengine/utility/collection/IContainer.h"
#include "mapengine/utility/collection/IMap.h"
#include "mapengine/utility/core/AutoRelease.h"
#include "mapengine/utility/core/Object.h"

namespace zedor::collection {

// An ordered map with the engine's collection interface. Not synchronised.
template <class K, class V>
class Map : public std::map<K, V>,
            public zedor::core::AutoRelease,
            public zedor::core::Object,
            public IMap<K, V>,
            public IEnumerable<IEntry<K, V>> {
  public:
    using Base = std::map<K, V>;

    class Entry : public IEntry<K, V> {
      public:
        K& key() override { return *key_; }
        V& value() override { return *value_; }

      private:
        friend class Map;
        K* key_ = nullptr;
        V* value_ = nullptr;
    };

    // A walk is reset(), then hasMore() before every next(); a next() without hasMore()
    // returns the same entry again.
    class Enumerator : public IEnumerator<IEntry<K, V>> {
      public:
        explicit Enumerator(Map* owner) : owner_(owner), current_(owner->Base::begin()) {}
        bool hasMore() override {
            stepped_ = true;
            return current_ != owner_->Base::end();
        }
        IEntry<K, V>* next() override {
            if (stepped_) {
                entry_.key_ = const_cast<K*>(&current_->first);
                entry_.value_ = &current_->second;
                ++current_;
                stepped_ = false;
            }
            return &entry_;
        }
        void reset() override { current_ = owner_->Base::begin(); }

      private:
        friend class Map;
        Entry entry_;
        Map* owner_;
        typename Base::iterator current_;
        bool stepped_ = false;
    };

    Map() : enumerator_(this) {}
    Map(const Map& other) : Base(other), AutoRelease(other), Object(other), enumerator_(this) {}
    Map& operator=(const Map& other) {
        Base::operator=(other);
        enumerator_.reset();
        return *this;
    }
    virtual ~Map() = default;

    IEnumerator<IEntry<K, V>>& enumerator() override { return enumerator_; }
    void put(const K& key, const V& value) override { Base::insert_or_assign(key, value); }
    V get(const K& key) override {
        auto it = Base::find(key);
        return it == Base::end() ? V() : it->second;
    }
    void remove(const K& key) override {
        auto it = Base::find(key);
        if (it == Base::end()) return;
        // Keep a walk in progress off the erased node.
        if (enumerator_.current_ == it) ++enumerator_.current_;
        Base::erase(it);
    }
    void clear() override {
        Base::clear();
        enumerator_.reset();
    }
    bool contains(const K& key) override { return Base::find(key) != Base::end(); }
    virtual void keys(std::vector<K>* out) {
        if (out == nullptr) return;
        enumerator_.reset();
        for (const auto& entry : static_cast<Base&>(*this)) out->push_back(entry.first);
    }

  private:
    Enumerator enumerator_;
};

}  // namespace zedor::collection
