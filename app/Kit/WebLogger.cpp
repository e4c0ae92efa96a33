#include "app/Kit/WebLogger.h"

#include <string>

#include "platform/ns/Record.h"

WebLogger& WebLogger::ZuvoLogger() {
    static WebLogger logger;
    return logger;
}

void WebLogger::sendEvenLogWithParam(int event) {
    Json::Value fields(Json::objectValue);
    fields["event"] = std::to_string(event);
    if (sink_) {
        sink_(fields);
    } else {
        platform::Record::add("weblog", fields);
    }
}
