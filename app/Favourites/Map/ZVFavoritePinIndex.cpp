#include "app/Favourites/Map/ZVFavoritePinIndex.h"

#include <algorithm>
#include <functional>

namespace favourite_pin_index {

// The tree covers every map point the projection gives, with room to spare.
constexpr double kHalfWorld = 1073741824.0;  // 2^30
constexpr size_t kLeafSpots = 8;
// Squares below a map unit split no further: what falls into one stays together.
constexpr int kMaxDepth = 31;

int quadrant(double x, double y, double cx, double cy) {
    return (x >= cx ? 1 : 0) + (y >= cy ? 2 : 0);
}

void childCentre(int q, double cx, double cy, double half, double& ox, double& oy) {
    ox = cx + ((q & 1) ? half / 2 : -half / 2);
    oy = cy + ((q & 2) ? half / 2 : -half / 2);
}

size_t hashOf(std::string_view id) {
    return std::hash<std::string_view>{}(id);
}

}  // namespace favourite_pin_index

using namespace favourite_pin_index;

ZVFavoritePinIndex::ZVFavoritePinIndex() {
    clear();
}
ZVFavoritePinIndex::~ZVFavoritePinIndex() = default;
ZVFavoritePinIndex::ZVFavoritePinIndex(ZVFavoritePinIndex&&) noexcept = default;
ZVFavoritePinIndex& ZVFavoritePinIndex::operator=(ZVFavoritePinIndex&&) noexcept = default;

void ZVFavoritePinIndex::clear() {
    spots_.clear();
    freeSpots_.clear();
    live_ = 0;
    ids_.assign(16, kNone);
    nodes_.assign(1, Node());
    freeNodes_.clear();
}

size_t ZVFavoritePinIndex::slotOf(std::string_view dataId) const {
    const size_t mask = ids_.size() - 1;
    size_t at = hashOf(dataId) & mask;
    while (ids_[at] != kNone && spots_[ids_[at]].dataId != dataId) at = (at + 1) & mask;
    return at;
}

void ZVFavoritePinIndex::growIds(size_t count) {
    // At most half full, so that an id is found within a few places of its hash.
    size_t size = ids_.size();
    while (size < 2 * count) size *= 2;
    if (size == ids_.size()) return;
    std::vector<uint32_t> old(size, kNone);
    old.swap(ids_);
    for (const uint32_t at : old)
        if (at != kNone) ids_[slotOf(spots_[at].dataId)] = at;
}

void ZVFavoritePinIndex::eraseId(size_t slot) {
    // The ids after it that could have stood here move back, so that no search stops short.
    const size_t mask = ids_.size() - 1;
    size_t hole = slot;
    for (size_t at = (slot + 1) & mask; ids_[at] != kNone; at = (at + 1) & mask) {
        const size_t home = hashOf(spots_[ids_[at]].dataId) & mask;
        // Whether `home` lies cyclically outside (hole, at]: the id may then fill the hole.
        const bool fills = hole <= at ? (home <= hole || home > at) : (home <= hole && home > at);
        if (!fills) continue;
        ids_[hole] = ids_[at];
        hole = at;
    }
    ids_[hole] = kNone;
}

const ZVFavoritePinIndex::Spot* ZVFavoritePinIndex::find(const std::string& dataId) const {
    const uint32_t at = ids_[slotOf(dataId)];
    return at == kNone ? nullptr : &spots_[at];
}

bool ZVFavoritePinIndex::newer(uint32_t a, uint32_t b) const {
    return b == kNone || spots_[a].order > spots_[b].order;
}

uint32_t ZVFavoritePinIndex::newNode() {
    if (freeNodes_.empty()) {
        nodes_.emplace_back();
        return uint32_t(nodes_.size() - 1);
    }
    const uint32_t n = freeNodes_.back();
    freeNodes_.pop_back();
    nodes_[n] = Node();
    return n;
}

