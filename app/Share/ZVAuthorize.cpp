#include "app/Share/ZVAuthorize.h"

#include "platform/ns/UserDefaults.h"

namespace {

const bool registered = [] {
    ns::ArchiveClasses::add<ZVAuthorize>(ZVAuthorize::kClassName);
    return true;
}();

void encodeText(ns::KeyedArchiver& coder, const char* key, const std::optional<std::string>& v) {
    if (v) coder.encodeString(key, *v);
}

std::optional<std::string> decodeText(ns::KeyedUnarchiver& decoder, const char* key) {
    if (!decoder.contains(key)) return std::nullopt;
    return decoder.decodeString(key);
}

}  // namespace

void ZVAuthorize::encode(ns::KeyedArchiver& coder) const {
    encodeText(coder, "authorize.accessToken", accessToken);
    encodeText(coder, "authorize.userID", userID);
    if (expirationDate) coder.encodeDate("authorize.expirationDate", *expirationDate);
    encodeText(coder, "authorize.name", name);
    encodeText(coder, "authorize.refreshToken", refreshToken);
    encodeText(coder, "authorize.openID", openID);
}

bool ZVAuthorize::init(ns::KeyedUnarchiver& decoder) {
    accessToken = decodeText(decoder, "authorize.accessToken");
    userID = decodeText(decoder, "authorize.userID");
    expirationDate = decoder.decodeDate("authorize.expirationDate");
    name = decodeText(decoder, "authorize.name");
    refreshToken = decodeText(decoder, "authorize.refreshToken");
    openID = decodeText(decoder, "authorize.openID");
    return true;
}

std::string ZVAuthorize::defaultsKey(const std::string& network) {
    return "authorize." + network;
}

std::optional<ZVAuthorize> ZVAuthorize::load(const std::string& key) {
    (void)registered;
    const auto bytes = ns::UserDefaults::standard().bytes(key);
    if (!bytes) return std::nullopt;
    auto record = ns::KeyedUnarchiver::unarchive<ZVAuthorize>(*bytes);
    if (!record) return std::nullopt;
    return *record;
}

void ZVAuthorize::store(const std::string& key) const {
    auto& defaults = ns::UserDefaults::standard();
    defaults.setBytes(key, ns::KeyedArchiver::archivedData(*this));
    defaults.synchronize();
}
