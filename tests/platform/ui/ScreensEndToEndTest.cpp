// Whole screens on the manual clock at 320 x 568, scale 2: a key-frame animation, a snapshot
// with text, a stretch-capped background and GL pixels, and a long press.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/Image.h"
#include "platform/ns/Files.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Layer.h"
#include "tests/platform/ui/ScreenScene.h"
#include "tests/platform/ui/UiFixture.h"

namespace ui {
namespace {

using ScreensEndToEnd = testing::UiTest;

struct StopLog : AnimationDelegate {
    std::vector<std::pair<std::string, bool>> stops;
    void animationDidStop(Animation& a, bool finished) override {
        stops.emplace_back(a.values["name"].asString(), finished);
    }
};

std::shared_ptr<KeyframeAnimation> popIn(const std::string& name, std::shared_ptr<StopLog> log) {
    auto a = KeyframeAnimation::make("transform");
    for (double s : {0.1, 1.2, 0.9, 1.0}) a->keyValues.push_back(Transform3D::scale(s, s, 1));
    a->keyTimes = {0, 0.5, 0.8, 1};
    a->duration = 0.3;
    a->values["name"] = name;
    a->delegate = log;
    return a;
}

TEST_F(ScreensEndToEnd, Step3KeyframeTransformPacesScaleAndReportsHowItStopped) {
    auto scene = testing::buildScene();
    auto log = std::make_shared<StopLog>();
    Layer& layer = scene->button->layer();
    layer.add(popIn("pop", log), "pop");
    runFor(0.15);
    EXPECT_NEAR(layer.presentation().transform.m[0][0], 1.2, 1e-6);
    EXPECT_NEAR(layer.presentation().transform.m[1][1], 1.2, 1e-6);
    runFor(0.09);  // 0.8 of the way: 0.9
    EXPECT_NEAR(layer.presentation().transform.m[0][0], 0.9, 1e-6);
    runFor(0.06);
    EXPECT_EQ(log->stops, (std::vector<std::pair<std::string, bool>>{{"pop", true}}));

    layer.add(popIn("first", log), "pop");
    runFor(0.1);
    layer.add(popIn("second", log), "pop");  // replaces the first under the same key
    runFor(0.3);
    EXPECT_EQ(log->stops, (std::vector<std::pair<std::string, bool>>{
                              {"pop", true}, {"first", false}, {"second", true}}));
    EXPECT_TRUE(layer.presentation().transform.isIdentity());
}

// How many pixels of the colour lie inside and outside a frame (in points) of the image.
std::pair<int, int> colourCount(const gfx::Image& image, gfx::Argb colour, const Rect& frame,
                                int tol) {
    int in = 0, out = 0;
    const double s = image.scale();
    for (int y = 0; y < image.pixelHeight(); ++y) {
        for (int x = 0; x < image.pixelWidth(); ++x) {
            const gfx::Argb p = image.pixel(x, y);
            bool same = true;
            for (int shift = 0; shift < 32; shift += 8) {
                same = same &&
                       std::abs(int((p >> shift) & 0xFF) - int((colour >> shift) & 0xFF)) <= tol;
            }
            if (!same) continue;
            (frame.contains({(x + 0.5) / s, (y + 0.5) / s}) ? in : out)++;
        }
    }
    return {in, out};
}

TEST_F(ScreensEndToEnd, Step4SnapshotShowsTextCappedBackgroundAndGlPixels) {
    auto scene = testing::buildScene();
    ASSERT_TRUE(testing::drawGlFrame(*scene->gl));
    const std::string path = sandbox_.root() + "/screen.png";
    ASSERT_TRUE(scene->window->writeSnapshot(path));
    auto image = gfx::Image::fromFile(path, 2);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->pixelWidth(), 640);
    ASSERT_EQ(image->pixelHeight(), 1136);

    const auto [textIn, textOut] =
        colourCount(*image, testing::kTextColor, testing::kCaptionFrame, 0);
    EXPECT_GT(textIn, 200);
    EXPECT_EQ(textOut, 0);

    // The caps keep their 8 points at the button's ends; the middle stretches between them.
    const Rect b = testing::kButtonFrame;
    const int y = int((b.midY()) * 2);
    EXPECT_EQ(image->pixel(int(b.x * 2) + 2, y), testing::kCapColor);
    EXPECT_EQ(image->pixel(int((b.x + testing::kCapPoints) * 2) - 2, y), testing::kCapColor);
    EXPECT_EQ(image->pixel(int((b.x + testing::kCapPoints) * 2) + 2, y), testing::kMiddleColor);
    EXPECT_EQ(image->pixel(int(b.midX() * 2), y), testing::kMiddleColor);
    EXPECT_EQ(image->pixel(int(b.maxX() * 2) - 2, y), testing::kCapColor);
    EXPECT_EQ(image->pixel(int(b.maxX() * 2) + 2, y), 0xFFFFFFFFu);

    // The GL frame lands on its view's frame, the right way up.
    const Rect g = testing::kGlFrame;
    EXPECT_EQ(image->pixel(int(g.x * 2) + 4, int(g.y * 2) + 4), testing::kGlCorner);
    EXPECT_EQ(image->pixel(int(g.maxX() * 2) - 4, int(g.maxY() * 2) - 4), testing::kGlClear);
    EXPECT_EQ(image->pixel(int(g.maxX() * 2) + 4, int(g.maxY() * 2) - 4), 0xFFFFFFFFu);
    const auto [glIn, glOut] = colourCount(*image, testing::kGlClear, g, 0);
    EXPECT_EQ(glIn, int(g.width * g.height * 4 * 3 / 4));
    EXPECT_EQ(glOut, 0);
}

TEST_F(ScreensEndToEnd, Step5LongPressNeedsHalfASecondWithoutMoving) {
    auto scene = testing::buildScene();
    int began = 0;
    auto press = std::make_shared<LongPressGestureRecognizer>([&](GestureRecognizer& r) {
        if (r.state() == GestureState::kBegan) ++began;
    });
    press->allowableMovement = 5;  // the map's limit
    // A label takes no touches until asked to, as on the phone.
    scene->caption->setUserInteractionEnabled(true);
    scene->caption->addGestureRecognizer(press);
    Window& w = *scene->window;
    const Point at = testing::kCaptionFrame.center();

    w.touch(TouchPhase::kBegan, {at}, now());
    runFor(0.49);
    EXPECT_EQ(began, 0);
    runFor(0.01);
    EXPECT_EQ(began, 1);
    w.touch(TouchPhase::kEnded, {at}, now());
    EXPECT_EQ(press->state(), GestureState::kPossible);

    w.touch(TouchPhase::kBegan, {at}, now());
    runFor(0.2);
    w.touch(TouchPhase::kMoved, {{at.x + 6, at.y}}, now());
    EXPECT_EQ(press->state(), GestureState::kFailed);
    runFor(1);
    w.touch(TouchPhase::kEnded, {{at.x + 6, at.y}}, now());
    EXPECT_EQ(began, 1);
}

}  // namespace
}  // namespace ui
