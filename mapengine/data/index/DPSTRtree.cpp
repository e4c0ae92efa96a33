#include "mapengine/data/index/DPSTRtree.h"

#include <algorithm>

#include "mapengine/framework/io/Stream.h"

namespace VodizIva {

namespace {
// Deeper than any packed tree of 2^31 items with ten children a box.
constexpr int kMaxDepth = 16;
// A child is at least a 5-byte header and a 16-byte bound.
constexpr unsigned kMinChildBytes = 21;

void deleteChildren(std::vector<DPNode*>& v) {
    for (DPNode* n : v) delete n;
    v.clear();
}

float centreY(const DPNode* n) {
    return (n->bound.miny + n->bound.maxy) / 2;
}
}  // namespace

DPNode::~DPNode() {
    deleteChildren(children);
}

int DPNode::read(Stream& s, int depth) {
    if (depth > kMaxDepth || !s.readBound(bound)) return 0;
    int count = 0;
    if (!s.readInt(count) || count < 0 ||
        static_cast<unsigned>(count) > s.remaining() / kMinChildBytes)
        return 0;
    for (int i = 0; i < count; ++i) {
        unsigned char header[5] = {};
        if (s.readBytes(header, 5) != 5) return 0;
        const int type = header[0];
        // Layer nodes sit under the root only; a layer group holds one box subtree.
        const bool allowed = getNodeType() == LAYER ? type == BOX
                             : depth == 0           ? type == LAYER
                                                    : type == BOX || type == VALUE;
        if (!allowed) return 0;
        DPNode* child = DPNodeFactory::createNode(type);
        children.push_back(child);
        if (!child->read(s, depth + 1)) return 0;
    }
    if (getNodeType() == LAYER && children.size() != 1) return 0;
    return !s.hasError();
}

int DPValueNode::read(Stream& s, int) {
    return s.readBound(bound) && s.readInt(key) && !s.hasError();
}

int DPBoxNode::computeBound() {
    bound = Bound();
    if (children.empty()) return 0;
    for (DPNode* c : children) bound.merge(c->bound);
    return 1;
}

DPNode* DPNodeFactory::createNode(int type) {
    switch (type) {
        case DPNode::LAYER:
            return new DPLayerNode();
        case DPNode::BOX:
            return new DPBoxNode();
        case DPNode::VALUE:
            return new DPValueNode();
        default:
            return nullptr;
    }
}

void DPSTRtree::insert(const Bound& itemBound, int levelA, int levelB, int key) {
    Bound range(static_cast<float>(std::min(levelA, levelB)),
                static_cast<float>(std::max(levelA, levelB)), 0, 0);
    DPLayerNode* group = nullptr;
    for (DPLayerNode* g : groups_)
        if (g->bound == range) group = g;
    if (group == nullptr) {
        group = new DPLayerNode();
        group->bound = range;
        groups_.push_back(group);
    }
    auto* value = new DPValueNode();
    value->bound = itemBound;
    value->key = key;
    group->addChildBoundable(value);
}

void DPSTRtree::build() {
    if (built_ || groups_.empty()) return;
    for (DPLayerNode* group : groups_) {
        std::vector<DPNode*> nodes;
        nodes.swap(group->children);
        do {
            std::stable_sort(nodes.begin(), nodes.end(), [](const DPNode* a, const DPNode* b) {
                return centreY(a) < centreY(b);
            });
            std::vector<DPNode*> parents;
            for (DPNode* n : nodes) {
                if (parents.empty() || parents.back()->children.size() == kNodeCapacity)
                    parents.push_back(new DPBoxNode());
                parents.back()->addChildBoundable(n);
            }
            for (DPNode* p : parents) p->computeBound();
            nodes.swap(parents);
        } while (nodes.size() > 1);
        group->children = nodes;
        root_.addChildBoundable(group);
    }
    groups_.clear();
    root_.computeBound();
    built_ = true;
}

int DPSTRtree::query(std::vector<int>& out, const Bound& bound, int level) const {
    out.clear();
    const Bound levelRect(static_cast<float>(level), static_cast<float>(level), 0, 0);
    if (!root_.bound.intersect(levelRect)) return 1;
    std::vector<const DPNode*> stack;
    for (const DPNode* group : root_.children) {
        if (!group->bound.intersect(levelRect) || group->children.empty()) continue;
        const DPNode* box = group->children.front();
        if (!box->bound.intersect(bound)) continue;
        // Depth first in tree order.
        stack.push_back(box);
        while (!stack.empty()) {
            const DPNode* n = stack.back();
            stack.pop_back();
            for (auto it = n->children.rbegin(); it != n->children.rend(); ++it) {
                const DPNode* c = *it;
                // Pushed in reverse so that they pop, and their keys come out, in tree order.
                if (c->bound.intersect(bound)) stack.push_back(c);
            }
            if (n->getNodeType() == DPNode::VALUE)
                out.push_back(static_cast<const DPValueNode*>(n)->key);
        }
    }
    return 1;
}

int DPSTRtree::read(Stream& s) {
    clear();
    if (!root_.read(s, 0)) {
        clear();
        return 0;
    }
    return 1;
}

void DPSTRtree::clear() {
    for (DPLayerNode* g : groups_) delete g;
    groups_.clear();
    deleteChildren(root_.children);
    root_.bound = Bound();
    built_ = false;
}

}  // namespace VodizIva
