#pragma once

#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

namespace VodizIva {

// MurmurHash3_x86_32 over length bytes with the seed 0x5F3759DF.
uint32_t hash_function(const void* data, int length);
// The same with any seed.
uint32_t murmur3_32(const void* data, int length, uint32_t seed);

template <class K, class V>
struct _HashMapNode {
    _HashMapNode* next = nullptr;
    uint32_t hash = 0;
    K key{};
    V value{};
};

// Separate chaining over a power-of-two bucket array; doubles when it holds more than two
// entries per bucket. Filled once, read often. Not synchronised; its owner calls release().
template <class K, class V>
class HashMap {
  public:
    using Node = _HashMapNode<K, V>;

    explicit HashMap(unsigned buckets = 32) { allocateBuckets(buckets); }

    int put(const K& key, const V& value) {
        if (bucketCount_ == 0) allocateBuckets(kDefaultBuckets);
        uint32_t h = hashOf(key);
        Node** bucket = &buckets_[h & (bucketCount_ - 1)];
        for (Node* node = *bucket; node != nullptr; node = node->next) {
            if (node->key == key) {
                node->value = value;
                return 1;
            }
        }
        Node* node = new Node();
        node->hash = h;
        node->key = key;
        node->value = value;
        node->next = *bucket;
        *bucket = node;
        ++entryCount_;
        if (2 * bucketCount_ < static_cast<unsigned>(entryCount_)) rehash();
        return 1;
    }

    // Bulk insert from the pool reserved with initNodes: no look-up of an existing key and no
    // growth. Refuses (0) once the pool is used up rather than write past it.
    int put2(const K& key, const V& value) {
        if (pool_ == nullptr || poolUsed_ >= poolSize_ || bucketCount_ == 0) return 0;
        Node* node = &pool_[poolUsed_++];
        node->hash = hashOf(key);
        node->key = key;
        node->value = value;
        Node** bucket = &buckets_[node->hash & (bucketCount_ - 1)];
        node->next = *bucket;
        *bucket = node;
        ++entryCount_;
        return 1;
    }

    // The stored value of key, or fallback itself.
    const V& get(const K& key, const V& fallback) const {
        if (bucketCount_ == 0) return fallback;
        uint32_t h = hashOf(key);
        for (Node* node = buckets_[h & (bucketCount_ - 1)]; node != nullptr; node = node->next) {
            if (node->key == key) return node->value;
        }
        return fallback;
    }

    int remove(const K& key) {
        if (bucketCount_ == 0) return 1;
        uint32_t h = hashOf(key);
        for (Node** link = &buckets_[h & (bucketCount_ - 1)]; *link != nullptr;
             link = &(*link)->next) {
            Node* node = *link;
            if (node->key == key) {
                *link = node->next;
                freeNode(node);
                --entryCount_;
                return 1;
            }
        }
        return 1;
    }

    void getAllValue(std::vector<V>& values) const {
        values.clear();
        for (unsigned b = 0; b < bucketCount_; ++b)
            for (Node* node = buckets_[b]; node != nullptr; node = node->next)
                values.push_back(node->value);
    }

    bool initNodes(unsigned long n) {
        freeNodes();
        pool_ = new (std::nothrow) Node[n];
        if (pool_ == nullptr) return false;
        poolUsed_ = 0;
        poolSize_ = static_cast<int>(n);
        return true;
    }

    void clear() {
        if (entryCount_ == 0) return;
        release();
        allocateBuckets(kDefaultBuckets);
    }

    int release() {
        for (unsigned b = 0; b < bucketCount_; ++b) releaseElemList(buckets_[b]);
        freeNodes();
        delete[] buckets_;
        buckets_ = nullptr;
        bucketCount_ = 0;
        entryCount_ = 0;
        return 0;
    }

    int freeNodes() {
        delete[] pool_;
        pool_ = nullptr;
        poolUsed_ = 0;
        poolSize_ = 0;
        return 0;
    }

    // Frees the chain from node; pool nodes are left to freeNodes.
    void releaseElemList(Node* node) {
        while (node != nullptr) {
            Node* next = node->next;
            freeNode(node);
            node = next;
        }
    }

    // Doubles the bucket array; the stored hashes place the nodes.
    void rehash() {
        unsigned count = bucketCount_ * 2;
        Node** buckets = new Node*[count]();
        for (unsigned b = 0; b < bucketCount_; ++b) {
            for (Node* node = buckets_[b]; node != nullptr;) {
                Node* next = node->next;
                Node** bucket = &buckets[node->hash & (count - 1)];
                node->next = *bucket;
                *bucket = node;
                node = next;
            }
        }
        delete[] buckets_;
        buckets_ = buckets;
        bucketCount_ = count;
    }

    unsigned bucketCount() const { return bucketCount_; }
    int size() const { return entryCount_; }

  private:
    static constexpr unsigned kDefaultBuckets = 32;

    static uint32_t hashOf(const std::string& key) {
        return hash_function(key.data(), static_cast<int>(key.size()));
    }
    template <class T, class = std::enable_if_t<std::is_arithmetic_v<T>>>
    static uint32_t hashOf(const T& key) {
        return hash_function(&key, sizeof(T));
    }

    void allocateBuckets(unsigned count) {
        buckets_ = new Node*[count]();
        bucketCount_ = count;
    }

    bool inPool(const Node* node) const {
        return pool_ != nullptr && node >= pool_ && node < pool_ + poolSize_;
    }

    void freeNode(Node* node) {
        if (!inPool(node)) delete node;
    }

    unsigned bucketCount_ = 0;
    int entryCount_ = 0;
    Node** buckets_ = nullptr;
    Node* pool_ = nullptr;
    int poolUsed_ = 0;
    int poolSize_ = 0;
};

}  // namespace VodizIva
