#pragma once

#include <utility>
#include <vector>

#include "mapengine/utility/collection/IContainer.h"
#include "mapengine/utility/core/AutoRelease.h"
#include "mapengine/utility/core/Object.h"

namespace zedor::collection {

// A growable array with the engine's collection interface. Not synchronised.
template <class T>
class Array : public std::vector<T>,
              public IContainer<T>,
              public zedor::core::Object,
              public zedor::core::AutoRelease {
  public:
    using Base = std::vector<T>;
    using Compare = int (*)(const T&, const T&);

    // The embedded enumerator: index -1 before the first element.
    class Enumerator : public IEnumerator<T> {
      public:
        explicit Enumerator(Array* owner) : owner_(owner) {}
        bool hasMore() override { return index_ < owner_->size() - 1; }
        T* next() override { return &(*owner_)[++index_]; }
        void reset() override { index_ = -1; }

      private:
        friend class Array;
        Array* owner_;
        int index_ = -1;
    };

    Array() : enumerator_(this) {}
    Array(const Array& other) : Base(other), Object(other), AutoRelease(other), enumerator_(this) {}
    Array(Array&& other) noexcept : Base(std::move(other)), enumerator_(this) {}
    explicit Array(const std::vector<T>& items) : Base(items), enumerator_(this) {}
    Array& operator=(const Array& other) {
        Base::operator=(other);
        return *this;
    }
    Array& operator=(Array&& other) noexcept {
        Base::operator=(std::move(other));
        return *this;
    }

    IEnumerator<T>& enumerator() override { return enumerator_; }
    int size() const override { return static_cast<int>(Base::size()); }
    virtual ~Array() = default;

    virtual void set(int i, const T& v) { (*this)[i] = v; }
    virtual T get(int i) {
        if (i < 0 || i >= size()) return T();
        return (*this)[i];
    }
    virtual void add(const T& v) { Base::push_back(v); }
    virtual void addAll(const Array& other) {
        Base::insert(Base::end(), other.begin(), other.end());
    }
    virtual void addAllFromVector(const std::vector<T>& other) {
        Base::insert(Base::end(), other.begin(), other.end());
    }
    virtual void add(int i, const T& v) { Base::insert(Base::begin() + i, v); }
    virtual void removeBy(int i) { Base::erase(Base::begin() + i); }
    virtual void remove(const T& v) {
        int i = indexOf(v);
        if (i >= 0) removeBy(i);
    }
    virtual int indexOf(const T& v) const {
        for (int i = 0; i < size(); ++i)
            if ((*this)[i] == v) return i;
        return -1;
    }
    virtual int lastIndexOf(const T& v) {
        for (int i = size() - 1; i >= 0; --i)
            if ((*this)[i] == v) return i;
        return -1;
    }
    virtual T* toArray() { return Base::data(); }
    virtual bool isEmpty() { return Base::empty(); }
    virtual bool contains(const T& v) { return indexOf(v) >= 0; }
    virtual bool clear() {
        Base::clear();
        return true;
    }
    virtual void quickSort(Compare compare) { quickSort(*this, 0, size() - 1, compare); }
    virtual void quickSort(int from, int to, Compare compare) {
        quickSort(*this, from, to, compare);
    }

    // Ascending by compare; equal elements may change order. The smaller side is sorted by
    // recursion and the larger one by the loop, so the depth stays logarithmic even on input
    // that is already sorted.
    static void quickSort(std::vector<T>& items, int from, int to, Compare compare) {
        sortRange(items, from, to, [compare](const T& a, const T& b) { return compare(a, b); });
    }

    // Stable sort by an integer key; returns the number of distinct keys.
    static int bucketSort(std::vector<T>& items, int from, int to, int (*key)(const T&),
                          int (*compareKey)(const int&, const int&));

    // The quicksort's steps with any comparison callable; shared by the instance for tiles.
    template <class Cmp>
    static void sortRange(std::vector<T>& items, int from, int to, Cmp&& compare) {
        while (from < to) {
            int i = partition(items, from, to, compare);
            if (i - from < to - i) {
                sortRange(items, from, i - 1, compare);
                from = i + 1;
            } else {
                sortRange(items, i + 1, to, compare);
                to = i - 1;
            }
        }
    }

  private:
    template <class Cmp>
    static int partition(std::vector<T>& items, int from, int to, Cmp& compare) {
        T pivot = items[from];
        int i = from;
        int j = to;
        while (i != j) {
            while (i < j && compare(items[j], pivot) >= 0) --j;
            items[i] = items[j];
            while (i < j && compare(pivot, items[i]) >= 0) ++i;
            items[j] = items[i];
        }
        items[i] = pivot;
        return i;
    }

    Enumerator enumerator_;
};

}  // namespace zedor::collection

#include "mapengine/utility/collection/Map.h"

namespace zedor::collection {

template <class T>
int Array<T>::bucketSort(std::vector<T>& items, int from, int to, int (*key)(const T&),
                         int (*compareKey)(const int&, const int&)) {
    Map<int, std::vector<T>*> buckets;
    Array<int> keys;
    for (int i = from; i <= to; ++i) {
        int k = key(items[i]);
        std::vector<T>* bucket = buckets.get(k);
        if (bucket == nullptr) {
            bucket = new std::vector<T>();
            buckets.put(k, bucket);
            keys.add(k);
        }
        bucket->push_back(items[i]);
    }
    Array<int>::quickSort(keys, 0, keys.size() - 1, compareKey);
    int position = from;
    for (int k : keys) {
        std::vector<T>* bucket = buckets.get(k);
        for (const T& item : *bucket) items[position++] = item;
        delete bucket;
    }
    return keys.size();
}

}  // namespace zedor::collection
