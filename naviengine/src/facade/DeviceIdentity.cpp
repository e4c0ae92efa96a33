#include "naviengine/src/facade/DeviceIdentity.h"

#include <json/json.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <random>
#include <sstream>

#include "naviengine/src/StoredFile.h"

namespace norvi::map::naviengine {
namespace {

constexpr const char* kKeychainKey = "KeyChainUDID";

std::filesystem::path home() {
    if (const char* h = std::getenv("ZUVO_HOME"); h != nullptr && *h != '\0') return h;
    const char* user = std::getenv("HOME");
    return std::filesystem::path(user != nullptr ? user : ".") / ".local/share/zuvo";
}

constexpr const char* kBase64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string base64Encode(const std::string& bytes) {
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t n = std::min<size_t>(3, bytes.size() - i);
        uint32_t v = 0;
        for (size_t k = 0; k < 3; ++k)
            v = v << 8 | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
        for (size_t k = 0; k < 4; ++k)
            out.push_back(k <= n ? kBase64[(v >> (18 - 6 * k)) & 63] : '=');
    }
    return out;
}

// Strict: whole groups of four, padding only at the end; none for anything else.
std::optional<std::string> base64Decode(const std::string& text) {
    if (text.empty() || text.size() % 4 != 0) return std::nullopt;
    std::string out;
    for (size_t i = 0; i < text.size(); i += 4) {
        uint32_t v = 0;
        int pad = 0;
        for (size_t k = 0; k < 4; ++k) {
            const char c = text[i + k];
            const char* at = c == '\0' ? nullptr : std::strchr(kBase64, c);
            if (c == '=' && k >= 2 && i + 4 == text.size()) {
                ++pad;
                v <<= 6;
                continue;
            }
            if (!at || pad > 0) return std::nullopt;
            v = v << 6 | uint32_t(at - kBase64);
        }
        for (int k = 0; k < 3 - pad; ++k) out.push_back(char((v >> (16 - 8 * k)) & 0xFF));
    }
    return out;
}

// A device id as ids are written: letters, digits and hyphens.
bool plainId(const std::string& id) {
    if (id.empty()) return false;
    for (char c : id)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') return false;
    return true;
}

// The form of the application's own device ids: 40 lower-case hexadecimal digits.
std::string newDeviceId() {
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    char buf[48];
    std::snprintf(buf, sizeof buf, "%016llx%016llx%08x", static_cast<unsigned long long>(rng()),
                  static_cast<unsigned long long>(rng()),
                  static_cast<unsigned>(rng() & 0xFFFFFFFFu));
    return buf;
}

}  // namespace

namespace {

// A handful of ids: a keychain file larger than this is not one the application wrote.
constexpr size_t kKeychainFileLimitBytes = 64 << 10;

enum class Keychain { kMissing, kRead, kDamaged };

// Reads the keychain file whole, only when it is a regular file within the bound: opening never
// waits (a FIFO in its place is refused, not waited on).
Keychain readKeychain(const std::filesystem::path& file, Json::Value& root) {
    std::string text;
    switch (ReadStoredFile(file.string(), kKeychainFileLimitBytes, text)) {
        case StoredRead::kMissing:
            return Keychain::kMissing;
        case StoredRead::kRefused:
            return Keychain::kDamaged;
        case StoredRead::kRead:
            break;
    }
    Json::CharReaderBuilder b;
    std::unique_ptr<Json::CharReader> reader(b.newCharReader());
    std::string errors;
    // The reader throws, rather than failing, when nesting passes its stack limit.
    try {
        if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors) ||
            !root.isObject())
            return Keychain::kDamaged;
    } catch (const std::exception&) {
        return Keychain::kDamaged;
    }
    return Keychain::kRead;
}

}  // namespace

// The keychain file is a JSON object; the device id survives reinstalls there. Its items hold
// their bytes in Base64, as the platform's keychain writes them, so the application and the
// engine name the device alike; an id that earlier engine builds wrote as plain text still
// reads as itself. A file that does not read is never written over: the id comes from the copy
// the application's last save kept beside it ("keychain.json.previous"), and the application
// sets the damaged file aside; with no copy either, the id made here lasts this run only.
std::string DeviceIdentity::keychainIdIn(const std::filesystem::path& file) {
    Json::Value root(Json::objectValue);
    const Keychain found = readKeychain(file, root);
    if (found == Keychain::kDamaged) {
        root = Json::objectValue;
        if (readKeychain(file.string() + ".previous", root) != Keychain::kRead)
            root = Json::objectValue;
    }
    if (root[kKeychainKey].isString() && !root[kKeychainKey].asString().empty()) {
        const std::string stored = root[kKeychainKey].asString();
        if (const auto decoded = base64Decode(stored); decoded && plainId(*decoded))
            return *decoded;
        return stored;
    }
    const std::string id = newDeviceId();
    if (found == Keychain::kDamaged) return id;
    root[kKeychainKey] = base64Encode(id);
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    ReplaceStoredFile(file.string(), Json::writeString(Json::StreamWriterBuilder(), root), 0600);
    return id;
}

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
        d.keychainUDID = keychainIdIn(root / "keychain.json");
        d.visitId = GenerateUUID();
        return d;
    }();
    return identity;
}

}  // namespace norvi::map::naviengine
