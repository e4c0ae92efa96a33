#pragma once

namespace zedor::collection {

template <class T>
class IEnumerator {
  public:
    virtual bool hasMore() = 0;
    virtual T* next() = 0;
    virtual void reset() = 0;

  protected:
    ~IEnumerator() = default;
};

template <class T>
class IEnumerable {
  public:
    virtual IEnumerator<T>& enumerator() = 0;

  protected:
    ~IEnumerable() = default;
};

template <class T>
class IContainer : public IEnumerable<T> {
  public:
    virtual IEnumerator<T>& enumerator() override = 0;
    virtual int size() const = 0;
    virtual ~IContainer() = default;
};

}  // namespace zedor::collection
