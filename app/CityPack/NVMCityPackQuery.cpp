#include "app/CityPack/NVMCityPackQuery.h"

#include <json/reader.h>

#include <cassert>
#include <exception>

#include "app/CityPack/NVMCityPackService.h"
#include "platform/dispatch/Queue.h"
#include "platform/net/Error.h"
#include "platform/net/Request.h"

namespace {
std::string& queryPathValue() {
    static auto* path = new std::string;
    return *path;
}

constexpr double kQueryTimeoutSeconds = 120;

// Percent-escapes one key or value; "," stays readable as the pack separator.
std::string escape(const std::string& s) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~' || c == ',') {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string valueText(const Json::Value& v) {
    return v.isString() ? v.asString() : v.isNull() ? std::string() : v.toStyledString();
}
}  // namespace

void NVMCityPackQuery::setQueryPath(const std::string& path) {
    queryPathValue() = path;
}
const std::string& NVMCityPackQuery::queryPath() {
    return queryPathValue();
}

NVMCityPackQuery::NVMCityPackQuery(NVMCityPackService& service) : service_(service) {}

NVMCityPackQuery::~NVMCityPackQuery() {
    if (request_) request_->cancel();
}

const std::vector<std::pair<std::string, Json::Value>>& NVMCityPackQuery::params() {
    if (!params_) {
        params_.emplace();
        params_->emplace_back("mapversion", std::to_string(service_.serviceMapVersion()));
        params_->emplace_back("citypos", "1");
        params_->emplace_back("citybus", "1");
    }
    return *params_;
}

void NVMCityPackQuery::appendParamValue(const Json::Value& value, const std::string& key) {
    params();
    for (auto& [k, v] : *params_)
        if (k == key) {
            v = value;
            return;
        }
    params_->emplace_back(key, value);
}

std::string NVMCityPackQuery::url() {
    std::string out = queryPath() + "?";
    auto pair = [&](const std::string& k, const Json::Value& v) {
        out += escape(k) + "=" + escape(valueText(v)) + "&";
    };
    const Json::Value extra = service_.extraParams();
    for (const auto& key : extra.getMemberNames()) pair(key, extra[key]);
    for (const auto& [key, value] : params()) {
        if (value.isArray())
            for (const auto& v : value) pair(key, v);
        else
            pair(key, value);
    }
    return out;
}

void NVMCityPackQuery::start() {
    cancel();
    request_ = net::Request::create(url());
    request_->setTimeout(kQueryTimeoutSeconds);
    std::weak_ptr<NVMCityPackQuery> weak = weak_from_this();
    auto done = [weak](net::Request& r) {
        auto self = weak.lock();
        if (!self || self->request_.get() != &r) return;
        auto request = std::move(self->request_);
        if (r.error()) {
            self->didResponseWithJSON(nullptr, &*r.error());
            return;
        }
        // Only a successful reply is read as a list of packs; an error page is no answer.
        if (r.status() < 200 || r.status() > 299) {
            const ns::Error error(net::kErrorDomain, r.status());
            self->didResponseWithJSON(nullptr, &error);
            return;
        }
        const auto& body = r.responseData();
        Json::Value root;
        std::string errors;
        Json::CharReaderBuilder builder;
        std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        const char* begin = reinterpret_cast<const char*>(body.data());
        bool ok = false;
        // The reader throws, rather than failing, when nesting passes its stack limit.
        try {
            ok = !body.empty() && reader->parse(begin, begin + body.size(), &root, &errors);
        } catch (const std::exception&) {
            ok = false;
        }
        self->didResponseWithJSON(ok ? &root : nullptr, nullptr);
    };
    request_->setFinished(done);
    request_->setFailed(done);
    request_->start();
}

void NVMCityPackQuery::cancel() {
    if (request_) request_->cancel();
    request_.reset();
}

void NVMCityPackQuery::didResponseWithJSON(const Json::Value*, const ns::Error*) {}

std::vector<NVMCityPackPtr> NVMCityPackQuery::parseCityPacks(const Json::Value& reply) {
    return reply.isObject() ? service_.parseCityPacksList(reply["list"])
                            : std::vector<NVMCityPackPtr>{};
}

std::vector<NVMProvincePackPtr> NVMCityPackQuery::parseProvincePacks(const Json::Value& reply) {
    std::vector<NVMProvincePackPtr> out;
    if (!reply.isObject() || !reply["list"].isArray()) return out;
    for (const auto& p : reply["list"]) {
        if (!p.isObject()) continue;
        auto prov = std::make_shared<NVMProvincePack>();
        prov->firstLetter = valueText(p["FirstLetter"]);
        prov->name = valueText(p["Name"]);
        out.push_back(prov);
    }
    return out;
}

NVMUpgradableCityPackQuery::NVMUpgradableCityPackQuery(NVMCityPackService& service,
                                                       std::vector<NVMCityPackPtr> packs)
    : NVMCityPackQuery(service), packs_(std::move(packs)) {
    Json::Value list(Json::arrayValue);
    for (const auto& p : packs_) list.append(p->name() + "," + p->version());
    appendParamValue(list, "Pack");
    appendParamValue("c", "method");
}

void NVMUpgradableCityPackQuery::didResponseWithJSON(const Json::Value* json,
                                                     const ns::Error* error) {
    upgradable_ = false;
    if (!error && json) {
        for (const auto& newer : parseCityPacks(*json)) {
            NVMCityPackPtr old;
            for (const auto& p : packs_)
                if (p->name() == newer->name()) old = p;
            // The server may list the version already here: that is no update.
            if (old && old->isEqualToCityPack(*newer)) continue;
            service_.registerCityPack(newer);
            if (old) {
                old->setUpdatePackFullName(newer->fullName());
                newer->setOldPackFullName(old->fullName());
            }
            upgradable_ = true;
        }
    }
    if (upgradable_) {
        service_.loadAndSaveLatestCityPackContentInBackground();
    }
    if (auto d = delegate_.lock()) d->upgradableCityPackQuery(*this, upgradable_, packs_);
}
