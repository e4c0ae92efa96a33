#include "app/Queries/VersionInfo.h"

#include "Common/Util/JsonAccess.h"
#include "platform/ns/Json.h"
#include "platform/ns/KeyedArchive.h"

namespace {

std::string text(const Json::Value& dict, const char* key) {
    return QMJsonText(QMJsonMember(dict, key)).value_or("");
}

// The upgrade alert and the about screen show the note whole; a longer one is cut here.
constexpr size_t kMaxChangeLogLines = 50;

}  // namespace

std::shared_ptr<VersionInfo> VersionInfo::fromJSON(const Json::Value& reply) {
    auto info = std::make_shared<VersionInfo>();
    info->versionName = text(reply, "versionName");
    info->versionCode = uint32_t(QMJsonInt(QMJsonMember(reply, "versionCode")));
    info->updateTime = text(reply, "updatetime");
    info->packageSize = text(reply, "size");
    const Json::Value& logs = QMJsonMember(reply, "changeLog");
    if (logs.isArray()) {
        info->changeLogs.emplace();
        for (const auto& line : logs) {
            if (info->changeLogs->size() == kMaxChangeLogLines) break;
            info->changeLogs->push_back(QMJsonText(line).value_or(""));
        }
    }
    info->updateUrl = text(reply, "url");
    info->more = text(reply, "more");
    return info;
}

std::string VersionInfo::archivedData() const {
    ns::OrderedArchiver coder;
    coder.encode(versionName);
    coder.encodeInt64(versionCode);
    coder.encode(updateTime);
    coder.encode(packageSize);
    Json::Value logs;
    if (changeLogs) {
        logs = Json::Value(Json::arrayValue);
        for (const auto& l : *changeLogs) logs.append(l);
    }
    coder.encode(logs);
    coder.encode(updateUrl);
    coder.encode(more);
    return coder.data();
}

std::shared_ptr<VersionInfo> VersionInfo::unarchive(std::string_view data) {
    auto decoder = ns::OrderedUnarchiver::open(data);
    if (!decoder) return nullptr;
    auto info = std::make_shared<VersionInfo>();
    info->versionName = decoder->nextString();
    // A code no version has (negative, or beyond 32 bits) reads as none: cut to 32 bits it would
    // pass for a later version than any installed, and its update would be offered for ever.
    info->versionCode = ns::json::integerOf<uint32_t>(decoder->next()).value_or(0);
    info->updateTime = decoder->nextString();
    info->packageSize = decoder->nextString();
    const Json::Value logs = decoder->next();
    if (logs.isArray()) {
        info->changeLogs.emplace();
        for (const auto& l : logs) info->changeLogs->push_back(l.isString() ? l.asString() : "");
    }
    info->updateUrl = decoder->nextString();
    info->more = decoder->nextString();
    return info;
}

void VersionInfoQuery::engineJsonQueryResponseWithJson(CMEngineJsonQuery&,
                                                       const std::optional<Json::Value>& json) {
    auto d = versionInfoQueryDelegate.lock();
    if (!d) return;
    d->versionInfoQuery(*this, json && json->isObject() ? VersionInfo::fromJSON(*json) : nullptr);
}

void VersionInfoQuery::engineJsonQueryResponseWithError(CMEngineJsonQuery&, const ns::Error&) {
    if (auto d = versionInfoQueryDelegate.lock()) d->versionInfoQuery(*this, nullptr);
}
