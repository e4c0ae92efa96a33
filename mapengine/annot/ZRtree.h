#pragma once

#include <list>

#include "mapengine/framework/geometry/Bound.h"

namespace vodiziva::engine::annot {

// The occupancy index of label placement: boxes go in, and the one question is whether any
// stored box meets a given one. Quadratic-split R-tree of 4 children per node, no deletion.
class ZRtree {
  public:
    struct Node {
        VodizIva::Bound box;
        std::list<Node*>* children = nullptr;  // null for an entry
        Node* parent = nullptr;
        void* data = nullptr;
        int level = 0;  // 0 for entries
    };

    ZRtree();
    virtual ~ZRtree();
    ZRtree(const ZRtree&) = delete;
    ZRtree& operator=(const ZRtree&) = delete;

    void insert(const VodizIva::Bound& box, void* data);
    // True when some stored box intersects `box` (touching edges included).
    bool search(const VodizIva::Bound& box) const;

    const Node* root() const { return root_; }

  private:
    void insert(Node* entry);
    Node* ChooseSubTree(Node* entry);
    void QuadraticSplit(Node* node, Node* entry, Node* newNode);
    void AdjustTree(Node* node, Node* newNode);
    static double calcDeltaAera(const VodizIva::Bound& a, const VodizIva::Bound& b);
    static void PickSeeds(std::list<Node*>& list, std::list<Node*>& group1,
                          std::list<Node*>& group2);
    static void DistributeEntry(std::list<Node*>& list, std::list<Node*>& group1,
                                std::list<Node*>& group2, VodizIva::Bound& box1,
                                VodizIva::Bound& box2);
    static std::list<Node*>::iterator PickNext(std::list<Node*>& list, const VodizIva::Bound& box1,
                                               const VodizIva::Bound& box2);
    static bool search(const Node* node, const VodizIva::Bound& box);
    static void destroy(Node* node);

    Node* root_;
};

}  // namespace vodiziva::engine::annot
