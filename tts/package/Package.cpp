// Resource package libraries: the loaders remember where each inner file lies and check that
// its tables fit; the lookups seek in the open package file and read only what they need.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/ns/Log.h"
#include "tts/Engine.h"

namespace tts {

using pkg::rd16;
using pkg::rd32;

namespace {

// Up to n bytes at offset, however many the file has there. A prompt makes some hundreds of
// small reads at scattered offsets: each is one positioned read of the operating system's,
// where a seek of the stream cost a seek and a refill of its whole buffer.
uint32_t readUpTo(FILE* file, uint32_t offset, void* buf, uint32_t n) {
    if (!file) return 0;
    const int fd = fileno(file);
    uint32_t got = 0;
    while (got < n) {
        const ssize_t r =
            pread(fd, static_cast<uint8_t*>(buf) + got, n - got, static_cast<off_t>(offset) + got);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        got += static_cast<uint32_t>(r);
    }
    return got;
}

}  // namespace

bool jtReadAt(FILE* file, uint32_t offset, void* buf, uint32_t n) {
    return readUpTo(file, offset, buf, n) == n;
}

namespace {

bool announced(const uint8_t* header, int slot) {
    return (header[slot / 8] >> (slot % 8)) & 1;
}
uint32_t slotOffset(const uint8_t* header, int slot) {
    return rd32(header + 8 + 8 * slot);
}
uint32_t slotSize(const uint8_t* header, int slot) {
    return rd32(header + 12 + 8 * slot);
}

uint32_t fileSize(FILE* f) {
    long at = std::ftell(f);
    std::fseek(f, 0, SEEK_END);
    long n = std::ftell(f);
    std::fseek(f, at, SEEK_SET);
    return n < 0 ? 0 : static_cast<uint32_t>(n);
}

// An inner file must lie inside its package.
bool inside(FILE* f, uint32_t offset, uint32_t size) {
    uint64_t end = uint64_t(offset) + size;
    return end <= fileSize(f);
}

}  // namespace

int jtLoadDictionary(DICTIONARY* d, FILE* file, int perChar, uint32_t offset, uint32_t size) {
    if (!file) return 4;
    if (size < pkg::kDictMinSize + 4 || !inside(file, offset, size)) return 6;
    uint8_t w[4];
    if (!jtReadAt(file, offset + pkg::kDictMinSize, w, 4)) return 6;
    uint32_t words = rd32(w);
    uint64_t dataAt = 54148ull + 4ull * words;
    if (dataAt > size) return 6;
    *d = DICTIONARY{};
    d->file = file;
    d->size = size;
    d->offset = offset;
    d->dataOffset = d->dataOffset2 = offset + static_cast<uint32_t>(dataAt);
    d->perCharCodes = static_cast<uint32_t>(perChar);
    d->sizeMinus = size - pkg::kDictMinSize;
    d->wordCount = words;
    d->firstIndexTable = offset + 27076;
    d->wordOffsetArray = offset + 54148;
    return 0;
}

int LoadGBKLib(CODETABLE* t, FILE* file, uint32_t offset, uint32_t size) {
    if (!file) return 4;
    if (size != pkg::kGBKTableBytes || !inside(file, offset, size)) return 6;
    *t = CODETABLE{file, size, offset, offset};
    return 0;
}

int LoadUnicodeLib(UNICODETABLE* t, FILE* file, uint32_t offset, uint32_t size) {
    if (!file) return 4;
    uint8_t b[2];
    if (!inside(file, offset, size) || size < 4 || !jtReadAt(file, offset, b, 2)) return 6;
    UNICODETABLE u{};
    u.file = file;
    u.size = size;
    u.offset = offset;
    u.rangeCount = rd16(b);
    u.rangeOffset = offset + 2;
    uint64_t pairAt = 2ull + 6ull * u.rangeCount;
    if (pairAt + 2 > size || !jtReadAt(file, offset + static_cast<uint32_t>(pairAt), b, 2))
        return 6;
    u.pairCount = rd16(b);
    u.pairOffset = offset + static_cast<uint32_t>(pairAt) + 2;
    uint64_t directAt = pairAt + 2 + 4ull * u.pairCount;
    const uint32_t directBytes = 2 * (pkg::kUnicodeDirectLast - pkg::kUnicodeDirectFirst + 1);
    if (directAt + directBytes > size) return 6;
    u.directOffset = offset + static_cast<uint32_t>(directAt);
    *t = u;
    return 0;
}

int LoadSymbolLib(SYMBOLLIB* s, FILE* file, uint32_t offset, uint32_t size) {
    if (!file) return 4;
    if (size < pkg::kSymbolPool || !inside(file, offset, size)) return 6;
    *s = SYMBOLLIB{
        {file, file, file, file}, size, offset, static_cast<uint16_t>(size - pkg::kSymbolPool)};
    return 0;
}

int LoadPRuleLib(PRULELIB* p, FILE* file, uint32_t offset) {
    if (!file) return 4;
    uint8_t b[2 + 82 + 164];
    if (!jtReadAt(file, offset, b, sizeof b)) return 6;
    p->file = file;
    p->offset = offset;
    for (int i = 0; i < 41; ++i) {
        p->keys[i] = rd16(b + 2 + 2 * i);
        p->blocks[i] = rd32(b + 84 + 4 * i);
    }
    return 0;
}

int LoadGenericLib(TTSENGINE* e) {
    const uint8_t* h = e->cnHeader;
    FILE* f = e->cnFile;
    GENERICLIB* g = e->generic;
    if (!announced(h, pkg::kSlotGendict) || !announced(h, pkg::kSlotSymbol) ||
        !announced(h, pkg::kSlotPRule))
        return 2;
    int r = jtLoadDictionary(&g->dict, f, 1, slotOffset(h, 0), slotSize(h, 0));
    if (r == 0) r = LoadSymbolLib(&g->symbol, f, slotOffset(h, 2), slotSize(h, 2));
    if (r == 0)
        r = inside(f, slotOffset(h, 5), slotSize(h, 5))
                ? LoadPRuleLib(&g->prule, f, slotOffset(h, 5))
                : 6;
    // a Shift-JIS table is announced only: no code page uses it
    if (r == 0 && announced(h, pkg::kSlotGBK))
        r = LoadGBKLib(&g->gbk, f, slotOffset(h, pkg::kSlotGBK), slotSize(h, pkg::kSlotGBK));
    if (r == 0 && announced(h, pkg::kSlotBig5)) {
        uint32_t size = slotSize(h, pkg::kSlotBig5);
        if (size != pkg::kBig5TableBytes)
            r = 6;
        else
            g->big5 =
                CODETABLE{f, size, slotOffset(h, pkg::kSlotBig5), slotOffset(h, pkg::kSlotBig5)};
    }
    if (r == 0 && announced(h, pkg::kSlotUnicode))
        r = LoadUnicodeLib(&g->unicode, f, slotOffset(h, pkg::kSlotUnicode),
                           slotSize(h, pkg::kSlotUnicode));
    if (r == 0 && announced(h, pkg::kSlotTagTransitions))
        r = LoadTagTransitions(g, f, slotOffset(h, pkg::kSlotTagTransitions),
                               slotSize(h, pkg::kSlotTagTransitions));
    return r;
}

int LoadTagTransitions(GENERICLIB* g, FILE* file, uint32_t offset, uint32_t size) {
    if (size != pkg::kTagTransitionBytes || !inside(file, offset, size)) return 6;
    std::vector<uint8_t> b(size);
    if (!jtReadAt(file, offset, b.data(), size)) return 6;
    g->tagTransitions.resize(size / 4);
    for (size_t i = 0; i < g->tagTransitions.size(); ++i) {
        uint32_t bits = rd32(&b[4 * i]);
        std::memcpy(&g->tagTransitions[i], &bits, 4);
    }
    return 0;
}

// The model's tables are records of little-endian 16- and 32-bit fields, laid out as the
// structures that hold them: on a little-endian machine they are read in place, with no copy in
// between (the model is the largest part of a start).
static_assert(sizeof(TIMEINFO) == 30 && sizeof(std::array<int32_t, 6>) == 24);

namespace {

template <class T, class A>
bool readRecords(FILE* file, uint32_t at, std::vector<T, A>* out, size_t count) {
    out->resize(count);
    const uint32_t bytes = static_cast<uint32_t>(count * sizeof(T));
    if (bytes == 0) return true;
    if constexpr (std::endian::native == std::endian::little) {
        return jtReadAt(file, at, out->data(), bytes);
    } else {
        std::vector<uint8_t> b(bytes);
        if (!jtReadAt(file, at, b.data(), bytes)) return false;
        auto* fields = reinterpret_cast<uint8_t*>(out->data());
        constexpr size_t width = std::is_same_v<T, TIMEINFO> ? 2 : 4;
        for (size_t i = 0; i < bytes; i += width)
            for (size_t k = 0; k < width; ++k) fields[i + k] = b[i + width - 1 - k];
        return true;
    }
}

}  // namespace

int LoadPlanModel(SPEECHLIB* lib, FILE* file, uint32_t offset, uint32_t size) {
    if (size < 100 || !inside(file, offset, size)) return 6;
    uint8_t head[100];
    if (!jtReadAt(file, offset, head, sizeof head)) return 6;
    uint32_t shengCount = rd32(&head[0]), yunCount = rd32(&head[4]);
    const uint64_t need =
        8 + 92 + 30ull * (uint64_t(shengCount) + yunCount) + 24ull * pkg::kPitchRows;
    if (need != size || shengCount > 0x7FFF || yunCount > 0x7FFF) return 6;
    size_t at = 8;
    auto idx = [&](std::vector<int16_t>* out, uint32_t count) {
        out->resize(23);
        for (auto& v : *out) {
            v = static_cast<int16_t>(rd16(&head[at]));
            at += 2;
        }
        // group starts must rise within the table, or a lookup would read past it
        for (size_t k = 0; k < out->size(); ++k)
            if ((*out)[k] < 0 || static_cast<uint32_t>((*out)[k]) > count ||
                (k > 0 && (*out)[k] < (*out)[k - 1]))
                return false;
        return true;
    };
    if (!idx(&lib->planShengIdx, shengCount) || !idx(&lib->planYunIdx, yunCount)) return 6;
    const uint32_t shengAt = offset + 100, yunAt = shengAt + 30 * shengCount,
                   pitchAt = yunAt + 30 * yunCount;
    if (!readRecords(file, shengAt, &lib->planSheng, shengCount) ||
        !readRecords(file, yunAt, &lib->planYun, yunCount) ||
        !readRecords(file, pitchAt, &lib->planPitch, pkg::kPitchRows))
        return 6;
    lib->plan = PLANMODEL{lib->planSheng.data(),
                          static_cast<int>(shengCount),
                          lib->planShengIdx.data(),
                          lib->planYun.data(),
                          static_cast<int>(yunCount),
                          lib->planYunIdx.data(),
                          reinterpret_cast<const int32_t(*)[6]>(lib->planPitch.data())};
    return 0;
}

int LoadHeaderVocLib(VOICEHEADER* v, FILE* file, uint32_t offset, uint32_t size, uint32_t* rate) {
    uint8_t vh[64];
    if (!file || !inside(file, offset, size) || !jtReadAt(file, offset, vh, sizeof vh)) return 4;
    *v = VOICEHEADER{file, offset, rd16(vh + 20), rd16(vh + 32), rd32(vh + 36) & 0xFFFF};
    *rate = v->rate;
    return 0;
}

int LoadSpeechLib(TTSENGINE* e, SPEECHLIB* lib) {
    const uint8_t* h = e->cnHeader;
    FILE* f = e->cnFile;
    if (!f) return 4;
    // voice header (slot 15, always read)
    uint32_t rate = 0;
    if (LoadHeaderVocLib(&lib->cnVoice, f, slotOffset(h, pkg::kSlotVoice),
                         slotSize(h, pkg::kSlotVoice), &rate) != 0)
        return 4;
    if (!announced(h, pkg::kSlotUnits)) return 2;
    uint32_t uOff = slotOffset(h, pkg::kSlotUnits), uSize = slotSize(h, pkg::kSlotUnits);
    if (!inside(f, uOff, uSize)) return 6;
    lib->units = UNITLIB{f, uSize, uOff};
    uint8_t b[52];
    if (uSize < sizeof b || !jtReadAt(f, uOff, b, sizeof b)) return 6;
    int16_t headerLen = static_cast<int16_t>(rd16(b + 20));
    if (rd32(b + 12) != pkg::kUnitVersion || headerLen < 48) return 6;
    uint8_t block16[16], count[4];
    if (!jtReadAt(f, uOff + 32, block16, 16) || rd32(block16) == 0) return 6;
    if (!jtReadAt(f, uOff + static_cast<uint32_t>(headerLen), count, 4)) return 6;
    lib->unitCount = rd32(count);
    lib->unitIndexOffset = uOff + static_cast<uint32_t>(headerLen) + 4;
    uint64_t dataAt = uint64_t(headerLen) + 4ull * lib->unitCount + 8;
    if (dataAt > uSize) return 6;
    lib->unitDataOffset = uOff + static_cast<uint32_t>(dataAt);
    // the codec tables of the coded units
    if (!announced(h, pkg::kSlotCodecTables)) return 2;
    uint32_t tOff = slotOffset(h, pkg::kSlotCodecTables),
             tSize = slotSize(h, pkg::kSlotCodecTables);
    if (tSize > 65536 || !inside(f, tOff, tSize)) return 6;
    std::vector<uint8_t> tables(tSize);
    if (!jtReadAt(f, tOff, tables.data(), tSize) ||
        !jtTTS_LoadG729Tables(&lib->codec, tables.data(), tSize))
        return 6;
    lib->codecLoaded = true;
    // the planning model (a voice without one plans no targets)
    if (announced(h, pkg::kSlotPlanModel))
        return LoadPlanModel(lib, f, slotOffset(h, pkg::kSlotPlanModel),
                             slotSize(h, pkg::kSlotPlanModel));
    return 0;
}

bool IsValidDictionary(const DICTIONARY* d) {
    return d && d->file;
}

namespace {
const char* DomainLoadFault(int r) {
    switch (r) {
        case 5:
            return "cut short";
        case kDomainPromptWithoutText:
            return "a prompt without text";
        case 8:
            return "out of memory";
        default:
            return "unreadable";
    }
}
}  // namespace

// The domain package is optional: a part of it that does not load leaves that part out, and is
// said at error level, since a package that was meant to be there is damaged.
int LoadDomainDataLib(TTSENGINE* e) {
    if (!e->dmFile || !e->domainDict || !(e->dmHeader[0] & 0x01)) return 0;
    const int r =
        jtLoadDictionary(e->domainDict, e->dmFile, 1, rd32(e->dmHeader + 4), rd32(e->dmHeader + 8));
    if (r != 0) {
        *e->domainDict = DICTIONARY{};
        ns::Log::error("speech: the domain package's dictionary does not load (" +
                       std::to_string(r) +
                       "): its words are read as the general dictionary has them");
    }
    return 0;
}

int LoadDomainSpeechLib(TTSENGINE* e, DOMAINVOCLIB* lib) {
    if (!e->dmFile || !(e->dmHeader[0] & 0x02)) return 11;
    const int r = LoadDomainVocLib(lib, e->dmFile, rd32(e->dmHeader + 12));
    if (r != 0)
        ns::Log::error("speech: the domain package's recorded prompts do not load (" +
                       std::to_string(r) + ", " + DomainLoadFault(r) +
                       "): every prompt is synthesised");
    return r;
}

uint16_t ConvertCodeCodeLib(const CODETABLE* t, uint16_t ch) {
    if (!t->file) return 0xFFFF;
    int lead = ch & 0xFF, trail = ch >> 8;
    int index;
    if (lead >= 0x81 && lead <= 0xA0 && trail >= 0x40 && trail <= 0xFE)
        index = (lead - 0x81) * 191 + (trail - 0x40);
    else if (lead >= 0xAA && lead <= 0xFE && trail >= 0x40 && trail <= 0xA0)
        index = 6112 + (lead - 0xAA) * 97 + (trail - 0x40);
    else
        return 0xFFFF;
    uint8_t b[2];
    if (!jtReadAt(t->file, t->tableOffset + 2 * static_cast<uint32_t>(index), b, 2)) return 0xFFFF;
    return rd16(b);
}

uint16_t Big5ConvertCodeCodeLib(const CODETABLE* t, uint16_t ch) {
    if (!t->file) return 0xFFFF;
    int lead = ch & 0xFF, trail = ch >> 8;
    int column;
    if (trail >= 0x40 && trail <= 0x7E)
        column = trail - 0x40;
    else if (trail >= 0xA1 && trail <= 0xFE)
        column = 63 + trail - 0xA1;
    else
        return 0xFFFF;
    int index;
    if (lead >= 0xA1 && lead <= 0xC5)
        index = (lead - 0xA1) * 157 + column;
    else if (lead == 0xC6 && column < 63)
        index = 37 * 157 + column;
    else if (lead >= 0xC9 && lead <= 0xF8)
        index = 37 * 157 + 63 + (lead - 0xC9) * 157 + column;
    else if (lead == 0xF9 && column < 63 + (0xDC - 0xA1 + 1))
        index = 37 * 157 + 63 + 48 * 157 + column;
    else
        return 0xFFFF;
    uint8_t b[2];
    if (!jtReadAt(t->file, t->tableOffset + 2 * static_cast<uint32_t>(index), b, 2)) return 0xFFFF;
    return rd16(b);
}

uint16_t UnicodeLibConvertCode(const UNICODETABLE* t, uint32_t cp) {
    if (cp < 128) return static_cast<uint16_t>(cp);
    if (!t->file) return 0xFFFF;
    uint8_t b[6];
    if (cp >= pkg::kUnicodeDirectFirst && cp <= pkg::kUnicodeDirectLast) {
        if (!jtReadAt(t->file, t->directOffset + 2 * (cp - pkg::kUnicodeDirectFirst), b, 2))
            return 0xFFFF;
        return rd16(b);
    }
    for (int i = 0; i < t->rangeCount; ++i) {
        if (!jtReadAt(t->file, t->rangeOffset + 6 * static_cast<uint32_t>(i), b, 6)) return 0xFFFF;
        uint16_t first = rd16(b), last = rd16(b + 2), base = rd16(b + 4);
        if (cp >= first && cp <= last) return static_cast<uint16_t>(base + (cp - first) * 256);
    }
    int lo = 0, hi = t->pairCount - 1;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        if (!jtReadAt(t->file, t->pairOffset + 4 * static_cast<uint32_t>(mid), b, 4)) return 0xFFFF;
        uint16_t code = rd16(b), point = rd16(b + 2);
        if (point == cp) return code;
        if (point < cp)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return 0xFFFF;
}

namespace {

// Word lookups walk many small items that lie next to each other; each item read through its own
// seek made the seeks the bulk of segmentation time. The reader keeps one window of the
// dictionary and serves reads inside it from memory, refilling where a read falls outside.
class ItemReader {
  public:
    explicit ItemReader(const DICTIONARY* d) : d_(d) {}
    const DICTIONARY* dict() const { return d_; }
    bool read(uint32_t at, void* out, uint32_t n) {
        if (at < base_ || uint64_t(at) + n > uint64_t(base_) + len_) {
            if (n > sizeof window_) return jtReadAt(d_->file, at, out, n);
            if (!d_->file) return false;
            base_ = at;
            len_ = readUpTo(d_->file, at, window_, fill_);
            fill_ = std::min<uint32_t>(fill_ * 2, sizeof window_);
            if (n > len_) return false;
        }
        std::memcpy(out, window_ + (at - base_), n);
        return true;
    }

