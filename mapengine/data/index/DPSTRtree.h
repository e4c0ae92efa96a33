#pragma once

#include <vector>

#include "mapengine/framework/geometry/Bound.h"

namespace VodizIva {

class Stream;

// Node of the level-grouped packed tree. Nodes own their children.
class DPNode {
  public:
    enum Type { LAYER = 1, BOX = 2, VALUE = 3 };
    virtual ~DPNode();
    virtual bool isIntersect(const Bound& b) const { return bound.intersect(b); }
    virtual const Bound& getBound() const { return bound; }
    virtual int getNodeType() const = 0;
    // 0 for a record that does not read whole or whose children are of the wrong kind.
    virtual int read(Stream& s, int depth);
    virtual int computeBound() { return 1; }

    std::vector<DPNode*>& getChildBoundables() { return children; }
    void addChildBoundable(DPNode* n) { children.push_back(n); }

    Bound bound;
    std::vector<DPNode*> children;
};

// x range = level range, y range 0..0; one box subtree.
class DPLayerNode : public DPNode {
  public:
    int getNodeType() const override { return LAYER; }
};

class DPBoxNode : public DPNode {
  public:
    int getNodeType() const override { return BOX; }
    int computeBound() override;
};

class DPValueNode : public DPNode {
  public:
    int getNodeType() const override { return VALUE; }
    int read(Stream& s, int depth) override;
    int getKey() const { return key; }
    int key = 0;
};

class DPNodeFactory {
  public:
    static DPNode* createNode(int type);
};

// Which integer keys lie in a rectangle at a zoom level.
class DPSTRtree {
  public:
    static constexpr int kNodeCapacity = 10;

    DPSTRtree() = default;
    DPSTRtree(const DPSTRtree&) = delete;
    DPSTRtree& operator=(const DPSTRtree&) = delete;
    ~DPSTRtree() { clear(); }

    void insert(const Bound& itemBound, int levelA, int levelB, int key);
    void build();
    int query(std::vector<int>& out, const Bound& bound, int level) const;
    // 0 (and an empty tree) for a stored tree that does not read whole or is malformed.
    int read(Stream& s);
    void clear();

  private:
    std::vector<DPLayerNode*> groups_;
    DPBoxNode root_;
    bool built_ = false;
};

}  // namespace VodizIva
