#include "mapengine/framework/cache/DBCache.h"

#include <leveldb/db.h>
#include <leveldb/write_batch.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "mapengine/utility/file/FileOpt.h"
#include "mapengine/utility/utils/Logger.h"

namespace VodizIva {

DBCache* cache = nullptr;

namespace {

constexpr long long kFolderTrustMs = 100;

std::mutex g_instanceMutex;
std::string g_cachePath;

}  // namespace

DBCache::DBCache() {
    open();
}

DBCache::~DBCache() {
    delete db_;
}

void DBCache::open() {
    delete db_;
    db_ = nullptr;
    path_ = g_cachePath;
    folderSeen_ = false;
    leveldb::Options options;
    options.create_if_missing = true;
    leveldb::Status status = leveldb::DB::Open(options, path_, &db_);
    if (!status.ok()) {
        db_ = nullptr;
        zedor::utils::logger::error("tag:DataPackage,message", status.ToString());
    }
}

DBCache* DBCache::getInstance() {
    std::lock_guard<std::mutex> guard(g_instanceMutex);
    if (cache == nullptr) cache = new DBCache();
    return cache;
}

void DBCache::setCachePath(const std::string& folder) {
    std::lock_guard<std::mutex> guard(g_instanceMutex);
    if (folder == g_cachePath) return;
    g_cachePath = folder;
    if (cache == nullptr) {
        cache = new DBCache();
        return;
    }
    // Waits for any operation in progress, then closes the old database and opens the new one.
    zedor::core::LockGuard hold(cache->lock_);
    cache->open();
}

std::string DBCache::getCachePath() {
    std::lock_guard<std::mutex> guard(g_instanceMutex);
    return g_cachePath;
}

// A deleted cache folder must not be written to under the database's feet. Writes look at the
// folder every time; reads trust a folder seen in the last kFolderTrustMs (a read of a folder
// deleted that recently serves what it held a moment ago), which spares a path look-up per tile.
bool DBCache::usable(bool forWrite) {
    if (db_ == nullptr) return false;
    long long now = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count();
    if (forWrite || !folderSeen_ || now - folderSeenAt_ >= kFolderTrustMs) {
        folderSeen_ = FileOpt::isFolderExist(path_);
        folderSeenAt_ = now;
    }
    return folderSeen_;
}

bool DBCache::put(const char* key, int keyLength, const char* value, int valueLength) {
    if (key == nullptr || keyLength < 0 || valueLength < 0 || (value == nullptr && valueLength > 0))
        return false;
    zedor::core::LockGuard hold(lock_);
    if (!usable(true)) return false;
    leveldb::Slice v(value != nullptr ? value : "", size_t(valueLength));
    return db_->Put(leveldb::WriteOptions(), leveldb::Slice(key, size_t(keyLength)), v).ok();
}

bool DBCache::put(const std::string& key, const char* value, int valueLength) {
    return put(key.data(), int(key.size()), value, valueLength);
}

bool DBCache::remove(const char* key, int keyLength) {
    if (key == nullptr || keyLength < 0) return false;
    zedor::core::LockGuard hold(lock_);
    if (!usable(true)) return false;
    return db_->Delete(leveldb::WriteOptions(), leveldb::Slice(key, size_t(keyLength))).ok();
}

char* DBCache::get(const char* key, int keyLength, int& valueLength) {
    valueLength = 0;
    if (key == nullptr || keyLength < 0) return nullptr;
    // Reused by this thread's reads, so a read allocates only the copy it hands out.
    thread_local std::string value;
    {
        zedor::core::LockGuard hold(lock_);
        if (!usable(false)) return nullptr;
        if (!db_->Get(leveldb::ReadOptions(), leveldb::Slice(key, size_t(keyLength)), &value).ok())
            return nullptr;
    }
    if (value.empty()) return nullptr;
    char* copy = static_cast<char*>(std::malloc(value.size()));
    if (copy == nullptr) return nullptr;
    std::memcpy(copy, value.data(), value.size());
    valueLength = int(value.size());
    return copy;
}

char* DBCache::get(const std::string& key, int& valueLength) {
    return get(key.data(), int(key.size()), valueLength);
}

bool DBCache::exists(const char* key, int keyLength) {
    if (key == nullptr || keyLength < 0) return false;
    zedor::core::LockGuard hold(lock_);
    if (!usable(false)) return false;
    std::string value;
    // An I/O or corruption error counts as present: only a clear "not found" is absence.
    return !db_->Get(leveldb::ReadOptions(), leveldb::Slice(key, size_t(keyLength)), &value)
                .IsNotFound();
}

bool DBCache::exists(const std::string& key) {
    return exists(key.data(), int(key.size()));
}

bool DBCache::removeAllContain(const std::string& fragment) {
    zedor::core::LockGuard hold(lock_);
    if (db_ == nullptr) return false;
    std::vector<std::string> keys;
    {
        // A scan of every key would otherwise push the tiles being read out of the block cache.
        leveldb::ReadOptions options;
        options.fill_cache = false;
        leveldb::Iterator* it = db_->NewIterator(options);
        for (it->SeekToFirst(); it->Valid(); it->Next()) {
            std::string key = it->key().ToString();
            if (key.find(fragment) != std::string::npos) keys.push_back(std::move(key));
        }
        delete it;
    }
    // One batch after one folder check: a stat and a log write per key would make clearing a
    // layer's many tiles slow.
    if (keys.empty() || !usable(true)) return true;
    leveldb::WriteBatch batch;
    for (const auto& key : keys) batch.Delete(key);
    db_->Write(leveldb::WriteOptions(), &batch);
    return true;
}

}  // namespace VodizIva
