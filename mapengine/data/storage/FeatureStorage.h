#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mapengine/data/layer/GeometryLayer.h"
#include "mapengine/framework/geometry/Bound.h"

namespace VodizIva {

class Attribute;
class DPSTRtree;
class Feature;
class Geometry;
class PointSequence;
class Stream;

// What every field descriptor of an offline layer holds besides its typed values.
class FieldInfoData : public FieldInfoBase {
  public:
    short getMask() const { return mask; }
    const std::string& getName() const { return name; }
    // The text dictionary entry; empty for an index outside the dictionary.
    std::string getstrDictValue(int index) const;
    int textCount() const { return int(texts.size()); }
    // Reads what follows the default value: value dictionary and text dictionary.
    virtual int read(Stream& s) = 0;

    unsigned char kind = 0;
    short mask = 0;
    std::string name;
    std::vector<std::string> texts;

  protected:
    int readHead(Stream& s);
    int readTexts(Stream& s);
};

template <typename T>
class FieldInfo : public FieldInfoData {
  public:
    // Kind, mask, name, default, value dictionary, text dictionary. 0 for a record that does
    // not read whole or whose dictionary keys lie outside their dictionaries.
    int read(Stream& s) override;
    // values[index], or the default (and false) for an index outside the dictionary.
    bool value(int index, T& out) const {
        if (index < 0 || size_t(index) >= values.size()) return false;
        out = values[size_t(index)];
        return true;
    }

    T defaultValue{};
    std::vector<T> values;
};

// ---- value and geometry decoders ----
class CompressCommon {
  public:
    virtual ~CompressCommon() = default;
};

// A value decoder reports a malformed value by raising the stream's error flag.
class CompressionField : public CompressCommon {
  public:
    virtual int getMask() const = 0;
    virtual unsigned char readByte(Stream& s, const FieldInfoData& info, int code) = 0;
    virtual short readShort(Stream& s, const FieldInfoData& info, int code) = 0;
    virtual int readInt(Stream& s, const FieldInfoData& info, int code) = 0;
    virtual float readFloat(Stream& s, const FieldInfoData& info, int code) = 0;
    virtual std::string readString(Stream& s, const FieldInfoData& info, int code) = 0;
};

class SimpleCompression : public CompressionField {
  public:
    int getMask() const override { return 0; }
    unsigned char readByte(Stream& s, const FieldInfoData& info, int code) override;
    short readShort(Stream& s, const FieldInfoData& info, int code) override;
    int readInt(Stream& s, const FieldInfoData& info, int code) override;
    float readFloat(Stream& s, const FieldInfoData& info, int code) override;
    std::string readString(Stream& s, const FieldInfoData& info, int code) override;
};

class DictCompression : public CompressionField {
  public:
    int getMask() const override { return 127; }
    unsigned char readByte(Stream& s, const FieldInfoData& info, int code) override;
    short readShort(Stream& s, const FieldInfoData& info, int code) override;
    int readInt(Stream& s, const FieldInfoData& info, int code) override;
    float readFloat(Stream& s, const FieldInfoData& info, int code) override;
    std::string readString(Stream& s, const FieldInfoData& info, int code) override;
};

class StrDictCompression : public SimpleCompression {
  public:
    int getMask() const override { return 1; }
    std::string readString(Stream& s, const FieldInfoData& info, int code) override;
};

class GeometryCompressInfo {
  public:
    int read(Stream& s);
    int level = 0;
};

class CompressionGeometry : public CompressCommon {
  public:
    virtual int getMask() const = 0;
    virtual Geometry* readGeometry(Stream& s, GeometryCompressInfo& info, const Bound& query) = 0;
};

class GeoPolylineCompression : public CompressionGeometry {
  public:
    int getMask() const override { return 0; }
    Geometry* readGeometry(Stream& s, GeometryCompressInfo& info, const Bound& query) override;
};

class CompressionsManager {
  public:
    static constexpr int kSlots = 5;
    CompressionsManager();
    ~CompressionsManager();
    CompressionsManager(const CompressionsManager&) = delete;
    CompressionsManager& operator=(const CompressionsManager&) = delete;
    // Null for a slot outside the table or the empty slot.
    CompressCommon* get(int slot) const;

  private:
    CompressCommon* slots_[kSlots];
};

class FeatureCompressInfo {
  public:
    // Geometry info flag, field count, eight descriptors (two text, four int32, two float32).
    int read(Stream& s);
    GeometryCompressInfo geometryInfo;
    FieldInfos fieldInfos;
    CompressionsManager compressions;
};

// One vector layer of an offline package: its name, field dictionaries and spatial index.
class LayerHeader {
  public:
    LayerHeader() = default;
    LayerHeader(const LayerHeader&) = delete;
    LayerHeader& operator=(const LayerHeader&) = delete;
    ~LayerHeader();

    // 0 for a record that does not read whole.
    int read(Stream& s);
    const std::string& getName() const { return name; }
    DPSTRtree* getRtree() const { return rtree; }
    FeatureCompressInfo* getCompressInfo() const { return compressInfo; }

    std::string name;
    DPSTRtree* rtree = nullptr;
    FeatureCompressInfo* compressInfo = nullptr;
};

// The compact geometry encoding; drops what lies outside the queried area while it reads.
class DPWKBReader {
  public:
    static Geometry* readGeometry(Stream& s, bool flag, GeometryCompressInfo& info,
                                  const Bound& query);
    static PointSequence* readPointSequence(Stream& s, Bound& filled, bool flag, const Bound& query,
                                            int level);

  private:
    static Geometry* readGeometry(Stream& s, GeometryCompressInfo& info, const Bound& query,
                                  int depth);
    static Geometry* readLineBody(Stream& s, const Bound& query, int level);
    static Geometry* readPolygonBody(Stream& s, const Bound& query, int level);
};

class FieldsStorage {
  public:
    // A new attribute from the fields present under `mask`; null for a malformed value.
    static Attribute* read(Stream& s, int mask, const FieldInfos& infos,
                           const CompressionsManager& compressions);
};

class FeatureStorage {
  public:
    // One feature record; null when it yields no feature or is malformed.
    static Feature* read(Stream& s, FeatureCompressInfo* info, const Bound& query, int level);
    // One attribute record; null when malformed. Its id is the position it began at.
    static Attribute* read(Stream& s, const FieldInfos& infos,
                           const CompressionsManager& compressions);
    static int skipAttribute(Stream& s, int count);
};

}  // namespace VodizIva
