#pragma once

#include <json/value.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Common/Model/Bound.h"
#include "Common/Query/CMEngineQuery.h"

// The signed API: every request carries the application id and an upper-case MD5 signature
// over the path, every parameter (sorted by key, key then value, no separators) and the
// secret key. The servers check exactly this text, so the order and forms here are fixed.
class CMAPIService : public CMEngineQuery {
  public:
    explicit CMAPIService(std::string url = {});  // initWithEngineUrl:

    // Process-wide, set once at launch.
    static void setAppID(const std::string& appID, const std::string& key);
    static void setAPIServiceCommonParams(const Json::Value& params);
    static std::string appID();
    static std::string appKey();
    static Json::Value APIServiceCommonParams();

    const std::string& requestBaseURL() const { return requestBaseURL_; }
    void setRequestBaseURL(std::string v) { requestBaseURL_ = std::move(v); }
    const std::string& requestURLPath() const { return requestURLPath_; }
    void setRequestURLPath(std::string v) { requestURLPath_ = std::move(v); }
    const Json::Value& queryParams() const { return queryParams_; }
    void setQueryParams(Json::Value v) { queryParams_ = std::move(v); }

    // The signed address.
    std::string url() const override;
    // The text the signature is the digest of (for callers that must check it).
    std::string signatureText() const;

  private:
    struct Signed {
        std::string address;
        std::string signatureText;
    };
    Signed build() const;

    std::string requestBaseURL_;
    std::string requestURLPath_;
    Json::Value queryParams_;
};

// One keyword suggestion.
struct CMTip {
    // 0 plain suggestion; 1, 2 or 3 by the reply's type letter "t", "c" or "b".
    int32_t type = 0;
    std::string caption;
    // Requested extension number n to the text at place n + 2 of the reply line (plain
    // suggestions only).
    std::map<int, std::string> extensions;
};

class CMTipsQuery;

// The suggestion list shows at most this many; a reply's further lines are not read.
inline constexpr size_t kCMMaxTips = 100;

class CMTipsQueryDelegate {
  public:
    virtual ~CMTipsQueryDelegate() = default;
    // Nothing when there are no suggestions.
    virtual void tipsQueryDidResonseWithTips(CMTipsQuery& query,
                                             const std::optional<std::vector<CMTip>>& tips) = 0;
    virtual void tipsQueryDidResonseWithError(CMTipsQuery& query, const ns::Error& error) = 0;
};

// Keyword suggestions ("/tips/tip") for the search input.
class CMTipsQuery : public CMAPIService {
  public:
    CMTipsQuery();

    // The extension names that `extensions` indexes.
    static const std::vector<std::string>& extensionNames();
    static void setCommonParams(const Json::Value& params) { setAPIServiceCommonParams(params); }
    static std::optional<Json::Value> commonParams() { return std::nullopt; }

    std::optional<std::string> key;
    std::optional<std::string> city;
    BoundPtr bound;
    int32_t mod = 1;
    int32_t page = 1;
    int32_t pageSize = 10;
    std::vector<int> extensions;
    std::weak_ptr<CMTipsQueryDelegate> tipsDelegate;

    // The suggestions of one reply body; an error when the server said no or the body is no
    // JSON. Exposed for the reply reader's own tests and measurements.
    struct Parsed {
        std::optional<std::vector<CMTip>> tips;
        std::optional<ns::Error> error;
    };
    static Parsed parseReply(const std::optional<std::string>& body,
                             const std::vector<int>& extensions);

  protected:
    void prepareForQuery() override;
    void queryWillBePerformed(net::Request& request) override;
    void engineQueryDidFinish(CMEngineQuery& query) override;
    void engineQuery(CMEngineQuery& query, const ns::Error& error) override;
};
