#include <gtest/gtest.h>

#include "mapengine/data/index/DPSTRtree.h"
#include "mapengine/framework/io/Stream.h"

using namespace VodizIva;

namespace {
// Writes a built tree in the stored form, the way the package tools lay it out.
void writeNode(VectorStream& s, const DPNode& n) {
    for (float v : {n.bound.minx, n.bound.maxx, n.bound.miny, n.bound.maxy})
        s.writeInt(static_cast<int>(v));
    if (n.getNodeType() == DPNode::VALUE) {
        s.writeInt(static_cast<const DPValueNode&>(n).key);
        return;
    }
    s.writeInt(static_cast<int>(n.children.size()));
    for (const DPNode* c : n.children) {
        s.writeByte(static_cast<unsigned char>(c->getNodeType()));
        for (int i = 0; i < 4; ++i) s.writeByte(0);
        writeNode(s, *c);
    }
}

std::string storedTree() {
    DPBoxNode root;
    auto* group = new DPLayerNode();
    group->bound = Bound(10, 12, 0, 0);
    auto* box = new DPBoxNode();
    for (int i = 0; i < 3; ++i) {
        auto* v = new DPValueNode();
        v->bound = Bound(i * 10.f, i * 10.f + 5, 0, 5);
        v->key = 100 + i;
        box->addChildBoundable(v);
    }
    box->computeBound();
    group->addChildBoundable(box);
    root.addChildBoundable(group);
    root.bound = Bound(0, 25, 0, 12);
    root.bound.merge(group->bound);
    VectorStream s;
    writeNode(s, root);
    return s.data();
}
}  // namespace

TEST(DPSTRtree, LevelRangesAndTouchingBounds) {
    DPSTRtree tree;
    tree.insert(Bound(0, 10, 0, 10), 12, 10, 7);
    tree.insert(Bound(20, 30, 0, 10), 3, 5, 8);
    tree.build();
    std::vector<int> out;
    for (int level : {10, 11, 12}) {
        tree.query(out, Bound(5, 6, 5, 6), level);
        EXPECT_EQ(out, std::vector<int>{7}) << level;
    }
    for (int level : {9, 13}) {
        tree.query(out, Bound(5, 6, 5, 6), level);
        EXPECT_TRUE(out.empty()) << level;
    }
    tree.query(out, Bound(10, 12, 10, 12), 11);  // touches a corner
    EXPECT_EQ(out, std::vector<int>{7});
    DPSTRtree empty;
    empty.query(out, Bound(0, 100, 0, 100), 10);
    EXPECT_TRUE(out.empty());
}

TEST(DPSTRtree, PacksTenToABoxInOrderOfCentres) {
    DPSTRtree tree;
    for (int i = 24; i >= 0; --i) tree.insert(Bound(0, 1, float(i), float(i) + 1), 1, 1, i);
    tree.build();
    std::vector<int> out;
    tree.query(out, Bound(0, 1, 0, 100), 1);
    ASSERT_EQ(out.size(), 25u);
    for (int i = 0; i < 25; ++i) EXPECT_EQ(out[i], i);
}

TEST(DPSTRtree, ReadsStoredTreesAndRefusesBrokenOnes) {
    const std::string good = storedTree();
    VectorStream s;
    s.setData(good);
    DPSTRtree tree;
    ASSERT_EQ(tree.read(s), 1);
    std::vector<int> out;
    tree.query(out, Bound(4, 12, 0, 1), 11);
    EXPECT_EQ(out, (std::vector<int>{100, 101}));
    for (size_t n = 0; n < good.size(); ++n) {
        VectorStream cut;
        cut.setData(good.substr(0, n));
        DPSTRtree t;
        EXPECT_EQ(t.read(cut), 0) << n;
        t.query(out, Bound(0, 100, 0, 100), 11);
    }
    for (size_t i = 0; i < good.size(); ++i)
        for (int bit = 0; bit < 8; ++bit) {
            std::string flipped = good;
            flipped[i] = static_cast<char>(flipped[i] ^ (1 << bit));
            VectorStream f;
            f.setData(flipped);
            DPSTRtree t;
            t.read(f);
            t.query(out, Bound(0, 100, 0, 100), 11);
        }
}