  private:
    const DICTIONARY* d_;
    uint32_t base_ = 0, len_ = 0;
    // a bucket of a common character spans tens of kilobytes: the window widens with every
    // refill, so a long walk takes a few reads while a short lookup reads little
    uint32_t fill_ = 2048;
    uint8_t window_[32768];
};

// Reads a word item head at an absolute offset.
bool readItemHead(ItemReader& r, uint32_t at, WORDITEM* item) {
    uint8_t b[42];
    if (!r.read(at, b, 2)) return false;
    item->len = b[0];
    item->subCount = b[1];
    int n = std::min<int>(item->len, 20);
    if (n == 0 || !r.read(at + 2, b + 2, 2 * n)) return false;
    for (int i = 0; i < n; ++i) item->chars[i] = rd16(b + 2 + 2 * i);
    return true;
}

uint32_t subItemSize(const DICTIONARY* d, const WORDITEM& item) {
    return d->perCharCodes ? 6u + 2u * item.len : 6u;
}

bool readSubItem(ItemReader& r, uint32_t at, const WORDITEM& item, SUBITEM* sub) {
    const DICTIONARY* d = r.dict();
    uint8_t b[6 + 2 * 255];
    uint32_t n = subItemSize(d, item);
    if (!r.read(at, b, n)) return false;
    sub->tag = rd16(b);
    sub->freq = rd16(b + 2) | (static_cast<uint32_t>(rd16(b + 4)) << 16);
    int k = std::min<int>(item.len, 20);
    for (int i = 0; i < 20; ++i) sub->py[i] = 0xFFFF;
    if (d->perCharCodes)
        for (int i = 0; i < k; ++i) sub->py[i] = rd16(b + 6 + 2 * i);
    return true;
}

// Compares the characters after the first, as bytes.
int compareTail(const uint16_t* a, int an, const uint16_t* b, int bn) {
    int n = std::min(an, bn);
    for (int i = 1; i < n; ++i) {
        int a0 = a[i] & 0xFF, b0 = b[i] & 0xFF;
        if (a0 != b0) return a0 - b0;
        int a1 = a[i] >> 8, b1 = b[i] >> 8;
        if (a1 != b1) return a1 - b1;
    }
    return 0;
}

bool bucketRange(const DICTIONARY* d, uint16_t first, uint32_t* at, uint32_t* end) {
    int area = GetAreaCode(first);
    if (area < 0 || !d->file) return false;
    uint8_t b[8];
    if (!jtReadAt(d->file, d->offset + 4 * static_cast<uint32_t>(area), b, 8)) return false;
    if (rd32(b) == rd32(b + 4)) return false;
    *at = d->dataOffset + rd32(b);
    *end = d->dataOffset + rd32(b + 4);
    return *at < d->offset + d->size;
}

}  // namespace

void GetAllMatch(TTSENGINE* /*e*/, const DICTIONARY* d, const uint16_t* text, int textLen,
                 MatchCallback cb, void* a, void* b) {
    uint32_t at, end;
    if (textLen <= 0 || !bucketRange(d, text[0], &at, &end)) return;
    ItemReader r(d);
    uint8_t head[4];
    if (!r.read(at, head, 4)) return;
    int count = rd16(head + 2);
    uint32_t pos = at + 4;
    int minLen = 1;
    SUBITEM subs[10];
    for (int w = 0; w < count; ++w) {
        WORDITEM item;
        if (!readItemHead(r, pos, &item)) return;
        const uint32_t subAt = pos + 2 + 2u * item.len;
        pos = subAt + item.subCount * subItemSize(d, item);
        // the sub-items are read only for an item that is handed to the callback
        auto readSubs = [&](int* kept) {
            *kept = 0;
            uint32_t at = subAt;
            for (int k = 0; k < item.subCount; ++k) {
                // sub-items after the ninth all land in the tenth slot
                int slot = std::min(k, 9);
                if (!readSubItem(r, at, item, &subs[slot])) return false;
                at += subItemSize(d, item);
                *kept = slot + 1;
            }
            return true;
        };
        if (item.len < minLen) break;
        int L = std::min<int>(item.len, 20);
        if (L > textLen) {
            // longer than the text: it can only be greater when its head matches
            // a longer item with the text as its head sorts after the text
            if (compareTail(item.chars, textLen, text, textLen) >= 0) break;
            continue;
        }
        int c = compareTail(item.chars, L, text, L);
        if (c == 0) {
            int kept = 0;
            if (!readSubs(&kept)) return;
            cb(item, subs, kept, a, b);
            minLen = L + 1;
        } else if (c > 0) {
            break;
        }
    }
}

uint32_t GetMatchItemOffset(const DICTIONARY* d, const uint16_t* text, int len, WORDITEM* head) {
    uint32_t at, end;
    if (len <= 0 || !bucketRange(d, text[0], &at, &end)) return 0;
    uint8_t b[4];
    if (!jtReadAt(d->file, at, b, 4)) return 0;
    int count = rd16(b + 2);
    int area = GetAreaCode(text[0]);
    if (!jtReadAt(d->file, d->firstIndexTable + 4 * static_cast<uint32_t>(area), b, 4)) return 0;
    uint32_t firstIndex = rd32(b);
    if (uint64_t(firstIndex) + count > d->wordCount) return 0;
    ItemReader r(d);
    int lo = 0, hi = count - 1;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        if (!jtReadAt(d->file, d->wordOffsetArray + 4 * (firstIndex + static_cast<uint32_t>(mid)),
                      b, 4))
            return 0;
        uint32_t itemAt = d->dataOffset + rd32(b);
        WORDITEM item;
        if (!readItemHead(r, itemAt, &item)) return 0;
        int L = std::min<int>(item.len, 20);
        int c = compareTail(text, len, item.chars, L);
        if (c == 0) c = len - L;
        if (c == 0) {
            *head = item;
            return itemAt;
        }
        if (c < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return 0;
}

int MatchPOSFromItemOffset(const DICTIONARY* d, uint32_t itemOffset, int tag, const WORDITEM& head,
                           SUBITEM* out) {
    if (!itemOffset || head.subCount == 0) return 0;
    uint32_t at = itemOffset + 2 + 2u * head.len;
    int best = -1, bestVerb = -1;
    SUBITEM cur, bestSub{}, bestVerbSub{};
    ItemReader r(d);
    for (int k = 0; k < head.subCount; ++k, at += subItemSize(d, head)) {
        if (!readSubItem(r, at, head, &cur)) return 0;
        if (tag != -1) {
            if (cur.tag == tag) {
                *out = cur;
                return 1;
            }
            continue;
        }
        bool verb = (cur.tag & 0xFF) == 'v';
        if (!verb && (best < 0 || cur.freq > bestSub.freq)) {
            best = k;
            bestSub = cur;
        }
        if (verb && (bestVerb < 0 || cur.freq > bestVerbSub.freq)) {
            bestVerb = k;
            bestVerbSub = cur;
        }
    }
    if (tag != -1) return 0;
    if (best >= 0)
        *out = bestSub;
    else if (bestVerb >= 0)
        *out = bestVerbSub;
    else
        return 0;
    return 1;
}

uint16_t GetPinyin(const DICTIONARY* d, uint16_t ch, int tag) {
    WORDITEM head;
    uint32_t at = GetMatchItemOffset(d, &ch, 1, &head);
    if (!at) return 0xFFFF;
    SUBITEM sub;
    if (MatchPOSFromItemOffset(d, at, tag, head, &sub)) return sub.py[0];
    if (MatchPOSFromItemOffset(d, at, -1, head, &sub)) return sub.py[0];
    return 0xFFFF;
}

}  // namespace tts
