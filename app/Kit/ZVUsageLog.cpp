#include "app/Kit/ZVUsageLog.h"

#include "Common/Log/WebLogger.h"

namespace {
ZVUsageLog::Sink& sink() {
    static auto* s = new ZVUsageLog::Sink;  // lives as long as the process
    return *s;
}
}  // namespace

void ZVUsageLog::sendEvenLogWithParam(int event) {
    if (sink()) {
        sink()(event);
        return;
    }
    WebLogger::ZuvoLogger().sendEvenLogWithParam(event);
}

ZVUsageLog::Sink ZVUsageLog::setSink(Sink s) {
    Sink previous = std::move(sink());
    sink() = std::move(s);
    return previous;
}
