#include "platform/sqlite/ReadAhead.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace sqlite::detail {
namespace {

// A pass over the whole file asks for its pages one by one, each a system call of its own; read
// ahead, it asks for them sixteen at a time. A few chunks are kept, as a pass goes down a table
// and its index at once.
constexpr int kChunkBytes = 64 * 1024;
constexpr size_t kChunks = 4;

struct Chunk {
    sqlite3_int64 offset = -1;  // -1: holds nothing
    unsigned used = 0;          // when it was last read from, to find the one to replace
    char* bytes = nullptr;
};

// The engine's file, followed in the same block by the file of the system's own layer it wraps.
struct AheadFile {
    sqlite3_file base;
    sqlite3_file* real;
    bool mainDb;
    bool on;
    unsigned clock;
    std::array<Chunk, kChunks> chunks;
    // Where a chunk the file's end cut short starts: its pages are read as asked, not again
    // ahead each time.
    sqlite3_int64 shortChunk;

    void forget() {
        for (Chunk& c : chunks) c.offset = -1;
        shortChunk = -1;
    }
    void release() {
        for (Chunk& c : chunks) {
            sqlite3_free(c.bytes);
            c = Chunk{};
        }
    }
};

sqlite3_vfs* realVfs = nullptr;
sqlite3_vfs aheadVfs;
// One table for each version of the methods a file of the system's layer may have: a file
// offers no method its own does not (a log's shared memory, mapped pages).
std::array<sqlite3_io_methods, 3> aheadMethods;

AheadFile* ahead(sqlite3_file* f) {
    return reinterpret_cast<AheadFile*>(f);
}
sqlite3_file* real(sqlite3_file* f) {
    return ahead(f)->real;
}

// Serves [offset, offset + amount) from a chunk, reading the chunk first where none holds it.
// False when the range is not served so: it crosses a chunk's end, or lies past the file's.
bool fromChunks(AheadFile* f, void* out, int amount, sqlite3_int64 offset) {
    const sqlite3_int64 start = offset - offset % kChunkBytes;
    if (offset + amount > start + kChunkBytes || start == f->shortChunk) return false;
    Chunk* hit = nullptr;
    for (Chunk& c : f->chunks)
        if (c.offset == start) hit = &c;
    if (hit == nullptr) {
        Chunk* oldest = &f->chunks[0];
        for (Chunk& c : f->chunks)
            if (c.offset < 0 || (oldest->offset >= 0 && c.used < oldest->used)) oldest = &c;
        if (oldest->bytes == nullptr) {
            oldest->bytes = static_cast<char*>(sqlite3_malloc(kChunkBytes));
            if (oldest->bytes == nullptr) return false;
        }
        oldest->offset = -1;
        // A chunk the file's end cuts short is not kept: how much of it was read is not told.
        const int rc = f->real->pMethods->xRead(f->real, oldest->bytes, kChunkBytes, start);
        if (rc == SQLITE_IOERR_SHORT_READ) f->shortChunk = start;
        if (rc != SQLITE_OK) return false;
        oldest->offset = start;
        hit = oldest;
    }
    hit->used = ++f->clock;
    std::memcpy(out, hit->bytes + (offset - start), size_t(amount));
    return true;
}

int aheadRead(sqlite3_file* file, void* out, int amount, sqlite3_int64 offset) {
    AheadFile* f = ahead(file);
    if (f->on && fromChunks(f, out, amount, offset)) return SQLITE_OK;
    return f->real->pMethods->xRead(f->real, out, amount, offset);
}

// Whatever may change what the file holds, or what this connection may assume of it (a lock
// taken or given up, a write, a truncation, a shared-memory lock of a log's readers), ends what
// was read ahead: between two of these, the engine's locks keep every page it reads as it was.
int aheadWrite(sqlite3_file* file, const void* in, int amount, sqlite3_int64 offset) {
    ahead(file)->forget();
    return real(file)->pMethods->xWrite(real(file), in, amount, offset);
}
int aheadTruncate(sqlite3_file* file, sqlite3_int64 size) {
    ahead(file)->forget();
    return real(file)->pMethods->xTruncate(real(file), size);
}
int aheadSync(sqlite3_file* file, int flags) {
    return real(file)->pMethods->xSync(real(file), flags);
}
int aheadFileSize(sqlite3_file* file, sqlite3_int64* size) {
    return real(file)->pMethods->xFileSize(real(file), size);
}
int aheadLock(sqlite3_file* file, int level) {
    ahead(file)->forget();
    return real(file)->pMethods->xLock(real(file), level);
}
int aheadUnlock(sqlite3_file* file, int level) {
    ahead(file)->forget();
    return real(file)->pMethods->xUnlock(real(file), level);
}
int aheadCheckReservedLock(sqlite3_file* file, int* out) {
    return real(file)->pMethods->xCheckReservedLock(real(file), out);
}
int aheadFileControl(sqlite3_file* file, int op, void* arg) {
    ahead(file)->forget();
    return real(file)->pMethods->xFileControl(real(file), op, arg);
}
int aheadSectorSize(sqlite3_file* file) {
    return real(file)->pMethods->xSectorSize(real(file));
}
int aheadDeviceCharacteristics(sqlite3_file* file) {
    return real(file)->pMethods->xDeviceCharacteristics(real(file));
}
int aheadShmMap(sqlite3_file* file, int region, int size, int extend, void volatile** out) {
    ahead(file)->forget();
    return real(file)->pMethods->xShmMap(real(file), region, size, extend, out);
}
int aheadShmLock(sqlite3_file* file, int offset, int n, int flags) {
    ahead(file)->forget();
    return real(file)->pMethods->xShmLock(real(file), offset, n, flags);
}
void aheadShmBarrier(sqlite3_file* file) {
    ahead(file)->forget();
    real(file)->pMethods->xShmBarrier(real(file));
}
int aheadShmUnmap(sqlite3_file* file, int deleteFlag) {
    ahead(file)->forget();
    return real(file)->pMethods->xShmUnmap(real(file), deleteFlag);
}
int aheadFetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** out) {
    return real(file)->pMethods->xFetch(real(file), offset, amount, out);
}
int aheadUnfetch(sqlite3_file* file, sqlite3_int64 offset, void* page) {
    return real(file)->pMethods->xUnfetch(real(file), offset, page);
}
int aheadClose(sqlite3_file* file) {
    AheadFile* f = ahead(file);
    f->release();
    return f->real->pMethods->xClose(f->real);
}

