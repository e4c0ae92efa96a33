#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <string>
#include <vector>

#include "mapengine/utility/collection/Array.h"
#include "mapengine/utility/collection/FreeVector.h"
#include "mapengine/utility/collection/List.h"
#include "mapengine/utility/collection/Map.h"
#include "mapengine/utility/core/AutoPtr.h"
#include "mapengine/utility/core/String.h"

namespace zedor::collection {
namespace {

struct Counted : core::AutoRelease {};

int ascending(const int& a, const int& b) {
    return a - b;
}

TEST(ArrayTest, GetOutOfRangeGivesTheDefault) {
    Array<int> ints;
    ints.add(4);
    EXPECT_EQ(ints.get(-1), 0);
    EXPECT_EQ(ints.get(1), 0);
    Array<core::AutoPtr<Counted>> holders;
    holders.add(new Counted);
    EXPECT_TRUE(holders.get(1).isNull());
    EXPECT_EQ(holders.get(0)->getReferenceCount(), 2);  // the array's and the copy's
    EXPECT_EQ(Array<core::String>().get(0), "");
}

TEST(ArrayTest, SortSearchAndEdit) {
    Array<int> ints;
    for (int v : {3, 1, 2}) ints.add(v);
    ints.quickSort(ascending);
    EXPECT_EQ(std::vector<int>(ints.begin(), ints.end()), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(ints.indexOf(2), 1);
    EXPECT_EQ(ints.lastIndexOf(9), -1);
    ints.add(0, 7);
    ints.remove(2);
    ints.removeBy(0);
    EXPECT_EQ(std::vector<int>(ints.begin(), ints.end()), (std::vector<int>{1, 3}));
    EXPECT_TRUE(ints.contains(3));
    EXPECT_TRUE(ints.clear());
    EXPECT_TRUE(ints.isEmpty());
}

TEST(ArrayTest, StringElementsCompareByText) {
    Array<core::String> texts;
    texts.add("a");
    texts.add("b");
    texts.add("a");
    EXPECT_EQ(texts.indexOf("a"), 0);
    EXPECT_EQ(texts.lastIndexOf("a"), 2);
}

// Sorts sorted and reversed input on a thread with a 64 KiB stack: a recursion one level per
// element (20000 levels) would overflow it.
void* sortSortedRuns(void* result) {
    constexpr int kCount = 20000;
    std::vector<int> items(kCount);
    for (int i = 0; i < kCount; ++i) items[i] = i;
    Array<int>::quickSort(items, 0, kCount - 1, ascending);
    bool ok = std::is_sorted(items.begin(), items.end());
    for (int i = 0; i < kCount; ++i) items[i] = kCount - i;
    Array<int>::quickSort(items, 0, kCount - 1, ascending);
    ok = ok && std::is_sorted(items.begin(), items.end()) && items[0] == 1;
    *static_cast<bool*>(result) = ok;
    return nullptr;
}

TEST(ArrayTest, QuickSortOfSortedInputKeepsTheStackShallow) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 64 * 1024);
    pthread_t thread;
    bool ok = false;
    ASSERT_EQ(pthread_create(&thread, &attr, sortSortedRuns, &ok), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    EXPECT_TRUE(ok);
}

TEST(ArrayTest, QuickSortMatchesStdSortOnMixedInput) {
    std::vector<int> items;
    unsigned seed = 12345;
    for (int i = 0; i < 5000; ++i) {
        seed = seed * 1103515245 + 12345;
        items.push_back(static_cast<int>(seed >> 16) % 100);
    }
    std::vector<int> expected = items;
    std::sort(expected.begin(), expected.end());
    Array<int>::quickSort(items, 0, static_cast<int>(items.size()) - 1, ascending);
    EXPECT_EQ(items, expected);
}

struct Keyed {
    int key;
    char name;
};
int keyOf(Keyed* const& item) {
    return item->key;
}

TEST(ArrayTest, BucketSortIsStableAndCountsKeys) {
    Keyed a{5, 'A'}, b{1, 'B'}, c{5, 'C'}, d{3, 'D'};
    std::vector<Keyed*> items = {&a, &b, &c, &d};
    EXPECT_EQ(Array<Keyed*>::bucketSort(items, 0, 3, keyOf, ascending), 3);
    std::string order;
    for (Keyed* item : items) order += item->name;
    EXPECT_EQ(order, "BDAC");
}

TEST(ArrayTest, EnumeratorWalksOnceUntilReset) {
    Array<int> ints;
    for (int v : {1, 2}) ints.add(v);
    int sum = 0;
    while (ints.enumerator().hasMore()) sum += *ints.enumerator().next();
    EXPECT_EQ(sum, 3);
    EXPECT_FALSE(ints.enumerator().hasMore());
    ints.enumerator().reset();
    EXPECT_TRUE(ints.enumerator().hasMore());
    Array<int> copy(ints);  // the copy walks its own elements
    copy.add(10);
    sum = 0;
    while (copy.enumerator().hasMore()) sum += *copy.enumerator().next();
    EXPECT_EQ(sum, 13);
}

TEST(ListTest, EmptyListAndWalks) {
    List<int> list;
    EXPECT_EQ(list.getFirst(), 0);
    list.removeFirst();
    EXPECT_EQ(list.size(), 0);
    EXPECT_EQ(list.addLast(2), 1);
    EXPECT_EQ(list.addFirst(1), 2);
    EXPECT_EQ(list.getLast(), 2);
    EXPECT_FALSE(list.enumerator().hasMore());  // starts at the end
    list.enumerator().reset();
    std::vector<int> seen;
    while (list.enumerator().hasMore()) seen.push_back(*list.enumerator().next());
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
    list.removeLast();
    EXPECT_EQ(list.getLast(), 1);
}

TEST(MapTest, WalkNeedsResetAndKeysAreOrdered) {
    Map<int, std::string> map;
    for (int k : {3, 1, 2}) map.put(k, std::to_string(k));
    EXPECT_FALSE(map.enumerator().hasMore());  // made while empty: positioned at the end
    map.enumerator().reset();
    std::vector<int> seen;
    while (map.enumerator().hasMore()) {
        IEntry<int, std::string>* entry = map.enumerator().next();
        seen.push_back(entry->key());
        entry->value() += "!";
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(map.get(2), "2!");
    EXPECT_EQ(map.get(9), "");
    map.keys(nullptr);
    std::vector<int> keys;
    map.keys(&keys);
    EXPECT_EQ(keys, (std::vector<int>{1, 2, 3}));
    map.put(2, "two");
    EXPECT_EQ(map.get(2), "two");
    map.remove(2);
    EXPECT_FALSE(map.contains(2));
}

TEST(MapTest, NextWithoutHasMoreRepeatsTheEntry) {
    Map<int, int> map;
    map.put(1, 10);
    map.put(2, 20);
    map.enumerator().reset();
    ASSERT_TRUE(map.enumerator().hasMore());
    EXPECT_EQ(map.enumerator().next()->key(), 1);
    EXPECT_EQ(map.enumerator().next()->key(), 1);
    ASSERT_TRUE(map.enumerator().hasMore());
    EXPECT_EQ(map.enumerator().next()->key(), 2);
}

TEST(FreeVectorTest, DeletesAndEmptiesSkippingNulls) {
    std::vector<std::string*> items = {new std::string("a"), nullptr, new std::string("b")};
    VodizIva::freeVector(items);
    EXPECT_TRUE(items.empty());
    EXPECT_GE(items.capacity(), 3u);
}

}  // namespace
}  // namespace zedor::collection
