#include "tools/fakeapi/FakeApi.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <chrono>

#include "platform/ns/Digest.h"
#include "platform/ns/Files.h"

namespace tools {
namespace {

// Whether the decoded parameters carry the signature the servers compute.
bool signatureHolds(const std::string& path, const std::multimap<std::string, std::string>& params,
                    const std::string& appKey) {
    auto sign = params.find("sign");
    if (sign == params.end()) return false;
    std::string text = path;
    for (const auto& [k, v] : params)  // a multimap keeps its keys in byte order
        if (k != "sign") text += k + v;
    std::string hex = ns::digest::md5Hex(text + appKey);
    for (char& c : hex) c = char(std::toupper(static_cast<unsigned char>(c)));
    return hex == sign->second;
}

}  // namespace

std::string FakeApi::Seen::param(const std::string& key) const {
    auto it = params.find(key);
    return it == params.end() ? std::string() : it->second;
}

FakeApi::FakeApi() : server_(std::make_unique<httplib::Server>()) {
    // One request per connection: a kept-alive socket would hold the stop for its idle time.
    server_->set_keep_alive_max_count(1);
    auto handler = [this](const httplib::Request& req, httplib::Response& res) { serve(req, res); };
    server_->Get(".*", handler);
    // The server library reads a form body itself only up to 8 KB and answers 413 beyond it; the
    // hosts faked here take any size (a long drive's track is far more), so every POST body is
    // read here and its form fields decoded as the library would.
    server_->Post(".*", [this](const httplib::Request& req, httplib::Response& res,
                               const httplib::ContentReader& read) {
        httplib::Request full = req;
        bool whole = true;
        if (req.is_multipart_form_data()) {
            std::vector<httplib::MultipartFormData> parts;
            whole = read(
                [&](const httplib::MultipartFormData& part) {
                    parts.push_back(part);
                    return true;
                },
                [&](const char* data, size_t size) {
                    parts.back().content.append(data, size);
                    return true;
                });
            for (auto& part : parts) full.files.emplace(part.name, std::move(part));
        } else {
            whole = read([&](const char* data, size_t size) {
                full.body.append(data, size);
                return true;
            });
            if (req.get_header_value("Content-Type")
                    .rfind("application/x-www-form-urlencoded", 0) == 0)
                httplib::detail::parse_query_text(full.body, full.params);
        }
        if (!whole) {
            res.status = 400;
            return;
        }
        serve(full, res);
    });
}

FakeApi::~FakeApi() {
    stop();
}

bool FakeApi::start() {
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) return false;
    return serving_.start(*server_);
}

void FakeApi::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        released_.notify_all();
    }
    serving_.stop();
}

std::string FakeApi::base() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

void FakeApi::script(const std::string& path, Reply reply) {
    std::lock_guard lock(mutex_);
    scripts_[path].push_back(std::move(reply));
}

void FakeApi::scriptAll(const std::string& path, std::vector<Reply> replies) {
    for (auto& r : replies) script(path, std::move(r));
}

void FakeApi::requireSignature(const std::string& appKey, const std::string& path) {
    std::lock_guard lock(mutex_);
    signingKeys_[path] = appKey;
}

void FakeApi::clearScripts() {
    std::lock_guard lock(mutex_);
    scripts_.clear();
}

void FakeApi::unscript(const std::string& path) {
    std::lock_guard lock(mutex_);
    scripts_.erase(path);
}

std::vector<FakeApi::Seen> FakeApi::seen() const {
    std::lock_guard lock(mutex_);
    return seen_;
}

std::vector<FakeApi::Seen> FakeApi::seen(const std::string& path) const {
    std::vector<Seen> out;
    for (auto& s : seen())
        if (s.path == path) out.push_back(s);
    return out;
}

void FakeApi::clearSeen() {
    std::lock_guard lock(mutex_);
    seen_.clear();
    ++seenGeneration_;
}

int FakeApi::holding() const {
    std::lock_guard lock(mutex_);
    return holding_;
}

int FakeApi::heldTotal() const {
    std::lock_guard lock(mutex_);
    return heldTotal_;
}

void FakeApi::release() {
    std::lock_guard lock(mutex_);
    ++releaseGeneration_;
    released_.notify_all();
}

void FakeApi::setOnChange(std::function<void()> fn) {
    std::lock_guard lock(mutex_);
    onChange_ = std::move(fn);
}

void FakeApi::serve(const httplib::Request& req, httplib::Response& res) {
    size_t index = 0;
    uint64_t generation = 0;
    answer(req, res, index, generation);
    std::lock_guard lock(mutex_);
    if (generation == seenGeneration_ && index < seen_.size()) seen_[index].status = res.status;
}

