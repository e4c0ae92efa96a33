// Arbitrary bytes, and sound replies given other shapes, as the rating check's reply and the
// driving record's (the application's own upload and the route screen's after a trip).
#include <cstddef>
#include <cstdint>
#include <string>

#include "Common/Util/QMStringExtensions.h"
#include "app/Shell/ZuvoAppChecks.h"
#include "fuzz/JsonShapeMutator.h"
#include "fuzz/app/FuzzSandbox.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::sandboxHome();
    const auto json = JSONObject(std::string(reinterpret_cast<const char*>(data), size));
    static const auto checks = ZuvoAppChecks::create();
    checks->takeRateReply(json);
    ZuvoAppChecks::takeNavRecordReply(json);
    return 0;
}
