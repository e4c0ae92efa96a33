#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Bytes moved over Wi-Fi ("en…" interfaces) and mobile data ("pdp_ip…"), from the kernel's
// 32-bit interface counters, which wrap. Main thread only.
class CMNetworkTracker {
  public:
    struct Interface {
        std::string name;
        uint32_t bytesOut = 0;
        uint32_t bytesIn = 0;
    };
    // The link-level interfaces with their counters; nothing when they cannot be read.
    using InterfaceReader = std::function<std::optional<std::vector<Interface>>()>;

    // Made, and refreshed, on first use.
    static CMNetworkTracker& sharedInstance();

    // False, keeping the old values, when the interfaces cannot be read.
    bool refreshUsage();
    // Three lines: the update time, then the Wi-Fi and the mobile counts. Nothing is written
    // when the file cannot be opened.
    void logToFile(const std::string& path, bool append, bool refresh);
    void log() {}

    uint64_t bytesSentViaWIFI() const { return bytesSentViaWIFI_; }
    uint64_t bytesReceivedViaWIFI() const { return bytesReceivedViaWIFI_; }
    uint64_t bytesSentViaWWAN() const { return bytesSentViaWWAN_; }
    uint64_t bytesReceivedViaWWAN() const { return bytesReceivedViaWWAN_; }
    double lastUpdateTimestamp() const { return lastUpdateTimestamp_; }

    // The system's interface list by default.
    void setInterfaceReader(InterfaceReader reader);

  private:
    CMNetworkTracker();
    InterfaceReader reader_;
    uint64_t bytesSentViaWIFI_ = 0;
    uint64_t bytesReceivedViaWIFI_ = 0;
    uint64_t bytesSentViaWWAN_ = 0;
    uint64_t bytesReceivedViaWWAN_ = 0;
    double lastUpdateTimestamp_ = 0;
};
