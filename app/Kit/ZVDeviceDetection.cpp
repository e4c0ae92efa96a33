#include "app/Kit/ZVDeviceDetection.h"

#include <utility>

#include "platform/ns/Device.h"

int ZVDeviceDetection::detectDevice() {
    const ns::Device device = ns::Device::current();
    const std::pair<const char*, int> models[] = {{"iPhone Simulator", kSimulator},
                                                  {"iPad", kIPad},
                                                  {"iPod Touch", kIPodTouch},
                                                  {"iPod touch", kIPodTouch},
                                                  {"iPod", kIPodTouch}};
    for (const auto& [name, code] : models) {
        if (device.model == name) return code;
    }
    const std::pair<const char*, int> machines[] = {{"iPhone1,1", kIPhone},
                                                    {"iPhone1,2", kIPhone3G},
                                                    {"iPhone2,1", kIPhone3GS},
                                                    {"iPhone3,1", kIPhone4},
                                                    {"iPhone4,1", kIPhone4S}};
    for (const auto& [name, code] : machines) {
        if (device.machine == name) return code;
    }
    return kUnknown;
}

bool ZVDeviceDetection::isIPodTouch() {
    const int code = detectDevice();
    return code == kIPodTouch || code == kIPad;
}

std::string ZVDeviceDetection::returnDeviceName(bool simulatorAs3G) {
    switch (detectDevice()) {
        case kSimulator:
            return simulatorAs3G ? "iPhone 3G" : "iPhone Simulator";
        case kIPodTouch:
            return "iPod Touch";
        case kIPhone:
            return "iPhone";
        case kIPhone3G:
            return "iPhone 3G";
        case kIPhone4:
            return "iPhone 4";
        case kIPhone4S:
            return "iPhone 4S";
        case kUnknown:
            return "iPad2";
        default:
            return "Unknown";
    }
}
