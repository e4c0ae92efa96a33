#include "app/Home/ZVAboutViewController.h"

#include <cstdio>

#include "Common/Identity/DeviceIdentity.h"
#include "Common/Log/WebLogger.h"
#include "app/Kit/UIButtonExtentions.h"
#include "app/Queries/ZVConfigURL.h"
#include "app/Shell/ZuvoPreference.h"
#include "mapsdk/NVMMapViewInternal.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"
#include "platform/ns/Bundle.h"
#include "platform/ns/Clock.h"
#include "platform/ns/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"

namespace {

constexpr const char* kCopyright = "Copyright © 2026 Zuvo. 版权所有";
constexpr std::pair<const char*, const char*> kSuppliers[] = {
    {"Data", "Zuvo地图数据中心"}, {"Image", "Zuvo卫星影像"}, {"Traffic", "Zuvo实时路况"}};
constexpr double kPageWidth = 320;
const ui::Color kTextColor = ui::Color::hex(0x363533);

double screenHeight() {
    return ui::Screen::main().bounds().height;
}

std::string channelBsns() {
    const auto channel = NSBundleExtension::channelDictionary();
    if (!channel || !(*channel)["bsns"].isString()) return {};
    return (*channel)["bsns"].asString();
}

}  // namespace

QMDisclaimerView::QMDisclaimerView(const std::string& navEngineVersion)
    : ui::View(ui::Rect{0, 0, kPageWidth, 18}) {
    setBackgroundColor(ui::Color::clear());
    char text[512];
    std::snprintf(text, sizeof text, "Build: %s, %s, map %s, bsns %s, \ndeviceid: %s",
                  ns::Bundle::main().version().c_str(), navEngineVersion.c_str(),
                  NVMMapViewInternal::version().c_str(), channelBsns().c_str(),
                  UIDeviceExtension::keychainUDID().c_str());
    buildText_ = text;
}

const std::string& QMDisclaimerView::shownText() const {
    static const std::string approval = ZVAboutViewController::kApprovalText;
    return showBuildNumber() ? buildText_ : approval;
}

void QMDisclaimerView::touchesEnded(const ui::Touches&) {
    ++touches_;
    if (!showBuildNumber()) return;
    setFrame({0, screenHeight() - 118, kPageWidth, 30});
    setNeedsDisplay();
}

void QMDisclaimerView::draw(gfx::Context& ctx) {
    const gfx::Font font = gfx::Font::system(9);
    ctx.setLineWidth(1);
    ctx.setStrokeColor(ui::Color::hex(0x999999));
    ctx.setFillColor(ui::Color::hex(0x666666));
    ctx.setShadow({0, 1}, 0, ui::Color::white(1));
    const ns::Rect box{0, 0, kPageWidth, 30};
    const double lineY = showBuildNumber() ? 28 : 18;
    if (showBuildNumber())
        ctx.drawText(shownText(), box, font, gfx::LineBreak::kTail, gfx::TextAlign::kCenter, 2);
    ctx.beginPath();
    ctx.moveTo(0, lineY);
    ctx.lineTo(kPageWidth, lineY);
    ctx.stroke();
    if (!showBuildNumber())
        ctx.drawText(shownText(), box, font, gfx::LineBreak::kTail, gfx::TextAlign::kCenter, 1);
}

ZVAboutViewController::ZVAboutViewController(std::string navEngineVersion)
    : navEngineVersion_(std::move(navEngineVersion)) {}

// A check still running when the screen goes has no one to show its answer to; its time was
// stored when it started, so nothing is lost by stopping it.
ZVAboutViewController::~ZVAboutViewController() {
    if (query_) query_->cancel();
}

std::shared_ptr<ui::Label> ZVAboutViewController::labelWithText(const std::string& text,
                                                                const gfx::Font& font, double y) {
    const ns::Size fit = font.measure(text, {kPageWidth, 0}, gfx::LineBreak::kTail, 1);
    auto label = std::make_shared<ui::Label>(
        ui::Rect{(view()->bounds().width - fit.width) / 2, y, fit.width, fit.height});
    label->setText(text);
    label->setFont(font);
    label->setLineBreakMode(gfx::LineBreak::kTail);
    label->setTextColor(ui::Color::hex(0x333333));
    label->setBackgroundColor(ui::Color::clear());
    label->setShadowColor(ui::Color::white(1));
    label->setShadowOffset({0, 1});
    return label;
}

std::shared_ptr<ui::Label> ZVAboutViewController::labelWithText(const std::string& text, double x,
                                                                double y) {
    auto label = labelWithText(text, gfx::Font::system(14), y);
    ui::Rect f = label->frame();
    f.x = x;
    label->setFrame(f);
    return label;
}

