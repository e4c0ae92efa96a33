// The favourite star, the naming pop-up and the empty-list picture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common/Log/WebLogger.h"
#include "Common/Model/ZVFavourite.h"
#include "Common/UI/QMToastView.h"
#include "app/Favourites/ZVCollectView.h"
#include "app/Favourites/ZVFavorCartoonView.h"
#include "app/Favourites/ZVFavouriteRenameView.h"
#include "app/Kit/ZVAlertView.h"
#include "app/Kit/ZVKitHelpers.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "tests/app/Kit/KitFixture.h"

namespace {

class Widgets : public kit::testing::KitTest {
  protected:
    Widgets() {
        ui::Keyboard::reset();
        WebLogger::sharedInstance().reset();
    }
    ~Widgets() override { ui::Keyboard::reset(); }
    static size_t events(int event) { return WebLogger::ZuvoLogger().logsWithEvent(event).size(); }
};

// ---- the star

using Star = Widgets;

TEST_F(Star, YellowStarCoversTheWhiteOneWhenFavouredAndHidesBelowItWhenNot) {
    auto star = std::make_shared<ZVCollectView>(ui::Rect{0, 0, 38, 50});
    star->setOffsetX(-3);
    star->layoutIfNeeded();
    const ui::Rect white{0, 9, 32, 32};
    EXPECT_EQ(star->whiteView().frame(), white);
    EXPECT_EQ(star->frontView().frame(), white);  // the empty front picture is a star's size
    EXPECT_EQ(star->yellowView().frame(), (ui::Rect{0, 41, 32, 32}));
    EXPECT_TRUE(star->clipsToBounds());
    EXPECT_FALSE(star->isFavored());

    star->changeToYellowAnimate(false, {});
    EXPECT_TRUE(star->isFavored());
    EXPECT_EQ(star->yellowView().frame(), white);
    star->setFavored(false, false);
    EXPECT_FALSE(star->isFavored());
    EXPECT_EQ(star->yellowView().frame(), (ui::Rect{0, 41, 32, 32}));

    // A new shift moves the stars at the next layout and keeps the state.
    star->changeToYellowAnimate(false, {});
    star->setOffsetY(2);
    star->layoutIfNeeded();
    EXPECT_EQ(star->whiteView().frame(), (ui::Rect{0, 11, 32, 32}));
    EXPECT_EQ(star->yellowView().frame(), (ui::Rect{0, 11, 32, 32}));
}

TEST_F(Star, AnimatedChangeFinishesOnlyAfterItsSlideAndHoldsOffTouchesMeanwhile) {
    struct Case {
        bool animated;
        bool toYellow;
    };
    for (Case c : {Case{false, true}, Case{false, false}, Case{true, true}, Case{true, false}}) {
        SCOPED_TRACE(std::to_string(c.animated) + std::to_string(c.toYellow));
        auto star = std::make_shared<ZVCollectView>(ui::Rect{0, 0, 38, 50});
        window_->addSubview(star);
        star->setFavored(!c.toYellow, false);
        int finished = 0;
        auto done = [&] { ++finished; };
        if (c.toYellow) {
            star->changeToYellowAnimate(c.animated, done);
        } else {
            star->changeToWhiteAnimate(c.animated, done);
        }
        EXPECT_EQ(star->isFavored(), c.toYellow);
        if (!c.animated) {
            EXPECT_EQ(finished, 1);
            EXPECT_TRUE(star->isUserInteractionEnabled());
        } else {
            EXPECT_EQ(finished, 0);
            EXPECT_FALSE(star->isUserInteractionEnabled());
            runFor(0.35);
            EXPECT_EQ(finished, 0);
            runFor(0.1);
            EXPECT_EQ(finished, 1);
            EXPECT_TRUE(star->isUserInteractionEnabled());
        }
        EXPECT_EQ(star->yellowView().frame().y, c.toYellow ? 9 : 41);
        star->removeFromSuperview();
    }
}

TEST_F(Star, CalloutStarsInBothStatesDrawTheirPictures) {
    auto host = std::make_shared<ui::View>(ui::Rect{0, 0, 120, 60});
    host->setBackgroundColor(ui::Color::hex(0xDDDDDD));
    auto off = std::make_shared<ZVCollectView>(ui::Rect{10, 5, 38, 50});
    auto on = std::make_shared<ZVCollectView>(ui::Rect{70, 5, 38, 50});
    on->setFavored(true, false);
    host->addSubview(off);
    host->addSubview(on);
    window_->addSubview(host);
    host->layoutIfNeeded();
    auto picture = host->snapshot(2);
    ASSERT_TRUE(picture);
    ASSERT_TRUE(picture->writePng(::testing::TempDir() + "favourite-stars.png"));
    // The middle of each star, and the separator at the right edge of each control.
    const auto offMiddle = picture->pixel(2 * 29, 2 * 36);
    const auto onMiddle = picture->pixel(2 * 89, 2 * 36);
    EXPECT_EQ(offMiddle, gfx::Argb(0xFFFFFFFF));
    EXPECT_GT((onMiddle >> 16) & 0xFF, 0xE0u);
    EXPECT_LT(onMiddle & 0xFF, 0x60u);
    // The yellow star waiting below the white one shows nothing, not even its tip.
    for (int y = 2 * 46; y < 2 * 55; ++y) {
        for (int x = 2 * 10; x < 2 * 46; ++x) {
            const auto p = picture->pixel(x, y);
            ASSERT_LT(((p >> 16) & 0xFF) - (p & 0xFF), 4u) << x << "," << y;
        }
    }
    EXPECT_NE(picture->pixel(2 * 47, 2 * 30), picture->pixel(2 * 45, 2 * 30));
}

// ---- the naming pop-up

struct Recorder : ZVFavouriteRenameViewDelegate {
    std::vector<std::string> calls;
    std::shared_ptr<ZVFavourite> last;
    void completeRenameFavourite(const std::shared_ptr<ZVFavourite>& f) override {
        calls.push_back("complete");
        last = f;
    }
    void cancelRenameFavourite(const std::shared_ptr<ZVFavourite>& f) override {
        calls.push_back("cancel");
        last = f;
    }
    void inputTextShouldClear() override { calls.push_back("clear"); }
    void inputTextShouldChangeCharacters() override { calls.push_back("change"); }
};

class RenamePopUp : public Widgets {
  protected:
    RenamePopUp() {
        favourite->caption = "北京南站";
        auto& center = ns::NotificationCenter::defaultCenter();
        center.addObserver(kZVAlertStopControlHideNotification, nullptr,
                           [this](const auto&) { ++stops; });
        center.addObserver(kZVAlertStartControlHideNotification, nullptr,
                           [this](const auto&) { ++starts; });
    }
    std::shared_ptr<ZVFavouriteRenameView> open(std::optional<std::string> text = std::nullopt) {
        auto v = std::make_shared<ZVFavouriteRenameView>(favourite, "收藏名称", std::move(text));
        v->setDelegate(recorder);
        v->show();
        return v;
    }
    static QMToastView* toastOn(ui::Window& w) {
        for (const auto& v : w.subviews())
            if (auto* toast = dynamic_cast<QMToastView*>(v.get())) return toast;
        return nullptr;
    }

