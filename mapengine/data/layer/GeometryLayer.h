#pragma once

#include <string>
#include <vector>

namespace VodizIva {

class Bound;
class Feature;
class Stream;

// One field descriptor of an offline layer; the concrete kinds come with the package reader.
class FieldInfoBase {
  public:
    virtual ~FieldInfoBase() = default;
};

class FieldInfos {
  public:
    FieldInfos() = default;
    FieldInfos(const FieldInfos&) = delete;
    FieldInfos& operator=(const FieldInfos&) = delete;
    ~FieldInfos();

    void add(FieldInfoBase* info) { infos_.push_back(info); }
    // Null (after reporting the check) for an index beyond the descriptors.
    FieldInfoBase* get(unsigned index) const;
    unsigned getFieldInfoCounts() const { return static_cast<unsigned>(infos_.size()); }

  private:
    std::vector<FieldInfoBase*> infos_;
};

// One layer of features: its code, the owned features and the field descriptors of offline layers.
class GeometryLayer {
  public:
    GeometryLayer() = default;
    GeometryLayer(const GeometryLayer&) = delete;
    GeometryLayer& operator=(const GeometryLayer&) = delete;
    ~GeometryLayer();

    // Code, int32 count, count features. 0 when a record is short or malformed; the features
    // read before it stay in the layer.
    int read(Stream& s);
    // Clones of the features that meet `bound`, clipped to it (buildings are kept whole).
    void getBoundFeatures(std::vector<Feature*>& out, const Bound& bound) const;

    std::string layerCode;
    std::vector<Feature*> features;
    FieldInfos* fieldInfos = nullptr;
};

// Deletes every layer of the list and empties it.
void deleteLayers(std::vector<GeometryLayer*>& layers);

}  // namespace VodizIva
