#include "naviengine/src/roadnet/RSTree.h"
#include "naviengine/src/NaviConsole.h"
#include "naviengine/src/PrivateFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace norvi::map::naviengine {
namespace {

constexpr int kBlockLength = 512;  // parameter and page-directory pages
constexpr int kBlockWords = kBlockLength / 4;
constexpr int kEntryOffset = 4;
constexpr int kDirEntrySize = 20;
constexpr int kDataEntrySize = 32;
constexpr int kOverlapCandidates = 32;
constexpr int kReinsertPercent = 30;
constexpr int kMinFillPercent = 40;
constexpr int kMaxCapacity = 512;
// Page-directory block words.
constexpr int kPdSelf = 0;
constexpr int kPdFreeCount = 1;
constexpr int kPdHighest = 2;
constexpr int kPdFreeList = 3;

struct Entry {
    typinterval rect[kRSTDims];
    int32_t child = 0;
    unsigned char info[kRSTInfoSize] = {};
};

struct Node {
    int n = 0;
    std::vector<Entry> e;  // capacity + 1: room for the overflowing insertion
};

struct Level {
    Node node;
    int32_t page = -1;  // -1: nothing held
    int chosen = 0;
    bool modified = false;
    bool reinsert = false;
};

void putLE32(unsigned char* p, uint32_t v) {
    p[0] = v & 0xff;
    p[1] = (v >> 8) & 0xff;
    p[2] = (v >> 16) & 0xff;
    p[3] = (v >> 24) & 0xff;
}
uint32_t getLE32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
void putFloat(unsigned char* p, float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    putLE32(p, v);
}
float getFloat(const unsigned char* p) {
    const uint32_t v = getLE32(p);
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}

void encodeWords(const int32_t* words, unsigned char* page) {
    for (int i = 0; i < kBlockWords; ++i) putLE32(page + 4 * i, uint32_t(words[i]));
}
void decodeWords(const unsigned char* page, int32_t* words) {
    for (int i = 0; i < kBlockWords; ++i) words[i] = int32_t(getLE32(page + 4 * i));
}

bool readAt(int fd, void* buf, int len, long long offset) {
    if (fd < 0) return false;
    return pread(fd, buf, len, offset) == len;
}
bool writeAt(int fd, const void* buf, int len, long long offset) {
    if (fd < 0) return false;
    return pwrite(fd, buf, len, offset) == len;
}

const char* kSuffixes[4] = {"", ".Data", ".DirPD", ".DataPD"};

// Fills the parameter block from the page length; false when the capacities are out of range.
bool fillParams(int32_t* prm, int pageLength, int unique) {
    std::fill(prm, prm + kBlockWords, 0);
    if (pageLength < kEntryOffset) return false;
    prm[kPrmUnique] = unique;
    prm[kPrmHeight] = 1;
    prm[kPrmDirEntryOffset] = kEntryOffset;
    prm[kPrmDataEntryOffset] = kEntryOffset;
    prm[kPrmInfoSize] = kRSTInfoSize;
    prm[kPrmDirEntrySize] = kDirEntrySize;
    prm[kPrmDataEntrySize] = kDataEntrySize;
    prm[kPrmOverlapCandidates] = kOverlapCandidates;
    prm[kPrmReinsertPercent] = kReinsertPercent;
    prm[kPrmMinFillPercent] = kMinFillPercent;
    prm[kPrmPageLength] = pageLength;
    const int dirMax = (pageLength - kEntryOffset) / kDirEntrySize;
    const int dataMax = (pageLength - kEntryOffset) / kDataEntrySize;
    if (dirMax > kMaxCapacity || dirMax < 3 || dataMax > kMaxCapacity || dataMax < 1) return false;
    auto minFill = [](int cap) { return cap < 5 ? 50 : kMinFillPercent; };
    prm[kPrmDirMax] = dirMax;
    prm[kPrmDirFlagWords] = dirMax / 4 + 1;
    prm[kPrmDirMin] = (minFill(dirMax) * dirMax + 50) / 100;
    prm[kPrmDirReinsertCount] = (kReinsertPercent * dirMax + 50) / 100;
    prm[kPrmDataMax] = dataMax;
    prm[kPrmDataFlagWords] = dataMax / 4 + 1;
    prm[kPrmDataMin] = (minFill(dataMax) * dataMax + 50) / 100;
    prm[kPrmDataReinsertCount] = (kReinsertPercent * dataMax + 50) / 100;
    prm[kPrmDimsMinusOne] = kRSTDims - 1;
    prm[kPrmDirPages] = 1;
    prm[kPrmDataPages] = 0;
    prm[kPrmRecords] = 0;
    return true;
}

double area(const typinterval* r) {
    return double(r[0].h - r[0].l) * double(r[1].h - r[1].l);
}
double margin(const typinterval* r) {
    return double(r[0].h - r[0].l) + double(r[1].h - r[1].l);
}
void unite(typinterval* acc, const typinterval* r) {
    for (int d = 0; d < kRSTDims; ++d) {
        acc[d].l = std::min(acc[d].l, r[d].l);
        acc[d].h = std::max(acc[d].h, r[d].h);
    }
}
bool sameRect(const typinterval* a, const typinterval* b) {
    for (int d = 0; d < kRSTDims; ++d) {
        if (a[d].l != b[d].l || a[d].h != b[d].h) return false;
    }
    return true;
}
bool covers(const typinterval* outer, const typinterval* inner) {
    for (int d = 0; d < kRSTDims; ++d) {
        if (outer[d].l > inner[d].l || outer[d].h < inner[d].h) return false;
    }
    return true;
}
// Overlap area of two rectangles; negative when they are disjoint (closed intervals).
double overlapArea(const typinterval* a, const typinterval* b) {
    double result = 1.0;
    for (int d = 0; d < kRSTDims; ++d) {
        const float lo = std::max(a[d].l, b[d].l);
        const float hi = std::min(a[d].h, b[d].h);
        if (lo > hi) return -1.0;
        result *= double(hi) - double(lo);
    }
    return result;
}

}  // namespace

