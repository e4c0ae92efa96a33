#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

namespace leveldb {
class DB;
}

namespace VodizIva {

struct OwnFolder;

// The engine's persistent key/value store for downloaded tiles, style entries and version records:
// one process-wide instance over one leveldb database in the cache folder. Keys and values are
// arbitrary bytes. Reads share the cache's lock and writes, deletes and path switches take it
// alone, so the folder may be switched while download workers use the cache. The removal of the
// folder is learnt from a watch on it rather than a look-up per read, so reads stop at once.
// The folder is judged and held by the environment (Env::ownFolder) and the database reaches it
// only through what was judged; one that must not be written in is not used, and this process
// keeps no tiles. A database that does not open is repaired, or else set aside beside itself as
// "FOLDER.corrupt[.N]" and started empty: it is only a cache. One another process holds is left
// alone, and this process goes without.
class DBCache {
  public:
    static DBCache* getInstance();
    // Switches the database to `folder` (the same path again does nothing); an empty one closes
    // it. The instance stays: a thread holding it simply sees the new database.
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
    class FolderWatch;

    // A reader-writer lock whose readers each count on their own cache line: the single shared
    // count of a std::shared_mutex bounces between the cores of concurrent readers on every read.
    // Writers are rare (puts, deletes, a path switch) and wait for the counts to drain.
    class ReadMostlyLock {
      public:
        void lock_shared();
        void unlock_shared();
        void lock();
        void unlock();

      private:
        static constexpr int kSlots = 16;
        struct alignas(64) Slot {
            std::atomic<int> readers{0};
        };
        static Slot& slotOfThisThread(Slot* slots);
        Slot slots_[kSlots];
        alignas(64) std::atomic<bool> writing_{false};
        std::mutex writers_;
    };

    DBCache();
    ~DBCache();
    void open();
    bool usable(bool forWrite);

    ReadMostlyLock lock_;
    std::string path_;
    leveldb::DB* db_ = nullptr;
    // The folder as judged, held while the database is open in it.
    std::unique_ptr<OwnFolder> folder_;
    // Set by the watch when the folder of the open database is deleted or moved away.
    std::atomic<bool> folderGone_{false};
    // False when the folder could not be watched: then every operation looks at the folder.
    bool watched_ = false;
    std::unique_ptr<FolderWatch> watch_;
};

// The process-wide instance; created on first use and never freed.
extern DBCache* cache;

}  // namespace VodizIva
