// Buttons, text fields, text views, the keyboard and image frame animation, driven by
// fingers and keys through a window on the manual clock.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "platform/gfx/Image.h"
#include "platform/ns/Notification.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/Text.h"
#include "platform/ui/BarItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/TestActions.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/Window.h"
#include "tests/platform/ui/UiFixture.h"

namespace ui {
namespace {

class Controls : public testing::UiTest {
  protected:
    Controls() {
        window_ = std::make_shared<Window>(Screen::main().bounds());
        window_->makeKeyAndVisible();
    }
    std::shared_ptr<Window> window_;
};

std::shared_ptr<gfx::Image> solid(uint32_t rgb) {
    std::vector<uint8_t> px(4 * 4 * 4);
    for (size_t i = 0; i < px.size(); i += 4) {
        px[i] = rgb & 0xFF, px[i + 1] = (rgb >> 8) & 0xFF, px[i + 2] = (rgb >> 16) & 0xFF;
        px[i + 3] = 255;
    }
    return gfx::Image::fromPixels(std::move(px), 4, 4, 1);
}

TEST_F(Controls, ButtonStatesFallBackToNormalAndSelected) {
    auto b = Button::make();
    b->setTitle("normal", control::kNormal);
    b->setTitle("selected", control::kSelected);
    b->setTitle("pressed", control::kHighlighted);
    struct Case {
        bool highlighted, selected, enabled;
        const char* title;
    };
    for (const Case& c : {Case{false, false, true, "normal"}, Case{true, false, true, "pressed"},
                          Case{false, true, true, "selected"}, Case{true, true, true, "selected"},
                          Case{false, false, false, "normal"}}) {
        b->setHighlighted(c.highlighted);
        b->setSelected(c.selected);
        b->setEnabled(c.enabled);
        EXPECT_EQ(b->currentTitle(), c.title) << c.highlighted << c.selected << c.enabled;
        EXPECT_EQ(b->titleLabel().text(), c.title);
    }
}

TEST_F(Controls, TitleInsetsMoveTheTitleWithoutSquashingIt) {
    // An icon above its caption: the caption keeps its height and moves by half the
    // difference of its top and bottom insets.
    Button b(Rect{0, 0, 65, 59});
    b.setTitle("停车场", control::kNormal);
    b.titleLabel().setFont(gfx::Font::system(15));
    const double h = b.titleLabel().sizeThatFits({}).height;
    b.titleEdgeInsets = {38, 0, 8, 0};
    b.layoutSubviews();
    EXPECT_DOUBLE_EQ(b.titleLabel().frame().height, h);
    EXPECT_DOUBLE_EQ(b.titleLabel().frame().midY(), 59 / 2.0 + 15);
    b.titleEdgeInsets = {4, 0, 0, 0};
    b.layoutSubviews();
    EXPECT_DOUBLE_EQ(b.titleLabel().frame().height, h);
    EXPECT_DOUBLE_EQ(b.titleLabel().frame().midY(), 59 / 2.0 + 2);
}

// Image insets take room from the button; the picture sits in the rest at its own size, made
// smaller only when it does not fit (a 70-point close button around a 40-point cross shows the
// cross whole, not 10 points of it).
TEST_F(Controls, ImageInsetsLeaveThePictureItsOwnSize) {
    const auto picture = [](int w, int h) {
        return gfx::Image::fromPixels(std::vector<uint8_t>(size_t(4 * w * h), 0x80), w, h, 1);
    };
    struct Case {
        Size button, image;
        EdgeInsets insets;
        Rect expected;
    };
    for (const Case& c : {
             Case{{70, 70}, {40, 40}, {15, 15, 15, 15}, {15, 15, 40, 40}},
             Case{{60, 39}, {40, 31}, {4, 10, 4, 10}, {10, 4, 40, 31}},
             Case{{70, 70}, {40, 40}, {0, 0, 26, 0}, {15, 2, 40, 40}},      // above a caption
             Case{{70, 70}, {40, 40}, {0, -5, 0, 0}, {12.5, 15, 40, 40}},   // a little left
             Case{{90, 90}, {90, 90}, {35, 35, 35, 35}, {35, 35, 20, 20}},  // too big: fitted
         }) {
        Button b(Rect{0, 0, c.button.width, c.button.height});
        b.setImage(picture(int(c.image.width), int(c.image.height)), control::kNormal);
        b.imageEdgeInsets = c.insets;
        b.layoutSubviews();
        EXPECT_EQ(b.imageView().frame(), c.expected) << c.button.width << " " << c.insets.top;
    }
}

TEST_F(Controls, ButtonEventsFollowTheFinger) {
    auto b = std::make_shared<Button>(Rect{100, 100, 80, 40});
    window_->addSubview(b);
    std::vector<std::string> seen;
    const std::pair<unsigned, const char*> names[] = {{control::kTouchDown, "down"},
                                                      {control::kTouchDragExit, "exit"},
                                                      {control::kTouchDragEnter, "enter"},
                                                      {control::kTouchUpInside, "upInside"},
                                                      {control::kTouchUpOutside, "upOutside"}};
    for (auto [event, name] : names) {
        b->addTarget(event, [&seen, n = std::string(name)](Control&) { seen.push_back(n); });
    }
    // Within 70 points of the edge still counts as inside.
    window_->touch(TouchPhase::kBegan, {{140, 120}}, now());
    EXPECT_TRUE(b->isHighlighted());
    window_->touch(TouchPhase::kMoved, {{140, 200}}, now());
    window_->touch(TouchPhase::kMoved, {{140, 260}}, now());
    EXPECT_FALSE(b->isHighlighted());
    window_->touch(TouchPhase::kMoved, {{140, 150}}, now());
    window_->touch(TouchPhase::kEnded, {{140, 150}}, now());
    window_->touch(TouchPhase::kBegan, {{140, 120}}, now());
    window_->touch(TouchPhase::kEnded, {{140, 300}}, now());
    EXPECT_EQ(seen,
              (std::vector<std::string>{"down", "exit", "enter", "upInside", "down", "upOutside"}));
    seen.clear();
    b->setEnabled(false);
    EXPECT_TRUE(test::tap(*b));
    EXPECT_TRUE(seen.empty());
}

struct FieldLog : TextFieldDelegate {
    std::vector<std::string> calls;
    bool allowClear = true;
    bool shouldBeginEditing(TextField&) override { return true; }
    void didBeginEditing(TextField&) override { calls.push_back("begin"); }
    void didEndEditing(TextField&) override { calls.push_back("end"); }
    bool shouldChangeCharacters(TextField&, size_t loc, size_t len, const std::string& s) override {
        calls.push_back("change " + std::to_string(loc) + "," + std::to_string(len) + " " + s);
        return s != "x";  // the field refuses one letter
    }
    bool shouldClear(TextField&) override {
        calls.push_back("clear");
        return allowClear;
    }
    bool shouldReturn(TextField&) override {
        calls.push_back("return");
        return true;
    }
};

// Where typing goes shows: a bar after the text while a field or a text view edits, moving on
// with each character, gone when editing ends.
TEST_F(Controls, EditingShowsACaretAfterTheText) {
    auto field = std::make_shared<TextField>(Rect{20, 60, 280, 31});
    field->setBorderStyle(TextField::BorderStyle::kRoundedRect);
    auto view = std::make_shared<TextView>(Rect{20, 120, 280, 100});
    window_->addSubview(field);
    window_->addSubview(view);
    // The leftmost column of the view's frame holding the caret's blue; none when it shows none.
    const auto caretAt = [&](View& v) -> std::optional<int> {
        const auto image = window_->snapshot(1);
        const Rect f = v.frame();
        for (int x = int(f.x); x < int(f.maxX()); ++x)
            for (int y = int(f.y); y < int(f.maxY()); ++y) {
                const gfx::Argb p = image->pixel(x, y);
                if (gfx::redOf(p) < 40 && std::abs(int(gfx::greenOf(p)) - 0x7A) < 40 &&
                    gfx::blueOf(p) > 215)
                    return x;
            }
        return std::nullopt;
    };
    EXPECT_FALSE(caretAt(*field));
    ASSERT_TRUE(test::tap(*field));
    const auto empty = caretAt(*field);
    ASSERT_TRUE(empty);
    test::type("北京");
    const auto typed = caretAt(*field);
    ASSERT_TRUE(typed);
    EXPECT_GT(*typed, *empty + 20);

    EXPECT_FALSE(caretAt(*view));
    ASSERT_TRUE(test::tap(*view));
    EXPECT_FALSE(caretAt(*field));
    const auto start = caretAt(*view);
    ASSERT_TRUE(start);
    test::type("天安门");
    const auto after = caretAt(*view);
    ASSERT_TRUE(after);
    EXPECT_GT(*after, *start + 20);
    view->resignFirstResponder();
    EXPECT_FALSE(caretAt(*view));
}

TEST_F(Controls, TextFieldEditsInUtf16RangesWithTheKeyboard) {
    ns::test::NotificationRecorder keyboard;
    auto field = std::make_shared<TextField>(Rect{20, 60, 280, 31});
    field->setBorderStyle(TextField::BorderStyle::kRoundedRect);
    field->setClearButtonMode(TextField::ViewMode::kWhileEditing);
    auto log = std::make_shared<FieldLog>();
    field->setDelegate(log);
    int returns = 0, changes = 0;
    field->addTarget(control::kEditingDidEndOnExit, [&](Control&) { ++returns; });
    field->addTarget(control::kEditingChanged, [&](Control&) { ++changes; });
    window_->addSubview(field);

    ASSERT_TRUE(test::tap(*field));
    EXPECT_TRUE(field->isEditing());
    ASSERT_TRUE(Keyboard::isVisible());
    ASSERT_NE(Keyboard::hostView(), nullptr);
    EXPECT_EQ(Keyboard::hostView()->window(), window_.get());
    EXPECT_EQ(Keyboard::hostView()->frame(), (Rect{0, 568 - 216, 320, 216}));

    test::type("北😀x");
    EXPECT_EQ(field->text(), "北😀");
    test::pressDelete();  // the emoji goes whole: two UTF-16 units
    EXPECT_EQ(field->text(), "北");
    test::pressReturn();
    EXPECT_EQ(returns, 1);
    window_->layoutTree();
    log->allowClear = false;
    EXPECT_TRUE(test::tapClear(*field));
    EXPECT_EQ(field->text(), "北");
    log->allowClear = true;
    EXPECT_TRUE(test::tapClear(*field));
    EXPECT_EQ(field->text(), "");
    EXPECT_EQ(changes, 4);

    // Editing moves to a second field with the keyboard up, then ends.
    auto other = std::make_shared<TextField>(Rect{20, 120, 280, 31});
    window_->addSubview(other);
    ASSERT_TRUE(test::tap(*other));
    EXPECT_TRUE(other->isEditing());
    EXPECT_FALSE(field->isEditing());
    other->resignFirstResponder();
    EXPECT_FALSE(Keyboard::isVisible());
    EXPECT_EQ(Keyboard::hostView(), nullptr);

    EXPECT_EQ(log->calls,
              (std::vector<std::string>{"begin", "change 0,0 北", "change 1,0 😀", "change 3,0 x",
                                        "change 1,2 ", "return", "clear", "clear", "end"}));
    std::vector<std::string> keys;
    for (const auto& n : keyboard.seen()) {
        if (n.name == ns::notify::kKeyboardWillShow || n.name == ns::notify::kKeyboardWillHide) {
            keys.push_back(n.name);
            EXPECT_EQ(n.userInfo["height"].asDouble(), 216);
        }
    }
    EXPECT_EQ(keys, (std::vector<std::string>{ns::notify::kKeyboardWillShow,
                                              ns::notify::kKeyboardWillHide}));
}

// A cross that shows while the field is not editing (its keyboard put away) is a tap on the
// field as well: editing starts, then the text goes, and what is typed next lands in it.
TEST_F(Controls, TheClearCrossOfAFieldNotEditingStartsEditing) {
    auto field = std::make_shared<TextField>(Rect{20, 60, 280, 31});
    field->setClearButtonMode(TextField::ViewMode::kAlways);
    auto log = std::make_shared<FieldLog>();
    field->setDelegate(log);
    window_->addSubview(field);
    field->setText("北京");
    window_->layoutTree();
    ASSERT_FALSE(field->isEditing());
    ASSERT_TRUE(test::tapClear(*field));
    EXPECT_TRUE(field->isEditing());
    EXPECT_EQ(field->text(), "");
    EXPECT_TRUE(Keyboard::isVisible());
    test::type("南");
    EXPECT_EQ(field->text(), "南");
    EXPECT_EQ(log->calls, (std::vector<std::string>{"begin", "clear", "change 0,0 南"}));
    field->resignFirstResponder();
}

TEST_F(Controls, TextViewStopsAtItsLengthLimitOnACharacterBoundary) {
    auto view = std::make_shared<TextView>(Rect{10, 10, 300, 100});
    view->setMaxLength(5);
    window_->addSubview(view);
    ASSERT_TRUE(view->becomeFirstResponder());
    test::type("路况");
    test::type("好😀😀");  // room for one more unit: the emoji (two units) does not fit
    EXPECT_EQ(view->text(), "路况好😀");
    EXPECT_EQ(ns::text::utf16Length(view->text()), 5u);
    test::pressDelete(2);
    EXPECT_EQ(view->text(), "路况");

    view->setEditable(false);
    EXPECT_FALSE(view->isEditing());
    EXPECT_FALSE(view->becomeFirstResponder());

    // An input freed while editing leaves no keyboard and no first responder behind.
    auto field = std::make_shared<TextField>(Rect{10, 120, 300, 31});
    window_->addSubview(field);
    ASSERT_TRUE(field->becomeFirstResponder());
    ASSERT_TRUE(Keyboard::isVisible());
    field->removeFromSuperview();
    field.reset();
    EXPECT_FALSE(Keyboard::isVisible());
    EXPECT_EQ(Responder::firstResponder(), nullptr);
}

TEST_F(Controls, TextViewOnAWindowSettlesAndFollowsItsWidth) {
    auto view = std::make_shared<TextView>(Rect{10, 10, 100, 100});
    view->setEditable(false);
    view->setText("前方五百米右转进入主路，然后沿主路行驶两公里");
    window_->addSubview(view);
    // Counted turns, not a span of the clock: a layout that asks for another would never let
    // a timed run end. A few turns settle it, and then nothing is left to lay out or draw.
    for (int turn = 0; turn < 5; ++turn) ns::RunLoop::main().runOnce();
    window_->takeDirty();
    ns::RunLoop::main().runOnce();
    EXPECT_FALSE(ns::RunLoop::main().hasPending());
    EXPECT_FALSE(window_->takeDirty());
    EXPECT_FALSE(view->needsLayout());

    // A wider view wraps the same text into fewer lines.
    const double narrow = view->contentSize().height;
    view->setFrame({10, 10, 300, 100});
    for (int turn = 0; turn < 5; ++turn) ns::RunLoop::main().runOnce();
    EXPECT_EQ(view->contentSize().width, 300);
    EXPECT_LT(view->contentSize().height, narrow);
}

TEST_F(Controls, ToolbarLaysItsItemsOutInARowAndTellsOfReordering) {
    auto bar = std::make_shared<Toolbar>(Rect{0, 524, 320, Toolbar::kHeight});
    int taps = 0;
    auto icon = std::make_shared<View>(Rect{0, 0, 52, 40});
    bar->setItems(
        {std::make_shared<BarButtonItem>("同步", BarButtonItem::Style::kPlain, [&] { ++taps; }),
         std::make_shared<BarButtonItem>(icon)});
    window_->addSubview(bar);
    window_->layoutTree();
    ASSERT_EQ(bar->itemViews().size(), 2u);
    const Rect first = bar->itemViews()[0]->frame();
    EXPECT_EQ(first.x, Toolbar::kItemMargin);
    EXPECT_EQ(first.midY(), Toolbar::kHeight / 2);
    EXPECT_EQ(icon->frame(), (Rect{first.maxX() + Toolbar::kItemMargin, 2, 52, 40}));
    ASSERT_TRUE(test::tap(*bar->itemViews()[0]));
    EXPECT_EQ(taps, 1);

    int told = 0;
    Toolbar::setSubviewsReorderedHandler([&](Toolbar& b) { told += &b == bar.get(); });
    bar->insertSubview(std::make_shared<View>(), 0);
    bar->sendSubviewToBack(icon.get());
    bar->addSubview(std::make_shared<View>());
    Toolbar::setSubviewsReorderedHandler(nullptr);
    EXPECT_EQ(told, 2);
}

TEST_F(Controls, ImageViewPlaysItsFramesOnTheClockThenShowsTheStill) {
    auto view = std::make_shared<ImageView>(solid(0x000000));
    view->animationImages = {solid(0xFF0000), solid(0x00FF00), solid(0x0000FF)};
    view->animationDuration = 0.3;
    view->animationRepeatCount = 2;
    view->startAnimating();
    std::vector<int> frames;
    for (int i = 0; i < 7; ++i) {
        frames.push_back(view->currentFrame());
        runFor(0.1);
    }
    EXPECT_EQ(frames, (std::vector<int>{0, 1, 2, 0, 1, 2, -1}));
    EXPECT_FALSE(view->isAnimating());
}

TEST_F(Controls, LabelDrawsItsTextInItsColourInsideItsFrame) {
    auto label = std::make_shared<Label>(Rect{10, 10, 200, 30});
    label->setText("前方路口右转");
    label->setTextColor(Color::hex(0xC80000));
    label->setFont(gfx::Font::boldSystem(20));
    const Size fits = label->sizeThatFits({});
    EXPECT_DOUBLE_EQ(fits.width, label->font().measure("前方路口右转").width);
    label->setNumberOfLines(0);
    label->setLineBreakMode(gfx::LineBreak::kCharWrap);
    EXPECT_GT(label->sizeThatFits({60, 0}).height, 2 * label->font().lineHeight() - 1e-9);
    label->setNumberOfLines(1);
    auto image = label->snapshot(2);
    int red = 0;
    for (int y = 0; y < image->pixelHeight(); ++y) {
        for (int x = 0; x < image->pixelWidth(); ++x) red += image->pixel(x, y) == 0xFFC80000u;
    }
    EXPECT_GT(red, 100);
    label->setText("");
    EXPECT_EQ(label->sizeThatFits({}), (Size{0, 0}));
}

// An emoji the text faces lack (typed into a field, or a favourite's name) is drawn from a face
// that has it, not as the empty box a character no face has gets.
TEST_F(Controls, AnEmojiTheTextFaceLacksIsDrawnFromAFaceThatHasIt) {
    auto pixels = [](const std::string& text) {
        auto label = std::make_shared<Label>(Rect{0, 0, 40, 30});
        label->setFont(gfx::Font::system(20));
        label->setTextColor(Color::hex(0x000000));
        label->setBackgroundColor(Color::hex(0xFFFFFF));
        label->setText(text);
        auto image = label->snapshot(1);
        std::vector<uint32_t> px;
        int ink = 0;
        for (int y = 0; y < image->pixelHeight(); ++y) {
            for (int x = 0; x < image->pixelWidth(); ++x) {
                px.push_back(image->pixel(x, y));
                ink += image->pixel(x, y) != 0xFFFFFFFFu;
            }
        }
        return std::make_pair(px, ink);
    };
    const auto [car, carInk] = pixels("\U0001F697");      // 🚗
    const auto [box, boxInk] = pixels("\U000FFFFD");      // a private character no face has
    const auto [other, otherInk] = pixels("\U000FFFFC");  // another: the same box
    ASSERT_TRUE(box == other) << "characters no face has share one box";
    EXPECT_GT(carInk, 40);
    EXPECT_TRUE(car != box) << "the car is drawn as the empty box";
    // The car's picture is no box either: a box's ink is its outline, the car's fills more.
    EXPECT_NE(carInk, boxInk);
}

// A spinner turns only while animating and in a window: off every window it asks for no frames
// (no running animation keeps the window host drawing) and takes up its turn when shown again.
TEST_F(Controls, ActivityIndicatorTurnsOnlyWhileAnimatingInAWindow) {
    auto spinner = std::make_shared<ActivityIndicatorView>(ActivityIndicatorView::Style::kGray);
    EXPECT_TRUE(spinner->isHidden());
    spinner->startAnimating();
    EXPECT_FALSE(spinner->isHidden());
    EXPECT_EQ(Layer::runningAnimations(), 0) << "a spinner in no window asks for frames";
    window_->addSubview(spinner);
    EXPECT_EQ(Layer::runningAnimations(), 1);
    runFor(0.25);
    EXPECT_NEAR(spinner->layer().presentation().transform.affine().b, 1, 1e-6);  // a quarter turn
    spinner->removeFromSuperview();
    EXPECT_TRUE(spinner->isAnimating());
    EXPECT_EQ(Layer::runningAnimations(), 0) << "a spinner taken off the window asks for frames";
    window_->addSubview(spinner);
    EXPECT_EQ(Layer::runningAnimations(), 1);
    spinner->stopAnimating();
    EXPECT_EQ(Layer::runningAnimations(), 0);
    EXPECT_TRUE(spinner->isHidden());
    EXPECT_TRUE(spinner->layer().presentation().transform.isIdentity());
}

// A button given again what it shows damages nothing: screens set their buttons' pictures at
// every position fix, and each damage is a repaint of the window.
TEST_F(Controls, AButtonGivenItsValuesAgainDamagesNothing) {
    auto button = Button::make();
    button->setFrame({40, 40, 60, 40});
    window_->addSubview(button);
    const auto picture = solid(0x2080C0), backdrop = solid(0x808080);
    const std::vector<std::pair<const char*, std::function<void()>>> sets = {
        {"image", [&] { button->setImage(picture, control::kNormal); }},
        {"background", [&] { button->setBackgroundImage(backdrop, control::kHighlighted); }},
        {"no image", [&] { button->setImage(nullptr, control::kSelected); }},
        {"title", [&] { button->setTitle("定位", control::kNormal); }},
        {"title colour", [&] { button->setTitleColor(Color::white(0.2), control::kNormal); }},
        {"shadow", [&] { button->setTitleShadowColor(Color::white(0), control::kNormal); }},
    };
    for (const auto& [what, set] : sets) {
        SCOPED_TRACE(what);
        set();
        runFor(0.1);  // its layout
        EXPECT_FALSE(window_->takeDamage().empty()) << "a new value changed nothing";
        set();
        runFor(0.1);
        const Window::Damage again = window_->takeDamage();
        EXPECT_TRUE(again.empty())
            << (again.whole ? "the whole window" : "a part") << " damaged by the same value";
    }
}

}  // namespace
}  // namespace ui
