#include "mapengine/framework/cache/DBCache.h"

#include <leveldb/db.h>
#include <leveldb/write_batch.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <vector>

#include "mapengine/framework/env/Env.h"
#include "mapengine/utility/core/Thread.h"
#include "mapengine/utility/file/FileOpt.h"
#include "mapengine/utility/utils/Logger.h"

namespace VodizIva {

DBCache* cache = nullptr;

namespace {

std::mutex g_instanceMutex;
std::string g_cachePath;

}  // namespace

// Watches one folder at a time and raises the cache's flag when that folder is deleted or moved
// away. Its thread sleeps in poll until the kernel reports something, so readers pay nothing.
// The watch sits on the parent folder: the database's open files pin the folder itself, so a
// watch on it would hear of its deletion only once the database is closed.
class DBCache::FolderWatch : public zedor::core::Thread {
  public:
    explicit FolderWatch(std::atomic<bool>& gone) : gone_(gone) {
        inotify_ = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        stop_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (inotify_ >= 0 && stop_ >= 0 && start() == 1) running_ = true;
    }
    ~FolderWatch() override {
        if (running_) {
            const uint64_t one = 1;
            (void)!::write(stop_, &one, sizeof one);
            join();
        }
        if (inotify_ >= 0) ::close(inotify_);
        if (stop_ >= 0) ::close(stop_);
    }

    // Moves the watch to `folder` and lowers the flag in one step, so a report about the folder
    // watched before cannot raise it afterwards; false when `folder` cannot be watched.
    bool watch(const std::string& folder) {
        if (!running_) return false;
        std::filesystem::path path = std::filesystem::path(folder).lexically_normal();
        if (!path.has_filename()) path = path.parent_path();
        const std::filesystem::path parent = path.has_parent_path() ? path.parent_path() : ".";
        std::lock_guard<std::mutex> guard(mutex_);
        const int previous = wd_;
        wd_ = inotify_add_watch(
            inotify_, parent.c_str(),
            IN_DELETE | IN_MOVED_FROM | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR);
        name_ = path.filename().string();
        folder_ = folder;
        gone_ = false;
        // Another folder in the same parent keeps the descriptor: removing it would drop both.
        if (previous >= 0 && previous != wd_) inotify_rm_watch(inotify_, previous);
        return wd_ >= 0;
    }

    void run(Thread*) override {
        alignas(inotify_event) char buffer[4096];
        pollfd fds[2] = {{inotify_, POLLIN, 0}, {stop_, POLLIN, 0}};
        for (;;) {
            if (poll(fds, 2, -1) < 0 && errno != EINTR) return;
            if (fds[1].revents != 0) return;
            if ((fds[0].revents & POLLIN) == 0) continue;
            const ssize_t n = ::read(inotify_, buffer, sizeof buffer);
            std::lock_guard<std::mutex> guard(mutex_);
            for (ssize_t at = 0; n > 0 && at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                at += ssize_t(sizeof(inotify_event) + event->len);
                // Reports were lost: only a look at the folder tells.
                if ((event->mask & IN_Q_OVERFLOW) != 0 && !FileOpt::isFolderExist(folder_))
                    gone_ = true;
                // Events of a parent watched before the last switch are stale.
                if (event->wd != wd_) continue;
                const bool parentGone =
                    (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) != 0;
                // A damaged cache set aside at its opening leaves a report about a folder of the
                // same name that is there again.
                const bool folderGone = (event->mask & (IN_DELETE | IN_MOVED_FROM)) != 0 &&
                                        event->len > 0 && name_ == event->name &&
                                        !FileOpt::isFolderExist(folder_);
                if (parentGone || folderGone) gone_ = true;
            }
        }
    }

