#include "platform/phone/Telephony.h"

#include <json/value.h>

#include <mutex>

#include "platform/ns/Record.h"
#include "platform/ns/Sandbox.h"
#include "platform/phone/OnMain.h"

namespace platform::telephony {
namespace {

struct State {
    std::mutex mutex;
    std::optional<Carrier> carrier;
    CallCenter::Handler handler;
    std::vector<Call> calls;
};

State& state() {
    static State* s = [] {
        platform::test::Sandbox::registerReset("telephony", [] { test::reset(); });
        return new State();
    }();
    return *s;
}

}  // namespace

const char* callStateName(CallState state) {
    switch (state) {
        case CallState::kDialing:
            return "dialing";
        case CallState::kIncoming:
            return "incoming";
        case CallState::kConnected:
            return "connected";
        case CallState::kDisconnected:
            return "disconnected";
    }
    return "unknown";
}

std::optional<Carrier> subscriberCarrier() {
    std::lock_guard lock(state().mutex);
    return state().carrier;
}

CallCenter& CallCenter::sharedInstance() {
    static CallCenter center;
    return center;
}

void CallCenter::setCallEventHandler(Handler handler) {
    std::lock_guard lock(state().mutex);
    state().handler = std::move(handler);
}

std::vector<Call> CallCenter::currentCalls() const {
    std::lock_guard lock(state().mutex);
    return state().calls;
}

namespace test {

void setCarrier(std::optional<Carrier> carrier) {
    std::lock_guard lock(state().mutex);
    state().carrier = std::move(carrier);
}

void callEvent(const std::string& id, CallState callState) {
    detail::onMain([id, callState] {
        Call call{id, callState};
        CallCenter::Handler handler;
        {
            auto& s = state();
            std::lock_guard lock(s.mutex);
            std::erase_if(s.calls, [&](const Call& c) { return c.id == id; });
            if (callState != CallState::kDisconnected) s.calls.push_back(call);
            handler = s.handler;
        }
        Json::Value data(Json::objectValue);
        data["id"] = id;
        data["state"] = callStateName(callState);
        Record::add("telephony.call", data);
        if (handler) handler(call);
    });
}

void reset() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.carrier.reset();
    s.handler = nullptr;
    s.calls.clear();
}

}  // namespace test
}  // namespace platform::telephony