    std::shared_ptr<ZVFavourite> favourite = std::make_shared<ZVFavourite>();
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    int stops = 0, starts = 0;
};

TEST_F(RenamePopUp, ShowsTheCaptionOverTheFavouritesNameAndLaysOutAboveTheKeyboard) {
    auto v = open();
    EXPECT_EQ(v->superview(), window_.get());
    EXPECT_EQ(stops, 1);
    EXPECT_TRUE(v->textField().isFirstResponder());
    EXPECT_EQ(v->textField().text(), "北京南站");
    EXPECT_EQ(v->captionLabel().text(), "收藏名称");
    v->layoutIfNeeded();
    // 480 − (44 + 20) − 216 − 20 = 180 leaves room for the whole 161-point panel.
    EXPECT_EQ(v->baseView().frame(), (ui::Rect{20, 64, 280, 161}));
    EXPECT_EQ(v->textField().frame().height, 41);
    EXPECT_EQ(v->cancelButton().frame(), (ui::Rect{26.5, 106, 87, 35}));
    EXPECT_EQ(v->okButton().frame(), (ui::Rect{166.5, 106, 87, 35}));
    runFor(1);  // the pop-up motion is over
    ASSERT_TRUE(window_->snapshot()->writePng(::testing::TempDir() + "favourite-rename.png"));
    // Once laid out, the keyboard coming up again stretches the panel into all the room left.
    ui::Keyboard::hide();
    ui::Keyboard::show();
    EXPECT_EQ(v->baseView().frame(), (ui::Rect{20, 64, 280, 180}));
}

TEST_F(RenamePopUp, NameIsAtMostTwentyUnitsAndALongPasteIsRefusedWhole) {
    auto v = open("");
    auto& field = v->textField();
    const std::string nineteen = "一二三四五六七八九十一二三四五六七八九";
    field.insertText(nineteen);
    field.insertText("十");
    EXPECT_EQ(field.text(), nineteen + "十");
    field.insertText("a");  // the 21st
    EXPECT_EQ(field.text(), nineteen + "十");
    EXPECT_EQ(recorder->calls, (std::vector<std::string>(3, "change")));

    field.setText(nineteen);
    field.insertText("😀");  // two units
    EXPECT_EQ(field.text(), nineteen);
    field.setText("一二三四五六七八九十一二三四五");
    field.insertText("abcdef");
    EXPECT_EQ(field.text(), "一二三四五六七八九十一二三四五");
    field.insertText("abcde");
    EXPECT_EQ(field.text(), "一二三四五六七八九十一二三四五abcde");
}

TEST_F(RenamePopUp, AnEmptyOrEmojiOnlyNameIsRefusedWithAToastAndThePopUpStays) {
    for (const std::string typed : {"", "😀😀"}) {
        SCOPED_TRACE(typed);
        auto v = open();
        v->textField().setText(typed);
        v->ok();
        QMToastView* toast = toastOn(*window_);
        ASSERT_TRUE(toast);
        EXPECT_EQ(toast->label().text(), "名称不能为空哦");
        EXPECT_EQ(toast->duration(), 2.5);
        EXPECT_FALSE(v->textField().isFirstResponder());
        EXPECT_EQ(favourite->caption, "北京南站");
        EXPECT_TRUE(recorder->calls.empty());
        runFor(1);
        EXPECT_EQ(v->superview(), window_.get());
        EXPECT_EQ(starts, 0);
        v->hide();
        toast->removeFromSuperview();
    }
}

TEST_F(RenamePopUp, OkNamesTheFavouriteWithoutEmojiAndClosesAfterTheSlide) {
    auto v = open();
    v->textField().setText("家😀");
    v->textField().pressReturn();
    EXPECT_EQ(favourite->caption, "家");
    EXPECT_EQ(v->text(), "家");
    EXPECT_EQ(v->textField().text(), "家");
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"complete"}));
    EXPECT_EQ(recorder->last, favourite);
    EXPECT_EQ(events(260), 1u);
    EXPECT_FALSE(v->textField().isFirstResponder());
    EXPECT_EQ(v->superview(), window_.get());  // still fading
    runFor(0.35);
    EXPECT_EQ(v->superview(), nullptr);
    EXPECT_EQ(starts, 1);
}

