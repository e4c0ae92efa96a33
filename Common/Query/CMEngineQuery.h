#pragma once

#include <json/value.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Common/Query/QMEngineError.h"
#include "platform/net/Request.h"
#include "platform/ns/Error.h"

// Replies that arrive but cannot be read (a body that is no JSON where JSON is required).
inline constexpr const char* kCMQueryErrorDomain = "CMEngineQueryErrorDomain";
inline constexpr int kCMQueryErrorUnreadableReply = 1;
// Status codes other than 200 arrive in this domain with the status as code.
inline constexpr const char* kCMHttpErrorDomain = "http";

// Cuts the object out of a callback-wrapped reply: from the first "{" through the last "}";
// nothing when either is missing or they stand the wrong way round.
std::optional<std::string> QMGetJSONString(const std::optional<std::string>& text);
// The engine error inside a parsed reply: a top-level "Error" (fatal), else "Error" or
// "error" inside "response".
std::optional<QMEngineError> engineErrorFromJSON(const std::optional<Json::Value>& reply);

// One server query over one HTTP request at a time. It reports to itself through the outcome
// hooks, on the main thread; while a run is in flight it keeps itself alive (when it is held
// by a shared pointer), so its owner may let it go. A run started again cancels the one in
// flight silently. Created, run and cancelled on the main thread.
class CMEngineQuery : public std::enable_shared_from_this<CMEngineQuery> {
  public:
    explicit CMEngineQuery(std::string url = {});  // initWithEngineUrl:
    virtual ~CMEngineQuery();
    CMEngineQuery(const CMEngineQuery&) = delete;
    CMEngineQuery& operator=(const CMEngineQuery&) = delete;

    // The request address, already escaped; subclasses may compute it.
    virtual std::string url() const { return url_; }
    void setUrl(std::string url) { url_ = std::move(url); }
    const std::string& HTTPMethod() const { return httpMethod_; }
    void setHTTPMethod(std::string m) { httpMethod_ = std::move(m); }
    // Charset of form fields and of reply text that names none.
    const std::string& encoding() const { return encoding_; }
    void setEncoding(std::string charset) { encoding_ = std::move(charset); }
    double timeOutInterval() const { return timeOutInterval_; }
    void setTimeOutInterval(double seconds) { timeOutInterval_ = seconds; }
    bool networkIndicatorEnabled() const { return networkIndicatorEnabled_; }
    void setNetworkIndicatorEnabled(bool on) { networkIndicatorEnabled_ = on; }

    // A field of the form post; a missing key or a missing value adds nothing.
    void addPostValue(const std::optional<std::string>& value,
                      const std::optional<std::string>& key);
    std::map<std::string, std::string>& postParams() { return postParams_; }
    const std::map<std::string, std::string>& postParams() const { return postParams_; }

    void executeAsynchronous();
    // Runs on the calling thread; the outcome hooks still run on the main thread, before this
    // returns.
    void executeSynchronous();
    // Stops the run in flight without any hook.
    void cancel();

    bool isFinished() const;
    int responseStatusCode() const;
    const net::Bytes* responseData() const;
    // The body in the reply's charset, else in `encoding`.
    std::optional<std::string> responseString() const;
    bool isSynchronous() const { return synchronous_; }

  protected:
    // First step of a run, before the request exists.
    virtual void prepareForQuery() {}
    // The request is configured and about to start.
    virtual void queryWillBePerformed(net::Request& request) {}
    // Outcome hooks.
    virtual void engineQueryDidFinish(CMEngineQuery& query) {}
    virtual void engineQuery(CMEngineQuery& query, const ns::Error& error) {}

    const std::shared_ptr<net::Request>& currentRequest() const { return request_; }

  private:
    void performQuery();
    void handleResponseOfRequest(net::Request& request);
    void fireDelegateWithError(const std::optional<ns::Error>& error);

    std::string url_;
    std::string httpMethod_;
    std::string encoding_ = net::kUtf8;
    double timeOutInterval_ = 20;
    bool networkIndicatorEnabled_ = true;
    std::map<std::string, std::string> postParams_;
    bool synchronous_ = false;
    bool indicatorShown_ = false;
    bool delivering_ = false;  // the outcome hooks of the current request are running
    std::shared_ptr<net::Request> request_;
    std::shared_ptr<CMEngineQuery> self_;  // held while a run is in flight
};

// Reads the reply body as JSON (after cutting a callback wrapper away unless told it is plain
// JSON) and, when asked, turns an engine error inside the reply into an error.
class CMEngineJsonQuery : public CMEngineQuery {
  public:
    using CMEngineQuery::CMEngineQuery;

    bool responseSupposeToBeJson() const { return responseSupposeToBeJson_; }
    void setResponseSupposeToBeJson(bool on) { responseSupposeToBeJson_ = on; }
    bool needHandleEngineError() const { return needHandleEngineError_; }
    void setNeedHandleEngineError(bool on) { needHandleEngineError_ = on; }
    // The parsed body; nothing without a body or when it is no JSON.
    std::optional<Json::Value> responseJson() const;

  protected:
    virtual void engineJsonQueryResponseWithJson(CMEngineJsonQuery& query,
                                                 const std::optional<Json::Value>& json) {}
    virtual void engineJsonQueryResponseWithError(CMEngineJsonQuery& query,
                                                  const ns::Error& error) {}

    void engineQueryDidFinish(CMEngineQuery& query) override;
    void engineQuery(CMEngineQuery& query, const ns::Error& error) override;

  private:
    bool responseSupposeToBeJson_ = false;
    bool needHandleEngineError_ = false;
};

// Reads the reply body as a protocol-buffer message of a settable message class.
class CMEnginePBQuery : public CMEngineQuery {
  public:
    using CMEngineQuery::CMEngineQuery;
    // A message class is how its messages are parsed from bytes; nothing when they cannot be.
    using MessageClass = std::function<std::shared_ptr<void>(std::string_view bytes)>;
    template <typename Message>
    static MessageClass messageClass() {
        return [](std::string_view bytes) -> std::shared_ptr<void> {
            auto m = std::make_shared<Message>();
            if (!m->ParseFromArray(bytes.data(), int(bytes.size()))) return nullptr;
            return m;
        };
    }

    void setPBMessageClass(MessageClass c) { messageClass_ = std::move(c); }
    // Nothing without a message class.
    std::shared_ptr<void> PBObject() const;

  protected:
    virtual void enginePBQueryDidFinishWithObject(CMEnginePBQuery& query,
                                                  std::shared_ptr<void> object) {}
    virtual void enginePBQueryDidFinishWithError(CMEnginePBQuery& query, const ns::Error& error) {}

    void engineQueryDidFinish(CMEngineQuery& query) override;
    void engineQuery(CMEngineQuery& query, const ns::Error& error) override;

  private:
    MessageClass messageClass_;
};
