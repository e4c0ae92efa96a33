#pragma once

#include <json/value.h>

#include <functional>

// The usage logger as the kit reaches it: one log of fields per call, on the main thread.
// The logging subsystem installs its uploader as the sink at launch; until then each log is
// kept in the platform record as "weblog", so no event is lost unseen.
class WebLogger {
  public:
    using Sink = std::function<void(const Json::Value& fields)>;

    // The application's shared usage logger.
    static WebLogger& ZuvoLogger();

    // One log whose "event" field is the code in decimal, sent at once.
    void sendEvenLogWithParam(int event);
    void setSink(Sink sink) { sink_ = std::move(sink); }

  private:
    Sink sink_;
};
