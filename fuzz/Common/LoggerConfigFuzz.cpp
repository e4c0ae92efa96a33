// Arbitrary bytes, and sound configurations given other shapes, as the loggers' configuration:
// the configurator's check of a download, and every logger reading a stored one at the next
// launch (one an older build kept as it came).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "Common/Log/QMLocationLogger.h"
#include "Common/Log/QMLoggerConfigurator.h"
#include "Common/Log/QMNavigationLogger.h"
#include "Common/Log/QMTrafficLogger.h"
#include "Common/Log/WebLoggerConfig.h"
#include "fuzz/JsonShapeMutator.h"
#include "fuzz/app/FuzzSandbox.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::sandboxHome();
    const std::string text(reinterpret_cast<const char*>(data), size);
    auto& configurator = QMLoggerConfigurator::sharedInstance();
    QMLoggerConfigurator::parseConfiguration(text);
    configurator.saveConfigurationToDisk(text);
    configurator.reset();  // the next launch
    static const auto traffic = std::make_shared<QMTrafficLogger>();
    static const auto navigation = std::make_shared<QMNavigationLogger>();
    traffic->prepareConfiguration();
    navigation->prepareConfiguration();
    std::make_shared<QMLocationLogger>();
    WebLoggerConfig::sharedInstance().setupWebLoggerConfiguration();
    return 0;
}
