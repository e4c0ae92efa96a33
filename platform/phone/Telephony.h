#pragma once

// The phone side of the device: the carrier and call events. Nothing rings headless; tests
// set the carrier and inject calls, and every event is recorded ("telephony.call").
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform::telephony {

struct Carrier {
    std::string name;
    std::string mobileCountryCode;  // "460"
    std::string mobileNetworkCode;  // "00"
    std::string isoCountryCode;     // "cn"
};

enum class CallState { kDialing, kIncoming, kConnected, kDisconnected };
const char* callStateName(CallState state);

struct Call {
    std::string id;
    CallState state = CallState::kDialing;
};

// The SIM's carrier; none without a SIM (the default).
std::optional<Carrier> subscriberCarrier();

class CallCenter {
  public:
    using Handler = std::function<void(const Call&)>;
    static CallCenter& sharedInstance();
    // Called on main for every call event.
    void setCallEventHandler(Handler handler);
    // Calls not yet disconnected.
    std::vector<Call> currentCalls() const;

  private:
    CallCenter() = default;
};

namespace test {
void setCarrier(std::optional<Carrier> carrier);
// Delivers on main (at once when called there).
void callEvent(const std::string& id, CallState state);
void reset();
}  // namespace test

}  // namespace platform::telephony
