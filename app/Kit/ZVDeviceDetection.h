#pragma once

#include <string>

// The device model reduced to a small code, and what follows from it.
struct ZVDeviceDetection {
    enum Code {
        kSimulator = 1,
        kIPodTouch = 2,
        kIPhone = 6,
        kIPhone3G = 7,
        kIPhone3GS = 8,
        kIPhone4 = 9,
        kIPhone4S = 10,
        kIPad = 11,
        kUnknown = 12,
    };
    static int detectDevice();
    // An iPod touch or an iPad: neither phones nor sends text messages.
    static bool isIPodTouch();
    static bool isOS4() { return true; }
    static std::string returnDeviceName(bool simulatorAs3G);
};
