#pragma once

// The guidance engine's callbacks as the guidance screen installs them. Each runs on an engine
// thread, copies what it was given and posts one notification on the main queue (object none);
// only the guidance screen observes them. The one piece of state shared with the engine is the
// speech-busy flag, which the prompt player polls.

#include <json/value.h>

#include "naviengine/src/guidance/NaviTypes.h"

inline constexpr const char* kNotifyYawCallback = "notify.nav.yaw";
inline constexpr const char* kNotifyPlayTTS = "notify.nav.tts.play";
inline constexpr const char* kNotifyStopTTS = "notify.nav.tts.stop";
inline constexpr const char* kNotifyNaviInfoCallback = "notify.nav.info";
inline constexpr const char* kNotifyMapMatchCallback = "notify.nav.mapmatch";
inline constexpr const char* kNotifyArrivalCallback = "notify.nav.arrival";
inline constexpr const char* kNotifyStateCallback = "notify.nav.state";
inline constexpr const char* kNotifyJamSwitchCallback = "notify.nav.jam.switch";
inline constexpr const char* kNotifyJamGuidenceCallback = "notify.nav.jam.guidence";
inline constexpr const char* kNotifyTTSBgCallback = "notify.nav.tts.bgnotify";

inline constexpr const char* kNavCallBackError = "nav.error";
inline constexpr const char* kNavCallBackLocation = "nav.location";
inline constexpr const char* kNavCallBackNavinfo = "nav.info";
inline constexpr const char* kNavCallBackStateMsg = "nav.statemsg";
inline constexpr const char* kNavCallBackState = "nav.state";
inline constexpr const char* kNavCallBackJamlevel = "nav.jam.level";
inline constexpr const char* kNavCallBackJamDistance = "nav.jam.distance";
inline constexpr const char* kNavCallBackTTSText = "nav.tts.text";
inline constexpr const char* kNavCallBackNotiTTSText = "nav.tts.notiytext";

// The speech-busy flag: set by the prompt thread when it hands over a prompt, cleared on the
// main thread when that prompt ends however it ends. Atomic, as two threads share it.
bool isTTSPlaying();
void setIsTTSPlaying(bool playing);

// Whether the engine is still waiting for the first guidance update of a session.
bool isFirstNavInfo();
void setIsFirstNavInfo(bool first);

namespace navbridge {
namespace ne = norvi::map::naviengine;

int driveYawCallback(void* context, int* result);
int driveTTSCallback(void* context, int type, const char* text);
int driveNaviInfoCallback(void* context, ne::Location_info_t* fix, ne::_Nav_info_t* info);
int driveMapMatchCallback(void* context, ne::Location_info_t* fix);
int driveArrivalCallback(void* context, void* data);
int driveStateCallBack(void* context, int state, const char* message);
int driveTrafficJamSwitchCallback(void* context, int* data);
int driveTrafficGuidanceCallback(void* context, int jamLevel, int jamDistance);
int driveTTSBckgCallback(void* context, int type, const char* text, ne::_Nav_info_t info);
int routeInfoPBCallback(void* context, void* route);

// A fix as the "nav.location" user info carries it (its numeric fields), and back.
Json::Value boxLocation(const ne::Location_info_t& fix);
ne::Location_info_t unboxLocation(const Json::Value& box);

// The engine's speech requests.
enum TTSType { kTTSSpeak = 0, kTTSBusy = 4, kTTSStop = 5 };
// Smallest coordinate a matched fix must reach on both axes to be shown.
inline constexpr double kMinMatchedCoordinate = 0.00001;

}  // namespace navbridge