  private:
    std::atomic<bool>& gone_;
    std::mutex mutex_;
    int wd_ = -1;
    std::string name_;
    std::string folder_;
    int inotify_ = -1;
    int stop_ = -1;
    bool running_ = false;
};

DBCache::ReadMostlyLock::Slot& DBCache::ReadMostlyLock::slotOfThisThread(Slot* slots) {
    static std::atomic<unsigned> next{0};
    thread_local const unsigned mine = next.fetch_add(1, std::memory_order_relaxed) % kSlots;
    return slots[mine];
}

// A reader announces itself in its slot before it looks for a writer, and a writer raises its flag
// before it looks at the slots (both sequentially consistent), so one of the two always sees the
// other.
void DBCache::ReadMostlyLock::lock_shared() {
    Slot& slot = slotOfThisThread(slots_);
    for (;;) {
        slot.readers.fetch_add(1);
        if (!writing_.load()) return;
        slot.readers.fetch_sub(1);
        // Sleeps until the writer holding the lock lets go.
        std::lock_guard<std::mutex> wait(writers_);
    }
}

void DBCache::ReadMostlyLock::unlock_shared() {
    slotOfThisThread(slots_).readers.fetch_sub(1, std::memory_order_release);
}

void DBCache::ReadMostlyLock::lock() {
    writers_.lock();
    writing_.store(true);
    for (Slot& slot : slots_)
        while (slot.readers.load(std::memory_order_acquire) != 0) std::this_thread::yield();
}

void DBCache::ReadMostlyLock::unlock() {
    writing_.store(false, std::memory_order_release);
    writers_.unlock();
}

DBCache::DBCache() : watch_(std::make_unique<FolderWatch>(folderGone_)) {
    open();
}

DBCache::~DBCache() {
    watch_.reset();
    delete db_;
}

namespace {

constexpr const char* kLogTag = "tag:DataPackage,message";

// Another process has the database open: its files are sound and not ours to mend.
bool heldByAnother(const leveldb::Status& status) {
    return status.IsIOError() && status.ToString().rfind("IO error: lock ", 0) == 0;
}

// "FOLDER.corrupt", else the first free "FOLDER.corrupt.N": what was set aside stays for a look,
// however often the cache has to start anew.
std::string freeAsideName(const std::string& path) {
    std::error_code ec;
    std::string aside = path + ".corrupt";
    for (int n = 1;
         std::filesystem::symlink_status(aside, ec).type() != std::filesystem::file_type::not_found;
         ++n)
        aside = path + ".corrupt." + std::to_string(n);
    return aside;
}

// The first entry of the cache folder that is a FIFO, socket or device, else empty. The database
// opens its files without O_NONBLOCK, so a FIFO under one of its names would hold the opening
// thread until some writer came; nothing the database writes is anything but a file.
std::string blockingEntry(const std::string& path) {
    std::error_code ec;
    for (std::filesystem::directory_iterator it(path, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string entry = it->path().string();
        struct stat st;
        if (::stat(entry.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
            return entry;
    }
    return "";
}

// A cache that does not open because of what it holds is mended by leveldb's own repair, which
// keeps every entry it can still read; what even that cannot open (or a file where the folder
// should be) is set aside and an empty cache started, so that tiles are kept again from this
// launch on. One that does not open for a passing condition (too many open files, no room, no
// permission, another process's lock) is left as it is: this run goes without it, and the next
// launch opens it again.
// The folder `path` as the environment judged it, or null with the reason logged.
std::unique_ptr<OwnFolder> judgedFolder(const std::string& path) {
    static Env defaults;
    const std::shared_ptr<Env> env = Env::installed();
    std::string why;
    std::unique_ptr<OwnFolder> folder = (env ? *env : defaults).ownFolder(path, &why);
    if (!folder)
        zedor::utils::logger::error(
            kLogTag, "the cache " + path + " is not used (" + why + "); this run keeps no tiles");
    return folder;
}

leveldb::Status openOrStartAnew(const leveldb::Options& options, const std::string& path,
                                leveldb::DB** db, std::unique_ptr<OwnFolder>* folder) {
    const std::string foreign = path.empty() ? std::string() : blockingEntry(path);
    leveldb::Status status;
    struct stat st;
    if (!foreign.empty()) {
        // Neither opened nor repaired: both would wait on it.
        status = leveldb::Status::IOError(foreign, "not a regular file");
        zedor::utils::logger::error(
            kLogTag, "the cache " + path + " does not open: " + foreign + " is not a regular file");
    } else if (!path.empty() && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
        status = leveldb::Status::IOError(path, "not a folder");
        zedor::utils::logger::error(kLogTag, "the cache " + path + " does not open: not a folder");
    } else {
        // leveldb opens by names of its own: only a folder nobody else can write in is given to
        // it, and only as the folder judged.
        if (!(*folder = judgedFolder(path))) return leveldb::Status::IOError(path, "not safe");
        status = leveldb::DB::Open(options, (*folder)->path, db);
        if (status.ok() || heldByAnother(status)) return status;
        if (!status.IsCorruption()) {
            zedor::utils::logger::error(
                kLogTag, "the cache " + path + " cannot be opened now (" + status.ToString() +
                             "); left as it is, and this run keeps no tiles");
            return status;
        }
        zedor::utils::logger::error(kLogTag,
                                    "the cache " + path + " does not open: " + status.ToString());
        const leveldb::Status repaired = leveldb::RepairDB((*folder)->path, options);
        if (repaired.ok()) status = leveldb::DB::Open(options, (*folder)->path, db);
        if (status.ok()) {
            zedor::utils::logger::warn(kLogTag, "repaired the cache " + path);
            return status;
        }
        // The repair itself may fail for want of room or descriptors: what it could not mend
        // stays for the next launch's.
        const leveldb::Status& last = repaired.ok() ? status : repaired;
        if (!last.IsCorruption()) {
            zedor::utils::logger::error(
                kLogTag, "the cache " + path + " cannot be repaired now (" + last.ToString() +
                             "); left as it is, and this run keeps no tiles");
            return last;
        }
    }
    const std::string aside = freeAsideName(path);
    std::error_code ec;
    std::filesystem::rename(path, aside, ec);
    if (ec) {
        zedor::utils::logger::error(kLogTag, "cannot set aside " + path + ": " + ec.message());
        return status;
    }
    zedor::utils::logger::error(
        kLogTag, "set aside the cache " + path + " as " + aside + "; starting an empty one");
    if (!(*folder = judgedFolder(path))) return leveldb::Status::IOError(path, "not safe");
    status = leveldb::DB::Open(options, (*folder)->path, db);
    // Nothing of value is in a cache just started: one that cannot even start (a full disk) is
    // removed, so every launch does not leave another empty folder set aside.
    if (!status.ok()) std::filesystem::remove_all(path, ec);
    return status;
}

}  // namespace

void DBCache::open() {
    delete db_;
    db_ = nullptr;
    folder_.reset();
    path_ = g_cachePath;
    watched_ = false;
    // No folder: closed, and nothing is kept until a folder is given again.
    if (path_.empty()) return;
    leveldb::Options options;
    options.create_if_missing = true;
    leveldb::Status status = openOrStartAnew(options, path_, &db_, &folder_);
    if (!status.ok()) {
        db_ = nullptr;
        // A folder refused, or never given to the database, was named already.
        if (folder_) zedor::utils::logger::error(kLogTag, status.ToString());
        folder_.reset();
        return;
    }
    // Watched after opening, so the folder exists; one removed in between is caught by the
    // look-up below.
    watched_ = watch_->watch(path_);
    if (!watched_) folderGone_ = false;
    if (!FileOpt::isFolderExist(path_)) folderGone_ = true;
}

DBCache* DBCache::getInstance() {
    std::lock_guard<std::mutex> guard(g_instanceMutex);
    if (cache == nullptr) cache = new DBCache();
    return cache;
}

void DBCache::setCachePath(const std::string& folder) {
    std::lock_guard<std::mutex> guard(g_instanceMutex);
    // The same path again keeps the open database, unless its folder was removed meanwhile: then
    // a new one is made there.
    if (folder == g_cachePath && (cache == nullptr || !cache->folderGone_)) return;
    g_cachePath = folder;
    if (cache == nullptr) {
        cache = new DBCache();
        return;
    }
    // Waits for any operation in progress, then closes the old database and opens the new one.
    std::unique_lock<ReadMostlyLock> hold(cache->lock_);
    cache->open();
}

std::string DBCache::getCachePath() {
    std::lock_guard<std::mutex> guard(g_instanceMutex);
    return g_cachePath;
}

// A deleted cache folder must not be read from or written to under the database's feet. The
// watch tells of a removal; writes, rarer and costlier than reads, also look at the folder
// themselves, which closes the moment between a removal and the watch's report.
bool DBCache::usable(bool forWrite) {
    if (db_ == nullptr || folderGone_) return false;
    if ((forWrite || !watched_) && !FileOpt::isFolderExist(path_)) folderGone_ = true;
    return !folderGone_;
}

bool DBCache::put(const char* key, int keyLength, const char* value, int valueLength) {
    if (key == nullptr || keyLength < 0 || valueLength < 0 || (value == nullptr && valueLength > 0))
        return false;
    std::unique_lock<ReadMostlyLock> hold(lock_);
    if (!usable(true)) return false;
    leveldb::Slice v(value != nullptr ? value : "", size_t(valueLength));
    return db_->Put(leveldb::WriteOptions(), leveldb::Slice(key, size_t(keyLength)), v).ok();
}

bool DBCache::put(const std::string& key, const char* value, int valueLength) {
    return put(key.data(), int(key.size()), value, valueLength);
}

bool DBCache::remove(const char* key, int keyLength) {
    if (key == nullptr || keyLength < 0) return false;
    std::unique_lock<ReadMostlyLock> hold(lock_);
    if (!usable(true)) return false;
    return db_->Delete(leveldb::WriteOptions(), leveldb::Slice(key, size_t(keyLength))).ok();
}

char* DBCache::get(const char* key, int keyLength, int& valueLength) {
    valueLength = 0;
    if (key == nullptr || keyLength < 0) return nullptr;
    // Reused by this thread's reads, so a read allocates only the copy it hands out.
    thread_local std::string value;
    {
        std::shared_lock<ReadMostlyLock> hold(lock_);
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
    std::shared_lock<ReadMostlyLock> hold(lock_);
    if (!usable(false)) return false;
    std::string value;
    // An entry that cannot be read is absent, as for get: callers that ask first would otherwise
    // never fetch a damaged entry again.
    return db_->Get(leveldb::ReadOptions(), leveldb::Slice(key, size_t(keyLength)), &value).ok();
}

bool DBCache::exists(const std::string& key) {
    return exists(key.data(), int(key.size()));
}

bool DBCache::removeAllContain(const std::string& fragment) {
    std::unique_lock<ReadMostlyLock> hold(lock_);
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