void FakeApi::answer(const httplib::Request& req, httplib::Response& res, size_t& index,
                     uint64_t& generation) {
    Reply reply;
    bool scripted = false;
    Answerer answerer;
    Seen asked;
    {
        std::unique_lock lock(mutex_);
        Seen s{req.method, req.path, req.target, {}, req.body, {}, 0, {}};
        for (const auto& [k, v] : req.params) s.params.emplace(k, v);
        // Multipart forms reach the server parsed, with an empty body: keep their fields too.
        for (const auto& [k, part] : req.files) {
            s.params.emplace(k, part.content);
            if (!part.filename.empty()) s.fileNames.emplace(k, part.filename);
        }
        for (const auto& [k, v] : req.headers) s.headers[k] = v;
        asked = s;
        seen_.push_back(std::move(s));
        index = seen_.size() - 1;
        generation = seenGeneration_;
        answerer = answerer_;
        auto key = signingKeys_.find(req.path);
        if (key != signingKeys_.end() &&
            !signatureHolds(req.path, seen_.back().params, key->second)) {
            if (onChange_) onChange_();
            lock.unlock();
            res.status = 403;
            res.set_content(R"({"code":403})", "application/json");
            return;
        }
        auto it = scripts_.find(req.path);
        if (it != scripts_.end() && !it->second.empty()) {
            reply = it->second.front();
            if (it->second.size() > 1) it->second.pop_front();
            scripted = true;
        }
        if (onChange_) onChange_();
        if (scripted && reply.hold) {
            ++holding_;
            ++heldTotal_;
            if (onChange_) onChange_();
            const uint64_t generation = releaseGeneration_;
            released_.wait(lock, [&] { return stopping_ || releaseGeneration_ != generation; });
            --holding_;
        }
    }
    if (!scripted && answerer) {
        if (auto answer = answerer(asked)) reply = std::move(*answer), scripted = true;
    }
    if (!scripted) {
        res.status = 404;
        res.set_content("{\"error\":\"no reply scripted\"}", "application/json");
        return;
    }
    if (reply.delaySeconds > 0)
        std::this_thread::sleep_for(std::chrono::duration<double>(reply.delaySeconds));
    res.status = reply.status;
    if (reply.cut || reply.cutAt >= 0) {
        auto body = std::make_shared<std::string>(reply.body);
        const size_t sent =
            reply.cutAt >= 0 ? std::min(body->size(), size_t(reply.cutAt)) : body->size() / 2;
        res.set_content_provider(body->size(), reply.contentType,
                                 [body, sent](size_t offset, size_t, httplib::DataSink& sink) {
                                     if (offset != 0 || sent == 0) return false;
                                     sink.write(body->data(), sent);
                                     return true;
                                 });
        return;
    }
    res.set_content(reply.body, reply.contentType);
}

void FakeApi::setAnswerer(Answerer answerer) {
    std::lock_guard lock(mutex_);
    answerer_ = std::move(answerer);
}

void FakeApi::installCannedReplies() {
    // The log collector takes every upload; the loggers' configuration keeps the defaults.
    script("/pv.gif", {200, "", "image/gif"});
    script("/EvaluateService/traffic/road",
           {200, R"({"response":{"updateInterval":86400,"dataCollect":{}}})"});
    script("/tips/tip",
           {200,
            R"({"code":0,"response":{"results":["t,天安门","x,北京站,北京,东城","c,北京南站"]}})"});
    script(
        "/enginev2/weather",
        {200,
         R"(_({"ret":0,"response":{"weather":"小雪","weatherClass":"snow","minTemperature":"-6",)"
         R"("maxTemperature":"1","wind":"北风3-4级","carWashIndex":"不宜","city":"北京",)"
         R"("date":"2013-06-01"}}))"});
    script("/engine/api/regeocoder/json",
           {200, R"({"status":"ok","response":{"data":[{"address":"北京市东城区东长安街",)"
                 R"("province":"北京市","city":"北京市","district":"东城区"}]}})"});
    script(
        "/contentservice/appversion/iphone.json",
        {200,
         R"({"versionName":"5.4.0","versionCode":"540","updatetime":"2013-06-01","size":"18.2M",)"
         R"("changeLog":["路况更新更快","修正已知问题"],"url":"http://www.zuvomap.com/download","more":""})"});
    // Opinions and crash reports are taken; the driving record comes back with the user's totals.
    script("/feedbackserver", {200, R"({"ret":0})"});
    script("/crashserver", {200, R"({"ret":0})"});
    script("/usercenter/navsync",
           {200, R"({"ret":0,"response":{"totalDistance":128000,"totalSavedTime":5400,)"
                 R"("totalDistanceRank":0.62}})"});
    script(kRecommendPagePath, {200, recommendPageText(), "text/html; charset=utf-8"});
}

std::string FakeApi::recommendPageText() {
    return "精品推荐\n路书：记下每一次出行\n停车宝：找到附近的车位";
}

bool FakeApi::writeOverrideFile(const std::string& documentsFolder) const {
    // Replaced, never written through: a FIFO or a folder found in its place is refused at once.
    return ns::files::writeAtomically(documentsFolder + "/ServerUrlConfig.plist",
                                      overrideFileText());
}

std::string FakeApi::overrideFileText() const {
    const std::string b = base();
    const std::pair<const char*, std::string> entries[] = {
        {"APIEngineHost", b},
        {"SearchEngineHost", b},
        {"GeocodingHost", b},
        {"MapSiteHost", b},
        {"MapDataHost", b},
        {"LogCollectorHost", b},
        {"EngineConfigHost", b},
        {"ImageStoreHost", b},
        {"RouteSearch", b + "/navi/"},
        {"UpdateCheck", b + "/contentservice/appversion/iphone.json"},
        {"Rate", b + "/mobilenotify/notify/rate"},
    };
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
    for (const auto& [key, value] : entries)
        text += "  <key>" + std::string(key) + "</key>\n  <string>" + value + "</string>\n";
    text += "</dict>\n</plist>\n";
    return text;
}

}  // namespace tools
