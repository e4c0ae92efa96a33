#include "app/Favourites/Map/ZVFavoritePinIndex.h"

#include <algorithm>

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

}  // namespace favourite_pin_index

using namespace favourite_pin_index;

ZVFavoritePinIndex::ZVFavoritePinIndex() : root_(std::make_unique<Node>()) {}
ZVFavoritePinIndex::~ZVFavoritePinIndex() = default;
ZVFavoritePinIndex::ZVFavoritePinIndex(ZVFavoritePinIndex&&) noexcept = default;
ZVFavoritePinIndex& ZVFavoritePinIndex::operator=(ZVFavoritePinIndex&&) noexcept = default;

void ZVFavoritePinIndex::clear() {
    root_ = std::make_unique<Node>();
    spots_.clear();
}

const ZVFavoritePinIndex::Spot* ZVFavoritePinIndex::find(const std::string& dataId) const {
    auto it = spots_.find(dataId);
    return it == spots_.end() ? nullptr : &it->second;
}

void ZVFavoritePinIndex::put(Spot spot) {
    newestOrder_ = std::max(newestOrder_, spot.order);
    auto [it, fresh] = spots_.try_emplace(spot.dataId);
    if (!fresh) erase(*root_, 0, 0, kHalfWorld, &it->second);
    it->second = std::move(spot);
    insert(*root_, 0, 0, kHalfWorld, 0, &it->second);
}

void ZVFavoritePinIndex::assign(std::vector<Spot> spots) {
    clear();
    newestOrder_ = 0;
    spots_.reserve(spots.size());
    // In the order given, so that a leaf lists its spots as puts in turn would have.
    std::vector<Placed> order;
    order.reserve(spots.size());
    for (Spot& spot : spots) {
        newestOrder_ = std::max(newestOrder_, spot.order);
        auto [it, fresh] = spots_.try_emplace(spot.dataId);
        it->second = std::move(spot);
        if (fresh) order.push_back({it->second.x, it->second.y, &it->second});
    }
    std::vector<Placed> scratch(order.size());
    build(*root_, 0, 0, kHalfWorld, 0, order, scratch, 0, order.size());
}

void ZVFavoritePinIndex::build(Node& node, double cx, double cy, double half, int depth,
                               std::vector<Placed>& spots, std::vector<Placed>& scratch,
                               size_t from, size_t to) {
    node.count = to - from;
    // As a leaf splits once it holds one spot too many.
    if (node.count <= kLeafSpots || depth >= kMaxDepth) {
        node.items.reserve(node.count);
        for (size_t i = from; i < to; ++i) {
            const Spot* s = spots[i].spot;
            node.items.push_back(s);
            if (!node.newest || s->order > node.newest->order) node.newest = s;
        }
        return;
    }
    node.split = true;
    // Parted by quadrant, each keeping its spots' order.
    std::array<size_t, 5> start{};
    for (size_t i = from; i < to; ++i) ++start[quadrant(spots[i].x, spots[i].y, cx, cy) + 1];
    start[0] = from;
    for (int q = 1; q < 5; ++q) start[q] += start[q - 1];
    std::array<size_t, 4> at{start[0], start[1], start[2], start[3]};
    for (size_t i = from; i < to; ++i)
        scratch[at[quadrant(spots[i].x, spots[i].y, cx, cy)]++] = spots[i];
    std::copy(scratch.begin() + from, scratch.begin() + to, spots.begin() + from);
    for (int q = 0; q < 4; ++q) {
        if (start[q] == start[q + 1]) continue;
        double ox = 0, oy = 0;
        childCentre(q, cx, cy, half, ox, oy);
        node.kids[q] = std::make_unique<Node>();
        Node& kid = *node.kids[q];
        build(kid, ox, oy, half / 2, depth + 1, spots, scratch, start[q], start[q + 1]);
        if (!node.newest || kid.newest->order > node.newest->order) node.newest = kid.newest;
    }
}

