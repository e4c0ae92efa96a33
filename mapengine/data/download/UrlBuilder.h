#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "mapengine/data/download/NetLayerInfoEx.h"
#include "mapengine/framework/env/Env.h"

namespace VodizIva {

class CHttpClient;

// Addresses of the tile services; configuration, fixed before the first request. They come
// from the host's environment; with none installed they are empty, and a tile fetch fails at
// once rather than asking a name server for a host that is not there.
struct ServiceBases {
    std::string mapData = serviceAddress(kServiceMapData);
    std::string satellite = serviceAddress(kServiceSatellite);
    std::string imageMap = serviceAddress(kServiceImageMap);
    std::string ecity = serviceAddress(kServiceECity);
    std::string traffic = serviceAddress(kServiceTraffic);

    static std::string serviceAddress(const char* name);
};

// Formats the vector-service URLs.
class RequestUrlHelper {
  public:
    static std::string getGeoDataUrl(const std::string& base, const std::string& layerType,
                                     int level, int x, int y);
    static std::string getDataLatestVersionUrl(const std::string& base,
                                               const std::string& layerType);
    static std::string getStyleLatestVersionUrl(const std::string& base,
                                                const std::string& layerType, int styleId);
    static std::string getSpecialStyleUrl(const std::string& base, const std::string& layerType,
                                          const std::string& styleVersion,
                                          const std::string& digest, int styleId);
};

// Builds the URL and cache key of one tile service's tiles.
class UrlBuilder {
  public:
    using Codes = std::set<std::string>;

    UrlBuilder();
    virtual ~UrlBuilder();
    UrlBuilder(const UrlBuilder&) = delete;
    UrlBuilder& operator=(const UrlBuilder&) = delete;

    virtual std::string buildGeoSaveKey(const NetLayerInfoEx& info, int part);
    virtual std::string buildGeoURL(const NetLayerInfoEx& info, int part);
    virtual int getBuilderType() const = 0;
    virtual std::string getStyleVersion() { return ""; }
    virtual std::string getGeometryVersion() { return ""; }
    virtual std::string buildStyleURL(const NetLayerInfoEx& info, const Codes& codes);
    virtual int init() { return 1; }
    virtual std::string buildGeo(const NetLayerInfoEx& info, int part) = 0;
    virtual std::string buildStyle(const Codes&) { return ""; }
    virtual std::string getNvMapIndex(const std::string& base, const std::string& ext, int x, int y,
                                      int level);

    // While alive, version requests made on this thread go through `client`, the client of the
    // download task running here: cancelling the task (a map view going away) then ends such a
    // request too, instead of holding the task's thread until the service answers.
    class TaskClientScope {
      public:
        explicit TaskClientScope(CHttpClient* client);
        ~TaskClientScope();
        TaskClientScope(const TaskClientScope&) = delete;
        TaskClientScope& operator=(const TaskClientScope&) = delete;

      private:
        CHttpClient* previous_;
    };

  protected:
    bool doHttpGet(const std::string& url, std::string& out);
    static std::string md5Hex(const std::string& text);
    // The codes in ascending order, each followed by "|".
    static std::string joinCodes(const Codes& codes);
    // The digest a style request carries: of the joined codes less their last two characters,
    // as the service expects.
    static std::string codesDigest(const Codes& codes);

    std::unique_ptr<CHttpClient> client_;
};

// Learns a data and a style version once (from the service, else from the key/value cache).
// The check-then-lock is safe: the versions are published through an atomic flag only after
// both are set, and otherwise read under the mutex.
class VersionedUrlBuilder : public UrlBuilder {
  public:
    std::string getStyleVersion() override;
    std::string getGeometryVersion() override;
    int init() override;
    // The tile URL followed by the learnt data version.
    std::string buildGeoSaveKey(const NetLayerInfoEx& info, int part) override;

  protected:
    virtual std::string dataVersionUrl() = 0;
    virtual std::string styleVersionUrl() = 0;

    std::string geometryVersion_;
    std::string styleVersion_;
    std::mutex mutex_;
    std::atomic<bool> ready_{false};
};

class GeoUrlBuilder : public VersionedUrlBuilder {
  public:
    GeoUrlBuilder(std::string geoUrl, std::string styleUrl, std::string layerType, int type);
    int getBuilderType() const override { return type_; }
    std::string buildGeo(const NetLayerInfoEx& info, int part) override;
    std::string buildStyle(const Codes& codes) override;

