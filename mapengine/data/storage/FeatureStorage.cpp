#include "mapengine/data/storage/FeatureStorage.h"

#include <memory>
#include <utility>

#include "mapengine/data/index/DPSTRtree.h"
#include "mapengine/framework/base/Check.h"
#include "mapengine/framework/geometry/Feature.h"
#include "mapengine/framework/geometry/Geometry.h"
#include "mapengine/framework/geometry/PointSequence.h"
#include "mapengine/framework/io/Stream.h"
#include "mapengine/framework/io/VarintEncoder.h"

namespace VodizIva {

namespace {

constexpr const char* kSource = "data/include/storage/FeatureStorage";

// A multi-polygon's parts are polygons; one level of nesting is all a package writes.
constexpr int kMaxGeometryDepth = 2;

int readValue(Stream& s, std::string& v) {
    return s.readString(v);
}
int readValue(Stream& s, int& v) {
    return s.readInt(v);
}
int readValue(Stream& s, float& v) {
    return s.readFloat(v);
}

// Short text16: one length byte and UTF-16BE, nothing skipped.
std::string readShortText(Stream& s) {
    unsigned char n = 0;
    if (s.remaining() < 1 || !s.readByte(n)) {
        s.markError();
        return "";
    }
    std::string bytes(n, '\0');
    if (n > 0 && s.readBytes(bytes.data(), n) != n) {
        s.markError();
        return "";
    }
    std::string out;
    StringEncoder::unicode_2_utf8(bytes, 0, out);
    return out;
}

// Dictionary counts are checked against what the stream still holds: each entry is at least
// its key and skip byte.
bool countFits(Stream& s, int count, unsigned minEntry) {
    return count >= 0 && unsigned(count) <= s.remaining() / minEntry;
}

// Count N, then N entries of { int32 key, skip byte, value } filling N + 1 slots.
template <typename T>
bool readDictionary(Stream& s, std::vector<T>& slots) {
    int count = 0;
    if (!s.readInt(count) || !countFits(s, count, 6)) return false;
    slots.assign(size_t(count) + 1, T{});
    for (int i = 0; i < count; ++i) {
        int key = 0;
        T v{};
        if (!s.readInt(key) || s.seek(1, SEEK_CUR) < 0 || !readValue(s, v)) return false;
        if (key < 0 || key > count) return false;
        slots[size_t(key)] = std::move(v);
    }
    return true;
}

}  // namespace

std::string FieldInfoData::getstrDictValue(int index) const {
    if (index < 0 || size_t(index) >= texts.size()) return "";
    return texts[size_t(index)];
}

int FieldInfoData::readHead(Stream& s) {
    return s.readByte(kind) && s.readShort(mask) && s.readString(name) &&
           s.seek(1, SEEK_CUR) >= 0 && !s.hasError();
}

int FieldInfoData::readTexts(Stream& s) {
    return readDictionary(s, texts) && !s.hasError();
}

template <typename T>
int FieldInfo<T>::read(Stream& s) {
    if (!readHead(s) || !readValue(s, defaultValue) || !readDictionary(s, values)) return 0;
    return readTexts(s);
}

template class FieldInfo<std::string>;
template class FieldInfo<int>;
template class FieldInfo<float>;

// ---- value decoders ----
unsigned char SimpleCompression::readByte(Stream& s, const FieldInfoData&, int) {
    unsigned char v = 0;
    if (!s.readByte(v)) s.markError();
    return v;
}
short SimpleCompression::readShort(Stream& s, const FieldInfoData&, int) {
    short v = 0;
    s.readShort(v);
    return v;
}
int SimpleCompression::readInt(Stream& s, const FieldInfoData&, int) {
    int v = 0;
    s.readInt(v);
    return v;
}
float SimpleCompression::readFloat(Stream& s, const FieldInfoData&, int) {
    float v = 0;
    s.readFloat(v);
    return v;
}
std::string SimpleCompression::readString(Stream& s, const FieldInfoData&, int) {
    return readShortText(s);
}

namespace {
template <typename T>
T dictValue(Stream& s, const FieldInfoData& info, int code) {
    const auto* typed = dynamic_cast<const FieldInfo<T>*>(&info);
    T v{};
    if (typed == nullptr || !typed->value(-code, v)) s.markError();
    return v;
}
}  // namespace

unsigned char DictCompression::readByte(Stream& s, const FieldInfoData& info, int code) {
    return static_cast<unsigned char>(dictValue<int>(s, info, code));
}
short DictCompression::readShort(Stream& s, const FieldInfoData& info, int code) {
    return static_cast<short>(dictValue<int>(s, info, code));
}
int DictCompression::readInt(Stream& s, const FieldInfoData& info, int code) {
    return dictValue<int>(s, info, code);
}
float DictCompression::readFloat(Stream& s, const FieldInfoData& info, int code) {
    return dictValue<float>(s, info, code);
}
std::string DictCompression::readString(Stream& s, const FieldInfoData& info, int code) {
    return dictValue<std::string>(s, info, code);
}

std::string StrDictCompression::readString(Stream& s, const FieldInfoData& info, int) {
    unsigned char length = 0;
    if (s.remaining() < 1 || !s.readByte(length)) {
        s.markError();
        return "";
    }
    std::vector<int> deltas;
    if (!varint::decodeVarintsFixLen(deltas, s, length)) {
        s.markError();
        return "";
    }
    std::string out;
    long long index = 0;
    for (int d : deltas) {
        index += d;  // zigzag deltas, already decoded to signed values
        if (index < 0 || index >= info.textCount()) {
            s.markError();
            return "";
        }
        out += info.getstrDictValue(int(index));
    }
    return out;
}

int GeometryCompressInfo::read(Stream& s) {
    return s.seek(9, SEEK_CUR) >= 0 && !s.hasError();
}

Geometry* GeoPolylineCompression::readGeometry(Stream& s, GeometryCompressInfo& info,
                                               const Bound& query) {
    return DPWKBReader::readGeometry(s, true, info, query);
}

CompressionsManager::CompressionsManager() {
    slots_[0] = new DictCompression();
    slots_[1] = new GeoPolylineCompression();
    slots_[2] = new SimpleCompression();
    slots_[3] = new StrDictCompression();
    slots_[4] = nullptr;
}

CompressionsManager::~CompressionsManager() {
    for (CompressCommon* c : slots_) delete c;
}

CompressCommon* CompressionsManager::get(int slot) const {
    return slot >= 0 && slot < kSlots ? slots_[slot] : nullptr;
}

int FeatureCompressInfo::read(Stream& s) {
    int hasGeometryInfo = 0, fieldCount = 0;
    if (!s.readInt(hasGeometryInfo)) return 0;
    if (hasGeometryInfo > 0 && !geometryInfo.read(s)) return 0;
    if (!s.readInt(fieldCount)) return 0;
    for (int i = 0; i < 8; ++i) {
        if (s.seek(4, SEEK_CUR) < 0) return 0;
        FieldInfoData* info = nullptr;
        if (i < 2)
            info = new FieldInfo<std::string>();
        else if (i < 6)
            info = new FieldInfo<int>();
        else
            info = new FieldInfo<float>();
        fieldInfos.add(info);
        if (!info->read(s)) return 0;
    }
    return !s.hasError();
}

LayerHeader::~LayerHeader() {
    delete rtree;
    delete compressInfo;
}

int LayerHeader::read(Stream& s) {
    int hasCompressInfo = 0, hasIndex = 0;
    if (!s.readString(name) || !s.readInt(hasCompressInfo)) return 0;
    if (hasCompressInfo > 0) {
        compressInfo = new FeatureCompressInfo();
        if (!compressInfo->read(s)) return 0;
    }
    if (!s.readInt(hasIndex)) return 0;
    if (hasIndex > 0) {
        rtree = new DPSTRtree();
        if (!rtree->read(s)) return 0;
    }
    return !s.hasError();
}

// ---- geometry ----
PointSequence* DPWKBReader::readPointSequence(Stream& s, Bound& filled, bool, const Bound& query,
                                              int level) {
    int length = 0;
    unsigned char mode = 0;
    if (!s.readVarInt(length) || s.remaining() < 1 || !s.readByte(mode)) {
        s.markError();
        return nullptr;
    }
    std::vector<double> values;
    filled = Bound();
    if (!varint::decodeVarints(values, s, length, filled, mode == 1, query, level)) return nullptr;
    if (values.size() < 2) return nullptr;
    PointSequence* seq = PointSequence::createDefaultSeq();
    seq->setArrayDouble(values);
    return seq;
}

Geometry* DPWKBReader::readLineBody(Stream& s, const Bound& query, int level) {
    int a = 0, b = 0;
    if (!s.readVarInt(a) || !s.readVarInt(b)) return nullptr;
    Bound filled;
    PointSequence* seq = readPointSequence(s, filled, true, query, level);
    if (seq == nullptr) return nullptr;
    auto* line = new GeoLine(seq);
    line->further1 = a;
    line->further2 = b;
    if (filled.isValid()) line->bound = filled, line->boundComputed = true;
    return line;
}

Geometry* DPWKBReader::readPolygonBody(Stream& s, const Bound& query, int level) {
    short rings = 0;
    if (!s.readShort(rings) || rings <= 0) return nullptr;
    Bound filled;
    PointSequence* shell = readPointSequence(s, filled, true, query, level);
    if (shell == nullptr) {
        for (int i = 1; i < rings && !s.hasError(); ++i) {
            Bound ignored;
            delete readPointSequence(s, ignored, true, query, level);
        }
        return nullptr;
    }
    auto* polygon = new GeoPolygon(shell);
    if (filled.isValid()) polygon->bound = filled, polygon->boundComputed = true;
    for (int i = 1; i < rings && !s.hasError(); ++i) {
        Bound hb;
        if (PointSequence* hole = readPointSequence(s, hb, true, query, level))
            polygon->addHole(hole);
    }
    return polygon;
}

Geometry* DPWKBReader::readGeometry(Stream& s, bool, GeometryCompressInfo& info,
                                    const Bound& query) {
    Geometry* g = readGeometry(s, info, query, 0);
    if (g != nullptr && s.hasError()) {
        delete g;
        return nullptr;
    }
    return g;
}

Geometry* DPWKBReader::readGeometry(Stream& s, GeometryCompressInfo& info, const Bound& query,
                                    int depth) {
    unsigned char type = 0;
    if (depth >= kMaxGeometryDepth || s.remaining() < 1 || !s.readByte(type)) {
        s.markError();
        return nullptr;
    }
    const int level = info.level;
    switch (type) {
        case 1: {
            float x = 0, y = 0;
            if (!s.readFloat(x) || !s.readFloat(y) || !query.pntInBound(x, y)) return nullptr;
            return new GeoPoint(x, y);
        }
        case 2:
            return readLineBody(s, query, level);
        case 3:
            return readPolygonBody(s, query, level);
        case 4: {
            Bound filled;
            std::unique_ptr<PointSequence> seq(readPointSequence(s, filled, true, query, level));
            if (!seq) return nullptr;
            auto* multi = new MultiPoint();
            for (unsigned i = 0; i < seq->size(); ++i) {
                const double x = seq->getPointX(i), y = seq->getPointY(i);
                if (!query.pntInBound(float(x), float(y))) continue;
                auto* p = new GeoPoint(float(x), float(y));
                p->partIndex = int(i);
                multi->addGeometry(p);
            }
            if (multi->getSubGeometryCount() == 0) {
                delete multi;
                return nullptr;
            }
            return multi;
        }
        case 5:
        case 6: {
            short n = 0;
            if (!s.readShort(n) || n <= 0) return nullptr;
            MultiGeometry* multi = type == 5 ? static_cast<MultiGeometry*>(new MultiLine())
                                             : static_cast<MultiGeometry*>(new MultiPolygon());
            for (int i = 0; i < n && !s.hasError(); ++i) {
                Geometry* part = nullptr;
                if (type == 5) {
                    if (s.seek(1, SEEK_CUR) < 0) break;
                    part = readLineBody(s, query, level);
                } else {
                    part = readGeometry(s, info, query, depth + 1);
                }
                if (part == nullptr) continue;
                part->partIndex = i;
                if (!multi->addGeometry(part)) delete part;
            }
            if (s.hasError() || multi->getSubGeometryCount() == 0) {
                delete multi;
                return nullptr;
            }
            return multi;
        }
        default:
            return nullptr;
    }
}

// ---- records ----
Attribute* FieldsStorage::read(Stream& s, int mask, const FieldInfos& infos,
                               const CompressionsManager& compressions) {
    if (!FW_CHECK(infos.getFieldInfoCounts() == 8, "fieldInfos->getFieldInfoCounts() == 8",
                  kSource))
        return nullptr;
    auto a = std::make_unique<Attribute>();
    a->ints[0] = a->ints[1] = a->ints[2] = a->ints[3] = -1;
    for (unsigned i = 0; i < 8; ++i) {
        const auto* info = dynamic_cast<const FieldInfoData*>(infos.get(i));
        if (info == nullptr) return nullptr;
        const int fieldMask = info->getMask();
        const bool present = (int(unsigned(mask) & 0xFFFFu) & fieldMask) == fieldMask;
        if (!present) {
            if (i < 2) {
                const std::string& v =
                    static_cast<const FieldInfo<std::string>*>(info)->defaultValue;
                (i == 0 ? a->labelText : a->name) = v;
            } else if (i < 6) {
                a->ints[i - 2] = static_cast<const FieldInfo<int>*>(info)->defaultValue;
            } else {
                a->floats[i - 6] = static_cast<const FieldInfo<float>*>(info)->defaultValue;
            }
            continue;
        }
        signed char c = 0;
        if (s.remaining() < 1 || !s.readChar(c)) return nullptr;
        // Codes of 2 or more select no value decoder.
        auto* decoder = dynamic_cast<CompressionField*>(compressions.get(c < 0 ? 0 : c + 2));
        if (decoder == nullptr || c > 1) return nullptr;
        if (i < 2)
            (i == 0 ? a->labelText : a->name) = decoder->readString(s, *info, c);
        else if (i < 6)
            a->ints[i - 2] = decoder->readInt(s, *info, c);
        else
            a->floats[i - 6] = decoder->readFloat(s, *info, c);
        if (s.hasError()) return nullptr;
    }
    return a.release();
}

Attribute* FeatureStorage::read(Stream& s, const FieldInfos& infos,
                                const CompressionsManager& compressions) {
    const unsigned at = s.position();
    unsigned short presence = 0;
    if (!s.readUnShort(presence)) return nullptr;
    if (presence != 0 && s.seek(1, SEEK_CUR) < 0) return nullptr;
    if (s.hasError()) return nullptr;
    Attribute* a = FieldsStorage::read(s, presence, infos, compressions);
    if (a != nullptr) a->id = at;
    return a;
}

int FeatureStorage::skipAttribute(Stream& s, int count) {
    for (int i = 0; i < count; ++i) {
        unsigned short presence = 0;
        if (!s.readUnShort(presence)) return 0;
        if (presence == 0) continue;
        unsigned char length = 0;
        if (s.remaining() < 1 || !s.readByte(length) || length > s.remaining()) {
            s.markError();
            return 0;
        }
        s.seek(length, SEEK_CUR);
    }
    return !s.hasError();
}

Feature* FeatureStorage::read(Stream& s, FeatureCompressInfo* info, const Bound& query, int level) {
    if (!FW_CHECK(info != nullptr, "(compressInfo)!=NULL", kSource)) return nullptr;
    info->geometryInfo.level = level;
    unsigned char code = 0;
    if (s.remaining() < 1 || !s.readByte(code)) return nullptr;
    auto* decoder = dynamic_cast<CompressionGeometry*>(info->compressions.get(int(code) + 1));
    if (decoder == nullptr) return nullptr;
    Geometry* g = decoder->readGeometry(s, info->geometryInfo, query);
    if (g == nullptr) return nullptr;
    auto feature = std::make_unique<Feature>();
    feature->geometry = g;
    short count = 0;
    if (!s.readShort(count)) return nullptr;
    const FieldInfos& fields = info->fieldInfos;
    if (fields.getFieldInfoCounts() != 8) return nullptr;
    if (count <= 1) {
        Attribute* a = read(s, fields, info->compressions);
        if (a == nullptr) return nullptr;
        feature->setAttribute(a);
        return feature.release();
    }
    std::vector<Geometry*> parts;
    if (auto* multi = dynamic_cast<MultiGeometry*>(g)) {
        for (unsigned i = 0; i < multi->getSubGeometryCount(); ++i)
            parts.push_back(multi->getSubGeometry(i));
    } else {
        parts.push_back(g);
    }
    int next = 0;
    for (Geometry* part : parts) {
        const int p = part->partIndex;
        // A part beyond the stored records, or out of order, is a malformed record.
        if (p >= count || p < next) return nullptr;
        if (p > next && !skipAttribute(s, p - next)) return nullptr;
        Attribute* a = read(s, fields, info->compressions);
        if (a == nullptr) return nullptr;
        feature->addSubFeatureAttribute(a);
        next = p + 1;
    }
    return feature.release();
}

}  // namespace VodizIva