bool ZVFavoritePinIndex::remove(const std::string& dataId) {
    auto it = spots_.find(dataId);
    if (it == spots_.end()) return false;
    erase(*root_, 0, 0, kHalfWorld, &it->second);
    spots_.erase(it);
    return true;
}

void ZVFavoritePinIndex::insert(Node& node, double cx, double cy, double half, int depth,
                                const Spot* spot) {
    ++node.count;
    if (!node.newest || spot->order > node.newest->order) node.newest = spot;
    if (!node.split) {
        node.items.push_back(spot);
        if (node.items.size() <= kLeafSpots || depth >= kMaxDepth) return;
        node.split = true;
        std::vector<const Spot*> items;
        items.swap(node.items);
        for (const Spot* s : items) {
            const int q = quadrant(s->x, s->y, cx, cy);
            double ox = 0, oy = 0;
            childCentre(q, cx, cy, half, ox, oy);
            if (!node.kids[q]) node.kids[q] = std::make_unique<Node>();
            insert(*node.kids[q], ox, oy, half / 2, depth + 1, s);
        }
        return;
    }
    const int q = quadrant(spot->x, spot->y, cx, cy);
    double ox = 0, oy = 0;
    childCentre(q, cx, cy, half, ox, oy);
    if (!node.kids[q]) node.kids[q] = std::make_unique<Node>();
    insert(*node.kids[q], ox, oy, half / 2, depth + 1, spot);
}

void ZVFavoritePinIndex::erase(Node& node, double cx, double cy, double half, const Spot* spot) {
    --node.count;
    if (!node.split) {
        std::erase(node.items, spot);
    } else {
        const int q = quadrant(spot->x, spot->y, cx, cy);
        double ox = 0, oy = 0;
        childCentre(q, cx, cy, half, ox, oy);
        if (auto& kid = node.kids[q]) {
            erase(*kid, ox, oy, half / 2, spot);
            if (kid->count == 0) kid.reset();
        }
    }
    if (node.newest != spot) return;
    // The newest went: the next newest is the newest of what is left below.
    node.newest = nullptr;
    auto consider = [&node](const Spot* s) {
        if (s && (!node.newest || s->order > node.newest->order)) node.newest = s;
    };
    for (const Spot* s : node.items) consider(s);
    for (const auto& kid : node.kids)
        if (kid) consider(kid->newest);
}

std::vector<const ZVFavoritePinIndex::Spot*> ZVFavoritePinIndex::shown(const Rect& rect,
                                                                       double cell,
                                                                       size_t limit) const {
    std::vector<const Spot*> out;
    collect(*root_, 0, 0, kHalfWorld, rect, cell, limit, out);
    if (out.size() > limit) out.clear();
    return out;
}

void ZVFavoritePinIndex::collect(const Node& node, double cx, double cy, double half,
                                 const Rect& rect, double cell, size_t limit,
                                 std::vector<const Spot*>& out) const {
    if (node.count == 0 || out.size() > limit) return;
    if (cx + half <= rect.x0 || cx - half >= rect.x1 || cy + half <= rect.y0 ||
        cy - half >= rect.y1)
        return;
    // A square no larger than a pin's room shows one pin: its newest place's.
    if (2 * half <= cell) {
        if (node.newest && rect.contains(node.newest->x, node.newest->y))
            out.push_back(node.newest);
        return;
    }
    if (!node.split) {
        // A square that could split no further holds places on one spot: one pin.
        if (node.items.size() > kLeafSpots) {
            if (rect.contains(node.newest->x, node.newest->y)) out.push_back(node.newest);
            return;
        }
        for (const Spot* s : node.items)
            if (rect.contains(s->x, s->y)) out.push_back(s);
        return;
    }
    for (int q = 0; q < 4; ++q) {
        if (!node.kids[q]) continue;
        double ox = 0, oy = 0;
        childCentre(q, cx, cy, half, ox, oy);
        collect(*node.kids[q], ox, oy, half / 2, rect, cell, limit, out);
    }
}
