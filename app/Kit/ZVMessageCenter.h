#pragma once

#include <any>
#include <cstdint>

// A typed application message. Posted as the object of the notification "Zuvo.message"; it
// lives for the post only, so observers copy what they keep.
class ZVMessage {
  public:
    int32_t type() const { return type_; }
    void setType(int32_t type) { type_ = type; }
    const std::any& userInfo() const { return userInfo_; }
    void setUserInfo(std::any info) { userInfo_ = std::move(info); }

  private:
    int32_t type_ = 0;
    std::any userInfo_;
};

inline constexpr const char* kZVMessageNotification = "Zuvo.message";

struct ZVMessageCenter {
    static void postMessageWithType(int32_t type, std::any userInfo = {});
};
