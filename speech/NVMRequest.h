#pragma once

// One package of a recognition: its URL with the query the service reads, and the body.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "speech/NVMSettingConfig.h"

namespace net {
class Request;
}

inline constexpr const char* kVoiceContentType = "application/x-norvi-voice,applcation/json";
inline constexpr int kVoiceTypeNo = 21088;

class NVMRequest {
  public:
    static std::shared_ptr<NVMRequest> initWithURLandName(
        const std::string& url, const std::string& name, int32_t sequenceNo,
        const std::string& startTime, int32_t voiceLength, const std::string& scene,
        const std::string& sparam, std::vector<uint8_t> postData, int32_t channelType);

    // The client request for the stored fields, as the first attempt ("req_count" "1").
    std::shared_ptr<net::Request> getHttpRequest() const;
    // The full URL: POST_URL followed by the query.
    std::string requestURL() const;
    // The body: "voice_content=" and the speex frames, none for the empty first package.
    std::vector<uint8_t> body() const;

    // "start_time" as it travels: the start time's digits only.
    static std::string wireStartTime(const std::string& startTime);
    // The scene parameter escaped as the service reads it: only letters, digits and "-._"
    // stay, everything else is %XX of its UTF-8 bytes.
    static std::string escapeSceneParam(const std::string& text);

    std::string strName;
    std::string strURL;
    std::vector<uint8_t> postData;
    int32_t sequence_no = 0;
    std::string start_time;
    int32_t voice_length = 0;
    std::string imei_no;
    std::string scene;
    std::string sparam;
    NVMSettingConfig config;
    int32_t channel_Type = 0;
};
