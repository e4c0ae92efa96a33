#pragma once

// A disk-resident R*-tree over two-dimensional rectangles, each record carrying a 16-byte
// information part. Nodes live in page files; only one node per tree level is held in memory.
// One thread at a time, under the caller's lock.
//
// Files for a base path B: B (directory nodes), B.Data (data nodes), B.DirPD and B.DataPD
// (parameter block and the page directory of each node file). All numbers little-endian.

#include <cstdint>
#include <string>

namespace norvi::map::naviengine {

struct typinterval {
    float l;
    float h;
};
constexpr int kRSTDims = 2;
constexpr int kRSTInfoSize = 16;
constexpr int kRSTMaxLevels = 42;
// With the longest suffix ".DataPD" and a terminating zero the base path fits 160 bytes.
constexpr std::size_t kRSTMaxPathLength = 152;

struct rstree_s;
using rstree = rstree_s*;

// Closed-interval rectangle test used to decide descent (directory) and reporting (data).
using QueryFunc = bool (*)(rstree r, const typinterval* entryRect, const typinterval* query,
                           const typinterval* second);
// Result handler: may change info in place and then set *modified; *stop ends the query.
using QueryManageFunc = void (*)(rstree r, const typinterval* rect, unsigned char* info, void* user,
                                 bool* modified, bool* stop);

void NoRSTree(rstree* r);
int CreateRST(const std::string& path, int pageLength, int unique);
int RemoveRST(const std::string& path);
// Refuses (0, handle stays none) a handle that is not none, a path that is too long, files that
// do not open, and files whose parameters or page directory are not what this code writes.
int OpenRST(rstree* r, const std::string& path);
int CloseRST(rstree* r);
int InsertRecord(rstree r, const typinterval* rect, const unsigned char* info, bool& inserted);
int RegionQuery(rstree r, const typinterval* query, const typinterval* second, QueryFunc dirTest,
                QueryFunc dataTest, QueryManageFunc handler, void* user);

// Closed-interval intersection in both dimensions.
bool Intersects(rstree r, const typinterval* entryRect, const typinterval* query,
                const typinterval* second);

// Parameter block layout (int32 words of page 0 of the .DirPD and .DataPD files).
enum RSTParam {
    kPrmUnique = 0,
    kPrmHeight,
    kPrmDirEntryOffset,
    kPrmDataEntryOffset,
    kPrmInfoSize,
    kPrmDirEntrySize,
    kPrmDataEntrySize,
    kPrmOverlapCandidates,
    kPrmReinsertPercent,
    kPrmMinFillPercent,
    kPrmDirReinsertCount,
    kPrmDataReinsertCount,
    kPrmPageLength,
    kPrmDirMax,
    kPrmDirFlagWords,
    kPrmDirMin,
    kPrmDataMax,
    kPrmDataFlagWords,
    kPrmDataMin,
    kPrmDimsMinusOne,
    kPrmDirPages,
    kPrmDataPages,
    kPrmRecords,
    kPrmLevelPages,  // 42 words, indexed by level number
    kPrmWords = kPrmLevelPages + kRSTMaxLevels,
};

}  // namespace norvi::map::naviengine
