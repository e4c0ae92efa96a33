#include <gtest/gtest.h>

#include <lz4.h>

#include "mapengine/data/io/PageStore.h"
#include "mapengine/data/layer/GeometryLayer.h"
#include "mapengine/framework/geometry/Feature.h"
#include "mapengine/framework/geometry/Geometry.h"
#include "mapengine/framework/io/Stream.h"
#include "tools/mapwriter/MapDataWriters.h"
#include "tools/mapwriter/OfflinePackageWriter.h"

using namespace VodizIva;

namespace {

std::string pattern(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = char((i * 7 + i / 13) & 0xFF);
    return s;
}

VectorStream* streamOf(const std::string& bytes) {
    auto* s = new VectorStream();
    s->setData(bytes);
    s->setPosition(0);
    return s;
}

// A page cache over `store`, with `budget` bytes of pages.
std::unique_ptr<CacheIO> open(const std::string& store, int method, int budget) {
    unsigned capacity = 0;
    MemMgr* cache = openPagedStore(streamOf(store), method, budget, capacity);
    if (cache == nullptr) return nullptr;
    return std::make_unique<CacheIO>(cache, capacity);
}

void putInt(std::string& s, size_t at, int v) {
    for (int i = 0; i < 4; ++i) s[at + size_t(i)] = char((unsigned(v) >> (24 - 8 * i)) & 0xFF);
}

}  // namespace

TEST(PagedStore, ReadsTheFlatStreamWithEveryMethod) {
    const std::string flat = pattern(3000);
    for (int method : {0, 1, 2, 3}) {
        auto io = open(fixtures::pagedStore(flat, 1024, method), method, 0);
        ASSERT_TRUE(io) << method;
        EXPECT_EQ(io->capacity(), 3072u) << method;
        std::string got(3072, 'x');
        EXPECT_EQ(io->readBytes(got.data(), 3072), 3072u) << method;
        EXPECT_EQ(got.substr(0, 3000), flat) << method;
        EXPECT_EQ(got.substr(3000), std::string(72, '\0')) << method;  // padding of the last page
    }
}

TEST(PagedStore, ReadAcrossAPageBoundaryTakesFourAndSix) {
    const std::string flat = pattern(2048);
    auto io = open(fixtures::pagedStore(flat, 1024, 3), 3, 0);
    ASSERT_TRUE(io);
    io->setPosition(1020);
    char buf[10];
    EXPECT_EQ(io->readBytes(buf, 10), 10u);
    EXPECT_EQ(std::string(buf, 10), flat.substr(1020, 10));
    EXPECT_EQ(io->position(), 1030u);
}

TEST(PagedStore, OnePageBudgetDecodesAgainOnlyWhenThePageChanges) {
    auto io = open(fixtures::pagedStore(pattern(2048), 1024, 3), 3, 0);
    ASSERT_TRUE(io);
    MemMgr* cache = io->getCache();
    EXPECT_EQ(cache->getMaxPages(), 1);
    char b;
    for (unsigned pos : {0u, 1u}) io->setPosition(pos), io->readBytes(&b, 1);
    EXPECT_EQ(cache->decodes, 1);
    for (unsigned pos : {1024u, 0u, 1024u}) io->setPosition(pos), io->readBytes(&b, 1);
    EXPECT_EQ(cache->decodes, 4);
}

TEST(PagedStore, LeastRecentlyUsedPageIsReplaced) {
    auto io = open(fixtures::pagedStore(pattern(4096), 1024, 3), 3, 2048);
    ASSERT_TRUE(io);
    MemMgr* cache = io->getCache();
    char b;
    for (unsigned pos : {0u, 1024u, 0u, 2048u}) io->setPosition(pos), io->readBytes(&b, 1);
    EXPECT_EQ(cache->decodes, 3);  // page 1 was the least recent and made room for page 2
    io->setPosition(0), io->readBytes(&b, 1);
    EXPECT_EQ(cache->decodes, 3);
    io->setPosition(1024), io->readBytes(&b, 1);
    EXPECT_EQ(cache->decodes, 4);
}

TEST(PagedStore, EmptyStoreOpensAndReadsNothing) {
    auto io = open(fixtures::pagedStore("", 1024, 3), 3, 0);
    ASSERT_TRUE(io);
    EXPECT_EQ(io->capacity(), 0u);
    char b[4];
    EXPECT_EQ(io->readBytes(b, 4), 0u);
}

TEST(PagedStore, LZ4PageWithTrailingBytesIsAFailedPageDecodedAgainLater) {
    const std::string page = pattern(1024);
    std::string block(size_t(LZ4_compressBound(1024)), '\0');
    block.resize(size_t(LZ4_compress_default(page.data(), block.data(), 1024, int(block.size()))));
    block += "zz";  // stored size larger than what the block consumes
    std::string store(12 + 8, '\0');
    putInt(store, 4, 1024);
    putInt(store, 8, 1);
    putInt(store, 12, 20);
    putInt(store, 16, int(block.size()));
    store += block;
    auto io = open(store, 3, 0);
    ASSERT_TRUE(io);
    char b[8];
    EXPECT_EQ(io->readBytes(b, 8), 0u);
    io->setPosition(0);
    EXPECT_EQ(io->readBytes(b, 8), 0u);
    EXPECT_EQ(io->getCache()->decodes, 2);
}

