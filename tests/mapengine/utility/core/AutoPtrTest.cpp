#include "mapengine/utility/core/AutoPtr.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace zedor::core {
namespace {

std::atomic<int> gDeleted{0};

struct Counted : AutoRelease {
    ~Counted() override { ++gDeleted; }
};

// A second base first, so the counted part does not sit at the object's address.
struct Other {
    virtual ~Other() = default;
    long pad = 7;
};
struct Offset : Other, Counted {};

// Records the counts it sees while it dies, to check the assignment order.
struct Watcher : AutoRelease {
    AutoRelease* watched = nullptr;
    int* seen = nullptr;
    ~Watcher() override { *seen = watched->getReferenceCount(); }
};

class AutoPtrTest : public ::testing::Test {
  protected:
    void SetUp() override { gDeleted = 0; }
};

TEST_F(AutoPtrTest, CountsHoldersAndDeletesWithTheLast) {
    Counted* object = new Counted;
    EXPECT_EQ(object->getReferenceCount(), 0);
    {
        AutoPtr<Counted> first(object);
        EXPECT_EQ(object->getReferenceCount(), 1);
        {
            AutoPtr<Counted> second(first);
            EXPECT_EQ(object->getReferenceCount(), 2);
        }
        EXPECT_EQ(object->getReferenceCount(), 1);
        EXPECT_EQ(gDeleted, 0);
    }
    EXPECT_EQ(gDeleted, 1);
}

TEST_F(AutoPtrTest, SelfAssignmentAndSamePointerChangeNothing) {
    Counted* object = new Counted;
    AutoPtr<Counted> holder(object);
    AutoPtr<Counted>& alias = holder;
    holder = alias;
    holder = object;
    EXPECT_EQ(object->getReferenceCount(), 1);
    EXPECT_EQ(gDeleted, 0);
}

TEST_F(AutoPtrTest, AssigningNullReleasesAndDeletes) {
    AutoPtr<Counted> holder(new Counted);
    holder = static_cast<Counted*>(nullptr);
    EXPECT_TRUE(holder.isNull());
    EXPECT_EQ(gDeleted, 1);
}

TEST_F(AutoPtrTest, NewObjectIsCountedBeforeTheOldOneIsDeleted) {
    int seen = -1;
    Counted* next = new Counted;
    Watcher* old = new Watcher;
    old->watched = next;
    old->seen = &seen;
    AutoPtr<AutoRelease> holder(old);
    holder = next;
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(holder.getPointer(), next);
}

TEST_F(AutoPtrTest, ReleaseReferenceHandsBackOnlyAtZero) {
    Counted object;
    object.aquireReference();
    object.aquireReference();
    EXPECT_EQ(object.releaseReference(), nullptr);
    EXPECT_EQ(object.releaseReference(), &object);
    EXPECT_EQ(object.getReferenceCount(), 0);
}

TEST_F(AutoPtrTest, ReachesTheCountedPartBehindAnotherBase) {
    {
        AutoPtr<Offset> holder(new Offset);
        AutoPtr<Offset> copy = holder;
        EXPECT_EQ(static_cast<Counted*>(holder.getPointer())->getReferenceCount(), 2);
        EXPECT_EQ(holder->pad, 7);
    }
    EXPECT_EQ(gDeleted, 1);
}

TEST_F(AutoPtrTest, TwoThreadsDroppingTheLastReferencesDeleteOnce) {
    constexpr int kRounds = 1000;
    for (int round = 0; round < kRounds; ++round) {
        auto* first = new AutoPtr<Counted>(new Counted);
        auto* second = new AutoPtr<Counted>(*first);
        std::atomic<bool> go{false};
        std::thread a([&] {
            while (!go) {
            }
            delete first;
        });
        std::thread b([&] {
            while (!go) {
            }
            delete second;
        });
        go = true;
        a.join();
        b.join();
    }
    EXPECT_EQ(gDeleted, kRounds);
}

}  // namespace
}  // namespace zedor::core
