// Arbitrary bytes as stored usage-log rows packed into the upload envelope, as an encoded
// envelope read back, and as the logging configuration the server sends.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Common/Log/WebLogUploader.h"
#include "Common/Log/WebLoggerConfig.h"
#include "fuzz/JsonShapeMutator.h"
#include "platform/ns/Json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    WebLogFormatter formatter;
    formatter.packedLogsFromDatas({text, text}, 3, false);
    formatter.packedLogsFromDatas({text}, 0, true);
    WebLogFormatter::decryDataWithBase64AndMoveBits(text);
    if (const auto json = ns::json::parse(text)) {
        formatter.packedLogFromDictionary(*json, false);
        WebLoggerConfig::sharedInstance().applyUserLogConfiguration(*json);
    }
    return 0;
}