void ZVAboutViewController::loadView() {
    ZVBaseViewController::loadView();
    const double h = screenHeight();
    scrollView_ = std::make_shared<ui::ScrollView>(
        ui::Rect{0, 0, kPageWidth, h - 20 - ui::NavigationBar::kHeight});
    scrollView_->alwaysBounceVertical = true;
    scrollView_->alwaysBounceHorizontal = false;
    scrollView_->showsVerticalScrollIndicator = true;
    scrollView_->showsHorizontalScrollIndicator = false;
    scrollView_->setBackgroundColor(ui::Color::hex(0xDDEBC4));
    setView(scrollView_);

    content_ = std::make_shared<ui::View>(ui::Rect{0, 0, kPageWidth, h - 64});
    content_->setBackgroundColor(ui::Color::clear());
    scrollView_->addSubview(content_);

    auto logo = std::make_shared<ui::ImageView>(gfx::Image::named("logo"));
    logo->setFrame({96, 16, 128, 128});
    content_->addSubview(logo);

    const std::string name = std::string(kProductName) + "iPhone版v2.1";
    auto title = labelWithText(name, gfx::Font::boldSystem(18), 154);
    ui::Rect tf = title->frame();
    tf.x = (kPageWidth - gfx::Font::system(18).measure(name).width) / 2 - 2;
    title->setFrame(tf);
    title->setTextColor(kTextColor);
    title->setTag(kTitleTag);
    content_->addSubview(title);

    auto info = dataInfoView();
    info->setTag(kDataInfoTag);
    ui::Rect inf = info->frame();
    inf.x = 160 - inf.width / 2;
    inf.y = tf.y + 33;
    info->setFrame(inf);
    content_->addSubview(info);

    auto disclaimer = std::make_shared<QMDisclaimerView>(navEngineVersion_);
    disclaimer->setTag(kDisclaimerTag);
    ui::Rect df = disclaimer->frame();
    disclaimer->setFrame(
        {160 - df.width / 2, (h - 64) - df.height / 2 - 26 - df.height / 2, df.width, df.height});
    content_->addSubview(disclaimer);

    std::weak_ptr<ui::ViewController> weak = shared_from_this();
    auto declareButton = std::make_shared<ui::Button>(ui::Rect{100, h - 90, 120, 26});
    declareButton_ = declareButton;
    declareButton->setBackgroundColor(ui::Color::clear());
    auto caption = std::make_shared<ui::Label>(ui::Rect{0, 3, 120, 14});
    caption->setText("免责声明");
    caption->setTextColor(ui::Color::hex(0x000000));
    caption->setTextAlignment(gfx::TextAlign::kCenter);
    caption->setFont(gfx::Font::system(14));
    caption->setBackgroundColor(ui::Color::clear());
    declareButton->addSubview(caption);
    declareButton->addTarget(ui::control::kTouchUpInside, [this, weak](ui::Control&) {
        if (weak.lock()) declare();
    });
    content_->addSubview(declareButton);
}

std::shared_ptr<ui::View> ZVAboutViewController::dataInfoView() {
    auto box = std::make_shared<ui::View>(ui::Rect{0, 0, kPageWidth, 0});
    box->setBackgroundColor(ui::Color::clear());
    auto copyright = labelWithText(kCopyright, gfx::Font::system(12), 0);
    ui::Rect cf = copyright->frame();
    cf.x = 45;
    copyright->setFrame(cf);
    box->addSubview(copyright);
    double y = cf.height + 5;
    double lastY = y;
    for (const auto& [what, who] : kSuppliers) {
        box->addSubview(labelWithText(what, 80, y));
        box->addSubview(labelWithText(who, 142, y));
        lastY = y;
        y += 20;
    }
    box->setFrame({0, 0, kPageWidth, lastY + cf.height});
    return box;
}

void ZVAboutViewController::viewDidLoad() {
    ZVBaseViewController::viewDidLoad();
    setCaption("关于");
    auto& preference = ZuvoPreference::sharedInstance();
    if (auto stored = preference.upgradeVersionInfo()) {
        std::weak_ptr<ui::ViewController> weak = shared_from_this();
        ns::RunLoop::main().post([this, weak, stored] {
            if (weak.lock()) showViewWithVersionInfo(stored);
        });
        return;
    }
    if (!preference.needCheckUpgrade()) return;
    query_ = std::make_shared<VersionInfoQuery>();
    query_->setUrl(ZVConfigURL::sharedInstance().updateCheckServerUrl());
    query_->versionInfoQueryDelegate =
        std::dynamic_pointer_cast<VersionInfoQueryDelegate>(shared_from_this());
    query_->executeAsynchronous();
    preference.setCheckUpgradeTimestamp(ns::Clock::now());
}