int aheadOpen(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    AheadFile* f = ahead(file);
    f->real = reinterpret_cast<sqlite3_file*>(f + 1);
    f->mainDb = (flags & SQLITE_OPEN_MAIN_DB) != 0;
    f->on = false;
    f->clock = 0;
    f->shortChunk = -1;
    for (Chunk& c : f->chunks) c = Chunk{};
    f->base.pMethods = nullptr;
    const int rc = realVfs->xOpen(realVfs, name, f->real, flags, outFlags);
    // The engine calls xClose only on a file whose methods are set: a failed open has none.
    if (f->real->pMethods == nullptr) return rc;
    const int version = std::clamp(f->real->pMethods->iVersion, 1, 3);
    f->base.pMethods = &aheadMethods[size_t(version - 1)];
    return rc;
}

// The system's own layer for everything but opening a file.
int aheadDelete(sqlite3_vfs*, const char* name, int syncDir) {
    return realVfs->xDelete(realVfs, name, syncDir);
}
int aheadAccess(sqlite3_vfs*, const char* name, int flags, int* out) {
    return realVfs->xAccess(realVfs, name, flags, out);
}
// A file named through a descriptor's link ("/proc/self/fd/N/...", as the locked home is) keeps
// that name: the system's layer would follow the link to the name the folder had at the open,
// and look for the journal, the log and their shared memory at whatever stands at that name
// later. Kept, every name of the file's (and every look for a hot journal) is resolved by the
// kernel through the descriptor, as openat(N, ...) would.
int aheadFullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
    constexpr std::string_view kDescriptors = "/proc/self/fd/";
    const std::string_view given(name);
    if (given.substr(0, kDescriptors.size()) != kDescriptors)
        return realVfs->xFullPathname(realVfs, name, size, out);
    if (given.size() >= size_t(size)) return SQLITE_CANTOPEN;
    std::memcpy(out, name, given.size() + 1);
    return SQLITE_OK;
}
void* aheadDlOpen(sqlite3_vfs*, const char* name) {
    return realVfs->xDlOpen(realVfs, name);
}
void aheadDlError(sqlite3_vfs*, int size, char* out) {
    realVfs->xDlError(realVfs, size, out);
}
void (*aheadDlSym(sqlite3_vfs*, void* handle, const char* symbol))(void) {
    return realVfs->xDlSym(realVfs, handle, symbol);
}
void aheadDlClose(sqlite3_vfs*, void* handle) {
    realVfs->xDlClose(realVfs, handle);
}
int aheadRandomness(sqlite3_vfs*, int size, char* out) {
    return realVfs->xRandomness(realVfs, size, out);
}
int aheadSleep(sqlite3_vfs*, int micro) {
    return realVfs->xSleep(realVfs, micro);
}
int aheadCurrentTime(sqlite3_vfs*, double* out) {
    return realVfs->xCurrentTime(realVfs, out);
}
int aheadGetLastError(sqlite3_vfs*, int size, char* out) {
    return realVfs->xGetLastError(realVfs, size, out);
}
int aheadCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) {
    return realVfs->xCurrentTimeInt64(realVfs, out);
}

