#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// Where the saved places lie, for the pins: the map asks for those in a rectangle, and where
// many stand so close together that their pins would cover one another at the map's scale,
// only the newest of them is answered. A quadtree over map points: each square knows the
// newest place under it, so a question costs what it answers, however many places there are.
// Not thread-safe: built on one thread, then handed over.
class ZVFavoritePinIndex {
  public:
    struct Spot {
        std::string dataId;
        double x = 0, y = 0;
        // Larger is newer.
        uint64_t order = 0;
    };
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
    // top.
    void assign(std::vector<Spot> spots);
    bool remove(const std::string& dataId);
    const Spot* find(const std::string& dataId) const;
    size_t size() const { return spots_.size(); }
    void clear();
    // The newest order given so far, for a newer spot to follow.
    uint64_t newestOrder() const { return newestOrder_; }

    // The spots inside `rect`, at most about one for each square of side `cell` (map units):
    // of places closer together than that, the newest. With `limit`, none when there would be
    // more than that many (the search stops there).
    std::vector<const Spot*> shown(const Rect& rect, double cell, size_t limit = SIZE_MAX) const;

  private:
    struct Node {
        std::array<std::unique_ptr<Node>, 4> kids;
        std::vector<const Spot*> items;  // while the node is a leaf
        const Spot* newest = nullptr;
        size_t count = 0;
        bool split = false;
    };
    void insert(Node& node, double cx, double cy, double half, int depth, const Spot* spot);
    // Where a spot lies, beside it: a whole set is parted without visiting the spots.
    struct Placed {
        double x, y;
        const Spot* spot;
    };
    // `spots[from, to)` under `node`; `scratch` is as long as `spots`.
    static void build(Node& node, double cx, double cy, double half, int depth,
                      std::vector<Placed>& spots, std::vector<Placed>& scratch, size_t from,
                      size_t to);
    void erase(Node& node, double cx, double cy, double half, const Spot* spot);
    void collect(const Node& node, double cx, double cy, double half, const Rect& rect, double cell,
                 size_t limit, std::vector<const Spot*>& out) const;

    // A map's values stay where they are as it grows: the tree points at them.
    std::unordered_map<std::string, Spot> spots_;
    std::unique_ptr<Node> root_;
    uint64_t newestOrder_ = 0;
};
