#include "tools/fakeapi/FakeUserCentre.h"

#include <algorithm>
#include <regex>

#include "platform/ns/Digest.h"
#include "platform/ns/Files.h"
#include "platform/ns/HeldFile.h"
#include "platform/ns/Json.h"
#include "platform/ns/Log.h"

namespace tools {
namespace {

constexpr const char* kKinds[] = {"pois", "markers", "myPlaces", "navs", "travelBooks"};
constexpr const char* kAskedKinds = "poi,rectify,marker,myplace,nav";

Json::Value ret(int code, const char* msg = "") {
    Json::Value v(Json::objectValue);
    v["ret"] = code;
    v["msg"] = msg;
    return v;
}

bool isDigest(const std::string& s) {
    return s.size() == 32 && std::all_of(s.begin(), s.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// 117 for a length other than 6 to 16 characters, 119 for a character that is not a digit, a
// letter or a basic symbol (a space, a control character, anything beyond ASCII); 0 when the
// password may be registered.
int passwordRefusal(const std::string& passwd) {
    size_t characters = 0;
    for (unsigned char c : passwd) characters += (c & 0xC0) != 0x80;
    if (characters < 6 || characters > 16) return 117;
    for (unsigned char c : passwd)
        if (c <= ' ' || c >= 0x7F) return 119;
    return 0;
}

bool isLine(const std::string& kind) {
    return kind == "navs" || kind == "travelBooks";
}

std::string text(const Json::Value& v) {
    if (v.isString()) return v.asString();
    if (v.isIntegral()) return std::to_string(v.asInt64());
    return {};
}

std::string header(const FakeApi::Seen& s, const std::string& name) {
    for (const auto& [k, v] : s.headers) {
        std::string lower = k;
        std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
        if (lower == name) return v;
    }
    return {};
}

bool hasParam(const FakeApi::Seen& s, const char* key) {
    return s.params.count(key) > 0;
}

}  // namespace

FakeUserCentre::FakeUserCentre(FakeApi& api, FakeApi::Answerer otherwise)
    : api_(api), otherwise_(std::move(otherwise)) {
    api_.setAnswerer([this](const FakeApi::Seen& s) {
        auto reply = answer(s);
        if (!reply && otherwise_) return otherwise_(s);
        return reply;
    });
}

FakeUserCentre::~FakeUserCentre() {
    api_.setAnswerer(nullptr);
}

void FakeUserCentre::addAccount(const std::string& name, const std::string& password) {
    std::lock_guard lock(mutex_);
    Account a;
    a.userId = "u" + std::to_string(accounts_.size() + 1001);
    a.name = name;
    a.passwordMd5 = ns::digest::md5Hex(password);
    a.key = ns::digest::md5Hex("key:" + name).substr(0, 16);
    accounts_.push_back(std::move(a));
}

std::string FakeUserCentre::passwordDigest(const std::string& name) const {
    std::lock_guard lock(mutex_);
    for (const auto& a : accounts_)
        if (a.name == name) return a.passwordMd5;
    return {};
}

void FakeUserCentre::setVerifyCode(const std::string& code) {
    std::lock_guard lock(mutex_);
    verifyCode_ = code;
}

void FakeUserCentre::setCodesExpired(bool expired) {
    std::lock_guard lock(mutex_);
    codesExpired_ = expired;
}

void FakeUserCentre::setMessageSender(MessageSender send) {
    std::lock_guard lock(mutex_);
    sendMessage_ = std::move(send);
}

std::string FakeUserCentre::codeMessage(const std::string& code) {
    return "你的注册验证码是 " + code;
}

void FakeUserCentre::expireTokens(const std::string& name) {
    std::lock_guard lock(mutex_);
    if (auto* a = byName(name)) a->tokens.clear();
}

void FakeUserCentre::setNow(int64_t ms) {
    std::lock_guard lock(mutex_);
    now_ = ms;
}

std::string FakeUserCentre::seedFavourite(const std::string& name, const std::string& kind,
                                          const std::string& caption, Json::Value data) {
    std::lock_guard lock(mutex_);
    auto* a = byName(name);
    if (!a) return {};
    Item item;
    item.kind = kind;
    item.cloudId = "c" + std::to_string(a->nextId++);
    item.name = caption;
    item.version = 1;
    item.changed = now_;
    item.data = std::move(data);
    a->items.push_back(item);
    return item.cloudId;
}

std::vector<FakeUserCentre::Item> FakeUserCentre::favourites(const std::string& name) const {
    std::lock_guard lock(mutex_);
    std::vector<Item> live;
    for (const auto& a : accounts_)
        if (a.name == name)
            for (const auto& item : a.items)
                if (!item.deleted) live.push_back(item);
    return live;
}

void FakeUserCentre::cutNext(const std::string& path, int64_t bytes) {
    std::lock_guard lock(mutex_);
    cuts_[path] = bytes;
}

std::string FakeUserCentre::lastReply(const std::string& path) const {
    std::lock_guard lock(mutex_);
    auto it = lastReplies_.find(path);
    return it == lastReplies_.end() ? std::string() : it->second;
}

int FakeUserCentre::rejected() const {
    std::lock_guard lock(mutex_);
    return rejected_;
}

bool FakeUserCentre::save() const {
    std::lock_guard lock(mutex_);
    return kept_ && kept_->write(stateText(), 0600);
}

void FakeUserCentre::keepIn(const ns::files::HeldFile& file) {
    std::lock_guard lock(mutex_);
    // A save killed half way left its temporary beside the file, the file's size, and nothing
    // else removes it.
    if (const size_t swept = file.sweepStaleTemporaries())
        ns::Log::info("the user centre file " + file.path() + ": " + std::to_string(swept) +
                      " temporary file(s) of a save cut short removed");
    kept_ = &file;
    keptText_ = stateText();
}

bool FakeUserCentre::commit() {
    if (!kept_) return true;
    std::string text = stateText();
    if (text == keptText_) return true;
    if (kept_->write(text, 0600)) {
        keptText_ = std::move(text);
        return true;
    }
    // The last state written is the one the phone was told of.
    if (auto kept = parseState(keptText_)) {
        accounts_ = std::move(kept->accounts);
        if (kept->now) now_ = *kept->now;
        tokenSerial_ = kept->tokenSerial;
    }
    return false;
}

std::string FakeUserCentre::stateText() const {
    Json::Value root(Json::objectValue);
    root["now"] = Json::Int64(now_);
    root["tokenSerial"] = Json::Int64(tokenSerial_);
    Json::Value& accounts = root["accounts"] = Json::Value(Json::arrayValue);
    for (const auto& a : accounts_) {
        Json::Value v(Json::objectValue);
        v["userId"] = a.userId;
        v["name"] = a.name;
        v["passwordMd5"] = a.passwordMd5;
        v["key"] = a.key;
        v["type"] = a.type;
        v["nextId"] = Json::Int64(a.nextId);
        Json::Value& tokens = v["tokens"] = Json::Value(Json::arrayValue);
        for (const auto& t : a.tokens) tokens.append(t);
        Json::Value& items = v["items"] = Json::Value(Json::arrayValue);
        for (const auto& item : a.items) {
            Json::Value i(Json::objectValue);
            i["kind"] = item.kind;
            i["cloudId"] = item.cloudId;
            i["name"] = item.name;
            i["version"] = Json::Int64(item.version);
            i["changed"] = Json::Int64(item.changed);
            i["deleted"] = item.deleted;
            i["localKey"] = item.localKey;
            i["routeId"] = item.routeId;
            i["data"] = item.data;
            items.append(i);
        }
        accounts.append(v);
    }
    return ns::json::compact(root);
}

std::optional<FakeUserCentre::State> FakeUserCentre::parseState(std::string_view text) {
    const auto root = ns::json::parse(text);
    if (!root || !root->isObject() || !(*root)["accounts"].isArray()) return std::nullopt;
    auto int64 = [](const Json::Value& v) { return v.isIntegral() ? v.asInt64() : 0; };
    auto str = [](const Json::Value& v) { return v.isString() ? v.asString() : std::string(); };
    State state;
    for (const auto& v : (*root)["accounts"]) {
        if (!v.isObject()) return std::nullopt;
        Account a;
        a.userId = str(v["userId"]);
        a.name = str(v["name"]);
        a.passwordMd5 = str(v["passwordMd5"]);
        a.key = str(v["key"]);
        a.type = str(v["type"]);
        a.nextId = std::max<int64_t>(1, int64(v["nextId"]));
        for (const auto& t : v["tokens"]) a.tokens.push_back(str(t));
        for (const auto& i : v["items"]) {
            Item item;
            item.kind = str(i["kind"]);
            item.cloudId = str(i["cloudId"]);
            item.name = str(i["name"]);
            item.version = int64(i["version"]);
            item.changed = int64(i["changed"]);
            item.deleted = i["deleted"].isBool() && i["deleted"].asBool();
            item.localKey = str(i["localKey"]);
            item.routeId = str(i["routeId"]);
            item.data = i["data"];
            a.items.push_back(std::move(item));
        }
        state.accounts.push_back(std::move(a));
    }
    if ((*root)["now"].isIntegral()) state.now = (*root)["now"].asInt64();
    state.tokenSerial = int64((*root)["tokenSerial"]);
    return state;
}

bool FakeUserCentre::readsAsState(std::string_view text) {
    return parseState(text).has_value();
}

bool FakeUserCentre::loadText(std::string_view text) {
    auto state = parseState(text);
    if (!state) return false;
    std::lock_guard lock(mutex_);
    accounts_ = std::move(state->accounts);
    if (state->now) now_ = *state->now;
    tokenSerial_ = state->tokenSerial;
    return true;
}

bool FakeUserCentre::load(const std::string& path, std::string* error) {
    const auto read = ns::files::read(path, kStateFileLimitBytes);
    if (read.status == ns::files::ReadStatus::kMissing) return false;
    const bool loaded = read && loadText(read.bytes);
    if (!loaded && error) *error = read ? "not a user centre's state" : read.reason;
    return loaded;
}

FakeUserCentre::Account* FakeUserCentre::byToken(const std::string& token) {
    for (auto& a : accounts_)
        if (std::find(a.tokens.begin(), a.tokens.end(), token) != a.tokens.end()) return &a;
    return nullptr;
}

FakeUserCentre::Account* FakeUserCentre::byName(const std::string& name) {
    for (auto& a : accounts_)
        if (a.name == name) return &a;
    return nullptr;
}

std::string FakeUserCentre::newToken(Account& a) {
    // Tokens hold the bytes a client must escape in a query.
    const std::string token = "t+" + std::to_string(++tokenSerial_) + "/" + a.userId + "=&";
    a.tokens.push_back(token);
    return token;
}

Json::Value FakeUserCentre::accountReply(Account& a) {
    Json::Value v = ret(0);
    v["response"]["userId"] = a.userId;
    v["response"]["name"] = a.name;
    v["response"]["token"] = newToken(a);
    v["response"]["key"] = a.key;
    v["response"]["accountType"] = a.type;
    return v;
}

std::optional<FakeApi::Reply> FakeUserCentre::answer(const FakeApi::Seen& s) {
    std::lock_guard lock(mutex_);
    Json::Value reply;
    const std::string& p = s.path;
    const std::string secure = kSecure, sync = kSync;
    if (p.rfind(secure, 0) == 0) {
        // Account forms arrive URL-encoded with the device's common parameters.
        if (s.method != "POST" ||
            header(s, "content-type").rfind("application/x-www-form-urlencoded", 0) != 0 ||
            !hasParam(s, "deviceid") || !hasParam(s, "version") || !hasParam(s, "product")) {
            reply = ret(kRetBadRequest, "bad request");
        } else {
            const std::string op = p.substr(secure.size());
            if (op == "login")
                reply = login(s);
            else if (op == "reg_request")
                reply = register_(s);
            else if (op == "reg_confirm")
                reply = confirm(s);
            else if (op == "logout")
                reply = logout(s);
            else
                return std::nullopt;
        }
    } else if (p.rfind(sync, 0) == 0) {
        const std::string op = p.substr(sync.size());
        if (op == "upload")
            reply = upload(s);
        else if (op == "download")
            reply = download(s);
        else if (op == "checkupdate")
            reply = checkUpdate(s);
        else if (op == "routematch")
            reply = routeMatch(s);
        else
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    // Committed before it is answered; what could not be kept is not acknowledged.
    if (!commit()) {
        ns::Log::error("user centre: the file " + kept_->path() +
                       " cannot be written; the change is not kept, and the phone is told its "
                       "request failed");
        reply = ret(kRetNotStored, "cannot store the change");
    }
    FakeApi::Reply r{200, ns::json::compact(reply)};
    lastReplies_[p] = r.body;
    if (auto cut = cuts_.find(p); cut != cuts_.end()) {
        r.cutAt = cut->second;
        cuts_.erase(cut);
    }
    return r;
}

Json::Value FakeUserCentre::login(const FakeApi::Seen& s) {
    const std::string passwd = s.param("passwd");
    if (!isDigest(passwd)) return ret(104, "password");
    Account* a = byName(s.param("uid"));
    if (!a) return ret(102, "not registered");
    if (a->passwordMd5 != passwd) return ret(101, "wrong password");
    return accountReply(*a);
}

Json::Value FakeUserCentre::register_(const FakeApi::Seen& s) {
    static const std::regex kPhone("(13[0-9]|14[57]|15[012356789]|18[02356789])\\d{8}");
    const std::string mobile = s.param("mobile");
    if (mobile.size() != 11 || !std::regex_match(mobile, kPhone)) return ret(112, "mobile");
    if (byName(mobile)) return ret(111, "registered");
    // The password comes as typed; the centre judges it and keeps only its digest, which is
    // what the login sends.
    const std::string passwd = s.param("passwd");
    if (const int refused = passwordRefusal(passwd)) return ret(refused, "password");
    pendingRegistrations_[mobile] = ns::digest::md5Hex(passwd);
    if (sendMessage_) sendMessage_(mobile, codeMessage(verifyCode_));
    return ret(0);
}

Json::Value FakeUserCentre::confirm(const FakeApi::Seen& s) {
    const std::string mobile = s.param("mobile");
    auto pending = pendingRegistrations_.find(mobile);
    if (pending == pendingRegistrations_.end() || s.param("regcode") != verifyCode_)
        return ret(115, "code");
    if (codesExpired_) return ret(118, "expired");
    Account a;
    a.userId = "u" + std::to_string(accounts_.size() + 1001);
    a.name = mobile;
    a.passwordMd5 = pending->second;
    a.key = ns::digest::md5Hex("key:" + mobile).substr(0, 16);
    pendingRegistrations_.erase(pending);
    accounts_.push_back(std::move(a));
    return accountReply(accounts_.back());
}

Json::Value FakeUserCentre::logout(const FakeApi::Seen& s) {
    if (Account* a = byToken(s.param("token"))) std::erase(a->tokens, s.param("token"));
    return ret(0);
}

Json::Value FakeUserCentre::upload(const FakeApi::Seen& s) {
    Account* a = byToken(s.param("token"));
    if (!a) return ret(kRetTokenExpired, "token expired");
    if (s.param("code") != ns::digest::md5Hex(s.param("token") + s.param("now") + a->key)) {
        ++rejected_;
        return ret(kRetBadSignature, "bad code");
    }
    auto body = ns::json::parse(s.body);
    if (s.method != "POST" || header(s, "content-type").rfind("application/json", 0) != 0 ||
        !body || !body->isObject())
        return ret(kRetBadRequest, "bad body");
    Json::Value reply = ret(0);
    Json::Value& response = reply["response"];
    for (const char* kind : kKinds) {
        const Json::Value& list = (*body)[kind];
        if (!list.isArray()) continue;
        Json::Value answers(Json::arrayValue);
        for (const auto& in : list) {
            if (!in.isObject()) {
                answers.append(Json::Value());
                continue;
            }
            const Json::Value& data = in["data"];
            const std::string localKey = std::string(kind) + "|" + text(in["localCreateTime"]) +
                                         "|" + text(data["dataid"]) + "|" + text(data["caption"]) +
                                         "|" + text(in["name"]);
            Item* item = nullptr;
            const std::string id = text(in["id"]);
            for (auto& it : a->items)
                if ((!id.empty() && it.cloudId == id) || (id.empty() && it.localKey == localKey))
                    item = &it;
            if (!id.empty() && (!item || item->deleted)) {
                Json::Value gone(Json::objectValue);
                gone["status"] = "removed";
                gone["id"] = id;
                answers.append(gone);
                continue;
            }
            if (!item) {
                item = &a->items.emplace_back();
                item->kind = kind;
                item->cloudId = "c" + std::to_string(a->nextId++);
                item->localKey = localKey;
            }
            item->name = isLine(kind) ? text(in["name"]) : text(data["caption"]);
            item->data = data;
            item->version += 1;
            item->changed = now_;
            answers.append(itemReply(*item, isLine(kind) ? "summaryUpdated" : "versionUpdated"));
        }
        response[kind] = answers;
    }
    for (const auto& id : (*body)["delBookmarks"])
        for (auto& it : a->items)
            if (it.cloudId == text(id) && !it.deleted) it.deleted = true, it.changed = now_;
    response["from"] = Json::Int64(now_);
    return reply;
}

Json::Value FakeUserCentre::itemReply(const Item& item, const char* status) const {
    Json::Value v(Json::objectValue);
    v["status"] = status;
    v["id"] = item.cloudId;
    v["version"] = Json::Int64(item.version);
    v["rid"] = "r" + item.cloudId;
    v["createTime"] = Json::Int64(item.changed);
    if (isLine(item.kind)) {
        v["name"] = item.name;
        v["tinyurl"] = "http://t.example/" + item.cloudId;
    }
    return v;
}

Json::Value FakeUserCentre::download(const FakeApi::Seen& s) {
    Account* a = byToken(s.param("token"));
    if (!a) return ret(kRetTokenExpired, "token expired");
    const bool hasFrom = s.params.count("from") > 0;
    const std::string from = hasFrom ? s.param("from") : "0";
    if (s.param("code") != ns::digest::md5Hex(s.param("token") + s.param("now") + from + a->key) ||
        s.param("bmtype") != kAskedKinds) {
        ++rejected_;
        return ret(kRetBadSignature, "bad code");
    }
    const int64_t since = hasFrom ? std::strtoll(from.c_str(), nullptr, 10) : -1;
    Json::Value reply = ret(0);
    Json::Value& response = reply["response"];
    int64_t cursor = since;
    bool any = false;
    for (const auto& item : a->items) {
        if (item.changed <= since) continue;
        if (item.deleted) {
            if (hasFrom) response["delBookmarks"].append(item.cloudId), any = true;
            cursor = std::max(cursor, item.changed);
            continue;
        }
        Json::Value v = itemReply(item, "detailUpdated");
        v["data"] = item.data;
        if (!isLine(item.kind)) v["name"] = item.name;
        response[item.kind].append(v);
        cursor = std::max(cursor, item.changed);
        any = true;
    }
    response["updated"] = any;
    if (any) response["from"] = Json::Int64(cursor);
    return reply;
}

Json::Value FakeUserCentre::checkUpdate(const FakeApi::Seen& s) {
    Account* a = byToken(s.param("token"));
    if (!a) return ret(kRetTokenExpired, "token expired");
    const int64_t since = std::strtoll(s.param("from").c_str(), nullptr, 10);
    bool any = false;
    for (const auto& item : a->items) any = any || (item.changed > since && !item.deleted);
    Json::Value reply = ret(0);
    reply["response"] = any;
    return reply;
}

Json::Value FakeUserCentre::routeMatch(const FakeApi::Seen& s) {
    Account* a = byToken(s.param("token"));
    if (!a) return ret(kRetTokenExpired, "token expired");
    for (auto& item : a->items) {
        if (item.cloudId != s.param("bmid") || item.kind != "navs" || item.deleted) continue;
        if (item.routeId.empty()) item.routeId = "R" + item.cloudId;
        Json::Value reply = ret(0);
        reply["response"] = item.routeId;
        return reply;
    }
    return ret(1, "no such route");
}

}  // namespace tools
