#pragma once

// The per-fix guidance decision: turns a matched fix into the guidance state handed to the
// application (on or off the route, distances, time to the end, turn, names, progress, arrow,
// map and camera states, junction picture) and queues the prompts that are due. Runs on the
// core thread with ctrlMutex and dataMutex held.

#include <functional>
#include <string>
#include <vector>

#include "naviengine/src/guidance/NaviTypes.h"

namespace norvi::map::naviengine {

class Model;
class Player;
struct NaviPoint;

// The session state code as the decision receives it (NaviControl_t::status).
using Navi_status_t = int;

class NaviInfoGenerator {
  public:
    // Pass kinds.
    static constexpr int kPassOrdinary = 0;
    static constexpr int kPassResumeInit = 1;
    static constexpr int kPassStartInit = 2;
    static constexpr int kPassStartedOrResumed = 3;

    static constexpr int kIdleReminderSeconds = 180;
    static constexpr int kIdleReminderMinMetres = 3000;
    static constexpr int kPictureMaxMetres = 500;
    static constexpr int kShortRouteMs = 200000;

    NaviInfoGenerator();

    int Generate(Model* model, Player* player, Location_info_t& fix, _Nav_info_t& info,
                 Navi_status_t status, int passKind);
    // Share of the stretch between the last and the next manoeuvre already driven, 0 to 1; 0 for
    // a stretch of no length.
    static float RouteProgress(int distToNaviPoint, double stretch);
    // Time estimate to the destination in milliseconds, standing at `at` on route link
    // `linkIndex`: links with the route's traffic are timed by its length and speed (the part
    // of the current link still ahead too), the others by their own travel time.
    int EstimateTimeToEnd(const Model& model, int linkIndex, const _Point_t& at) const;

    std::string picFolder;
    // Seconds since 1970; the session installs its clock.
    std::function<long()> now;

    // Kept for the process, not for one engine: between fixes and between guidance sessions
    // (one session guides at a time), so a new route's first idle reminder counts from the last
    // prompt spoken, whichever route spoke it. The prompt time starts at the first pass of all
    // (`promptTimeStarted`).
    static inline bool promptTimeStarted = false;
    static inline long lastPromptTime = 0;
    static inline int lastPromptLen = 0;
    static inline int lastNaviIdx = 0;
    // The U-turn watch: a pending U-turn on uturnLink (the model keeps the count).
    bool uturnPending = false;
    LineKey uturnLink;

  private:
    // Metres from shape point i to the end of the route, summed once per route.
    double restOfRoute(const Model& model, int i);
    // Hands the arrival to the player the first time the destination is reached; false when
    // it already has it.
    bool takeArrival(Model& model, Player& player, _Nav_info_t& info, const char* logLine);
    void trafficAndCameras(Model& model, Player* player, const Location_info_t& fix,
                           _Nav_info_t& info, const NaviPoint& np);
    std::vector<double> rest_;
    const void* restFor_ = nullptr;
    _Point_t restFirst_, restLast_;
};

}  // namespace norvi::map::naviengine
