#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/ns/Error.h"

// The domain of errors that a search or route engine reports inside its reply.
inline constexpr const char* QMEngineErrorDomain = "QMEngineErrorDomain";
// The one key under which an engine error carries the server's message.
inline constexpr const char* kQMEngineErrorUserInfoKeyMessage = "QMEngineErrorUserInfoKeyMessage";

// An engine's error: its id, its message and whether it stood at the top of the reply.
class QMEngineError {
  public:
    QMEngineError() = default;
    QMEngineError(int32_t errorId, std::optional<std::string> msg)  // initWithId:message:
        : errorId_(errorId), msg_(std::move(msg)) {}
    explicit QMEngineError(const ns::Error& error);  // initWithNSError:

    static QMEngineError errorWithId(int32_t errorId, std::optional<std::string> msg) {
        return QMEngineError(errorId, std::move(msg));
    }
    // The fatal flag does not survive the trip through the error form.
    static QMEngineError errorWithNSError(const ns::Error& error) { return QMEngineError(error); }

    // The error form: this domain, the id as code, the message under the message key.
    ns::Error error() const { return errorWithUserInfo(ns::Dictionary(Json::objectValue)); }
    ns::Error errorWithUserInfo(const ns::Dictionary& userInfo) const;

    // The sentence shown to the user; never empty.
    std::string fullMessage() const;
    // "[id: %d, message: %@]".
    std::string description() const;

    int32_t errorId() const { return errorId_; }
    const std::optional<std::string>& msg() const { return msg_; }
    bool fatal() const { return fatal_; }
    void setErrorId(int32_t v) { errorId_ = v; }
    void setMsg(std::optional<std::string> v) { msg_ = std::move(v); }
    void setFatal(bool v) { fatal_ = v; }

  private:
    int32_t errorId_ = 0;
    std::optional<std::string> msg_;
    bool fatal_ = false;
};
