#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "mapengine/annot/ZRtree.h"

namespace {

using VodizIva::Bound;
using vodiziva::engine::annot::ZRtree;

TEST(ZRtreeTest, EmptyTreeFindsNothing) {
    ZRtree tree;
    EXPECT_FALSE(tree.search(Bound(0, 10, 0, 10)));
}

TEST(ZRtreeTest, BoxesThatOnlyTouchIntersect) {
    ZRtree tree;
    tree.insert(Bound(0, 10, 0, 10), nullptr);
    EXPECT_TRUE(tree.search(Bound(10, 20, 0, 10)));   // shared edge
    EXPECT_TRUE(tree.search(Bound(10, 20, 10, 20)));  // shared corner
    EXPECT_FALSE(tree.search(Bound(10.5f, 20, 0, 10)));
}

TEST(ZRtreeTest, FifthBoxSplitsTheRootIntoTwoAndThree) {
    ZRtree tree;
    for (int i = 0; i < 5; ++i) tree.insert(Bound(float(i * 10), float(i * 10 + 5), 0, 5), nullptr);
    const ZRtree::Node* root = tree.root();
    EXPECT_EQ(2, root->level);
    ASSERT_EQ(2u, root->children->size());
    std::vector<size_t> sizes;
    for (const ZRtree::Node* child : *root->children) {
        EXPECT_EQ(root, child->parent);
        sizes.push_back(child->children->size());
    }
    EXPECT_EQ(5u, sizes[0] + sizes[1]);
    EXPECT_TRUE((sizes[0] == 2 && sizes[1] == 3) || (sizes[0] == 3 && sizes[1] == 2));
}

TEST(ZRtreeTest, ZeroWidthLeafKeepsWhatItCoveredBefore) {
    ZRtree tree;
    // Two boxes on one vertical line give their leaf a box of width 0.
    tree.insert(Bound(5, 5, 0, 10), nullptr);
    tree.insert(Bound(5, 5, 20, 30), nullptr);
    tree.insert(Bound(50, 60, 50, 60), nullptr);
    EXPECT_TRUE(tree.search(Bound(4, 6, 1, 2)));
    EXPECT_TRUE(tree.search(Bound(4, 6, 21, 22)));
    EXPECT_TRUE(tree.search(Bound(55, 56, 55, 56)));
}

TEST(ZRtreeTest, AnswersEqualABruteForceSearch) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> pos(0, 1000), size(0, 30);
    for (int round = 0; round < 3; ++round) {
        ZRtree tree;
        std::vector<Bound> stored;
        for (int i = 0; i < 400; ++i) {
            float x = pos(random), y = pos(random);
            Bound b(x, x + size(random), y, y + size(random));
            if (round == 2 && i % 3 == 0) b.maxx = b.minx;  // some of no width
            tree.insert(b, nullptr);
            stored.push_back(b);
        }
        for (int q = 0; q < 2000; ++q) {
            float x = pos(random), y = pos(random);
            Bound query(x, x + size(random), y, y + size(random));
            bool expected = false;
            for (const Bound& b : stored) expected = expected || b.intersect(query);
            ASSERT_EQ(expected, tree.search(query)) << "round " << round << " query " << q;
        }
    }
}

}  // namespace
