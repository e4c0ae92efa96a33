#include "mapengine/utility/cache/LRUCache.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "mapengine/utility/cache/AnnotCacheTypes.h"

// The label engine defines its bitmap in full; a counted stand-in is enough here.
namespace vodiziva::engine::annotation {
class TextureBitmap : public zedor::core::AutoRelease {
  public:
    ~TextureBitmap() override { ++destroyed; }
    static inline int destroyed = 0;
};
}  // namespace vodiziva::engine::annotation

namespace zedor::collection {
namespace {

using vodiziva::engine::annot::ImageCacheKey;
using vodiziva::engine::annot::ImageCacheValue;
using vodiziva::engine::annotation::TextureBitmap;
using WordKey = std::pair<std::string, int>;
using WordSize = std::pair<int, int>;

std::vector<std::string> recency(LRUCache<std::string, int>& cache) {
    std::vector<std::string> keys;
    for (auto* node = cache.head(); node != nullptr; node = node->next) keys.push_back(node->key);
    return keys;
}

TEST(LRUCacheTest, GetRefreshesAndTheLeastRecentlyUsedIsEvicted) {
    LRUCache<std::string, int> cache(2);
    cache.put("A", 1);
    cache.put("B", 2);
    EXPECT_EQ(cache.get("A"), 1);
    cache.put("C", 3);
    EXPECT_EQ(recency(cache), (std::vector<std::string>{"C", "A"}));
    EXPECT_EQ(cache.tail()->key, "A");
    EXPECT_EQ(cache.get("B"), 0);
    EXPECT_EQ(cache.used(), 2);
}

TEST(LRUCacheTest, PutOfAPresentKeyReplacesAndMovesToHead) {
    LRUCache<std::string, int> cache(3);
    cache.put("A", 1);
    cache.put("B", 2);
    cache.put("A", 9);
    EXPECT_EQ(recency(cache), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(cache.get("A"), 9);
    EXPECT_EQ(cache.used(), 2);
    EXPECT_EQ(cache.get("Z"), 0);
    EXPECT_EQ(recency(cache), (std::vector<std::string>{"A", "B"}));
}

TEST(LRUCacheTest, TooCostlyEntryIsRefusedAfterItsOldEntryWasRemoved) {
    LRUCache<std::string, int> cache(2);
    cache.put("A", 1);
    cache.put("B", 2);
    EXPECT_EQ(cache.addFirst("A", 5, 3), 0);
    EXPECT_EQ(recency(cache), (std::vector<std::string>{"B"}));
    EXPECT_EQ(cache.used(), 1);
}

TEST(LRUCacheTest, EleventhPutEvictsTheFirstAndEmptyOperationsDoNothing) {
    LRUCache<std::string, int> cache(10);
    cache.removeLast();
    cache.remove("none");
    for (int i = 0; i < 11; ++i) cache.put("k" + std::to_string(i), i);
    EXPECT_EQ(cache.get("k0"), 0);
    EXPECT_EQ(cache.get("k1"), 1);
    EXPECT_EQ(cache.used(), 10);
    for (int i = 0; i < 10; ++i) cache.removeLast();
    EXPECT_EQ(cache.head(), nullptr);
    EXPECT_EQ(cache.tail(), nullptr);
    EXPECT_EQ(cache.used(), 0);
}

TEST(LRUCacheTest, EnumeratorWalksKeysInAscendingOrder) {
    LRUCache<WordKey, WordSize> cache(2000);
    cache.put({"b", 1}, {3, 4});
    cache.put({"a", 2}, {1, 2});
    cache.put({"a", 1}, {5, 6});
    cache.get({"b", 1});
    std::vector<WordKey> keys;
    cache.enumerator().reset();
    while (cache.enumerator().hasMore()) keys.push_back(cache.enumerator().next()->key());
    EXPECT_EQ(keys, (std::vector<WordKey>{{"a", 1}, {"a", 2}, {"b", 1}}));
    EXPECT_EQ(cache.get({"x", 0}), WordSize(0, 0));
}

struct RecordingListener : CacheRemoveListener<std::string, int> {
    void onRemove(std::string key, int value) override { removed.push_back(key); }
    std::vector<std::string> removed;
};

TEST(LRUCacheTest, ListenerHearsEvictionReplacementAndRemovalButNotDestruction) {
    RecordingListener listener;
    {
        LRUCache<std::string, int> cache(2);
        cache.removeListener = &listener;
        cache.put("A", 1);
        cache.put("B", 2);
        cache.put("C", 3);  // evicts A
        cache.put("B", 4);  // replaces B
        cache.remove("C");
    }
    EXPECT_EQ(listener.removed, (std::vector<std::string>{"A", "B", "C"}));
}

TEST(LRUCacheTest, ImageCacheKeepsBitmapsAliveUntilTheyLeave) {
    TextureBitmap::destroyed = 0;
    LRUCache<ImageCacheKey, ImageCacheValue> cache(1);
    cache.put({"road", 12}, {new TextureBitmap, 30, 14});
    ImageCacheValue hit = cache.get({"road", 12});
    EXPECT_FALSE(hit.bitmap.isNull());
    EXPECT_EQ(hit.width, 30);
    hit = ImageCacheValue();
    EXPECT_EQ(TextureBitmap::destroyed, 0);
    cache.put({"river", 12}, {new TextureBitmap, 1, 1});
    EXPECT_EQ(TextureBitmap::destroyed, 1);
    ImageCacheValue miss = cache.get({"road", 12});
    EXPECT_TRUE(miss.bitmap.isNull());
    EXPECT_EQ(miss.width + miss.height, 0);
}

TEST(ImageCacheKeyTest, OrdersBySizeThenText) {
    EXPECT_TRUE((ImageCacheKey{"b", 1} < ImageCacheKey{"a", 2}));
    EXPECT_TRUE((ImageCacheKey{"a", 2} < ImageCacheKey{"b", 2}));
    EXPECT_FALSE((ImageCacheKey{"a", 2} < ImageCacheKey{"a", 2}));
}

}  // namespace
}  // namespace zedor::collection
