#include "app/Favourites/Screen/ZVFavouriteRows.h"

#include <algorithm>

#include "platform/dispatch/Queue.h"

ZVFavouriteRows::~ZVFavouriteRows() = default;

void ZVFavouriteRows::reload() {
    auto& manager = ZVFavouritesManager::sharedInstance();
    const uint64_t generation = manager.generation();
    const std::string table = ZVFavouritesDataBase::currentOperateTableName();
    if (generation == generation_ && table == table_) return;
    generation_ = generation;
    table_ = table;
    forgetPages();
    pagesRead_ = 0;
    reading_.reset();
    loading_ = false;
    // One more than the first rows says whether there is a rest to read.
    ids_ = manager.database().screenListIds(table, list_, kFirstRows + 1);
    if (ids_.size() <= kFirstRows) return;
    ids_.resize(kFirstRows);
    // The rows on show first are read before the rest is, which may hold the store a while
    // (the first time, to give the table its index).
    (void)(*this)[0];
    readRest();
}

void ZVFavouriteRows::readRest() {
    auto reading = std::make_shared<Reading>();
    reading->rows = this;
    reading_ = reading;
    loading_ = true;
    std::weak_ptr<Reading> weak = reading;
    dispatch::globalQueue().async([weak, list = list_, table = table_, generation = generation_] {
        if (weak.expired()) return;
        std::vector<std::string> ids;
        ZVFavouritesManager::whileShared([&](ZVFavouritesManager& manager) {
            auto& store = manager.database();
            store.ensureScreenListIndex(table);
            ids = store.screenListIds(table, list);
        });
        dispatch::mainQueue().async([weak, generation, table, ids = std::move(ids)]() mutable {
            // Only the list that started the reading, still waiting for it, takes what came.
            if (auto reading = weak.lock())
                reading->rows->restArrived(reading, generation, table, std::move(ids));
        });
    });
}

void ZVFavouriteRows::restArrived(const std::shared_ptr<Reading>& reading, uint64_t generation,
                                  const std::string& table, std::vector<std::string> ids) {
    if (reading != reading_) return;
    reading_.reset();
    loading_ = false;
    if (ZVFavouritesManager::sharedInstance().generation() != generation ||
        ZVFavouritesDataBase::currentOperateTableName() != table) {
        // The store changed since the list was read: what came may hold rows gone since, or
        // lack new ones. The list is read again, its first rows at once.
        generation_ = 0;
        reload();
    } else {
        // The first rows are the start of the whole list, and their pages stay, unless a row
        // left them meanwhile.
        if (ids.size() < ids_.size() || !std::equal(ids_.begin(), ids_.end(), ids.begin()))
            forgetPages();
        ids_ = std::move(ids);
    }
    if (changed_) changed_();
}

void ZVFavouriteRows::clear() {
    generation_ = 0;
    ids_.clear();
    forgetPages();
    reading_.reset();
    loading_ = false;
}

void ZVFavouriteRows::forgetPages() {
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
    forgetPages();
}
