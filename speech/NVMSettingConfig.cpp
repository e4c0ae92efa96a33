#include "speech/NVMSettingConfig.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netpacket/packet.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>

#include "platform/ns/Digest.h"
#include "platform/ns/Files.h"

namespace {

std::mutex gMutex;
std::string gPostURL = "http://vr.zuvo.cn/voiceproxy/recognize?";
bool gMacOverridden = false;
std::optional<std::string> gMacOverride;
std::atomic<double> gTimeoutUnit{1};

std::optional<std::string> readMacAddress() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return std::nullopt;
    std::map<std::string, std::string> byName;
    for (ifaddrs* a = list; a != nullptr; a = a->ifa_next) {
        if (a->ifa_addr == nullptr || a->ifa_addr->sa_family != AF_PACKET) continue;
        if ((a->ifa_flags & IFF_LOOPBACK) != 0) continue;
        const auto* ll = reinterpret_cast<const sockaddr_ll*>(a->ifa_addr);
        if (ll->sll_halen != 6) continue;
        const unsigned char* b = ll->sll_addr;
        if ((b[0] | b[1] | b[2] | b[3] | b[4] | b[5]) == 0) continue;
        char text[18];
        std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", b[0], b[1], b[2], b[3],
                      b[4], b[5]);
        byName.emplace(a->ifa_name, text);
    }
    freeifaddrs(list);
    if (byName.empty()) return std::nullopt;
    return byName.begin()->second;
}

// A random id made once per installation and kept in the sandbox, for hosts without a
// hardware address (containers): the service still sees one stable device.
std::string installationId() {
    const std::string path = ns::paths::library() + "/speech.deviceid";
    // A UUID's text: anything longer is not one.
    constexpr uint64_t kIdBytes = 36;
    if (auto stored = ns::files::readAll(path, kIdBytes); stored && stored->size() == kIdBytes)
        return *stored;
    const std::string id = ns::digest::uuidString();
    ns::files::writeAtomically(path, id);
    return id;
}

}  // namespace

NVMSettingConfig::NVMSettingConfig() : POST_URL(defaultPostURL()) {}

void NVMSettingConfig::setDefaultPostURL(std::string url) {
    std::lock_guard lock(gMutex);
    gPostURL = std::move(url);
}

std::string NVMSettingConfig::defaultPostURL() {
    std::lock_guard lock(gMutex);
    return gPostURL;
}

std::optional<std::string> NVMSettingConfig::macAddress() {
    {
        std::lock_guard lock(gMutex);
        if (gMacOverridden) return gMacOverride;
    }
    return readMacAddress();
}

std::string NVMSettingConfig::getMD5(const std::string& text) {
    const std::string hex = ns::digest::md5Hex(text);
    std::string tail = hex.substr(24, 8);
    for (char& c : tail)
        if (c >= 'a' && c <= 'f') c = char(c - 'a' + 'A');
    return tail;
}

std::string NVMSettingConfig::macMD5() {
    if (auto mac = macAddress()) return getMD5(*mac);
    return getMD5(installationId());
}

double NVMSettingConfig::connectionTimeoutSeconds() const {
    return CONNECTION_TIME_OUT * gTimeoutUnit.load();
}

namespace speechtest {

void setMacAddress(std::optional<std::string> mac) {
    std::lock_guard lock(gMutex);
    gMacOverridden = mac.has_value();
    gMacOverride = mac && !mac->empty() ? mac : std::nullopt;
}

void setTimeoutUnit(double seconds) {
    gTimeoutUnit = seconds;
}

}  // namespace speechtest
