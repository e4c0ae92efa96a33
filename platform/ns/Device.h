#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/ns/Geometry.h"

namespace ns {

// The device the application believes it runs on. Values come from resources/device.json,
// or the file named by $ZUVO_DEVICE; the defaults are fixed because they reach wire
// parameters.
struct Device {
    std::string systemName = "iPhone OS";
    std::string systemVersion = "6.1";
    std::string model = "iPhone";
    std::string machine = "iPhone4,1";  // what "hw.machine" answers
    std::optional<std::string> vendorId;
    std::optional<std::string> mcc;
    std::optional<std::string> mnc;
    Size screen{320, 480};  // points
    double scale = 2;

    // The screen less the 20-pt status bar at the top.
    Rect applicationFrame() const { return Rect{0, 20, screen.width, screen.height - 20}; }
    bool isTallScreen() const { return screen.height >= 568; }
    // No Wi-Fi hardware address is ever given out.
    std::optional<std::string> macAddress() const { return std::nullopt; }

    static Device current();
    // Loads again from the file (after $ZUVO_DEVICE changed).
    static void reload();
};

namespace test {
// Replaces the current device until the next reload or sandbox reset.
void setDevice(const Device& device);
}  // namespace test

// Bytes sent and received over every interface but loopback, since boot.
struct ByteCounters {
    uint64_t sent = 0;
    uint64_t received = 0;
};
ByteCounters networkByteCounters();
// The kernel's uname: system, release and machine joined by blanks.
std::string unameText();

}  // namespace ns
