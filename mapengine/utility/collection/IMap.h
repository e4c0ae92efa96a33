#pragma once

namespace zedor::collection {

template <class K, class V>
class IEntry {
  public:
    virtual K& key() = 0;
    virtual V& value() = 0;

  protected:
    ~IEntry() = default;
};

template <class K, class V>
class IMap {
  public:
    virtual void put(const K& key, const V& value) = 0;
    virtual V get(const K& key) = 0;
    virtual void remove(const K& key) = 0;
    virtual void clear() = 0;
    virtual bool contains(const K& key) = 0;

  protected:
    ~IMap() = default;
};

}  // namespace zedor::collection
