#include "mapengine/annot/ZRtree.h"

#include <cmath>

namespace vodiziva::engine::annot {

using VodizIva::Bound;

namespace {

constexpr size_t kMaxChildren = 4;

double area(const Bound& b) {
    return double(b.maxy - b.miny) * double(b.maxx - b.minx);
}

Bound unite(const Bound& a, const Bound& b) {
    Bound u = a;
    u.merge(b);
    return u;
}

Bound unionOf(const std::list<ZRtree::Node*>& nodes) {
    Bound b;
    for (const ZRtree::Node* n : nodes) b.merge(n->box);
    return b;
}

}  // namespace

ZRtree::ZRtree() : root_(new Node()) {
    root_->children = new std::list<Node*>();
    root_->level = 1;
}

ZRtree::~ZRtree() {
    destroy(root_);
}

void ZRtree::destroy(Node* node) {
    if (node->children != nullptr) {
        for (Node* child : *node->children) destroy(child);
        delete node->children;
    }
    delete node;
}

bool ZRtree::search(const Bound& box) const {
    return search(root_, box);
}

bool ZRtree::search(const Node* node, const Bound& box) {
    if (node->children == nullptr) return false;
    for (const Node* child : *node->children) {
        if (!child->box.intersect(box)) continue;
        if (child->children == nullptr) return true;
        if (search(child, box)) return true;
    }
    return false;
}

void ZRtree::insert(const Bound& box, void* data) {
    Node* entry = new Node();
    entry->box = box;
    entry->data = data;
    insert(entry);
}

void ZRtree::insert(Node* entry) {
    Node* leaf = ChooseSubTree(entry);
    if (leaf->children == nullptr) leaf->children = new std::list<Node*>();
    if (leaf->children->size() >= kMaxChildren) {
        Node* sibling = new Node();
        sibling->children = new std::list<Node*>();
        sibling->level = leaf->level;
        QuadraticSplit(leaf, entry, sibling);
        AdjustTree(leaf, sibling);
        return;
    }
    entry->parent = leaf;
    leaf->children->push_back(entry);
    // A leaf whose box has no width takes the union of all it covers: taking the entry's box
    // alone would forget the boxes already below it.
    leaf->box = leaf->box.getWidth() == 0 ? unionOf(*leaf->children) : unite(leaf->box, entry->box);
    AdjustTree(leaf, nullptr);
}

ZRtree::Node* ZRtree::ChooseSubTree(Node* entry) {
    Node* node = root_;
    while (node->children != nullptr && !node->children->empty() &&
           node->level != entry->level + 1) {
        Node* best = nullptr;
        double bestDelta = 0;
        for (Node* child : *node->children) {
            double delta = calcDeltaAera(child->box, entry->box);
            if (best == nullptr || delta < bestDelta) {
                best = child;
                bestDelta = delta;
            }
        }
        node = best;
    }
    return node;
}

double ZRtree::calcDeltaAera(const Bound& a, const Bound& b) {
    return area(unite(a, b)) - area(a);
}

void ZRtree::PickSeeds(std::list<Node*>& list, std::list<Node*>& group1, std::list<Node*>& group2) {
    auto seed1 = list.begin(), seed2 = std::next(list.begin());
    double worst = -INFINITY;
    for (auto i = list.begin(); i != list.end(); ++i) {
        for (auto j = std::next(i); j != list.end(); ++j) {
            double d = area(unite((*i)->box, (*j)->box)) - area((*i)->box) - area((*j)->box);
            if (d > worst) {
                worst = d;
                seed1 = i;
                seed2 = j;
            }
        }
    }
    group1.push_back(*seed1);
    group2.push_back(*seed2);
    list.erase(seed1);
    list.erase(seed2);
}

std::list<ZRtree::Node*>::iterator ZRtree::PickNext(std::list<Node*>& list, const Bound& box1,
                                                    const Bound& box2) {
    auto best = list.begin();
    double bestDiff = -1;
    for (auto it = list.begin(); it != list.end(); ++it) {
        double diff = std::fabs(area(unite((*it)->box, box1)) - area(unite((*it)->box, box2)));
        if (diff > bestDiff) {
            bestDiff = diff;
            best = it;
        }
    }
    return best;
}

void ZRtree::DistributeEntry(std::list<Node*>& list, std::list<Node*>& group1,
                             std::list<Node*>& group2, Bound& box1, Bound& box2) {
    auto it = PickNext(list, box1, box2);
    Node* e = *it;
    double d1 = area(unite(box1, e->box)) - area(box1);
    double d2 = area(unite(box2, e->box)) - area(box2);
    bool toSecond = d1 > d2 || (d1 == d2 && group2.size() < group1.size());
    if (toSecond) {
        group2.push_back(e);
        box2.merge(e->box);
    } else {
        group1.push_back(e);
        box1.merge(e->box);
    }
    list.erase(it);
}

void ZRtree::QuadraticSplit(Node* node, Node* entry, Node* newNode) {
    std::list<Node*> list = *node->children;
    list.push_back(entry);
    std::list<Node*> group1, group2;
    PickSeeds(list, group1, group2);
    Bound box1 = group1.front()->box, box2 = group2.front()->box;
    while (!list.empty()) {
        if (group2.size() == 2) {
            for (Node* e : list) group1.push_back(e), box1.merge(e->box);
            list.clear();
        } else if (group1.size() == 2) {
            for (Node* e : list) group2.push_back(e), box2.merge(e->box);
            list.clear();
        } else {
            DistributeEntry(list, group1, group2, box1, box2);
        }
    }
    *node->children = group1;
    node->box = box1;
    if (newNode->children == nullptr) newNode->children = new std::list<Node*>();
    *newNode->children = group2;
    newNode->box = box2;
    for (Node* child : group1) child->parent = node;
    for (Node* child : group2) child->parent = newNode;
}

void ZRtree::AdjustTree(Node* node, Node* pending) {
    while (node != root_) {
        Node* p = node->parent;
        p->box = unionOf(*p->children);
        if (pending != nullptr) {
            if (p->children->size() >= kMaxChildren) {
                Node* sibling = new Node();
                sibling->children = new std::list<Node*>();
                sibling->level = p->level;
                QuadraticSplit(p, pending, sibling);
                pending = sibling;
            } else {
                pending->parent = p;
                p->children->push_back(pending);
                p->box.merge(pending->box);
                pending = nullptr;
            }
        }
        node = p;
    }
    if (pending != nullptr) {
        Node* newRoot = new Node();
        newRoot->children = new std::list<Node*>{root_, pending};
        newRoot->level = root_->level + 1;
        root_->parent = newRoot;
        pending->parent = newRoot;
        newRoot->box = unite(root_->box, pending->box);
        root_ = newRoot;
    }
}

}  // namespace vodiziva::engine::annot
