// The off-route branch of a pass on its own: how far and for how many fixes the vehicle must be
// off the route before a reroute starts, and which fixes count.

#include <gtest/gtest.h>

#include "naviengine/src/DataFetcher.h"
#include "naviengine/src/guidance/NaviControl.h"
#include "naviengine/src/guidance/NaviUtil.h"
#include "naviengine/src/guidance/Player.h"
#include "naviengine/src/model/Model.h"
#include "naviengine/src/session/NaviCore.h"
#include "naviengine/src/session/NaviSession.h"

namespace {

namespace ne = norvi::map::naviengine;

class OffRouteTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Requests the branch starts (server map matching) meet a closed local port at once.
        ne::DataFetcher::setUrlService("http://127.0.0.1:9/naviservice/");
        ne::DataFetcher::failurePauseMs = 0;
        ctrl_ = ne::NaviControl_t::allocEngineBlock(0);
        ctrl_->model = std::make_unique<ne::Model>();
        ctrl_->naviMode = ne::kNaviModeForeground;
        ctrl_->status = ne::kStatusGuiding;
        ctrl_->context = &states_;
        ctrl_->stateCallback = [](void* ctx, int state, const char*) {
            static_cast<std::vector<int>*>(ctx)->push_back(state);
            return 0;
        };
        clock_ = std::make_shared<ne::ManualNaviClock>();
        session_ = std::make_unique<ne::NaviSession>(ctrl_.get(), clock_);
    }
    void TearDown() override { session_.reset(); }

    // Two listed fixes `metres` apart on the ground.
    void moved(double metres) {
        const double y = 4830000;
        const double unit = ne::NaviUtil::Distance({12950000, y}, {12950100, y}) / 100.0;
        ctrl_->posCount = 2;
        ctrl_->posList[0].x = 12950000;
        ctrl_->posList[0].y = y;
        ctrl_->posList[1].x = 12950000 + metres / unit;
        ctrl_->posList[1].y = y;
        ctrl_->posList[0].locStatus = ctrl_->posList[1].locStatus = 0;
    }

    std::unique_ptr<ne::NaviControl_t> ctrl_;
    std::shared_ptr<ne::ManualNaviClock> clock_;
    std::unique_ptr<ne::NaviSession> session_;
    std::vector<int> states_;
};

TEST_F(OffRouteTest, FiveFixesCoveringFiveMetresStartAReroute) {
    struct Case {
        double metresPerFix;
        bool reroutes;
    };
    for (const Case c : {Case{1.06, true}, Case{0.94, false}}) {
        TearDown();  // a fresh session for each case
        SetUp();
        moved(c.metresPerFix);
        for (int i = 0; i < 5; ++i) ne::OffRouteBranch(*session_, 2);
        EXPECT_EQ(ctrl_->yawCount, 5);
        // Ground distances over a metre are good to a few centimetres.
        EXPECT_NEAR(ctrl_->yawDist, 5 * c.metresPerFix, 0.1);
        EXPECT_EQ(ctrl_->status == ne::kStatusRerouting, c.reroutes) << c.metresPerFix;
        EXPECT_EQ(states_,
                  c.reroutes ? std::vector<int>{ne::kStatusRerouting} : std::vector<int>{});
        TearDown();
        states_.clear();
    }
}

TEST_F(OffRouteTest, HeldFixesDoNotCountAndTheFirstFixForcesTheTrigger) {
    moved(3.0);
    for (int i = 0; i < 6; ++i) ne::OffRouteBranch(*session_, 1);
    EXPECT_EQ(ctrl_->yawCount, 0);
    EXPECT_EQ(ctrl_->yawDist, 0.0);
    EXPECT_TRUE(states_.empty());

    ctrl_->posCount = 1;  // the first fix after a start, pause or resume
    ne::OffRouteBranch(*session_, 2);
    EXPECT_EQ(ctrl_->status, ne::kStatusRerouting);
    EXPECT_TRUE(session_->forcedTrigger);
}

TEST_F(OffRouteTest, CruisingWithoutARouteNeverReroutes) {
    ctrl_->naviMode = ne::kNaviModeNone;
    moved(10.0);
    for (int i = 0; i < 8; ++i) ne::OffRouteBranch(*session_, 2);
    EXPECT_EQ(ctrl_->status, ne::kStatusGuiding);
    EXPECT_FALSE(session_->reroute.running());
}

}  // namespace

namespace {

int silent(void*, int, const char*) {
    return 1;  // always busy: prompts stay queued where the test can see them
}

TEST_F(OffRouteTest, HeadingAwayFromTheStartAsksForAUTurnEverySixteenSecondsInsteadOfRerouting) {
    ne::Model& m = *ctrl_->model;
    m.routePoints = {{12950000, 4830000}, {12950100, 4830000}};  // the route leaves eastwards
    m.startPoint = {12950000, 4830000};
    m.checkStartDirection = true;
    ctrl_->player = std::make_unique<ne::Player>(nullptr, silent, clock_);
    auto uturnPrompts = [&] {
        std::lock_guard lock(ne::PlayerMtx);
        int n = 0;
        for (const ne::Guid& g : ctrl_->player->queue) n += g.text == "请在前方适当位置掉头";
        return n;
    };
    moved(2.0);
    ctrl_->curFix.matchedPoint = {12950010, 4830000};
    ctrl_->curFix.cleanBearing = 270.0;  // westwards
    clock_->advance(100);
    for (int i = 0; i < 8; ++i) ne::OffRouteBranch(*session_, 2);
    EXPECT_EQ(uturnPrompts(), 1);
    EXPECT_EQ(ctrl_->status, ne::kStatusGuiding) << "no reroute while turning round";
    clock_->advance(16);
    ne::OffRouteBranch(*session_, 2);
    EXPECT_EQ(uturnPrompts(), 2);

    ctrl_->curFix.matchedPoint = {12950400, 4830000};  // beyond 200 m: the watch ends for good
    ne::OffRouteBranch(*session_, 2);
    EXPECT_FALSE(m.checkStartDirection);
    EXPECT_EQ(ctrl_->status, ne::kStatusRerouting);
    ctrl_->player.reset();
}

}  // namespace
