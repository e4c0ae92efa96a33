#pragma once

#include <json/value.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ns/Error.h"
#include "platform/ns/KeyedArchive.h"

namespace net {
class Request;
}

// The tips of one jam level (1 smooth to 5 at a standstill).
class ZVTrafficTip : public ns::Archivable {
  public:
    int level = 0;
    std::string mark;
    std::vector<std::string> tips;

    static constexpr const char* kClassName = "ZVTrafficTip";
    std::string archiveClassName() const override { return kClassName; }
    void encode(ns::KeyedArchiver& coder) const override;
    bool init(ns::KeyedUnarchiver& decoder) override;
};

// The tip library as the server gave it; valid with exactly five levels, each with a tip.
class ZVTrafficTipLibrary : public ns::Archivable {
  public:
    std::string version;
    std::vector<std::shared_ptr<ZVTrafficTip>> tips;

    static constexpr const char* kClassName = "ZVTrafficTipLibrary";
    static constexpr const char* kFileName = "trafficTipLibrary.txt";
    std::string archiveClassName() const override { return kClassName; }
    void encode(ns::KeyedArchiver& coder) const override;
    bool init(ns::KeyedUnarchiver& decoder) override;

    bool isValid() const;
    // The tips of the first entry of `level`; empty when there are none.
    const std::vector<std::string>* tipsOfLevel(int level) const;
    static std::string filePath();
    static std::shared_ptr<ZVTrafficTipLibrary> readFile();
};

// The library download: a GET of the tips endpoint with the common parameters and "v", the
// version the device holds. Completes on main.
class ZVTrafficTipsUpdateRequestModel {
  public:
    static constexpr double kTimeoutSeconds = 15;

    explicit ZVTrafficTipsUpdateRequestModel(std::optional<std::string> version = std::nullopt)
        : version_(std::move(version)) {}
    ~ZVTrafficTipsUpdateRequestModel();
    ZVTrafficTipsUpdateRequestModel(const ZVTrafficTipsUpdateRequestModel&) = delete;
    ZVTrafficTipsUpdateRequestModel& operator=(const ZVTrafficTipsUpdateRequestModel&) = delete;

    const std::optional<std::string>& version() const { return version_; }
    void setVersion(std::optional<std::string> v) { version_ = std::move(v); }
    std::string createURL() const;
    // The base's common parameters and "v", in order.
    std::vector<std::pair<std::string, std::string>> parameters() const;

    std::function<void(ZVTrafficTipsUpdateRequestModel&)> onFinish;
    std::function<void(ZVTrafficTipsUpdateRequestModel&, const ns::Error&)> onFail;

    void load();
    void cancel();
    bool isLoading() const { return request_ != nullptr; }

    // "ret" of the reply (0 when absent); the library only for "ret" 0 with a "response" that
    // holds "data": a reply without it leaves `library` empty, so the held one stays.
    void parserJSONData(const Json::Value& json);
    int errCode() const { return errCode_; }
    const std::shared_ptr<ZVTrafficTipLibrary>& library() const { return library_; }

  private:
    void handle(net::Request& request, bool finished);

    std::optional<std::string> version_;
    std::shared_ptr<net::Request> request_;
    int errCode_ = 0;
    std::shared_ptr<ZVTrafficTipLibrary> library_;
};
