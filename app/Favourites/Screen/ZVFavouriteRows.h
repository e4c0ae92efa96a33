#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/Favourites/ZVFavouritesManager.h"

// A list of the favourites screen, read as it is shown: the ids of its first rows at once, the
// ids of the whole list (in the list's order, without the rows) away from the main thread, the
// records a page at a time when one of its rows is first asked for, and only the last few pages
// kept. A store of tens of thousands of favourites opens and scrolls at what the screen shows.
class ZVFavouriteRows {
  public:
    using List = ZVFavouritesDataBase::ScreenList;
    static constexpr size_t kPageRows = 40;
    static constexpr size_t kPagesKept = 8;
    // Read with the list: more than a screen holds, and whole pages, so that a page read
    // before the rest arrived is whole in the whole list too.
    static constexpr size_t kFirstRows = 2 * kPageRows;
    static_assert(kFirstRows % kPageRows == 0);

    ZVFavouriteRows() = default;
    explicit ZVFavouriteRows(List list) : list_(list) {}
    ~ZVFavouriteRows();
    // A reading in progress answers to the list that started it.
    ZVFavouriteRows(const ZVFavouriteRows&) = delete;
    ZVFavouriteRows& operator=(const ZVFavouriteRows&) = delete;

    // Told on the main thread when the ids have changed without a call of the owner: the rest
    // of the list arrived, or the store changed while it was read and the list was read again.
    void setChanged(std::function<void()> changed) { changed_ = std::move(changed); }

    // Reads the list's first ids again and starts reading the rest, and the pages read go,
    // unless the store has not changed since they were read.
    void reload();
    void clear();
    // Until the rest of the list has arrived, its first rows: right and in order, only fewer.
    size_t size() const { return ids_.size(); }
    bool empty() const { return ids_.empty(); }
    // False while the ids after the first rows are being read.
    bool complete() const { return !loading_; }
    // The record of row `i`, read with its page when it is not at hand; none for a row whose
    // favourite went meanwhile.
    std::shared_ptr<ZVFavourite> operator[](size_t i) const;
    std::shared_ptr<ZVFavourite> front() const { return (*this)[0]; }
    // The row leaves the list (the store is the caller's business).
    void erase(size_t i);
    // Pages read since the list was loaded.
    size_t pagesRead() const { return pagesRead_; }

  private:
    // One reading of the whole list; a reading that is no longer the list's is dropped.
    struct Reading {
        ZVFavouriteRows* rows = nullptr;
    };
    void readRest();
    void restArrived(const std::shared_ptr<Reading>& reading, uint64_t generation,
                     const std::string& table, std::vector<std::string> ids);
    void forgetPages();

    List list_ = List::kPlaces;
    std::vector<std::string> ids_;
    mutable std::unordered_map<size_t, std::vector<std::shared_ptr<ZVFavourite>>> pages_;
    mutable std::list<size_t> recent_;  // most recent first
    mutable size_t pagesRead_ = 0;
    // The store's generation and table the ids were read at.
    uint64_t generation_ = 0;
    std::string table_;
    std::shared_ptr<Reading> reading_;
    bool loading_ = false;
    std::function<void()> changed_;
};