void ZVAboutViewController::versionInfoQuery(VersionInfoQuery&, std::shared_ptr<VersionInfo> info) {
    if (info && UIApplicationExtension::versionCode() < info->versionCode) {
        ZuvoPreference::sharedInstance().setUpgradeVersionInfo(info.get());
        showViewWithVersionInfo(info);
    }
    query_.reset();
}

std::shared_ptr<ui::View> ZVAboutViewController::versionInfoView(const VersionInfo& info) {
    auto* title = content_->viewWithTag(kTitleTag);
    auto panel = std::make_shared<ui::View>(ui::Rect{7, title->frame().maxY() + 4, 306, 100});
    panel->setTag(kNewVersionTag);
    panel->setBackgroundColor(ui::Color::clear());
    if (auto bg = gfx::Image::named("entrybutton.png")) {
        auto back = std::make_shared<ui::ImageView>(bg->stretchable(22, 22));
        back->setFrame({0, 0, 306, 100});
        back->setAutoresizingMask(ui::autoresizing::kFlexibleWidth |
                                  ui::autoresizing::kFlexibleHeight);
        panel->addSubview(back);
    }
    std::string log;
    for (const auto& line : info.changeLogs.value_or(std::vector<std::string>{}))
        log += (log.empty() ? "" : " ") + line;
    auto text = std::make_shared<ui::Label>(ui::Rect{35, 50, 236, 42});
    text->setText("有新版本V" + info.versionName + ": " + log);
    text->setFont(gfx::Font::system(12));
    text->setTextColor(kTextColor);
    text->setShadowColor(ui::Color::white(1));
    text->setShadowOffset({0, 0.5});
    text->setNumberOfLines(3);
    text->setBackgroundColor(ui::Color::clear());
    panel->addSubview(text);
    std::weak_ptr<ui::ViewController> weak = shared_from_this();
    auto download = UIButtonExtentions::brownButtonWithTitle("下载新版本", [this, weak] {
        if (weak.lock()) gotoDownload();
    });
    download->setFrame({99, 8, 107, 37});
    panel->addSubview(download);
    return panel;
}

void ZVAboutViewController::showViewWithVersionInfo(std::shared_ptr<VersionInfo> info) {
    if (!info || !content_) return;
    if (auto* old = content_->viewWithTag(kNewVersionTag)) old->removeFromSuperview();
    auto panel = versionInfoView(*info);
    const ui::Rect full = panel->frame();
    ui::Rect folded = full;
    folded.height = 0;
    panel->setFrame(folded);
    content_->addSubview(panel);
    auto* title = content_->viewWithTag(kTitleTag);
    auto* data = content_->viewWithTag(kDataInfoTag);
    auto* disclaimer = content_->viewWithTag(kDisclaimerTag);
    ui::Rect cf = content_->frame();
    // The declaration button stays under the disclaimer line, inside the content: a view's
    // touches reach only what lies within its bounds.
    cf.height = title->frame().y + title->frame().height + 4 + full.height + 4 +
                data->frame().height + 12 + disclaimer->frame().height +
                declareButton_->frame().height;
    content_->setFrame(cf);
    scrollView_->setContentSize({kPageWidth, cf.height});
    std::weak_ptr<ui::ViewController> weak = shared_from_this();
    ns::RunLoop::main().post([this, weak, full] {
        if (weak.lock()) animateToFrame(full);
    });
}

void ZVAboutViewController::animateToFrame(const ui::Rect& frame) {
    auto* panel = content_->viewWithTag(kNewVersionTag);
    if (!panel) return;
    auto* data = content_->viewWithTag(kDataInfoTag);
    auto* disclaimer = content_->viewWithTag(kDisclaimerTag);
    panel->setAlpha(0);
    ui::View::animate(0.3, [=, this] {
        panel->setAlpha(1);
        panel->setFrame(frame);
        ui::Rect df = data->frame();
        df.y = frame.maxY() + 4;
        data->setFrame(df);
        ui::Rect sf = disclaimer->frame();
        const double bottom = content_->frame().height - declareButton_->frame().height;
        sf.y = bottom - sf.height / 2 - sf.height / 2;
        disclaimer->setFrame(sf);
        ui::Rect bf = declareButton_->frame();
        bf.y = bottom;
        declareButton_->setFrame(bf);
    });
}

void ZVAboutViewController::gotoDownload() {
    WebLogger::ZuvoLogger().sendEvenLogWithParam(1615);
    auto stored = ZuvoPreference::sharedInstance().upgradeVersionInfo();
    ui::Application::shared().openURL(stored && !stored->updateUrl.empty() ? stored->updateUrl
                                                                           : kStorePage);
}

void ZVAboutViewController::declare() {
    openURL("Zuvo://declare", std::nullopt);
}

void ZVAboutViewController::navigationBack() {
    if (auto* nav = navigationController()) nav->popViewController(true);
}