struct rstree_s {
    int32_t prm[kBlockWords] = {};
    int32_t dirPD[kBlockWords] = {};
    int32_t dataPD[kBlockWords] = {};
    Level lv[kRSTMaxLevels + 2];   // levels 1..42 used
    int fd[4] = {-1, -1, -1, -1};  // dir, data, dirPD, dataPD
    std::string base;
    bool done = true;
    // Pages entered by the running query, per node file: a sound tree reaches each once.
    std::vector<char> seenDir, seenData;

    int height() const { return prm[kPrmHeight]; }
    int pageLength() const { return prm[kPrmPageLength]; }
    bool isData(int level) const { return level == height(); }
    int capacity(int level) const { return isData(level) ? prm[kPrmDataMax] : prm[kPrmDirMax]; }
    int minFill(int level) const { return isData(level) ? prm[kPrmDataMin] : prm[kPrmDirMin]; }
    int reinsertCount(int level) const {
        return isData(level) ? prm[kPrmDataReinsertCount] : prm[kPrmDirReinsertCount];
    }
    int nodeFd(int level) const { return isData(level) ? fd[1] : fd[0]; }
    int32_t* pd(int level) { return isData(level) ? dataPD : dirPD; }

    void resizeBuffers() {
        const int cap = std::max(prm[kPrmDirMax], prm[kPrmDataMax]) + 1;
        for (auto& l : lv) l.node.e.resize(cap);
    }

