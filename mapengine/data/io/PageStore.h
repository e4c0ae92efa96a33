#pragma once

#include <cstdint>
#include <vector>

#include "mapengine/framework/geometry/Bound.h"
#include "mapengine/framework/io/Stream.h"

namespace VodizIva {

class GeometryLayer;

// Decodes single pages of a paged compressed store: reserved int, page size, page count,
// offsets[count], stored sizes[count], then the pages.
class PageReader {
  public:
    virtual ~PageReader() = default;
    virtual int getPageCount() = 0;
    virtual int getPageSize() = 0;
    virtual int read(unsigned char* dst, int pageNo) = 0;
    virtual int suspend() = 0;
    virtual bool isSuspend() = 0;
    virtual int resume() = 0;
};

class PageReaderLz4File : public PageReader {
  public:
    PageReaderLz4File() = default;
    PageReaderLz4File(const PageReaderLz4File&) = delete;
    PageReaderLz4File& operator=(const PageReaderLz4File&) = delete;
    ~PageReaderLz4File() override { close(); }

    // Adopts the stream. 0 for a null stream, and for a page table that does not fit the store
    // (a page outside the store, a stored size beyond what the method can produce, a page size
    // that is not a power of two): such a store holds no page at all.
    int openLz4File(Stream* stream, int method);
    int readHeaders();
    int getPageCount() override { return pageCount_; }
    int getPageSize() override { return pageSize_; }
    // 1 when the page decoded into exactly pageSize bytes at `dst`.
    int read(unsigned char* dst, int pageNo) override;
    int suspend() override { return stream_ != nullptr ? stream_->suspend() : 0; }
    bool isSuspend() override { return stream_ != nullptr && stream_->isSuspend(); }
    int resume() override { return stream_ != nullptr ? stream_->resume() : 0; }
    void close();

  private:
    unsigned scratchSizeFor(int pageSize) const;

    int method_ = 3;
    int reserved_ = 0;
    int pageSize_ = 0;
    int pageCount_ = 0;
    Stream* stream_ = nullptr;
    std::vector<unsigned char> scratch_;
    std::vector<int> offsets_;
    std::vector<int> storedSizes_;
};

// Recency list of page nodes: the node after the head is the least recently used.
struct PageNode {
    int pageNo = -1;
    std::vector<unsigned char> buffer;
    PageNode* prev = nullptr;
    PageNode* next = nullptr;
};

class DoubleList {
  public:
    DoubleList();
    void insertAfter(PageNode* at, PageNode* n);
    void insertBefore(PageNode* at, PageNode* n);
    void remove(PageNode* n);
    PageNode* first() const { return head_.next == &tail_ ? nullptr : head_.next; }
    PageNode* last() const { return tail_.prev == &head_ ? nullptr : tail_.prev; }
    PageNode* head() { return &head_; }
    PageNode* tail() { return &tail_; }
    int count() const { return count_; }
    void reset();

  private:
    PageNode head_;
    PageNode tail_;
    int count_ = 0;
};

class MemMgr {
  public:
    virtual ~MemMgr() { delete reader_; }
    virtual unsigned char* getPage(int pageNo) = 0;
    virtual int suspend() { return reader_ != nullptr ? reader_->suspend() : 0; }
    virtual bool isSuspend() { return reader_ != nullptr && reader_->isSuspend(); }
    virtual int resume() { return reader_ != nullptr ? reader_->resume() : 0; }
    virtual void init() = 0;

    // Takes the reader; the budget is raised to at least one page.
    int setPageFile(PageReader* reader);
    void setBudget(int bytes) { budget_ = bytes; }
    int getPageSize() const { return pageSize_; }
    int getPageShift() const { return pageShift_; }
    int getMaxPages() const { return maxPages_; }
    PageReader* getReader() const { return reader_; }
    // Pages decoded since construction (for tests and the benchmark).
    long long decodes = 0;

  protected:
    int budget_ = 1048576;
    int pageSize_ = 0;
    int maxPages_ = 0;
    int pageShift_ = 0;
    PageReader* reader_ = nullptr;
};

class MemMgrFixedLRU : public MemMgr {
  public:
    MemMgrFixedLRU() = default;
    MemMgrFixedLRU(const MemMgrFixedLRU&) = delete;
    MemMgrFixedLRU& operator=(const MemMgrFixedLRU&) = delete;
    ~MemMgrFixedLRU() override { release(); }

    unsigned char* getPage(int pageNo) override;
    void init() override;
    void release();

  private:
    std::vector<PageNode*> table_;
    DoubleList list_;
};

// The flat byte sequence of a paged store, read through its page cache.
class CacheIO : public Stream {
  public:
    CacheIO() = default;
    explicit CacheIO(MemMgr* cache, unsigned capacity) : cache_(cache), capacity_(capacity) {}
    ~CacheIO() override { close(); }

    void setCache(MemMgr* cache, unsigned capacity);
    MemMgr* getCache() const { return cache_; }
    void close() override;
    unsigned position() override { return position_; }
    unsigned capacity() override { return capacity_; }
    unsigned readBytes(void* dst, unsigned n) override;
    // Into resident page buffers only; never reaches the file.
    unsigned writeBytes(const void* src, unsigned n) override;
    int suspend() override { return cache_ != nullptr ? cache_->suspend() : 0; }
    bool isSuspend() override { return cache_ != nullptr && cache_->isSuspend(); }
    int resume() override { return cache_ != nullptr ? cache_->resume() : 0; }
    bool setPosition(unsigned pos) override {
        position_ = pos;
        return true;
    }

  private:
    MemMgr* cache_ = nullptr;
    unsigned position_ = 0;
    unsigned capacity_ = 0;
};

// Opens a paged store over `stream` (adopted) with the given method and page budget; null when
// the store does not open. The page cache's flat length is `capacity`.
MemMgr* openPagedStore(Stream* stream, int method, int budget, unsigned& capacity);

// Decoded layers of one recently queried area.
class DataCache {
  public:
    DataCache() = default;
    DataCache(const DataCache&) = delete;
    DataCache& operator=(const DataCache&) = delete;
    ~DataCache();

    void setData(std::vector<GeometryLayer*>& layers, const Bound& bound, int level);
    int getData(std::vector<GeometryLayer*>& out, const Bound& query, int level) const;
    const Bound& getBound() const { return bound_; }

  private:
    int level_ = 0;
    Bound bound_;
    std::vector<GeometryLayer*> layers_;
};

class DataCacheManager {
  public:
    static constexpr size_t kCapacity = 9;
    DataCacheManager() = default;
    DataCacheManager(const DataCacheManager&) = delete;
    DataCacheManager& operator=(const DataCacheManager&) = delete;
    ~DataCacheManager();

    void addToCache(std::vector<GeometryLayer*>& layers, const Bound& bound, int level,
                    const Bound& viewBound);
    int getDataFromCache(std::vector<GeometryLayer*>& out, const Bound& query, int level) const;
    size_t size() const { return entries_.size(); }
    void clear();
    const DataCache* entry(size_t i) const { return entries_[i]; }

  private:
    std::vector<DataCache*> entries_;
};

}  // namespace VodizIva
