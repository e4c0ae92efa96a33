#pragma once

// Reports a route the route service got wrong to the guidance engine's error-log channel, not
// twice in a row for the same route. The engine's channel takes the route's log id and sends
// the reply it saved for it; the report's text (what was found, when, on which device) goes to
// the application log beside it.

#include <functional>
#include <optional>
#include <string>

class ZVRouteLogUploader {
  public:
    using Channel = std::function<void(const std::string& logID, const std::string& text)>;

    // Queues the report and returns at once; any thread.
    static void uploadLog(const std::string& log, const std::optional<std::string>& logID,
                          const std::optional<std::string>& routeID);
    // The log id of the engine's current route; empty when there is none or no engine.
    static std::string currentRouteLogID();
    static void setLastUploadLogID(const std::optional<std::string>& id);
    static void setLastUploadRouteID(const std::optional<std::string>& id);

    // Where reports go instead of the delegate's engine (tests); null for the engine.
    static void setChannel(Channel channel);
    // "%@ Occur Time: %@\n device UDID %@\n" of the text, the local time and the device id.
    static std::string uploadText(const std::string& log);
};