    bool readNode(int level, int32_t page, Node& node) {
        const int pl = pageLength();
        std::vector<unsigned char> buf(pl);
        if (page < 0 || !readAt(nodeFd(level), buf.data(), pl, (long long)page * pl)) {
            done = false;
            return false;
        }
        const int n = int32_t(getLE32(buf.data()));
        const bool data = isData(level);
        // Only the root may be empty, and only while it is the data node.
        if (n < 0 || n > capacity(level) || (!data && n < 1)) {  // corrupt page
            done = false;
            return false;
        }
        const int size = data ? kDataEntrySize : kDirEntrySize;
        // A child lives one level down; only page numbers handed out there can be valid.
        const int32_t highestChild = isData(level + 1) ? dataPD[kPdHighest] : dirPD[kPdHighest];
        node.n = n;
        for (int i = 0; i < n; ++i) {
            const unsigned char* p = buf.data() + kEntryOffset + i * size;
            Entry& e = node.e[i];
            e.rect[0] = {getFloat(p), getFloat(p + 4)};
            e.rect[1] = {getFloat(p + 8), getFloat(p + 12)};
            if (data) {
                std::memcpy(e.info, p + 16, kRSTInfoSize);
            } else {
                e.child = int32_t(getLE32(p + 16));
                if (e.child < 1 || e.child > highestChild) {
                    done = false;
                    return false;
                }
            }
        }
        return true;
    }

    bool writeNode(int level, int32_t page, const Node& node) {
        const int pl = pageLength();
        std::vector<unsigned char> buf(pl, 0);
        const bool data = isData(level);
        const int size = data ? kDataEntrySize : kDirEntrySize;
        putLE32(buf.data(), uint32_t(node.n));
        for (int i = 0; i < node.n; ++i) {
            unsigned char* p = buf.data() + kEntryOffset + i * size;
            const Entry& e = node.e[i];
            putFloat(p, e.rect[0].l);
            putFloat(p + 4, e.rect[0].h);
            putFloat(p + 8, e.rect[1].l);
            putFloat(p + 12, e.rect[1].h);
            if (data) {
                std::memcpy(p + 16, e.info, kRSTInfoSize);
            } else {
                putLE32(p + 16, uint32_t(e.child));
            }
        }
        if (!writeAt(nodeFd(level), buf.data(), pl, (long long)page * pl)) {
            done = false;
            return false;
        }
        return true;
    }

    bool flush(int level) {
        Level& l = lv[level];
        if (!l.modified || l.page < 0) return true;
        if (!writeNode(level, l.page, l.node)) return false;
        l.modified = false;
        return true;
    }

    // Loads the child of the chosen entry at `level` into the buffer of level + 1.
    bool loadChild(int level) {
        const int32_t child = lv[level].node.e[lv[level].chosen].child;
        Level& below = lv[level + 1];
        if (below.page == child) return true;
        if (!flush(level + 1)) return false;
        below.page = -1;
        if (!readNode(level + 1, child, below.node)) return false;
        below.page = child;
        below.modified = false;
        return true;
    }

    int32_t newPage(int level) {
        int32_t* block = pd(level);
        int32_t page;
        if (block[kPdFreeCount] > 0) {
            page = block[kPdFreeList + block[kPdFreeCount] - 1];
            --block[kPdFreeCount];
        } else {
            page = ++block[kPdHighest];
        }
        ++prm[isData(level) ? kPrmDataPages : kPrmDirPages];
        if (level < kRSTMaxLevels) ++prm[kPrmLevelPages + level];
        return page;
    }

    void boundOf(const Node& node, typinterval* out) const {
        out[0] = node.e[0].rect[0];
        out[1] = node.e[0].rect[1];
        for (int i = 1; i < node.n; ++i) unite(out, node.e[i].rect);
    }

    // Recomputes the chosen entries' rectangles upwards from `level` exactly; stops at the
    // first entry that did not change.
    void adjustPath(int level) {
        for (int l = level; l >= 1; --l) {
            const Node& child = lv[l + 1].node;
            if (child.n == 0) return;
            typinterval r[kRSTDims];
            boundOf(child, r);
            Entry& pe = lv[l].node.e[lv[l].chosen];
            if (sameRect(pe.rect, r)) return;
            pe.rect[0] = r[0];
            pe.rect[1] = r[1];
            lv[l].modified = true;
        }
    }

    int chooseSubtree(int level, const typinterval* r) const;
    bool insertAt(const Entry& e, int level);
    bool putEntry(const Entry& e, int level);
    bool reinsertAt(const Entry& e, int level);
    bool split(int level, const Entry& e, Entry& newEntry);
    bool growRoot();
    bool walk(int level, const typinterval* query, const typinterval* second, QueryFunc dirTest,
              QueryFunc dataTest, QueryManageFunc handler, void* user, bool& stop);
};

