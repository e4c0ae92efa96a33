#include "naviengine/src/facade/DeviceIdentity.h"

#include <json/json.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <random>
#include <sstream>

namespace norvi::map::naviengine {
namespace {

constexpr const char* kKeychainKey = "KeyChainUDID";

std::filesystem::path home() {
    if (const char* h = std::getenv("ZUVO_HOME"); h != nullptr && *h != '\0') return h;
    const char* user = std::getenv("HOME");
    return std::filesystem::path(user != nullptr ? user : ".") / ".local/share/zuvo";
}

// The keychain file is a JSON object; the device id survives reinstalls there.
std::string keychainId(const std::filesystem::path& file) {
    Json::Value root(Json::objectValue);
    {
        std::ifstream in(file);
        Json::CharReaderBuilder b;
        std::string errors;
        // The reader throws, rather than failing, when nesting passes its stack limit.
        try {
            if (in && !Json::parseFromStream(b, in, &root, &errors)) root = Json::objectValue;
        } catch (const std::exception&) {
            root = Json::objectValue;
        }
    }
    if (root.isObject() && root[kKeychainKey].isString() &&
        !root[kKeychainKey].asString().empty()) {
        return root[kKeychainKey].asString();
    }
    if (!root.isObject()) root = Json::objectValue;
    const std::string id = DeviceIdentity::GenerateUUID();
    root[kKeychainKey] = id;
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    const std::filesystem::path tmp = file.string() + ".tmp";
    {
        std::ofstream out(tmp, std::ios::trunc);
        out << Json::writeString(Json::StreamWriterBuilder(), root);
        if (!out) return id;
    }
    ::chmod(tmp.c_str(), 0600);
    std::filesystem::rename(tmp, file, ec);
    return id;
}

}  // namespace

std::string DeviceIdentity::GenerateUUID() {
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    const uint64_t a = rng(), b = rng();
    char buf[40];
    std::snprintf(buf, sizeof buf, "%08X-%04X-%04X-%04X-%012llX", unsigned(a >> 32),
                  unsigned((a >> 16) & 0xFFFF), unsigned((a & 0x0FFF) | 0x4000),
                  unsigned(((b >> 48) & 0x3FFF) | 0x8000),
                  static_cast<unsigned long long>(b & 0xFFFFFFFFFFFFull));
    return buf;
}

DeviceIdentity& DeviceIdentity::shared() {
    static DeviceIdentity identity = [] {
        DeviceIdentity d;
        const std::filesystem::path root = home();
        d.documentsFolder = root / "Documents";
        d.cachesFolder = root / "Library" / "Caches";
        d.keychainUDID = keychainId(root / "keychain.json");
        d.visitId = GenerateUUID();
        return d;
    }();
    return identity;
}

}  // namespace norvi::map::naviengine
