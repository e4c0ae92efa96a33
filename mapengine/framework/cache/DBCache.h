#pragma once

#include <string>

#include "mapengine/utility/core/Lock.h"

namespace leveldb {
class DB;
}

namespace VodizIva {

// The engine's persistent key/value store for downloaded tiles, style entries and version records:
// one process-wide instance over one leveldb database in the cache folder. Keys and values are
// arbitrary bytes. Every operation holds the cache's lock, so the folder may be switched while
// download workers use the cache.
class DBCache {
  public:
    static DBCache* getInstance();
    // Switches the database to `folder` (the same path again does nothing). The instance stays: a
    // thread holding it simply sees the new database.
    static void setCachePath(const std::string& folder);
    static std::string getCachePath();

    bool put(const char* key, int keyLength, const char* value, int valueLength);
    bool put(const std::string& key, const char* value, int valueLength);
    bool remove(const char* key, int keyLength);
    // A malloc'ed copy of the value (the caller frees it), or null with length 0 when the key is
    // absent or its value empty.
    char* get(const char* key, int keyLength, int& valueLength);
    char* get(const std::string& key, int& valueLength);
    bool exists(const char* key, int keyLength);
    bool exists(const std::string& key);
    bool removeAllContain(const std::string& fragment);

  private:
    DBCache();
    ~DBCache();
    void open();
    bool usable(bool forWrite);

    zedor::core::Lock lock_;
    std::string path_;
    leveldb::DB* db_ = nullptr;
    bool folderSeen_ = false;
    long long folderSeenAt_ = 0;
};

// The process-wide instance; created on first use and never freed.
extern DBCache* cache;

}  // namespace VodizIva