TEST(PagedStore, PageThatDecodesShortIsAFailedPageForEveryMethod) {
    // With one page of budget, page 1 reuses the buffer page 0 was decoded into: a short
    // page must not come out as its own bytes followed by page 0's.
    for (int method : {1, 2, 3}) {
        SCOPED_TRACE(method);
        const std::string pages[] = {fixtures::compress(pattern(1024), method),
                                     fixtures::compress(pattern(512), method)};
        std::string store(12 + 16, '\0');
        putInt(store, 4, 1024);
        putInt(store, 8, 2);
        putInt(store, 12, 28);
        putInt(store, 16, 28 + int(pages[0].size()));
        putInt(store, 20, int(pages[0].size()));
        putInt(store, 24, int(pages[1].size()));
        store += pages[0] + pages[1];
        auto io = open(store, method, 1024);
        ASSERT_TRUE(io);
        std::string got(1024, '\0');
        ASSERT_EQ(io->readBytes(got.data(), 1024), 1024u);
        EXPECT_EQ(got, pattern(1024));
        EXPECT_EQ(io->readBytes(got.data(), 1024), 0u);
    }
}

TEST(PagedStore, RefusesPageTablesThatDoNotFitTheStore) {
    const std::string good = fixtures::pagedStore(pattern(3000), 1024, 3);
    struct Case {
        const char* what;
        size_t at;
        int value;
    } cases[] = {
        {"page size not a power of two", 4, 1000},
        {"page size zero", 4, 0},
        {"page count beyond the store", 8, 1 << 28},
        {"negative page count", 8, -1},
        {"offset beyond the store", 12, 1 << 20},
        {"offset inside the table", 12, 4},
        {"negative stored size", 24, -5},
        {"stored size beyond the scratch buffer", 24, 1 << 20},
    };
    for (const Case& c : cases) {
        std::string bad = good;
        putInt(bad, c.at, c.value);
        EXPECT_FALSE(open(bad, 3, 0)) << c.what;
    }
}

TEST(PagedStore, TruncatedAndFlippedStoresNeverReadOutside) {
    const std::string flat = pattern(5000);
    const std::string good = fixtures::pagedStore(flat, 1024, 3);
    for (size_t cut = 0; cut < good.size(); cut += 7) {
        auto io = open(good.substr(0, cut), 3, 0);
        if (!io) continue;
        std::string got(io->capacity(), '\0');
        io->readBytes(got.data(), io->capacity());
    }
    for (size_t i = 0; i < good.size(); i += 3) {
        std::string bad = good;
        bad[i] = char(bad[i] ^ (1 << (i % 8)));
        auto io = open(bad, 3, 0);
        if (!io) continue;
        std::string got(io->capacity(), '\0');
        const unsigned n = io->readBytes(got.data(), io->capacity());
        EXPECT_LE(n, io->capacity());
    }
}

TEST(AreaCache, AnswersContainedBoundsOfItsLevelOnly) {
    DataCacheManager caches;
    std::vector<GeometryLayer*> layers{new GeometryLayer()};
    layers[0]->layerCode = "road";
    auto* f = new Feature();
    f->geometry = new GeoPoint(50, 50);
    layers[0]->features.push_back(f);
    caches.addToCache(layers, Bound(0, 100, 0, 100), 17, Bound(0, 10, 0, 10));
    EXPECT_TRUE(layers.empty());
    std::vector<GeometryLayer*> out;
    ASSERT_TRUE(caches.getDataFromCache(out, Bound(40, 60, 40, 60), 17));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0]->layerCode, "road");
    EXPECT_EQ(out[0]->features.size(), 1u);
    EXPECT_FALSE(caches.getDataFromCache(out, Bound(40, 100.5f, 40, 60), 17));
    EXPECT_FALSE(caches.getDataFromCache(out, Bound(40, 60, 40, 60), 18));
    ASSERT_EQ(out.size(), 1u);  // a miss leaves out untouched
    for (GeometryLayer* l : out) delete l;
}

TEST(AreaCache, TenthAreaReplacesTheFarthestFromTheView) {
    DataCacheManager caches;
    for (int i = 0; i < 9; ++i) {
        std::vector<GeometryLayer*> none;
        caches.addToCache(none, Bound(i * 1000.f, i * 1000.f + 1000, 0, 1000), 17,
                          Bound(0, 1, 0, 1));
    }
    std::vector<GeometryLayer*> none;
    caches.addToCache(none, Bound(0, 1000, 5000, 6000), 17, Bound(0, 10, 0, 10));
    ASSERT_EQ(caches.size(), 9u);
    EXPECT_EQ(caches.entry(8)->getBound(), Bound(0, 1000, 5000, 6000));  // area 8 lay farthest
}
