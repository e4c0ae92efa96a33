#pragma once

// Serialises every use of one database: each block runs synchronously with the connection to
// itself, whichever thread calls. A block may call the queue again on the same thread (it runs
// inline) instead of deadlocking.
#include <functional>
#include <mutex>
#include <string>

#include "platform/sqlite/Database.h"

namespace sqlite {

class DatabaseQueue {
  public:
    // Opens (and creates) the file; isOpen() says whether that worked.
    explicit DatabaseQueue(std::string path);

    bool isOpen() const;
    const std::string& path() const { return db_.path(); }

    void inDatabase(const std::function<void(Database&)>& fn);
    // Commits unless fn sets rollback, or fails; returns whether the work was committed.
    bool inTransaction(const std::function<void(Database&, bool& rollback)>& fn);
    void close();

  private:
    std::recursive_mutex mutex_;
    Database db_;
};

}  // namespace sqlite