  protected:
    std::string dataVersionUrl() override;
    std::string styleVersionUrl() override;

  private:
    int type_;
    std::string layerType_;
    std::string geoUrl_;
    std::string styleUrl_;
};

// Live traffic (type 8): road geometry and flow at the traffic service's own zoom steps.
class TranfficUrlBuilder : public VersionedUrlBuilder {
  public:
    TranfficUrlBuilder(std::string base, std::string versionUrl, std::string styleUrl,
                       std::string layerType);
    int getBuilderType() const override { return 8; }
    std::string buildGeo(const NetLayerInfoEx& info, int part) override;
    std::string buildStyle(const Codes& codes) override;

    static const unsigned char kServiceZoom[20];
    static const unsigned char kImageLevel[20];

    // Road offsets by data level (0 outside 11..16), the angle tables of the road payload's
    // angle indexes (k x 0.025 rad), and the layer code of a flow code.
    static unsigned short getOffset(int dataLevel);
    static const float angleCos[256];
    static const float angleSin[256];
    static std::string getLayerCode(int code);

  protected:
    std::string dataVersionUrl() override { return versionUrl_; }
    std::string styleVersionUrl() override;

  private:
    std::string base_;
    std::string versionUrl_;
    std::string styleUrl_;
    std::string layerType_;
};

// The picture services: a base, a level code and folders of 200 tiles.
class PictureUrlBuilder : public UrlBuilder {
  public:
    PictureUrlBuilder(int type, std::string base, std::string ext)
        : type_(type), base_(std::move(base)), ext_(std::move(ext)) {}
    int getBuilderType() const override { return type_; }
    std::string buildGeo(const NetLayerInfoEx& info, int part) override;

  protected:
    int type_;
    std::string base_;
    std::string ext_;
};

class SatelliteUrlBuilder : public PictureUrlBuilder {
  public:
    explicit SatelliteUrlBuilder(const std::string& base)
        : PictureUrlBuilder(2, base + "/seamless1/0/180", "JPG") {}
};

class SatelliteRoadUrlBuilder : public PictureUrlBuilder {
  public:
    explicit SatelliteRoadUrlBuilder(const std::string& base)
        : PictureUrlBuilder(3, base + "/seamless1/0/189", "PNG") {}
};

class TranficUrlBuilder : public PictureUrlBuilder {
  public:
    explicit TranficUrlBuilder(const std::string& base) : PictureUrlBuilder(4, base, "png") {}
};

class ImageMapUrlBuilder : public PictureUrlBuilder {
  public:
    explicit ImageMapUrlBuilder(const std::string& base)
        : PictureUrlBuilder(6, base + "/seamless1/0/188", "png") {}
};

// E-city pictures, addressed by the current e-city's name.
class ECityUrlBuilder : public UrlBuilder {
  public:
    explicit ECityUrlBuilder(std::string base) : base_(std::move(base)) {}
    int getBuilderType() const override { return 5; }
    std::string buildGeo(const NetLayerInfoEx& info, int part) override;
    std::string getNvMapIndex(const std::string& base, const std::string& ext, int x, int y,
                              int level) override;

  private:
    std::string base_;
};

// The process-wide registry from tile layer type to builder.
class UrlConvertor {
  public:
    static UrlConvertor& getInstance();
    explicit UrlConvertor(const ServiceBases& bases = ServiceBases());
    ~UrlConvertor();
    UrlConvertor(const UrlConvertor&) = delete;
    UrlConvertor& operator=(const UrlConvertor&) = delete;

    int regConvertor(UrlBuilder* builder);
    int setDefaultLayer(const std::string& geoUrl, const std::string& styleUrl,
                        const std::string& layerType);
    int setTranficLayer(const std::string& url);
    std::string getGeoUrl(const NetLayerInfoEx& info, int part);
    std::string getGeoSaveKey(const NetLayerInfoEx& info, int part);
    std::string getStyleVersion(const NetLayerInfoEx& info);
    std::string getStyleUrl(const NetLayerInfoEx& info, const UrlBuilder::Codes& codes);
    UrlBuilder* getBuilder(int type);

  private:
    std::vector<UrlBuilder*> builders_;
};

}  // namespace VodizIva