int rstree_s::chooseSubtree(int level, const typinterval* r) const {
    const Node& node = lv[level].node;
    const int n = node.n;
    std::vector<double> areas(n), enlarged(n);
    bool anyZeroArea = false;
    int best = -1;
    for (int i = 0; i < n; ++i) {
        typinterval u[kRSTDims] = {node.e[i].rect[0], node.e[i].rect[1]};
        areas[i] = area(node.e[i].rect);
        if (areas[i] == 0) anyZeroArea = true;
        unite(u, r);
        enlarged[i] = area(u);
        if (covers(node.e[i].rect, r) && (best < 0 || areas[i] < areas[best])) best = i;
    }
    if (best >= 0) return best;
    std::vector<int> order(n);
    for (int i = 0; i < n; ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return enlarged[a] - areas[a] < enlarged[b] - areas[b]; });
    if (!isData(level + 1) || anyZeroArea) return order[0];
    const int candidates = std::min(n, int(prm[kPrmOverlapCandidates]));
    int winner = order[0];
    double winnerGrowth = 0;
    for (int c = 0; c < candidates; ++c) {
        const int i = order[c];
        typinterval u[kRSTDims] = {node.e[i].rect[0], node.e[i].rect[1]};
        unite(u, r);
        double growth = 0;
        for (int j = 0; j < n; ++j) {
            if (j == i) continue;
            const double after = overlapArea(u, node.e[j].rect);
            if (after < 0) continue;
            const double before = overlapArea(node.e[i].rect, node.e[j].rect);
            growth += after - std::max(before, 0.0);
        }
        if (c == 0 || growth < winnerGrowth) {
            winner = i;
            winnerGrowth = growth;
        }
    }
    return winner;
}

bool rstree_s::insertAt(const Entry& e, int level) {
    for (int l = 1; l < level; ++l) {
        if (lv[l].node.n < 1) {
            done = false;
            return false;
        }
        lv[l].chosen = chooseSubtree(l, e.rect);
        if (!loadChild(l)) return false;
    }
    return putEntry(e, level);
}

bool rstree_s::putEntry(const Entry& e, int level) {
    Node& node = lv[level].node;
    if (node.n < capacity(level)) {
        node.e[node.n++] = e;
        lv[level].modified = true;
        adjustPath(level - 1);
        return done;
    }
    if (lv[level].reinsert && level != 1 && capacity(level) > 1) return reinsertAt(e, level);
    if (level == 1) {
        if (!growRoot()) return false;
        level = 2;
    }
    Entry newEntry;
    if (!split(level, e, newEntry)) return false;
    return putEntry(newEntry, level - 1);
}