TEST_F(RenamePopUp, CancelKeepsTheCaptionAndCloses) {
    auto v = open();
    v->textField().insertText("公司");
    v->cancel();
    EXPECT_EQ(favourite->caption, "北京南站");
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"change", "cancel"}));
    EXPECT_EQ(events(261), 1u);
    runFor(0.35);
    EXPECT_EQ(v->superview(), nullptr);
    EXPECT_EQ(starts, 1);
}

TEST_F(RenamePopUp, ANameOtherThanTheGivenTextIsLoggedAsChanged) {
    struct Case {
        std::optional<std::string> text;
        std::string typed;
        size_t changed;
    };
    for (const Case& c :
         {Case{std::nullopt, "北京南站", 1}, Case{"南站", "南站", 0}, Case{"南站", "北站", 1}}) {
        SCOPED_TRACE(c.typed);
        WebLogger::sharedInstance().reset();
        auto v = open(c.text);
        v->textField().setText(c.typed);
        v->ok();
        EXPECT_EQ(events(258), c.changed);
        EXPECT_EQ(events(260), 1u);
        runFor(0.35);
    }
}

TEST_F(RenamePopUp, ClearingLogsAndTellsTheDelegate) {
    auto v = open();
    v->textField().clear();
    EXPECT_EQ(v->textField().text(), "");
    EXPECT_EQ(events(259), 1u);
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"clear"}));
}

TEST_F(RenamePopUp, SettingTheSameValuesAgainKeepsWhatWasTyped) {
    auto v = open();
    v->textField().insertText("东门");
    v->setFavourite(favourite);
    v->setCaption("收藏名称");
    EXPECT_EQ(v->textField().text(), "北京南站东门");
    auto other = std::make_shared<ZVFavourite>();
    other->caption = "西站";
    v->setFavourite(other);
    EXPECT_EQ(v->textField().text(), "西站");
    v->setCaption("路线名称");
    EXPECT_EQ(v->captionLabel().text(), "路线名称");
    v->setText("我的路线");
    EXPECT_EQ(v->textField().text(), "我的路线");
}

// ---- the empty-list picture

TEST_F(Widgets, CartoonViewStacksThePictureTheTitleAndTheSubtitle) {
    auto v = std::make_shared<ZVFavorCartoonView>(ui::Rect{0, 0, 320, 300});
    v->setCartoon(gfx::Image::fromPixels(std::vector<uint8_t>(100 * 80 * 4, 255), 100, 80, 1));
    v->setText("还没有收藏");
    v->setSubText("在地图上点星星即可收藏");
    v->layoutIfNeeded();
    EXPECT_EQ(v->cartoonView().frame(), (ui::Rect{110, 0, 100, 80}));
    const ui::Rect title = v->textLabel().frame();
    EXPECT_EQ(title.y, 90);
    EXPECT_EQ(title.width, 320);
    EXPECT_GT(title.height, 0);
    EXPECT_EQ(v->subTextLabel().frame().y, title.y + title.height);
    EXPECT_GT(v->subTextLabel().frame().height, 0);
}

}  // namespace
