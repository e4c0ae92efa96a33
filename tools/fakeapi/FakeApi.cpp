#include "tools/fakeapi/FakeApi.h"

#include <httplib.h>

#include <chrono>
#include <fstream>

namespace tools {

std::string FakeApi::Seen::param(const std::string& key) const {
    auto it = params.find(key);
    return it == params.end() ? std::string() : it->second;
}

FakeApi::FakeApi() : server_(std::make_unique<httplib::Server>()) {
    // One request per connection: a kept-alive socket would hold the stop for its idle time.
    server_->set_keep_alive_max_count(1);
    auto handler = [this](const httplib::Request& req, httplib::Response& res) { serve(req, res); };
    server_->Get(".*", handler);
    server_->Post(".*", handler);
}

FakeApi::~FakeApi() {
    stop();
}

bool FakeApi::start() {
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) return false;
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // Stopping a server that has not entered its accept loop is lost; wait until it has.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!server_->is_running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    return server_->is_running();
}

void FakeApi::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        released_.notify_all();
    }
    server_->stop();
    if (thread_.joinable()) thread_.join();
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
    Reply reply;
    bool scripted = false;
    Answerer answerer;
    Seen asked;
    {
        std::unique_lock lock(mutex_);
        Seen s{req.method, req.path, req.target, {}, req.body, {}};
        for (const auto& [k, v] : req.params) s.params.emplace(k, v);
        // Multipart forms reach the server parsed, with an empty body: keep their fields too.
        for (const auto& [k, part] : req.files) s.params.emplace(k, part.content);
        for (const auto& [k, v] : req.headers) s.headers[k] = v;
        asked = s;
        seen_.push_back(std::move(s));
        answerer = answerer_;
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
    if (reply.cut) {
        auto body = std::make_shared<std::string>(reply.body);
        res.set_content_provider(body->size(), reply.contentType,
                                 [body](size_t offset, size_t, httplib::DataSink& sink) {
                                     if (offset == 0) sink.write(body->data(), body->size() / 2);
                                     return offset == 0;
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
    script(
        "/tips/tip",
        {200,
         R"({"code":0,"response":{"results":["t,天安门","x,北京站,d1,北京,东城","c,北京南站"]}})"});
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
}

bool FakeApi::writeOverrideFile(const std::string& documentsFolder) const {
    const std::string b = base();
    const std::pair<const char*, std::string> entries[] = {
        {"APIEngineHost", b},
        {"SearchEngineHost", b},
        {"GeocodingHost", b},
        {"MapSiteHost", b},
        {"RouteSearch", b + "/navi/"},
        {"UpdateCheck", b + "/contentservice/appversion/iphone.json"},
        {"Rate", b + "/mobilenotify/notify/rate"},
    };
    std::ofstream out(documentsFolder + "/ServerUrlConfig.plist", std::ios::trunc);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
    for (const auto& [key, value] : entries)
        out << "  <key>" << key << "</key>\n  <string>" << value << "</string>\n";
    out << "</dict>\n</plist>\n";
    return bool(out);
}

}  // namespace tools
