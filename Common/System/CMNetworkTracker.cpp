#include "Common/System/CMNetworkTracker.h"

#include <ifaddrs.h>
#include <linux/if_link.h>
#include <netpacket/packet.h>
#include <sys/socket.h>

#include <cinttypes>
#include <cstdio>
#include <memory>

#include "Common/Util/QMStringExtensions.h"
#include "platform/ns/Clock.h"
#include "platform/ns/Date.h"

namespace {

std::optional<std::vector<CMNetworkTracker::Interface>> systemInterfaces() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return std::nullopt;
    std::unique_ptr<ifaddrs, decltype(&freeifaddrs)> owned(list, freeifaddrs);
    std::vector<CMNetworkTracker::Interface> out;
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_PACKET || !a->ifa_data) continue;
        const auto* stats = static_cast<const rtnl_link_stats*>(a->ifa_data);
        out.push_back({a->ifa_name, stats->tx_bytes, stats->rx_bytes});
    }
    return out;
}

bool startsWith(const std::string& s, const char* prefix) {
    return s.rfind(prefix, 0) == 0;
}

std::string line(const char* kind, uint64_t sent, uint64_t received) {
    char text[256];
    std::snprintf(text, sizeof text, "[%s] Sent: %" PRIu64 "(%s), Received: %" PRIu64 "(%s)\n",
                  kind, sent, QMSizeToString(int32_t(uint32_t(sent))).c_str(), received,
                  QMSizeToString(int32_t(uint32_t(received))).c_str());
    return text;
}

}  // namespace

CMNetworkTracker& CMNetworkTracker::sharedInstance() {
    static CMNetworkTracker tracker;
    return tracker;
}

CMNetworkTracker::CMNetworkTracker() : reader_(systemInterfaces) {
    refreshUsage();
}

void CMNetworkTracker::setInterfaceReader(InterfaceReader reader) {
    reader_ = reader ? std::move(reader) : InterfaceReader(systemInterfaces);
}

bool CMNetworkTracker::refreshUsage() {
    auto interfaces = reader_();
    if (!interfaces) return false;
    uint32_t wifiOut = 0, wifiIn = 0, wwanOut = 0, wwanIn = 0;
    for (const auto& i : *interfaces) {
        if (startsWith(i.name, "en")) {
            wifiOut += i.bytesOut;
            wifiIn += i.bytesIn;
        } else if (startsWith(i.name, "pdp_ip")) {
            wwanOut += i.bytesOut;
            wwanIn += i.bytesIn;
        }
    }
    bytesSentViaWIFI_ = wifiOut;
    bytesReceivedViaWIFI_ = wifiIn;
    bytesSentViaWWAN_ = wwanOut;
    bytesReceivedViaWWAN_ = wwanIn;
    lastUpdateTimestamp_ = ns::Clock::now();
    return true;
}

void CMNetworkTracker::logToFile(const std::string& path, bool append, bool refresh) {
    if (refresh) refreshUsage();
    const std::string text = "----- Update time: " +
                             ns::DateFormatter("yyyy-MM-dd HH:mm:ss").format(lastUpdateTimestamp_) +
                             " -----\n" + line("WIFI", bytesSentViaWIFI_, bytesReceivedViaWIFI_) +
                             line("WWAN", bytesSentViaWWAN_, bytesReceivedViaWWAN_);
    std::FILE* file = std::fopen(path.c_str(), append ? "a+" : "w+");
    if (!file) return;
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
}