void ZVFavoritePinIndex::put(Spot spot) {
    newestOrder_ = std::max(newestOrder_, spot.order);
    growIds(live_ + 1);
    const size_t slot = slotOf(spot.dataId);
    uint32_t at = ids_[slot];
    if (at != kNone) {
        erase(0, 0, 0, kHalfWorld, at);
        spots_[at] = std::move(spot);
    } else {
        if (freeSpots_.empty()) {
            at = uint32_t(spots_.size());
            spots_.push_back(std::move(spot));
        } else {
            at = freeSpots_.back();
            freeSpots_.pop_back();
            spots_[at] = std::move(spot);
        }
        ids_[slot] = at;
        ++live_;
    }
    insert(0, 0, 0, kHalfWorld, 0, at);
}

void ZVFavoritePinIndex::assign(std::vector<Spot> spots) {
    clear();
    newestOrder_ = 0;
    spots_ = std::move(spots);
    growIds(spots_.size());
    // The last spot of an id holds, in the order the last ones were given, so that a leaf lists
    // its spots as puts in turn would have.
    std::vector<uint32_t> order;
    order.reserve(spots_.size());
    bool replaced = false;
    for (uint32_t i = 0; i < spots_.size(); ++i) {
        newestOrder_ = std::max(newestOrder_, spots_[i].order);
        uint32_t& id = ids_[slotOf(spots_[i].dataId)];
        if (id != kNone) {
            freeSpots_.push_back(id);
            replaced = true;
        } else {
            ++live_;
        }
        id = i;
        order.push_back(i);
    }
    if (replaced) {
        std::sort(freeSpots_.begin(), freeSpots_.end());
        std::erase_if(order, [this](uint32_t i) {
            return std::binary_search(freeSpots_.begin(), freeSpots_.end(), i);
        });
        for (const uint32_t i : freeSpots_) spots_[i] = Spot();
    }
    nodes_.reserve(order.size() / 3 + 64);
    std::vector<uint32_t> scratch(order.size());
    build(0, 0, 0, kHalfWorld, 0, order, scratch, 0, order.size());
}

void ZVFavoritePinIndex::build(uint32_t node, double cx, double cy, double half, int depth,
                               std::vector<uint32_t>& order, std::vector<uint32_t>& scratch,
                               size_t from, size_t to) {
    {
        Node& n = nodes_[node];
        n.count = uint32_t(to - from);
        // As a leaf splits once it holds one spot too many.
        if (n.count <= kLeafSpots || depth >= kMaxDepth) {
            n.items.assign(order.begin() + from, order.begin() + to);
            for (const uint32_t s : n.items)
                if (newer(s, n.newest)) n.newest = s;
            return;
        }
        n.split = true;
    }
    // Parted by quadrant, each keeping its spots' order.
    std::array<size_t, 5> start{};
    for (size_t i = from; i < to; ++i) {
        const Spot& s = spots_[order[i]];
        ++start[quadrant(s.x, s.y, cx, cy) + 1];
    }
    start[0] = from;
    for (int q = 1; q < 5; ++q) start[q] += start[q - 1];
    std::array<size_t, 4> at{start[0], start[1], start[2], start[3]};
    for (size_t i = from; i < to; ++i) {
        const Spot& s = spots_[order[i]];
        scratch[at[quadrant(s.x, s.y, cx, cy)]++] = order[i];
    }
    std::copy(scratch.begin() + from, scratch.begin() + to, order.begin() + from);
    for (int q = 0; q < 4; ++q) {
        if (start[q] == start[q + 1]) continue;
        double ox = 0, oy = 0;
        childCentre(q, cx, cy, half, ox, oy);
        // Made before it is named: a new node may move the others.
        const uint32_t kid = newNode();
        nodes_[node].kids[q] = kid;
        build(kid, ox, oy, half / 2, depth + 1, order, scratch, start[q], start[q + 1]);
        if (newer(nodes_[kid].newest, nodes_[node].newest))
            nodes_[node].newest = nodes_[kid].newest;
    }
}

bool ZVFavoritePinIndex::remove(const std::string& dataId) {
    const size_t slot = slotOf(dataId);
    const uint32_t at = ids_[slot];
    if (at == kNone) return false;
    erase(0, 0, 0, kHalfWorld, at);
    eraseId(slot);
    spots_[at] = Spot();
    freeSpots_.push_back(at);
    --live_;
    return true;
}

