#include "mapengine/data/io/PageStore.h"

#include <lz4.h>
#include <zlib.h>

#include <cstring>

#include "mapengine/data/io/BlockDecoder.h"
#include "mapengine/data/layer/GeometryLayer.h"
#include "mapengine/framework/base/Check.h"
#include "mapengine/framework/geometry/Feature.h"

namespace VodizIva {

namespace {

constexpr const char* kSource = "data/src/io/PageReaderLz4File";
// Pages beyond this are not something a package writes; refusing them keeps a lying header
// from asking for gigabytes.
constexpr int kMaxPageSize = 1 << 24;

}  // namespace

unsigned PageReaderLz4File::scratchSizeFor(int pageSize) const {
    switch (method_) {
        case 1:
            return unsigned(compressBound(uLong(pageSize)));
        case 2:
            return unsigned(pageSize) + 5;
        case 3:
            return unsigned(LZ4_compressBound(pageSize));
        default:
            return unsigned(pageSize);
    }
}

int PageReaderLz4File::openLz4File(Stream* stream, int method) {
    if (stream == nullptr) return 0;
    if (stream != stream_) close();
    stream_ = stream;
    method_ = method;
    if (!readHeaders()) {
        pageCount_ = 0;
        offsets_.clear();
        storedSizes_.clear();
        return 0;
    }
    scratch_.assign(scratchSizeFor(pageSize_), 0);
    return 1;
}

int PageReaderLz4File::readHeaders() {
    if (stream_ == nullptr) return 0;
    stream_->clearError();
    stream_->setPosition(0);
    const unsigned size = stream_->size();
    if (!stream_->readInt(reserved_) || !stream_->readInt(pageSize_) ||
        !stream_->readInt(pageCount_))
        return 0;
    if (pageSize_ <= 0 || pageSize_ > kMaxPageSize || (pageSize_ & (pageSize_ - 1)) != 0) return 0;
    if (pageCount_ < 0 || unsigned(pageCount_) > (size - 12) / 8) return 0;
    offsets_.assign(size_t(pageCount_), 0);
    storedSizes_.assign(size_t(pageCount_), 0);
    for (int& o : offsets_)
        if (!stream_->readInt(o)) return 0;
    for (int& s : storedSizes_)
        if (!stream_->readInt(s)) return 0;
    // The table is checked once here, so that no page read can leave the store or the scratch
    // buffer, and the flat length (pageCount x pageSize) cannot overflow.
    if ((unsigned long long)pageCount_ * unsigned(pageSize_) > 0x7FFFFFFFull) return 0;
    const unsigned long long tableEnd = 12ull + 8ull * unsigned(pageCount_);
    const unsigned scratch = scratchSizeFor(pageSize_);
    for (int i = 0; i < pageCount_; ++i) {
        const int o = offsets_[size_t(i)], s = storedSizes_[size_t(i)];
        if (o < 0 || s < 0 || unsigned(s) > scratch) return 0;
        if ((unsigned long long)o < tableEnd || (unsigned long long)o + unsigned(s) > size)
            return 0;
    }
    return 1;
}

int PageReaderLz4File::read(unsigned char* dst, int pageNo) {
    if (!FW_CHECK(pageNo >= 0 && pageNo < pageCount_, "pno<blockcnt", kSource)) return 0;
    const unsigned stored = unsigned(storedSizes_[size_t(pageNo)]);
    stream_->clearError();
    stream_->setPosition(unsigned(offsets_[size_t(pageNo)]));
    if (stored > 0 && stream_->readBytes(scratch_.data(), stored) != stored) return 0;
    if (method_ >= 1 && method_ <= 3)
        return decodeBlock(method_, scratch_.data(), stored, dst, size_t(pageSize_));
    if (stored != unsigned(pageSize_)) return 0;
    std::memcpy(dst, scratch_.data(), stored);
    return 1;
}

void PageReaderLz4File::close() {
    delete stream_;
    stream_ = nullptr;
    scratch_.clear();
    scratch_.shrink_to_fit();
    offsets_.clear();
    storedSizes_.clear();
    pageCount_ = 0;
}

DoubleList::DoubleList() {
    reset();
}

void DoubleList::reset() {
    head_.next = &tail_;
    head_.prev = nullptr;
    tail_.prev = &head_;
    tail_.next = nullptr;
    count_ = 0;
}

void DoubleList::insertAfter(PageNode* at, PageNode* n) {
    if (!FW_CHECK(n != nullptr && at != nullptr && at != &tail_, "insertAfter", kSource)) return;
    n->prev = at;
    n->next = at->next;
    at->next->prev = n;
    at->next = n;
    ++count_;
}

void DoubleList::insertBefore(PageNode* at, PageNode* n) {
    if (!FW_CHECK(n != nullptr && at != nullptr && at != &head_, "insertBefore", kSource)) return;
    insertAfter(at->prev, n);
}

void DoubleList::remove(PageNode* n) {
    if (!FW_CHECK(n != nullptr && n != &head_ && n != &tail_, "remove", kSource)) return;
    n->prev->next = n->next;
    n->next->prev = n->prev;
    n->prev = n->next = nullptr;
    --count_;
}

int MemMgr::setPageFile(PageReader* reader) {
    if (!FW_CHECK(reader != nullptr, "(reader)!=NULL", "data/src/io/MemMgr")) return 0;
    if (reader != reader_) delete reader_;
    reader_ = reader;
    const int size = reader->getPageSize();
    if (!FW_CHECK(size > 0 && (size & (size - 1)) == 0, "(size & (size-1)) == 0",
                  "data/src/io/MemMgr"))
        return 0;
    pageSize_ = size;
    if (budget_ < pageSize_) budget_ = pageSize_;
    maxPages_ = budget_ / pageSize_;
    pageShift_ = 0;
    while ((1 << pageShift_) < pageSize_) ++pageShift_;
    init();
    return 1;
}

void MemMgrFixedLRU::release() {
    while (PageNode* n = list_.first()) {
        list_.remove(n);
        delete n;
    }
    list_.reset();
    table_.clear();
}

void MemMgrFixedLRU::init() {
    release();
    table_.assign(size_t(reader_ != nullptr ? reader_->getPageCount() : 0), nullptr);
}

unsigned char* MemMgrFixedLRU::getPage(int pageNo) {
    if (reader_ == nullptr || pageNo < 0 || pageNo >= reader_->getPageCount() ||
        size_t(pageNo) >= table_.size())
        return nullptr;
    if (PageNode* n = table_[size_t(pageNo)]) {
        if (n != list_.last()) {
            list_.remove(n);
            list_.insertBefore(list_.tail(), n);
        }
        return n->buffer.data();
    }
    PageNode* n = nullptr;
    if (list_.count() < maxPages_) {
        n = new PageNode();
        n->buffer.assign(size_t(pageSize_), 0);
        list_.insertAfter(list_.head(), n);
    } else {
        n = list_.first();
        if (n == nullptr) return nullptr;
        if (n->pageNo >= 0 && size_t(n->pageNo) < table_.size())
            table_[size_t(n->pageNo)] = nullptr;
    }
    n->pageNo = pageNo;
    table_[size_t(pageNo)] = n;
    ++decodes;
    if (!reader_->read(n->buffer.data(), pageNo)) {
        table_[size_t(pageNo)] = nullptr;
        n->pageNo = -1;
        return nullptr;
    }
    if (n != list_.last()) {
        list_.remove(n);
        list_.insertBefore(list_.tail(), n);
    }
    return n->buffer.data();
}

void CacheIO::setCache(MemMgr* cache, unsigned capacity) {
    if (cache != cache_) delete cache_;
    cache_ = cache;
    capacity_ = capacity;
    position_ = 0;
}

void CacheIO::close() {
    delete cache_;
    cache_ = nullptr;
    position_ = 0;
    capacity_ = 0;
}

namespace {

// Reads and writes go the same way: piece by piece, each within one page, stopping at the
// first page the cache cannot give, so a short count is where the store ends.
template <class Copy>
unsigned walkPages(MemMgr* cache, unsigned& position, unsigned n, Copy copy) {
    if (cache == nullptr) return 0;
    const unsigned pageSize = unsigned(cache->getPageSize());
    unsigned done = 0;
    while (done < n) {
        unsigned char* page = cache->getPage(int(position >> cache->getPageShift()));
        if (page == nullptr) break;
        const unsigned at = position & (pageSize - 1);
        const unsigned take = std::min(n - done, pageSize - at);
        copy(page + at, done, take);
        done += take;
        position += take;
    }
    return done;
}

}  // namespace

unsigned CacheIO::readBytes(void* dst, unsigned n) {
    auto* out = static_cast<unsigned char*>(dst);
    return walkPages(cache_, position_, n,
                     [out](unsigned char* page, unsigned done, unsigned take) {
                         std::memcpy(out + done, page, take);
                     });
}

unsigned CacheIO::writeBytes(const void* src, unsigned n) {
    const auto* in = static_cast<const unsigned char*>(src);
    return walkPages(cache_, position_, n, [in](unsigned char* page, unsigned done, unsigned take) {
        std::memcpy(page, in + done, take);
    });
}

MemMgr* openPagedStore(Stream* stream, int method, int budget, unsigned& capacity) {
    capacity = 0;
    auto* reader = new PageReaderLz4File();
    if (!reader->openLz4File(stream, method)) {
        delete reader;
        return nullptr;
    }
    auto* cache = new MemMgrFixedLRU();
    cache->setBudget(budget);
    if (!cache->setPageFile(reader)) {
        delete cache;
        return nullptr;
    }
    capacity = unsigned(reader->getPageCount()) * unsigned(reader->getPageSize());
    return cache;
}

DataCache::~DataCache() {
    for (GeometryLayer* l : layers_) delete l;
}

void DataCache::setData(std::vector<GeometryLayer*>& layers, const Bound& bound, int level) {
    deleteLayers(layers_);
    layers_.swap(layers);
    bound_ = bound;
    level_ = level;
}

int DataCache::getData(std::vector<GeometryLayer*>& out, const Bound& query, int level) const {
    if (level != level_ || !bound_.contain(query)) return 0;
    deleteLayers(out);
    for (const GeometryLayer* cached : layers_) {
        auto* l = new GeometryLayer();
        l->layerCode = cached->layerCode;
        l->fieldInfos = cached->fieldInfos;
        cached->getBoundFeatures(l->features, query);
        out.push_back(l);
    }
    return 1;
}

DataCacheManager::~DataCacheManager() {
    clear();
}

void DataCacheManager::clear() {
    for (DataCache* c : entries_) delete c;
    entries_.clear();
}

void DataCacheManager::addToCache(std::vector<GeometryLayer*>& layers, const Bound& bound,
                                  int level, const Bound& viewBound) {
    auto* c = new DataCache();
    c->setData(layers, bound, level);
    if (entries_.size() < kCapacity) {
        entries_.push_back(c);
        return;
    }
    size_t far = 0;
    double farDistance = -1;
    for (size_t i = 0; i < entries_.size(); ++i) {
        const double d = entries_[i]->getBound().distance(viewBound);
        if (d >= farDistance) farDistance = d, far = i;
    }
    delete entries_[far];
    entries_[far] = c;
}

int DataCacheManager::getDataFromCache(std::vector<GeometryLayer*>& out, const Bound& query,
                                       int level) const {
    for (const DataCache* c : entries_)
        if (c->getData(out, query, level)) return 1;
    return 0;
}

}  // namespace VodizIva
