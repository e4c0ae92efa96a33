#pragma once

#include <json/value.h>

#include <cstdint>
#include <optional>
#include <string>

// Who this device and this installation are, as every request, log and report names them.

// The device's identifiers (the device object's extension).
struct UIDeviceExtension {
    // 40 lower-case hex digits kept in the keychain item "KeyChainUDID", so that it outlives
    // a reinstall; "nodeviceid" when none can be had. Cached for the process; thread-safe.
    static std::string keychainUDID();
    // "dv_", "mc_", "uv_" or "v_" and the first id that can be had, else "nodeviceid".
    static std::string prefixedUDID();
    // Upper-case "XX-XX-XX-XX-XX-XX"; this platform gives none out.
    static std::optional<std::string> MACAddress();
    static std::optional<std::string> venderID();
    // The hardware model ("hw.machine").
    static std::string platform();
    // Never given out.
    static std::optional<std::string> UDID() { return std::nullopt; }
};

// The installation's identifiers (the application object's extension). Main thread.
struct UIApplicationExtension {
    // Milliseconds since 1970 at creation and a number from 100 to 1098, kept in the user
    // defaults under "user.uvid".
    static std::string UVID();
    // "QMVodizIvaVersionNumber" of the information file, 0 when missing.
    static uint32_t versionCode();
    // Process-wide environment values (the launch stores the product id here).
    static Json::Value& environments();
    // Anything but a dictionary raises the assertion.
    static void setEnvironments(Json::Value dictionary);
};

// The distribution channel file of the bundle.
struct NSBundleExtension {
    // The parsed "channel.txt", once per process; nothing when the bundle has none.
    static std::optional<Json::Value> channelDictionary();
    // "key : value" lines; blank lines, "#" comments and lines without exactly one ":" are
    // skipped; a later key wins. Nothing when there is no file, empty when it cannot be read.
    static std::optional<Json::Value> _parseChannelDictionary(
        const std::optional<std::string>& path);
};

// A new random UUID text: 36 characters, upper-case hex in groups of 8-4-4-4-12.
std::string QMGenerateUUID();