void ZVFavoritePinIndex::insert(uint32_t node, double cx, double cy, double half, int depth,
                                uint32_t spot) {
    {
        Node& n = nodes_[node];
        ++n.count;
        if (newer(spot, n.newest)) n.newest = spot;
    }
    if (!nodes_[node].split) {
        Node& n = nodes_[node];
        n.items.push_back(spot);
        if (n.items.size() <= kLeafSpots || depth >= kMaxDepth) return;
        n.split = true;
        std::vector<uint32_t> items;
        items.swap(n.items);
        for (const uint32_t s : items) {
            const int q = quadrant(spots_[s].x, spots_[s].y, cx, cy);
            double ox = 0, oy = 0;
            childCentre(q, cx, cy, half, ox, oy);
            if (nodes_[node].kids[q] == kNone) {
                const uint32_t kid = newNode();
                nodes_[node].kids[q] = kid;
            }
            insert(nodes_[node].kids[q], ox, oy, half / 2, depth + 1, s);
        }
        return;
    }
    const int q = quadrant(spots_[spot].x, spots_[spot].y, cx, cy);
    double ox = 0, oy = 0;
    childCentre(q, cx, cy, half, ox, oy);
    if (nodes_[node].kids[q] == kNone) {
        const uint32_t kid = newNode();
        nodes_[node].kids[q] = kid;
    }
    insert(nodes_[node].kids[q], ox, oy, half / 2, depth + 1, spot);
}

void ZVFavoritePinIndex::erase(uint32_t node, double cx, double cy, double half, uint32_t spot) {
    Node& n = nodes_[node];
    --n.count;
    if (!n.split) {
        std::erase(n.items, spot);
    } else {
        const int q = quadrant(spots_[spot].x, spots_[spot].y, cx, cy);
        double ox = 0, oy = 0;
        childCentre(q, cx, cy, half, ox, oy);
        if (const uint32_t kid = n.kids[q]; kid != kNone) {
            erase(kid, ox, oy, half / 2, spot);
            if (nodes_[kid].count == 0) {
                nodes_[kid] = Node();
                freeNodes_.push_back(kid);
                n.kids[q] = kNone;
            }
        }
    }
    if (n.newest != spot) return;
    // The newest went: the next newest is the newest of what is left below.
    n.newest = kNone;
    for (const uint32_t s : n.items)
        if (newer(s, n.newest)) n.newest = s;
    for (const uint32_t kid : n.kids)
        if (kid != kNone && nodes_[kid].newest != kNone && newer(nodes_[kid].newest, n.newest))
            n.newest = nodes_[kid].newest;
}

std::vector<const ZVFavoritePinIndex::Spot*> ZVFavoritePinIndex::shown(const Rect& rect,
                                                                       double cell,
                                                                       size_t limit) const {
    std::vector<const Spot*> out;
    collect(0, 0, 0, kHalfWorld, rect, cell, limit, out);
    if (out.size() > limit) out.clear();
    return out;
}

void ZVFavoritePinIndex::collect(uint32_t node, double cx, double cy, double half, const Rect& rect,
                                 double cell, size_t limit, std::vector<const Spot*>& out) const {
    const Node& n = nodes_[node];
    if (n.count == 0 || out.size() > limit) return;
    if (cx + half <= rect.x0 || cx - half >= rect.x1 || cy + half <= rect.y0 ||
        cy - half >= rect.y1)
        return;
    const auto shows = [&](uint32_t s) {
        if (rect.contains(spots_[s].x, spots_[s].y)) out.push_back(&spots_[s]);
    };
    // A square no larger than a pin's room shows one pin: its newest place's.
    if (2 * half <= cell) {
        if (n.newest != kNone) shows(n.newest);
        return;
    }
    if (!n.split) {
        // A square that could split no further holds places on one spot: one pin.
        if (n.items.size() > kLeafSpots) {
            shows(n.newest);
            return;
        }
        for (const uint32_t s : n.items) shows(s);
        return;
    }
    for (int q = 0; q < 4; ++q) {
        if (n.kids[q] == kNone) continue;
        double ox = 0, oy = 0;
        childCentre(q, cx, cy, half, ox, oy);
        collect(n.kids[q], ox, oy, half / 2, rect, cell, limit, out);
    }
}
