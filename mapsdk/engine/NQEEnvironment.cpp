#include "mapsdk/engine/NQEEnvironment.h"

#include <mutex>

#include "mapengine/map/view/MapClock.h"
#include "mapengine/utility/utils/Logger.h"
#include "platform/net/Request.h"
#include "platform/ns/Clock.h"
#include "platform/ns/HomeFolders.h"
#include "platform/ns/Log.h"
#include "platform/ns/LogLevel.h"

VodizIva::FetchReply NQEEnvironment::fetch(const VodizIva::FetchRequest& request) {
    VodizIva::FetchReply reply;
    auto r = net::Request::create(request.url);
    // The engine's time-out is for the whole transfer; the platform's is for a stall, and its
    // whole transfer ends after so many of them.
    r->setTimeout(request.timeoutSeconds / net::Request::kDeadlinePerTimeout);
    r->setMaxResponseBytes(request.maxReplyBytes);
    r->setRejectsLongerBody(true);
    // An empty value means "no such header", as it does to the engine's own client.
    for (const auto& [name, value] : request.headers)
        if (!value.empty()) r->addRequestHeader(name, value);
    if (request.post) {
        r->setMethod("POST");
        r->setBody(net::Bytes(request.fields.begin(), request.fields.end()));
        r->setContentType("application/x-www-form-urlencoded");
    }
    // A status alone does not make a reply: a transfer cut or capped after its headers has one,
    // and its body is only part of the resource. Statuses the server did answer (404 and the
    // like) finish without an error and pass through.
    if (!r->startSynchronous(request.cancelled)) return reply;
    if (request.cancelled && request.cancelled()) return reply;
    reply.status = r->status();
    const net::Bytes& data = r->responseData();
    reply.body.assign(data.begin(), data.end());
    for (const auto& [name, value] : r->responseHeaders()) reply.headers.emplace(name, value);
    return reply;
}

long long NQEEnvironment::currentTimeMillis() {
    return ns::Clock::nowMs();
}

bool NQEEnvironment::clockIsManual() {
    return ns::Clock::isManual();
}

std::string NQEEnvironment::serviceAddress(const std::string& name) {
    std::lock_guard<std::mutex> g(mutex_);
    auto it = addresses_.find(name);
    return it == addresses_.end() ? std::string() : it->second;
}

void NQEEnvironment::setServiceAddress(const std::string& name, std::string address) {
    while (!address.empty() && address.back() == '/') address.pop_back();
    std::lock_guard<std::mutex> g(mutex_);
    if (address.empty())
        addresses_.erase(name);
    else
        addresses_[name] = std::move(address);
}

namespace {

struct HeldOwnFolder : VodizIva::OwnFolder {
    std::unique_ptr<ns::paths::HeldFolder> held;
};

}  // namespace

std::unique_ptr<VodizIva::OwnFolder> NQEEnvironment::ownFolder(const std::string& folder,
                                                               std::string* why) {
    auto own = std::make_unique<HeldOwnFolder>();
    own->held = ns::paths::HeldFolder::open(folder, why);
    if (!own->held) return nullptr;
    own->path = own->held->path();
    return own;
}

std::shared_ptr<NQEEnvironment> NQEEnvironment::installIfAbsent() {
    static std::mutex m;
    std::lock_guard<std::mutex> g(m);
    std::shared_ptr<VodizIva::Env> current = VodizIva::Env::installed();
    if (!current) {
        auto mine = std::make_shared<NQEEnvironment>();
        // The engine's gestures and timers wait for the platform's time: on a manual clock
        // they wait for it to move, not for as many real milliseconds to pass, which a script
        // running frames faster than real time would outrun (a tap never reported).
        ns::ManualClock::setMoveHook([] { mapengine::MapClock::wakeWaiters(); });
        // The engine's lines go to the application's log. Its info is trace there, written
        // only when debug lines are asked for, so that it fills neither a terminal nor what a
        // test reads of the log.
        zedor::utils::logger::setWriter([](int level, const std::string& line) {
            using L = zedor::utils::logger;
            if (level < L::LEVEL_WARN && ns::logLevel() > ns::Log::Level::kDebug) return;
            ns::Log::write(level >= L::LEVEL_ERROR  ? ns::Log::Level::kError
                           : level >= L::LEVEL_WARN ? ns::Log::Level::kWarning
                                                    : ns::Log::Level::kDebug,
                           line);
        });
        VodizIva::Env::install(mine);
        mapengine::MapClock::wakeWaiters();
        return mine;
    }
    return std::dynamic_pointer_cast<NQEEnvironment>(current);
}
