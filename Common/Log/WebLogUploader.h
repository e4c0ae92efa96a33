#pragma once

// Sends one batch of stored usage records to the collector as a GBK form post and tells its
// delegate which store rows the batch covered and whether it was delivered. WebLogFormatter
// turns a batch into the form fields: an envelope with the device and install identity,
// compact JSON, gzip, the 3-bit rotation and Base64.

#include <json/value.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Common/Log/WebLogDAO.h"

namespace net {
class Request;
}

class LogUploaderDelegate {
  public:
    virtual ~LogUploaderDelegate() = default;
    virtual void didUploadLogsWithRowRange(RowRange) {}
    virtual void didFailUploadLogsWithRowRange(RowRange) {}
};

using FormFields = std::map<std::string, std::string>;

class LogUploader {
  public:
    virtual ~LogUploader();

    // Starts the post of `params` for the rows of `range`; the outcome goes to the delegate
    // on main: delivered only for a 2xx reply, failed for any other status or transport error.
    virtual void uploadLogWithParams(const FormFields& params, RowRange range);
    bool isUploading() const;
    void setIsUploading(bool v);
    RowRange range() const;
    void setRange(RowRange r);
    void setUploadDelegate(std::weak_ptr<LogUploaderDelegate> d);
    void reset();
    void clearRequest();
    static std::string baseURL();
    static uint32_t retryCount();

    // Seconds without progress before a post is given up (180); tests shorten it.
    static void setTimeoutSeconds(double seconds);
    static double timeoutSeconds();

  protected:
    void requestDidFinish(net::Request& request);
    void didFailedWithError(net::Request& request);
    void delayNotifyFinish();
    void delayNotifyError();

    mutable std::recursive_mutex mutex_;
    std::shared_ptr<net::Request> request_;
    RowRange range_;
    std::weak_ptr<LogUploaderDelegate> delegate_;
    bool isUploading_ = false;
};

class CachedUploader : public LogUploader {};
class InstantUploader : public LogUploader {};

class WebLogFormatter {
  public:
    // The form fields of a batch of stored rows (each the JSON text of one record).
    FormFields packedHttpParamsFromDatas(const std::vector<std::string>& datas,
                                         int64_t remainLogCount, bool shouldEncry) const;
    // The envelope's JSON, or its encoded form; rows that are not JSON are left out (and said
    // so once per batch in the log).
    std::string packedLogsFromDatas(const std::vector<std::string>& datas, int64_t remainLogCount,
                                    bool shouldEncry) const;
    Json::Value packLogs(const Json::Value& logs) const;
    FormFields packedHttpParamsFromContent(const std::string& content) const;
    static std::string encryDataWithBase64AndMoveBits(const std::string& bytes);
    static std::string decryDataWithBase64AndMoveBits(const std::string& text);
    std::string packedLogFromDictionary(const Json::Value& log, bool shouldEncry) const;
    FormFields packedHttpParamsFromDictionary(const Json::Value& log, bool shouldEncry) const;
};
