#include "speech/NVMRequest.h"

#include <cctype>
#include <cstdio>

#include "platform/net/Request.h"

std::shared_ptr<NVMRequest> NVMRequest::initWithURLandName(
    const std::string& url, const std::string& name, int32_t sequenceNo,
    const std::string& startTime, int32_t voiceLength, const std::string& scene,
    const std::string& sparam, std::vector<uint8_t> postData, int32_t channelType) {
    auto r = std::make_shared<NVMRequest>();
    r->strURL = url;
    r->strName = name;
    r->sequence_no = sequenceNo;
    r->start_time = startTime;
    r->voice_length = voiceLength;
    r->imei_no = startTime;
    r->scene = scene;
    r->sparam = sparam;
    r->postData = std::move(postData);
    r->channel_Type = channelType;
    return r;
}

std::string NVMRequest::wireStartTime(const std::string& startTime) {
    std::string out;
    for (char c : startTime)
        if (c != '-' && c != ':' && c != ' ') out += c;
    return out;
}

std::string NVMRequest::escapeSceneParam(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_') {
            out += char(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

std::string NVMRequest::requestURL() const {
    std::string url = strURL;
    url += "area=0&base_no=&cancel=0";
    url += "&type_no=" + std::to_string(kVoiceTypeNo);
    url += "&result_amount=" + std::to_string(config.MAX_RESULT_AMOUNT);
    url += "&sequence_no=" + std::to_string(sequence_no);
    url += "&start_time=" + wireStartTime(start_time);
    url += "&imei_no=" + NVMSettingConfig::macMD5();
    url += "&voice_length=" + std::to_string(voice_length);
    url += "&v=2000";
    url += "&scene=" + scene;
    url += "&sparam=" + escapeSceneParam(sparam);
    return url;
}

std::vector<uint8_t> NVMRequest::body() const {
    if (sequence_no == 0) return {};
    static const std::string kPrefix = "voice_content=";
    std::vector<uint8_t> body(kPrefix.begin(), kPrefix.end());
    body.insert(body.end(), postData.begin(), postData.end());
    return body;
}

std::shared_ptr<net::Request> NVMRequest::getHttpRequest() const {
    auto request = net::Request::create(requestURL());
    request->setMethod("POST");
    request->setTimeout(config.connectionTimeoutSeconds());
    request->addRequestHeader("Content-Type", kVoiceContentType);
    if (sequence_no != 0) request->setBody(body());
    ns::Dictionary info(Json::objectValue);
    info["req_name"] = strName;
    info["req_count"] = "1";
    request->setUserInfo(info);
    return request;
}
