#include "platform/sqlite/DatabaseQueue.h"

namespace sqlite {

DatabaseQueue::DatabaseQueue(std::string path) : db_(std::move(path)) {
    db_.open();
}

bool DatabaseQueue::isOpen() const {
    return db_.isOpen();
}

void DatabaseQueue::inDatabase(const std::function<void(Database&)>& fn) {
    std::lock_guard lock(mutex_);
    fn(db_);
}

bool DatabaseQueue::inTransaction(const std::function<void(Database&, bool& rollback)>& fn) {
    std::lock_guard lock(mutex_);
    // A nested transaction cannot begin; its work joins the outer one.
    const bool outer = !db_.inTransaction();
    if (outer && !db_.begin()) return false;
    bool rollback = false;
    try {
        fn(db_, rollback);
    } catch (...) {
        if (outer) db_.rollback();
        throw;
    }
    if (!outer) return !rollback;
    if (rollback) {
        db_.rollback();
        return false;
    }
    if (db_.commit()) return true;
    db_.rollback();
    return false;
}

void DatabaseQueue::close() {
    std::lock_guard lock(mutex_);
    db_.close();
}

}  // namespace sqlite
