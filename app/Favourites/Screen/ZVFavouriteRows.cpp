#include "app/Favourites/Screen/ZVFavouriteRows.h"

#include <algorithm>

void ZVFavouriteRows::reload() {
    auto& manager = ZVFavouritesManager::sharedInstance();
    const uint64_t generation = manager.generation();
    const std::string table = ZVFavouritesDataBase::currentOperateTableName();
    if (generation == generation_ && table == table_) return;
    ids_ = manager.favouriteIds(list_);
    generation_ = generation;
    table_ = table;
    pages_.clear();
    recent_.clear();
    pagesRead_ = 0;
}

void ZVFavouriteRows::clear() {
    generation_ = 0;
    ids_.clear();
    pages_.clear();
    recent_.clear();
}

std::shared_ptr<ZVFavourite> ZVFavouriteRows::operator[](size_t i) const {
    if (i >= ids_.size()) return nullptr;
    const size_t page = i / kPageRows;
    auto it = pages_.find(page);
    if (it == pages_.end()) {
        const size_t first = page * kPageRows;
        const size_t end = std::min(ids_.size(), first + kPageRows);
        const std::vector<std::string> ids(ids_.begin() + first, ids_.begin() + end);
        const auto read = ZVFavouritesManager::sharedInstance().favouritesWithDataIds(ids);
        // By position: a favourite that went meanwhile leaves its row empty.
        std::unordered_map<std::string, std::shared_ptr<ZVFavourite>> byId;
        for (const auto& f : read) byId.emplace(f->dataId, f);
        std::vector<std::shared_ptr<ZVFavourite>> rows;
        rows.reserve(ids.size());
        for (const auto& id : ids) {
            auto found = byId.find(id);
            rows.push_back(found == byId.end() ? nullptr : found->second);
        }
        ++pagesRead_;
        it = pages_.emplace(page, std::move(rows)).first;
        recent_.push_front(page);
        while (recent_.size() > kPagesKept) {
            pages_.erase(recent_.back());
            recent_.pop_back();
        }
    } else if (recent_.front() != page) {
        recent_.remove(page);
        recent_.push_front(page);
    }
    return it->second[i - page * kPageRows];
}

void ZVFavouriteRows::erase(size_t i) {
    if (i >= ids_.size()) return;
    ids_.erase(ids_.begin() + static_cast<std::ptrdiff_t>(i));
    // The rows after it moved up a place: their pages are read again.
    pages_.clear();
    recent_.clear();
}
