#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/Favourites/ZVFavouritesManager.h"

// A list of the favourites screen, read as it is shown: the ids of the whole list at once (in
// the list's order, without the rows), the records a page at a time when one of its rows is
// first asked for, and only the last few pages kept. A store of tens of thousands of favourites
// opens and scrolls at what the screen shows.
class ZVFavouriteRows {
  public:
    static constexpr size_t kPageRows = 40;
    static constexpr size_t kPagesKept = 8;

    ZVFavouriteRows() = default;
    explicit ZVFavouriteRows(ZVFavouritesManager::List list) : list_(list) {}

    // Reads the list's ids again, and the pages read go, unless the store has not changed since
    // they were read.
    void reload();
    void clear();
    size_t size() const { return ids_.size(); }
    bool empty() const { return ids_.empty(); }
    // The record of row `i`, read with its page when it is not at hand; none for a row whose
    // favourite went meanwhile.
    std::shared_ptr<ZVFavourite> operator[](size_t i) const;
    std::shared_ptr<ZVFavourite> front() const { return (*this)[0]; }
    // The row leaves the list (the store is the caller's business).
    void erase(size_t i);
    // Pages read since the list was loaded.
    size_t pagesRead() const { return pagesRead_; }

  private:
    ZVFavouritesManager::List list_ = ZVFavouritesManager::List::kPlaces;
    std::vector<std::string> ids_;
    mutable std::unordered_map<size_t, std::vector<std::shared_ptr<ZVFavourite>>> pages_;
    mutable std::list<size_t> recent_;  // most recent first
    mutable size_t pagesRead_ = 0;
    // The store's generation and table the ids were read at.
    uint64_t generation_ = 0;
    std::string table_;
};