bool registered() {
    static const bool ok = [] {
        if (sqlite3_initialize() != SQLITE_OK) return false;
        realVfs = sqlite3_vfs_find(nullptr);
        // Version 2 of the layer's own methods (the current time in whole milliseconds).
        if (realVfs == nullptr || realVfs->iVersion < 2) return false;
        for (int version = 1; version <= 3; ++version) {
            sqlite3_io_methods& m = aheadMethods[size_t(version - 1)];
            m = sqlite3_io_methods{};
            m.iVersion = version;
            m.xClose = aheadClose;
            m.xRead = aheadRead;
            m.xWrite = aheadWrite;
            m.xTruncate = aheadTruncate;
            m.xSync = aheadSync;
            m.xFileSize = aheadFileSize;
            m.xLock = aheadLock;
            m.xUnlock = aheadUnlock;
            m.xCheckReservedLock = aheadCheckReservedLock;
            m.xFileControl = aheadFileControl;
            m.xSectorSize = aheadSectorSize;
            m.xDeviceCharacteristics = aheadDeviceCharacteristics;
            if (version >= 2) {
                m.xShmMap = aheadShmMap;
                m.xShmLock = aheadShmLock;
                m.xShmBarrier = aheadShmBarrier;
                m.xShmUnmap = aheadShmUnmap;
            }
            if (version >= 3) {
                m.xFetch = aheadFetch;
                m.xUnfetch = aheadUnfetch;
            }
        }
        aheadVfs = sqlite3_vfs{};
        aheadVfs.iVersion = 2;
        aheadVfs.szOsFile = int(sizeof(AheadFile)) + realVfs->szOsFile;
        aheadVfs.mxPathname = realVfs->mxPathname;
        aheadVfs.zName = "zuvo-read-ahead";
        aheadVfs.xOpen = aheadOpen;
        aheadVfs.xDelete = aheadDelete;
        aheadVfs.xAccess = aheadAccess;
        aheadVfs.xFullPathname = aheadFullPathname;
        aheadVfs.xDlOpen = aheadDlOpen;
        aheadVfs.xDlError = aheadDlError;
        aheadVfs.xDlSym = aheadDlSym;
        aheadVfs.xDlClose = aheadDlClose;
        aheadVfs.xRandomness = aheadRandomness;
        aheadVfs.xSleep = aheadSleep;
        aheadVfs.xCurrentTime = aheadCurrentTime;
        aheadVfs.xGetLastError = aheadGetLastError;
        aheadVfs.xCurrentTimeInt64 = aheadCurrentTimeInt64;
        return sqlite3_vfs_register(&aheadVfs, 0) == SQLITE_OK;
    }();
    return ok;
}

bool ours(const sqlite3_file* file) {
    for (const sqlite3_io_methods& m : aheadMethods)
        if (file->pMethods == &m) return true;
    return false;
}

}  // namespace

const char* readAheadVfs() {
    return registered() ? aheadVfs.zName : nullptr;
}

bool setReadAhead(sqlite3* db, bool on) {
    sqlite3_file* file = nullptr;
    if (db == nullptr ||
        sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK ||
        file == nullptr || !ours(file) || !ahead(file)->mainDb)
        return false;
    AheadFile* f = ahead(file);
    f->on = on;
    if (!on) f->release();
    return true;
}

}  // namespace sqlite::detail
