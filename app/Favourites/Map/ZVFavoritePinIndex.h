#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/Favourites/ZVFavouriteSpot.h"

// Where the saved places lie, for the pins: the map asks for those in a rectangle, and where
// many stand so close together that their pins would cover one another at the map's scale,
// only the newest of them is answered. A quadtree over map points: each square knows the
// newest place under it, so a question costs what it answers, however many places there are.
// Not thread-safe: built on one thread, then handed over.
class ZVFavoritePinIndex {
  public:
    using Spot = ZVFavouriteSpot;
    struct Rect {
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        bool contains(double x, double y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
    };

    ZVFavoritePinIndex();
    ~ZVFavoritePinIndex();
    ZVFavoritePinIndex(ZVFavoritePinIndex&&) noexcept;
    ZVFavoritePinIndex& operator=(ZVFavoritePinIndex&&) noexcept;

    // A spot of the same id is replaced.
    void put(Spot spot);
    // Holds `spots` and nothing else, as if each were put in turn, but built at once: a whole
    // set read at launch is parted square by square instead of each spot walking down from the
    // top, and kept where it was handed over.
    void assign(std::vector<Spot> spots);
    bool remove(const std::string& dataId);
    // Good until the next change, as are the spots `shown` answers.
    const Spot* find(const std::string& dataId) const;
    size_t size() const { return live_; }
    void clear();
    // The newest order given so far, for a newer spot to follow.
    uint64_t newestOrder() const { return newestOrder_; }

    // The spots inside `rect`, at most about one for each square of side `cell` (map units):
    // of places closer together than that, the newest. With `limit`, none when there would be
    // more than that many (the search stops there).
    std::vector<const Spot*> shown(const Rect& rect, double cell, size_t limit = SIZE_MAX) const;

  private:
    static constexpr uint32_t kNone = UINT32_MAX;
    // The tree's squares and the spots under them are numbers: a whole set read at launch is a
    // few arrays, not a block of memory for every place and square.
    struct Node {
        std::array<uint32_t, 4> kids{kNone, kNone, kNone, kNone};
        std::vector<uint32_t> items;  // while the node is a leaf
        uint32_t newest = kNone;
        uint32_t count = 0;
        bool split = false;
    };
    uint32_t newNode();
    bool newer(uint32_t a, uint32_t b) const;
    void insert(uint32_t node, double cx, double cy, double half, int depth, uint32_t spot);
    // `order[from, to)` under `node`; `scratch` is as long as `order`.
    void build(uint32_t node, double cx, double cy, double half, int depth,
               std::vector<uint32_t>& order, std::vector<uint32_t>& scratch, size_t from,
               size_t to);
    void erase(uint32_t node, double cx, double cy, double half, uint32_t spot);
    void collect(uint32_t node, double cx, double cy, double half, const Rect& rect, double cell,
                 size_t limit, std::vector<const Spot*>& out) const;

    // The ids: an open table of the spots' numbers, found by the id's hash and the places after
    // it, so that an id is kept once, in its spot.
    size_t slotOf(std::string_view dataId) const;
    void growIds(size_t count);
    void eraseId(size_t slot);

    // A removed spot's place stays empty (no id) until a put takes it.
    std::vector<Spot> spots_;
    std::vector<uint32_t> freeSpots_;
    size_t live_ = 0;
    std::vector<uint32_t> ids_;
    // nodes_[0] is the root.
    std::vector<Node> nodes_;
    std::vector<uint32_t> freeNodes_;
    uint64_t newestOrder_ = 0;
};