bool rstree_s::reinsertAt(const Entry& e, int level) {
    Node& node = lv[level].node;
    const int m = node.n;  // == capacity
    node.e[m] = e;
    const Entry& parent = lv[level - 1].node.e[lv[level - 1].chosen];
    const double cx = (double(parent.rect[0].l) + parent.rect[0].h) / 2;
    const double cy = (double(parent.rect[1].l) + parent.rect[1].h) / 2;
    std::vector<std::pair<double, int>> dist(m + 1);
    for (int i = 0; i <= m; ++i) {
        const typinterval* r = node.e[i].rect;
        const double dx = (double(r[0].l) + r[0].h) / 2 - cx;
        const double dy = (double(r[1].l) + r[1].h) / 2 - cy;
        dist[i] = {dx * dx + dy * dy, i};
    }
    std::stable_sort(dist.begin(), dist.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    const int p = reinsertCount(level);
    // The p farthest go, plus one more: the new entry, or when it is already among the p, the
    // next farthest stored entry.
    std::vector<bool> out(m + 1, false);
    bool newAmongFarthest = false;
    for (int k = m; k > m - p; --k) {
        out[dist[k].second] = true;
        if (dist[k].second == m) newAmongFarthest = true;
    }
    out[newAmongFarthest ? dist[m - p].second : m] = true;
    std::vector<Entry> moved;
    for (int k = 0; k <= m; ++k) {
        if (out[dist[k].second]) moved.push_back(node.e[dist[k].second]);
    }
    int kept = 0;
    for (int i = 0; i <= m; ++i) {
        if (!out[i]) node.e[kept++] = node.e[i];
    }
    node.n = kept;
    lv[level].modified = true;
    adjustPath(level - 1);

    const int heightBefore = height();
    lv[level].reinsert = false;
    lv[level - 1].reinsert = true;
    for (const Entry& m2 : moved) {
        if (!insertAt(m2, level + (height() - heightBefore))) return false;
    }
    const int now = level + (height() - heightBefore);
    if (now - 1 >= 1) lv[now - 1].reinsert = false;
    return done;
}

bool rstree_s::growRoot() {
    if (height() >= kRSTMaxLevels) {  // the handle has room for 42 levels only
        done = false;
        return false;
    }
    for (int l = height(); l >= 1; --l) lv[l + 1] = std::move(lv[l]);
    lv[1] = Level{};
    lv[1].node.e.resize(lv[2].node.e.size());
    ++prm[kPrmHeight];
    // The old root moves to a fresh page of its level; the new root takes directory page 0.
    lv[2].page = newPage(2);
    lv[2].modified = true;
    Entry root;
    boundOf(lv[2].node, root.rect);
    root.child = lv[2].page;
    lv[1].node.n = 1;
    lv[1].node.e[0] = root;
    lv[1].page = 0;
    lv[1].chosen = 0;
    lv[1].modified = true;
    return true;
}

bool rstree_s::split(int level, const Entry& e, Entry& newEntry) {
    Node& node = lv[level].node;
    const int cap = capacity(level);
    Node fresh;
    fresh.e.resize(node.e.size());
    if (isData(level) && cap == 1) {
        fresh.n = 1;
        fresh.e[0] = e;
    } else {
        std::vector<Entry> all(node.e.begin(), node.e.begin() + cap);
        all.push_back(e);
        const int total = cap + 1;
        const int m = std::max(1, minFill(level));
        struct Choice {
            std::vector<Entry> order;
            int k = 0;
            double rate = 0;
        };
        Choice perDim[kRSTDims];
        double marginSum[kRSTDims] = {0, 0};
        for (int d = 0; d < kRSTDims; ++d) {
            Choice best;
            for (int s = 0; s < 2; ++s) {
                std::vector<Entry> order = all;
                std::stable_sort(order.begin(), order.end(), [&](const Entry& a, const Entry& b) {
                    if (s == 0) {
                        if (a.rect[d].l != b.rect[d].l) return a.rect[d].l < b.rect[d].l;
                        return a.rect[d].h < b.rect[d].h;
                    }
                    if (a.rect[d].h != b.rect[d].h) return a.rect[d].h < b.rect[d].h;
                    return a.rect[d].l < b.rect[d].l;
                });
                // Prefix and suffix bounds give each distribution in constant time.
                std::vector<std::array<typinterval, kRSTDims>> pre(total), suf(total);
                pre[0] = {order[0].rect[0], order[0].rect[1]};
                for (int i = 1; i < total; ++i) {
                    pre[i] = pre[i - 1];
                    unite(pre[i].data(), order[i].rect);
                }
                suf[total - 1] = {order[total - 1].rect[0], order[total - 1].rect[1]};
                for (int i = total - 2; i >= 0; --i) {
                    suf[i] = suf[i + 1];
                    unite(suf[i].data(), order[i].rect);
                }
                Choice sortBest;
                bool have = false;
                auto rate = [&](int k) {
                    const typinterval* a = pre[k - 1].data();
                    const typinterval* b = suf[k].data();
                    marginSum[d] += margin(a) + margin(b);
                    const double ov = overlapArea(a, b);
                    const double r = ov >= 0 ? ov : -1.0 / (area(a) + area(b));
                    if (!have || r < sortBest.rate) {
                        sortBest.k = k;
                        sortBest.rate = r;
                        have = true;
                    }
                };
                if (s == 0) {
                    for (int k = m; k <= total - m; ++k) rate(k);
                } else {
                    for (int k = total - m; k >= m; --k) rate(k);
                }
                if (!have) continue;
                if (s == 0 || sortBest.rate <= best.rate || best.order.empty()) {
                    best.k = sortBest.k;
                    best.rate = sortBest.rate;
                    best.order = std::move(order);
                }
            }
            perDim[d] = std::move(best);
        }
        const int dim = marginSum[1] < marginSum[0] ? 1 : 0;
        Choice& chosen = perDim[dim];
        if (chosen.order.empty()) {  // capacities too small to split: corrupt parameters
            done = false;
            return false;
        }
        node.n = chosen.k;
        for (int i = 0; i < chosen.k; ++i) node.e[i] = chosen.order[i];
        fresh.n = total - chosen.k;
        for (int i = 0; i < fresh.n; ++i) fresh.e[i] = chosen.order[chosen.k + i];
    }
    lv[level].modified = true;
    const int32_t page = newPage(level);
    boundOf(fresh, newEntry.rect);
    newEntry.child = page;
    Entry& parent = lv[level - 1].node.e[lv[level - 1].chosen];
    boundOf(node, parent.rect);
    lv[level - 1].modified = true;
    return writeNode(level, page, fresh);
}

bool rstree_s::walk(int level, const typinterval* query, const typinterval* second,
                    QueryFunc dirTest, QueryFunc dataTest, QueryManageFunc handler, void* user,
                    bool& stop) {
    Level& here = lv[level];
    for (int i = 0; i < here.node.n && !stop; ++i) {
        Entry& e = here.node.e[i];
        if (isData(level)) {
            if (!dataTest(this, e.rect, query, second)) continue;
            typinterval copy[kRSTDims] = {e.rect[0], e.rect[1]};
            handler(this, copy, e.info, user, &here.modified, &stop);
        } else {
            if (!dirTest(this, e.rect, query, second)) continue;
            std::vector<char>& seen = isData(level + 1) ? seenData : seenDir;
            const int32_t child = e.child;
            if (child < 0 || child >= int32_t(seen.size()) || seen[child]) {
                done = false;  // a page reached twice: the tree is corrupt
                return false;
            }
            seen[child] = 1;
            here.chosen = i;
            if (!loadChild(level)) return false;
            if (!walk(level + 1, query, second, dirTest, dataTest, handler, user, stop)) {
                return false;
            }
        }
    }
    return true;
}

void NoRSTree(rstree* r) {
    *r = nullptr;
}

int CreateRST(const std::string& path, int pageLength, int unique) {
    if (path.size() > kRSTMaxPathLength) return 0;
    int32_t prm[kBlockWords];
    int fds[4] = {-1, -1, -1, -1};
    bool ok = true;
    for (int i = 0; i < 4; ++i) {
        fds[i] = OpenNewFile(path + kSuffixes[i], O_RDWR | O_CLOEXEC, 0644);
        if (fds[i] < 0) ok = false;
    }
    if (ok && !fillParams(prm, pageLength, unique)) ok = false;
    if (ok) {
        unsigned char page[kBlockLength];
        int32_t block[kBlockWords] = {};
        block[kPdSelf] = 1;
        encodeWords(prm, page);
        ok = writeAt(fds[2], page, kBlockLength, 0) && writeAt(fds[3], page, kBlockLength, 0);
        encodeWords(block, page);
        ok = ok && writeAt(fds[2], page, kBlockLength, kBlockLength) &&
             writeAt(fds[3], page, kBlockLength, kBlockLength);
        std::vector<unsigned char> root(pageLength, 0);  // empty data node: the root
        ok = ok && writeAt(fds[1], root.data(), pageLength, 0);
    }
    for (int fd : fds) {
        if (fd >= 0 && ::close(fd) != 0) ok = false;
    }
    return ok ? 1 : 0;
}

int RemoveRST(const std::string& path) {
    if (path.size() > kRSTMaxPathLength) return 0;
    int removed = 0;
    for (const char* s : kSuffixes) {
        if (::unlink((path + s).c_str()) == 0) ++removed;
    }
    return removed == 4 ? 1 : 0;
}

namespace {

void incompatible(const char* label, const char* expecting) {
    std::string line = std::string("FATAL ERROR: Incompatible R*-tree file! ") + label;
    if (expecting) line += std::string(" Expecting: ") + expecting;
    NaviConsoleLine(NaviConsoleLevel::kWarning, line);
}

// Checks that the stored blocks are what CreateRST writes, so that nothing read from a
// foreign or damaged file sizes a buffer or an index.
bool compatible(const rstree_s& t) {
    const int32_t* prm = t.prm;
    bool ok = true;
    if (prm[kPrmDirEntrySize] != kDirEntrySize) {
        incompatible("Size of a directory entry:", "20");
        ok = false;
    }
    if (prm[kPrmDirEntryOffset] != kEntryOffset || prm[kPrmDataEntryOffset] != kEntryOffset) {
        incompatible("Offset for entries:", "4");
        ok = false;
    }
    if (prm[kPrmDimsMinusOne] != kRSTDims - 1) {
        incompatible("Number of dimensions:", "2");
        ok = false;
    }
    if (prm[kPrmDataEntrySize] != kDataEntrySize) {
        incompatible("Size of a data entry:", "32");
        ok = false;
    }
    if (prm[kPrmInfoSize] != kRSTInfoSize) {
        incompatible("Size of an info part:", nullptr);
        ok = false;
    }
    if (!ok) return false;
    int32_t expect[kBlockWords];
    const int pl = prm[kPrmPageLength];
    if (pl < kEntryOffset || pl > kEntryOffset + kMaxCapacity * kDirEntrySize ||
        !fillParams(expect, pl, prm[kPrmUnique])) {
        return false;
    }
    for (int w = kPrmDirEntryOffset; w <= kPrmDimsMinusOne; ++w) {
        if (prm[w] != expect[w]) return false;
    }
    if (prm[kPrmHeight] < 1 || prm[kPrmHeight] > kRSTMaxLevels) return false;
    if (prm[kPrmDirPages] < 1 || prm[kPrmDataPages] < 0 || prm[kPrmRecords] < 0) return false;
    for (int w = kPrmWords; w < kBlockWords; ++w) {
        if (prm[w] != 0) return false;
    }
    for (const int32_t* block : {t.dirPD, t.dataPD}) {
        if (block[kPdSelf] != 1 || block[kPdFreeCount] < 0 ||
            block[kPdFreeCount] > kBlockWords - kPdFreeList || block[kPdHighest] < 0) {
            return false;
        }
        for (int i = 0; i < block[kPdFreeCount]; ++i) {
            const int32_t page = block[kPdFreeList + i];
            if (page < 1 || page > block[kPdHighest]) return false;
        }
    }
    return true;
}

}  // namespace

int OpenRST(rstree* r, const std::string& path) {
    if (r == nullptr || *r != nullptr || path.size() > kRSTMaxPathLength) return 0;
    auto t = std::make_unique<rstree_s>();
    t->base = path;
    auto fail = [&]() {
        for (int& fd : t->fd) {
            if (fd >= 0) ::close(fd);
            fd = -1;
        }
        return 0;
    };
    for (int i = 0; i < 4; ++i) {
        t->fd[i] = ::open((path + kSuffixes[i]).c_str(), O_RDWR);
        if (t->fd[i] < 0) return fail();
    }
    unsigned char page[kBlockLength];
    if (!readAt(t->fd[2], page, kBlockLength, 0)) return fail();
    decodeWords(page, t->prm);
    if (!readAt(t->fd[2], page, kBlockLength, kBlockLength)) return fail();
    decodeWords(page, t->dirPD);
    if (!readAt(t->fd[3], page, kBlockLength, kBlockLength)) return fail();
    decodeWords(page, t->dataPD);
    if (!compatible(*t)) return fail();
    // Every page handed out reaches its file by the close that precedes an open, so a shorter
    // file is truncated, and nothing sized from the page directory can outgrow the files.
    struct stat dirStat {
    }, dataStat{};
    if (fstat(t->fd[0], &dirStat) != 0 || fstat(t->fd[1], &dataStat) != 0) return fail();
    const long long pl = t->pageLength();
    const bool dirUsed = t->height() > 1 || t->dirPD[kPdHighest] > 0;
    if ((dirUsed && dirStat.st_size < (t->dirPD[kPdHighest] + 1LL) * pl) ||
        dataStat.st_size < (t->dataPD[kPdHighest] + 1LL) * pl) {
        return fail();
    }
    t->resizeBuffers();
    if (!t->readNode(1, 0, t->lv[1].node)) return fail();
    t->lv[1].page = 0;
    *r = t.release();
    return 1;
}

int CloseRST(rstree* r) {
    if (r == nullptr || *r == nullptr) return 0;
    rstree_s* t = *r;
    t->done = true;
    unsigned char page[kBlockLength];
    encodeWords(t->prm, page);
    bool ok = writeAt(t->fd[2], page, kBlockLength, 0) && writeAt(t->fd[3], page, kBlockLength, 0);
    encodeWords(t->dirPD, page);
    ok = ok && writeAt(t->fd[2], page, kBlockLength, kBlockLength);
    encodeWords(t->dataPD, page);
    ok = ok && writeAt(t->fd[3], page, kBlockLength, kBlockLength);
    for (int l = 1; ok && l <= t->height(); ++l) ok = t->flush(l);
    if (!ok) {
        t->done = false;
        return 0;
    }
    for (int& fd : t->fd) {
        if (fd >= 0 && ::close(fd) != 0) ok = false;
        fd = -1;
    }
    delete t;
    *r = nullptr;
    return ok ? 1 : 0;
}

namespace {

struct EqualSearch {
    const typinterval* rect;
    bool found = false;
};

bool coversTest(rstree, const typinterval* entry, const typinterval* query, const typinterval*) {
    return covers(entry, query);
}
bool equalTest(rstree, const typinterval* entry, const typinterval* query, const typinterval*) {
    return sameRect(entry, query);
}
void equalFound(rstree, const typinterval*, unsigned char*, void* user, bool*, bool* stop) {
    static_cast<EqualSearch*>(user)->found = true;
    *stop = true;
}

}  // namespace

int InsertRecord(rstree r, const typinterval* rect, const unsigned char* info, bool& inserted) {
    inserted = false;
    if (r == nullptr) return 0;
    r->done = true;
    if (r->prm[kPrmUnique] != 0) {
        EqualSearch search{rect};
        if (!RegionQuery(r, rect, nullptr, coversTest, equalTest, equalFound, &search)) return 0;
        r->done = true;
        if (search.found) return 1;
    }
    Entry e;
    e.rect[0] = rect[0];
    e.rect[1] = rect[1];
    std::memcpy(e.info, info, kRSTInfoSize);
    r->lv[r->height()].reinsert = true;
    r->insertAt(e, r->height());
    r->lv[r->height()].reinsert = false;
    inserted = r->done;
    if (inserted) ++r->prm[kPrmRecords];
    return r->done ? 1 : 0;
}

int RegionQuery(rstree r, const typinterval* query, const typinterval* second, QueryFunc dirTest,
                QueryFunc dataTest, QueryManageFunc handler, void* user) {
    if (r == nullptr) return 0;
    r->done = true;
    for (int l = 2; l <= r->height(); ++l) {
        if (!r->flush(l)) return 0;
        r->lv[l].page = -1;
    }
    r->seenDir.assign(size_t(r->dirPD[kPdHighest]) + 1, 0);
    r->seenData.assign(size_t(r->dataPD[kPdHighest]) + 1, 0);
    bool stop = false;
    r->walk(1, query, second, dirTest, dataTest, handler, user, stop);
    return r->done ? 1 : 0;
}

bool Intersects(rstree, const typinterval* entryRect, const typinterval* query,
                const typinterval*) {
    for (int d = 0; d < kRSTDims; ++d) {
        if (entryRect[d].l > query[d].h || entryRect[d].h < query[d].l) return false;
    }
    return true;
}

}  // namespace norvi::map::naviengine
