#pragma once

#include "mapengine/utility/collection/IContainer.h"
#include "mapengine/utility/collection/IMap.h"
#include "mapengine/utility/collection/Map.h"

namespace zedor::collection {

template <class K, class V>
class LRUCache;

template <class K, class V>
struct CacheNode {
    LRUCache<K, V>* cache = nullptr;
    CacheNode* previous = nullptr;  // towards the most recently used end
    CacheNode* next = nullptr;      // towards the least recently used end
    V value;
    K key;
    int cost = 0;
};

// Told of every entry that leaves a cache by eviction or removal.
template <class K, class V>
class CacheRemoveListener {
  public:
    virtual void onRemove(K key, V value) = 0;

  protected:
    ~CacheRemoveListener() = default;
};

// Keeps at most `capacity` total cost of entries (put costs 1), evicting the least recently
// used first. Not synchronised: even get changes the cache.
template <class K, class V>
class LRUCache : public IEnumerable<IEntry<K, V>> {
  public:
    using Node = CacheNode<K, V>;

    // Walks the index, in ascending key order; reset() before each walk.
    class Enumerator : public IEnumerator<IEntry<K, V>>, public IEntry<K, V> {
      public:
        explicit Enumerator(LRUCache* owner) : owner_(owner) {}
        bool hasMore() override { return owner_->index_.enumerator().hasMore(); }
        IEntry<K, V>* next() override {
            node_ = owner_->index_.enumerator().next()->value();
            return this;
        }
        void reset() override { owner_->index_.enumerator().reset(); }
        K& key() override { return node_->key; }
        V& value() override { return node_->value; }

      private:
        LRUCache* owner_;
        Node* node_ = nullptr;
    };

    explicit LRUCache(int capacity) : capacity_(capacity), enumerator_(this) {}
    LRUCache(const LRUCache&) = delete;
    LRUCache& operator=(const LRUCache&) = delete;

    IEnumerator<IEntry<K, V>>& enumerator() override { return enumerator_; }

    // Frees every node without telling the listener.
    virtual ~LRUCache() {
        for (Node* node = head_; node != nullptr;) {
            Node* next = node->next;
            delete node;
            node = next;
        }
    }

    int put(K key, V value) { return addFirst(key, value, 1); }

    // 1 when stored as the most recently used entry; 0 when cost exceeds the capacity, in
    // which case an entry of the same key is gone as well.
    int addFirst(K key, V value, int cost) {
        removeByKey(key);
        if (!removeToFit(cost)) return 0;
        used_ += cost;
        Node* node = new Node();
        node->cache = this;
        node->value = value;
        node->key = key;
        node->cost = cost;
        index_.put(key, node);
        moveToFirst(node);
        return 1;
    }

    V get(K key) { return getUse(key); }

    V getUse(K key) {
        Node* node = index_.get(key);
        if (node == nullptr) return V();
        moveToFirst(node);
        return node->value;
    }

    void remove(K key) { removeByKey(key); }

    void removeByKey(K key) {
        Node* node = index_.get(key);
        if (node == nullptr) return;
        unlink(node);
        used_ -= node->cost;
        index_.remove(key);
        dispose(node);
    }

    void removeLast() {
        Node* node = tail_;
        if (node == nullptr) return;
        if (node->previous != nullptr) {
            node->previous->next = nullptr;
        } else {
            head_ = nullptr;
        }
        tail_ = node->previous;
        used_ -= node->cost;
        index_.remove(node->key);
        dispose(node);
    }

    int removeToFit(int cost) {
        if (capacity_ < cost) return 0;
        while (used_ + cost > capacity_ && tail_ != nullptr) removeLast();
        return 1;
    }

    void moveToFirst(Node* node) {
        if (node == head_) return;
        unlink(node);
        if (head_ != nullptr) {
            node->next = head_;
            head_->previous = node;
        }
        head_ = node;
        node->previous = nullptr;
        if (tail_ == nullptr) tail_ = head_;
    }

    Node* head() const { return head_; }
    Node* tail() const { return tail_; }
    int used() const { return used_; }
    int capacity() const { return capacity_; }

    CacheRemoveListener<K, V>* removeListener = nullptr;

  private:
    // Takes node out of the recency list (a node not yet linked is left as it is).
    void unlink(Node* node) {
        if (node->previous != nullptr) node->previous->next = node->next;
        if (node->next != nullptr) node->next->previous = node->previous;
        if (node == tail_) tail_ = node->previous;
        if (node == head_) head_ = node->next;
        node->previous = nullptr;
        node->next = nullptr;
    }

    void dispose(Node* node) {
        if (removeListener != nullptr) removeListener->onRemove(node->key, node->value);
        delete node;
    }

    Node* head_ = nullptr;
    Node* tail_ = nullptr;
    Map<K, Node*> index_;
    int capacity_;
    int used_ = 0;
    Enumerator enumerator_;
};

}  // namespace zedor::collection
