#include "app/CityPack/Screen/ZVCityPackCells.h"

#include <algorithm>
#include <cstdio>

#include "Common/Util/QMStringExtensions.h"
#include "app/CityPack/NVMCityPackService.h"
#include "app/Kit/ZVProgressBar.h"
#include "app/Kit/ZVStyleSheet.h"
#include "app/Kit/ZVUsageLog.h"
#include "app/Shell/ZuvoPreference.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"
#include "platform/net/Reachability.h"
#include "platform/ns/Notification.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TableView.h"

namespace {

const ZVStyleSheet& sheet() {
    static const ZVStyleSheet s;
    return s;
}

std::shared_ptr<gfx::Image> image(const char* name) {
    return gfx::Image::named(name);
}

std::shared_ptr<ui::Label> makeLabel(const gfx::Font& font, ui::Color colour) {
    auto l = std::make_shared<ui::Label>();
    l->setFont(font);
    l->setTextColor(colour);
    l->setBackgroundColor(ui::Color::clear());
    l->setLineBreakMode(gfx::LineBreak::kTail);
    return l;
}

std::shared_ptr<ui::ImageView> separator(const char* name) {
    return std::make_shared<ui::ImageView>(image(name));
}

ns::Size textSize(const ui::Label& l, double maxWidth) {
    auto s = l.font().measure(l.text());
    return {std::min(s.width, std::max(0.0, maxWidth)), s.height};
}

std::string sizeText(int32_t bytes) {
    return "(" + QMSizeToString(bytes) + ")";
}

bool onWiFi() {
    return net::Reachability::internet().status() == net::kReachableViaWiFi;
}

constexpr const char* kWiFiTitle = "WIFI无连接";
constexpr const char* kWiFiMessage = "当前使用的不是WIFI网络，继续下载可能导致网络费用的增加。";

void showWiFiAlert(std::weak_ptr<ZVAlertViewDelegate> delegate) {
    ZVAlertView::alertViewWithTitle(kWiFiTitle, kWiFiMessage, std::move(delegate), "取消下载",
                                    std::string("继续下载"))
        ->show();
}

// The button of a city row: the download picture, or a title saying where the city stands.
void setButton(ui::Button& b, const std::string& title, bool download) {
    b.setImage(download ? image("download.png") : nullptr, ui::control::kNormal);
    b.setImage(download ? image("download_highlited.png") : nullptr, ui::control::kHighlighted);
    b.setTitle(title, ui::control::kNormal);
}

std::shared_ptr<ui::Button> makeOperateButton() {
    auto b = std::make_shared<ui::Button>();
    b->setTitleColor(sheet().greenTextColor(), ui::control::kNormal);
    b->titleLabel().setFont(sheet().middleTextFont());
    b->setBackgroundColor(sheet().whiteColor());
    return b;
}

// The pack's size label and name label side by side from x, within the row.
void layoutNameAndSize(ui::Label& name, ui::Label& size, double x, double width, double height) {
    const auto n = textSize(name, width - x);
    name.setFrame({x, 0, n.width, height});
    const auto s = textSize(size, width - x - n.width);
    size.setFrame({x + n.width, (height - s.height) / 2, s.width, s.height});
}

}  // namespace

// ---- ZVDisperseLabel ----

void ZVDisperseLabel::drawText(gfx::Context& ctx, const ui::Rect& rect) {
    const std::string& t = text();
    size_t second = 0, count = 0;
    for (size_t i = 0; i < t.size(); ++i)
        if ((static_cast<unsigned char>(t[i]) & 0xC0) != 0x80 && count++ == 1) second = i;
    if (count != 2) {
        ui::Label::drawText(ctx, rect);
        return;
    }
    if (shadowColor().a > 0) ctx.setShadow(shadowOffset(), 1, shadowColor());
    ctx.setFillColor(textColor());
    ctx.drawText(std::string_view(t).substr(0, second), ns::Point{rect.x, rect.y}, font());
    ctx.drawText(std::string_view(t).substr(second),
                 ns::Point{rect.x + font().pointSize() + 8, rect.y}, font());
    ctx.clearShadow();
}

// ---- ZVProvinceTableViewCell ----

ZVProvinceTableViewCell::ZVProvinceTableViewCell(const std::string& reuseIdentifier)
    : ui::TableViewCell(Style::kDefault, reuseIdentifier) {
    setSelectionStyle(SelectionStyle::kNone);
    nameLabel_ = std::make_shared<ZVDisperseLabel>();
    nameLabel_->setFont(sheet().largeTextFont());
    nameLabel_->setTextColor(sheet().darkGreenTextColor());
    nameLabel_->setBackgroundColor(ui::Color::clear());
    contentView().addSubview(nameLabel_);
    arrow_ = std::make_shared<ui::ImageView>(image("arrow_right.png"));
    arrow_->setHidden(true);
    contentView().addSubview(arrow_);
    separator_ = separator("seperatorH.png");
    contentView().addSubview(separator_);
    setBackgroundColor(sheet().faceTinColor());
}

void ZVProvinceTableViewCell::setName(const std::string& name) {
    nameLabel_->setText(name);
    setNeedsLayout();
}

void ZVProvinceTableViewCell::setSelected(bool selected, bool animated) {
    ui::TableViewCell::setSelected(selected, animated);
    arrow_->setHidden(!selected);
    nameLabel_->setTextColor(selected ? sheet().whiteColor() : sheet().darkGreenTextColor());
    setBackgroundColor(selected ? sheet().greenTextColor() : sheet().faceTinColor());
}

void ZVProvinceTableViewCell::prepareForReuse() {
    ui::TableViewCell::prepareForReuse();
    nameLabel_->setText("");
    arrow_->setImage(nullptr);
    separator_->setImage(nullptr);
}

void ZVProvinceTableViewCell::layoutSubviews() {
    ui::TableViewCell::layoutSubviews();
    arrow_->setImage(image("arrow_right.png"));
    separator_->setImage(image("seperatorH.png"));
    const auto b = contentView().bounds();
    const auto t = nameLabel_->font().measure(nameLabel_->text());
    const double w = std::max(t.width, b.width - 46), h = std::max(t.height, b.height - 10);
    nameLabel_->setFrame({23, (b.height - h) / 2, w, h});
    const auto a = arrow_->image() ? arrow_->image()->size() : ns::Size{};
    arrow_->setFrame({b.width - a.width, (b.height - a.height) / 2, a.width, a.height});
    separator_->setFrame({12, b.height - 1, b.width - 24, 1});
}

// ---- ZVCityColumnRow ----

ZVCityColumnRow::ZVCityColumnRow(const std::string& reuseIdentifier,
                                 std::function<void()> buttonAction)
    : ZVTableViewCell(Style::kDefault, reuseIdentifier) {
    setSelectionStyle(SelectionStyle::kNone);
    nameLabel_ = makeLabel(sheet().smallTextFont(), sheet().darkGreenTextColor());
    sizeLabel_ = makeLabel(sheet().smallsmallFont(), sheet().greenTextColor());
    operateButton_ = makeOperateButton();
    operateButton_->addTarget(
        ui::control::kTouchUpInside, [action = std::move(buttonAction)](ui::Control&) { action(); },
        this);
    hSeperator_ = separator("seperatorH.png");
    vSeperator_ = separator("seperatorV.png");
    for (auto v : std::initializer_list<std::shared_ptr<ui::View>>{
             nameLabel_, sizeLabel_, operateButton_, hSeperator_, vSeperator_})
        contentView().addSubview(v);
}

void ZVCityColumnRow::layoutSubviews() {
    ZVTableViewCell::layoutSubviews();
    const auto b = contentView().bounds();
    layoutNameAndSize(*nameLabel_, *sizeLabel_, 16, 159, b.height);
    operateButton_->setFrame({159, 0, 64, b.height});
    const double vw = vSeperator_->image() ? vSeperator_->image()->size().width : 1;
    vSeperator_->setFrame({159, 5, vw, b.height - 10});
    hSeperator_->setFrame({0, b.height - 1, b.width, 1});
}

// ---- ZVCityTableViewCell ----

ZVCityTableViewCell::ZVCityTableViewCell(const std::string& reuseIdentifier)
    : ZVCityColumnRow(reuseIdentifier, [this] { download(); }) {
    observer_ = ns::NotificationCenter::defaultCenter().addObserver(
        kNVMCityPackFinishDownloadingNotification, nullptr, [this](const ns::Notification& n) {
            // Every end of a download, a failed one too: a row left reading "下载中" after its
            // download could not connect would say it is still under way.
            auto* pack = static_cast<const NVMCityPack*>(n.object);
            if (pack && cityPack_ && pack->isEqualToCityPack(*cityPack_)) setNeedsLayout();
        });
}

ZVCityTableViewCell::~ZVCityTableViewCell() {
    ns::NotificationCenter::defaultCenter().remove(observer_);
}

void ZVCityTableViewCell::setCityPack(NVMCityPackPtr pack) {
    cityPack_ = std::move(pack);
    nameLabel_->setText(cityPack_ ? cityPack_->name() : "");
    sizeLabel_->setText(cityPack_ ? sizeText(cityPack_->size()) : "");
    setNeedsLayout();
}

void ZVCityTableViewCell::download() {
    if (!cityPack_ || cityPack_->status() != kNVMCityPackStatusNone) return;
    if (auto d = delegate_.lock()) d->download(cityPack_);
    setNeedsLayout();
}

void ZVCityTableViewCell::select() {
    if (auto d = delegate_.lock()) d->select(cityPack_);
}

void ZVCityTableViewCell::applyButtonState() {
    if (!cityPack_) return;
    switch (NVMCityPackService::sharedInstance().relatedPackStatue(*cityPack_)) {
        case kNVMCityPackStatusNone:
            setButton(*operateButton_, "", true);
            break;
        case kNVMCityPackStatusDownloaded:
            setButton(*operateButton_, "已下载", false);
            break;
        case kNVMCityPackStatusPaused:
        case kNVMCityPackStatusFailed:
            setButton(*operateButton_, "已暂停", false);
            break;
        default:
            setButton(*operateButton_, "下载中", false);
            break;
    }
}

void ZVCityTableViewCell::prepareForReuse() {
    ZVTableViewCell::prepareForReuse();
    delegate_.reset();
    nameLabel_->setText("");
    sizeLabel_->setText("");
    setButton(*operateButton_, "", false);
    hSeperator_->setImage(nullptr);
    vSeperator_->setImage(nullptr);
}

void ZVCityTableViewCell::layoutSubviews() {
    applyButtonState();
    hSeperator_->setImage(image("seperatorH.png"));
    vSeperator_->setImage(image("seperatorV.png"));
    ZVCityColumnRow::layoutSubviews();
}

// ---- ZVProvincePackTableViewCell ----

ZVProvincePackTableViewCell::ZVProvincePackTableViewCell(const std::string& reuseIdentifier)
    : ZVCityColumnRow(reuseIdentifier, [this] { downloadAction(); }) {
    observer_ = ns::NotificationCenter::defaultCenter().addObserver(
        kNVMCityPackFinishDownloadingNotification, nullptr, [this](const ns::Notification& n) {
            auto* pack = static_cast<const NVMCityPack*>(n.object);
            if (!pack || !provincePack_) return;
            const auto s = pack->status();
            if (s != kNVMCityPackStatusNone && s != kNVMCityPackStatusDownloaded) return;
            for (const auto& c :
                 NVMCityPackService::sharedInstance().citiesInProvince(provincePack_->name))
                if (c->isEqualToCityPack(*pack)) return updateStatus();
        });
}

ZVProvincePackTableViewCell::~ZVProvincePackTableViewCell() {
    ns::NotificationCenter::defaultCenter().remove(observer_);
}

void ZVProvincePackTableViewCell::setProvincePack(NVMProvincePackPtr province) {
    provincePack_ = std::move(province);
}

// The service's own records decide: all downloaded, none started, or in between, where only a
// province recorded as downloaded as a whole, with none of its packs deleted since, reads
// "下载中". A province without cities offers its download button.
void ZVProvincePackTableViewCell::updateStatus() {
    nameLabel_->setText("全省地图");
    sizeLabel_->setText(provincePack_ ? sizeText(provincePack_->allCitiesSize()) : "");
    if (provincePack_) {
        auto& service = NVMCityPackService::sharedInstance();
        const auto cities = service.citiesInProvince(provincePack_->name);
        size_t none = 0, downloaded = 0;
        for (const auto& c : cities) {
            auto holder = service.holderFor(c->fullName());
            const auto s = holder ? holder->pack()->status() : c->status();
            none += s == kNVMCityPackStatusNone;
            downloaded += s == kNVMCityPackStatusDownloaded;
        }
        auto& preference = ZuvoPreference::sharedInstance();
        const std::string& name = provincePack_->name;
        if (!cities.empty() && downloaded == cities.size())
            setStatus(kStateDownloaded);
        else if (none == cities.size())
            setStatus(kStateDownload);
        else if (preference.isDownloadingProvince(name) &&
                 !preference.isDeletedCityPackInDownloadingProvince(name))
            setStatus(kStateDownloading);
        else
            setStatus(kStateDownload);
    }
    setNeedsLayout();
}

void ZVProvincePackTableViewCell::setStatus(int state) {
    state_ = state;
    switch (state) {
        case kStateDownload:
            setButton(*operateButton_, "", true);
            if (provincePack_)
                ZuvoPreference::sharedInstance().removeDownloadingProvince(provincePack_->name);
            break;
        case kStateDownloaded:
            setButton(*operateButton_, "已下载", false);
            break;
        default:
            setButton(*operateButton_, "下载中", false);
            break;
    }
}

void ZVProvincePackTableViewCell::downloadAction() {
    if (onWiFi())
        downloadProvince();
    else
        showWiFiAlert(std::dynamic_pointer_cast<ZVProvincePackTableViewCell>(shared_from_this()));
}

void ZVProvincePackTableViewCell::alertViewClickedButtonAtIndex(ZVAlertView&, int index) {
    if (index != 0) downloadProvince();
}

void ZVProvincePackTableViewCell::downloadProvince() {
    if (!provincePack_) return;
    auto& service = NVMCityPackService::sharedInstance();
    for (const auto& c : service.citiesInProvince(provincePack_->name)) {
        const auto s = c->status();
        if (s == kNVMCityPackStatusNone || s == kNVMCityPackStatusPaused ||
            s == kNVMCityPackStatusFailed)
            service.downloadCityPack(c);
    }
    setStatus(kStateDownloading);
    if (auto d = delegate_.lock()) d->startDownloadProvince(provincePack_);
}

void ZVProvincePackTableViewCell::prepareForReuse() {
    ZVTableViewCell::prepareForReuse();
    delegate_.reset();
}

// ---- ZVCityDownloadTableViewCell ----

ZVCityDownloadTableViewCell::ZVCityDownloadTableViewCell(const std::string& reuseIdentifier)
    : ZVTableViewCell(Style::kDefault, reuseIdentifier) {
    setSelectionStyle(SelectionStyle::kNone);
    nameLabel_ = makeLabel(sheet().middleTextFont(), sheet().darkGreenTextColor());
    sizeLabel_ = makeLabel(sheet().smallTextFont(), sheet().greenTextColor());
    percentLabel_ = makeLabel(sheet().middleTextFont(), sheet().darkGreenTextColor());
    versionLabel_ = makeLabel(sheet().middleTextFont(), sheet().darkGreenTextColor());
    statusLabel_ = makeLabel(gfx::Font::system(14), ui::Color::hex(0x808080));
    operaButton_ = std::make_shared<ui::Button>();
    operaButton_->setBackgroundColor(ui::Color::clear());
    operaButton_->setTitleColor(sheet().blackTextColor(), ui::control::kNormal);
    operaButton_->setTitleColor(sheet().whiteColor(), ui::control::kHighlighted);
    operaButton_->addTarget(
        ui::control::kTouchUpInside, [this](ui::Control&) { operate(); }, this);
    progressView_ = std::make_shared<ZVProgressBar>();
    hSeperator_ = separator("seperatorH.png");
    vSeperator_ = separator("seperatorV.png");
    for (auto v : std::initializer_list<std::shared_ptr<ui::View>>{
             nameLabel_, sizeLabel_, percentLabel_, versionLabel_, statusLabel_, progressView_,
             operaButton_, hSeperator_, vSeperator_})
        contentView().addSubview(v);
    for (auto v : std::initializer_list<ui::View*>{percentLabel_.get(), versionLabel_.get(),
                                                   statusLabel_.get(), operaButton_.get(),
                                                   progressView_.get()})
        v->setHidden(true);
    auto& center = ns::NotificationCenter::defaultCenter();
    editStart_ = center.addObserver(kZVCityPackEditStartNotification, nullptr,
                                    [this](const ns::Notification&) { fade(true); });
    editEnd_ = center.addObserver(kZVCityPackEditEndNotification, nullptr,
                                  [this](const ns::Notification&) { fade(false); });
}

ZVCityDownloadTableViewCell::~ZVCityDownloadTableViewCell() {
    auto& center = ns::NotificationCenter::defaultCenter();
    center.remove(editStart_);
    center.remove(editEnd_);
}

void ZVCityDownloadTableViewCell::fade(bool out) {
    operaButton_->setEnabled(!out);
    ui::View::animate(0.3, [this, out] {
        vSeperator_->setAlpha(out ? 0 : 1);
        operaButton_->setAlpha(out ? 0 : 1);
    });
}

std::string ZVCityDownloadTableViewCell::statusText() {
    static const ui::Color kGrey = ui::Color::hex(0x808080), kRed = ui::Color::hex(0xE02020);
    std::string text;
    ui::Color colour = kGrey;
    if (!cityPack_) return text;
    switch (cityPack_->status()) {
        case kNVMCityPackStatusWaiting:
            text = "等待下载";
            break;
        case kNVMCityPackStatusStarting:
            text = "正在开始";
            break;
        case kNVMCityPackStatusDownloading:
            text = "正在下载";
            break;
        case kNVMCityPackStatusPaused:
            text = cityPack_->pausedReason() == kNVMCityPackPausedWiFiLost ? "无WIFI，暂停"
                                                                           : "暂停下载";
            colour = kRed;
            break;
        case kNVMCityPackStatusFailed: {
            static const char* const kFailed[] = {"下载失败", "网络异常", "存储空间不足",
                                                  "无法下载"};
            const int reason = cityPack_->failedReason();
            if (reason >= 0 && reason < 4) text = kFailed[reason];
            colour = kRed;
            break;
        }
        case kNVMCityPackStatusDownloaded:
            text = "下载完成";
            break;
        default:
            break;
    }
    statusLabel_->setTextColor(colour);
    return text;
}

std::shared_ptr<gfx::Image> ZVCityDownloadTableViewCell::operateButtonImage() {
    switch (cityPack_ ? cityPack_->status() : kNVMCityPackStatusNone) {
        case kNVMCityPackStatusPaused:
            operateType_ = kOperateContinue;
            return image("continue.png");
        case kNVMCityPackStatusDownloaded:
            operateType_ = kOperateUpdate;
            return image("logoffbuttonimage.png");
        case kNVMCityPackStatusWaiting:
        case kNVMCityPackStatusStarting:
        case kNVMCityPackStatusDownloading:
        case kNVMCityPackStatusFailed:
            operateType_ = kOperatePause;
            return image("pause.png");
        default:
            return nullptr;
    }
}

// The whole percent of progress / total, as 32-bit floats, and the bar at that fraction; a
// pack whose size is not known yet shows neither.
void ZVCityDownloadTableViewCell::showPercentage() {
    const float total = float(cityPack_->total());
    if (total != 0) {
        const float fraction = float(cityPack_->progress()) / total;
        percentLabel_->setText(std::to_string(int(fraction * 100)) + "%");
        percentLabel_->setHidden(false);
        progressView_->setProgress(fraction);
    } else {
        percentLabel_->setText("0%");
        percentLabel_->setHidden(true);
        progressView_->setProgress(0);
    }
}

void ZVCityDownloadTableViewCell::fillData() {
    for (auto v : std::initializer_list<ui::View*>{progressView_.get(), statusLabel_.get(),
                                                   percentLabel_.get(), versionLabel_.get(),
                                                   operaButton_.get(), vSeperator_.get()})
        v->setHidden(true);
    if (!cityPack_) return;
    nameLabel_->setText(cityPack_->name());
    sizeLabel_->setText(sizeText(cityPack_->size()));
    // A bare number beside the name says nothing: it is the pack's version, and reads so.
    versionLabel_->setText(cityPack_->version().empty() ? "" : "版本" + cityPack_->version());
    const std::string status = statusText();
    statusLabel_->setText(status);
    showPercentage();
    hSeperator_->setImage(image("seperatorH.png"));
    vSeperator_->setImage(image("seperatorV.png"));
    operaButton_->setImage(operateButtonImage(), ui::control::kNormal);
    if (auto* label = operaButton_->viewWithTag(kUpdateLabelTag)) label->removeFromSuperview();
    const auto s = cityPack_->status();
    if (s >= kNVMCityPackStatusWaiting && s <= kNVMCityPackStatusFailed) {
        progressView_->setHidden(false);
        const bool percent = status == "正在下载" || status == "下载完成" || status.empty();
        percentLabel_->setHidden(!percent);
        statusLabel_->setHidden(percent);
        operaButton_->setHidden(false);
        vSeperator_->setHidden(false);
    } else if (s == kNVMCityPackStatusDownloaded) {
        versionLabel_->setHidden(false);
        percentLabel_->setHidden(true);
        upgradable_ = cityPack_->isUpdateAvailable();
        if (upgradable_) {
            auto label = makeLabel(sheet().smallTextFont(), sheet().blackTextColor());
            label->setFrame({0, 0, 64, kZVCityRowHeight});
            label->setText("更新");
            label->setTextAlignment(gfx::TextAlign::kCenter);
            label->setTag(kUpdateLabelTag);
            operaButton_->addSubview(label);
            operaButton_->setHidden(false);
            vSeperator_->setHidden(false);
        }
    } else {
        upgradable_ = false;
    }
    setNeedsLayout();
    setNeedsDisplay();
}

void ZVCityDownloadTableViewCell::operate() {
    switch (operateType_) {
        case kOperatePause:
            pauseDownload();
            break;
        case kOperateContinue:
            continueDownload();
            break;
        case kOperateUpdate:
            updateNewVersion();
            break;
    }
}

void ZVCityDownloadTableViewCell::pauseDownload() {
    if (!cityPack_) return;
    NVMCityPackService::sharedInstance().pauseDownloadCityPack(*cityPack_,
                                                               kNVMCityPackPausedByUser);
    if (auto d = delegate_.lock()) d->actionForPauseDownloadCityPack(cityPack_);
    ZVUsageLog::sendEvenLogWithParam(2209);
}

void ZVCityDownloadTableViewCell::continueDownload() {
    if (!cityPack_) return;
    if (onWiFi()) {
        NVMCityPackService::sharedInstance().downloadCityPack(cityPack_);
        startProgressGradualChange();
    } else {
        showWiFiAlert(std::dynamic_pointer_cast<ZVCityDownloadTableViewCell>(shared_from_this()));
    }
    if (auto d = delegate_.lock()) d->actionForContinueDownloadCityPack(cityPack_);
    ZVUsageLog::sendEvenLogWithParam(2210);
}

void ZVCityDownloadTableViewCell::alertViewClickedButtonAtIndex(ZVAlertView&, int index) {
    if (index == 0 || !cityPack_) return;
    NVMCityPackService::sharedInstance().downloadCityPack(cityPack_);
    startProgressGradualChange();
    ZVUsageLog::sendEvenLogWithParam(2210);
}

void ZVCityDownloadTableViewCell::updateNewVersion() {
    operateType_ = kOperatePause;
    if (!cityPack_) return;
    cityPack_->startUpgrade();
    if (auto d = delegate_.lock()) d->actionForUpdateCityPack(cityPack_);
    ZVUsageLog::sendEvenLogWithParam(2208);
}

void ZVCityDownloadTableViewCell::startProgressGradualChange() {
    progressView_->startGradualChange();
}

void ZVCityDownloadTableViewCell::stopProgressGradualChange() {
    progressView_->stopGradualChange();
}

void ZVCityDownloadTableViewCell::cityPackStatusDidChange(NVMCityPack& pack) {
    if (auto d = delegate_.lock()) d->actionForFinishDownloadCityPack(pack.shared_from_this());
}

void ZVCityDownloadTableViewCell::cityPackProgressDidChange(NVMCityPack& pack) {
    if (!cityPack_ || !pack.isEqualToCityPack(*cityPack_)) return;
    showPercentage();
    setNeedsLayout();
}

void ZVCityDownloadTableViewCell::prepareForReuse() {
    ZVTableViewCell::prepareForReuse();
    delegate_.reset();
    progressView_->setProgress(0);
    progressView_->setGradualChangeOrigin();
    for (auto* l : {nameLabel_.get(), sizeLabel_.get(), percentLabel_.get(), versionLabel_.get(),
                    statusLabel_.get()})
        l->setText("");
}

bool ZVCityDownloadTableViewCell::tableEditing() const {
    for (auto* v = superview(); v; v = v->superview())
        if (auto* table = dynamic_cast<ui::TableView*>(v)) return table->isEditing();
    return false;
}

void ZVCityDownloadTableViewCell::layoutSubviews() {
    ZVTableViewCell::layoutSubviews();
    const auto b = contentView().bounds();
    const bool editing = tableEditing();
    const auto s = cityPack_ ? cityPack_->status() : kNVMCityPackStatusNone;
    const bool active = s >= kNVMCityPackStatusWaiting && s <= kNVMCityPackStatusFailed;
    const auto n = textSize(*nameLabel_, b.width - 18);
    const double nameY = active ? 5 : (b.height - n.height) / 2;
    nameLabel_->setFrame({18, nameY, n.width, n.height});
    const auto z = textSize(*sizeLabel_, b.width - 18 - n.width);
    sizeLabel_->setFrame({18 + n.width, nameY + (n.height - z.height) / 2, z.width, z.height});
    const auto v = textSize(*versionLabel_, b.width);
    const double versionRight = (editing || upgradable_ ? 243 : b.width - 12) - (editing ? 12 : 0);
    versionLabel_->setFrame({versionRight - v.width, (b.height - v.height) / 2, v.width, v.height});
    const double shift = editing ? 15 : 0;
    for (auto* l : {percentLabel_.get(), statusLabel_.get()}) {
        const auto t = textSize(*l, b.width);
        l->setFrame({246 - shift - t.width, 5, t.width, t.height});
    }
    progressView_->setFrame({18, nameY + n.height + 5, 228 - shift, 20});
    operaButton_->setFrame({256, 0, 64, b.height});
    const double vw = vSeperator_->image() ? vSeperator_->image()->size().width : 1;
    vSeperator_->setFrame({256, 5, vw, b.height - 10});
    hSeperator_->setFrame({-50, b.height - 1, b.width + 50, 1});
}

// ---- ZVCurrentCityCell ----

ZVCurrentCityCell::ZVCurrentCityCell(const ui::Rect& frame) : ui::View(frame) {
    btnToMap_ = std::make_shared<ui::Button>();
    btnToMap_->setBackgroundColor(ui::Color::clear());
    btnToMap_->setBackgroundImage(image("cell_select.png"), ui::control::kHighlighted);
    btnToMap_->addTarget(
        ui::control::kTouchUpInside, [this](ui::Control&) { gotoMap(); }, this);
    iconView_ = std::make_shared<ui::ImageView>();
    nameLabel_ = makeLabel(sheet().smallTextFont(), sheet().darkGreenTextColor());
    sizeLabel_ = makeLabel(sheet().smallsmallFont(), sheet().greenTextColor());
    btnOperate_ = makeOperateButton();
    btnOperate_->addTarget(
        ui::control::kTouchUpInside, [this](ui::Control&) { download(); }, this);
    hSeperator_ = separator("seperatorH.png");
    for (auto v : std::initializer_list<std::shared_ptr<ui::View>>{
             btnToMap_, iconView_, nameLabel_, sizeLabel_, btnOperate_, hSeperator_})
        addSubview(v);
    nameLabel_->setText("正在定位你所在城市");
    // The pack's one delegate is the download manager's row once that shows it: the end of
    // each download reaches this row all the same.
    observer_ = ns::NotificationCenter::defaultCenter().addObserver(
        kNVMCityPackFinishDownloadingNotification, nullptr, [this](const ns::Notification& n) {
            if (auto* pack = static_cast<const NVMCityPack*>(n.object)) showStatusOf(*pack);
        });
}

ZVCurrentCityCell::~ZVCurrentCityCell() {
    ns::NotificationCenter::defaultCenter().remove(observer_);
}

void ZVCurrentCityCell::setImage(std::shared_ptr<gfx::Image> image) {
    image_ = std::move(image);
    iconView_->setImage(image_);
    setNeedsLayout();
}

void ZVCurrentCityCell::setCityPack(const NVMCityPackPtr& pack) {
    if (!pack) {
        nameLabel_->setText("正在定位你所在城市");
        setNeedsLayout();
        return;
    }
    updateDownloadStatus(NVMCityPackService::sharedInstance().relatedPackStatue(*pack));
    if (pack != cityPack_) {
        cityPack_ = pack;
        cityPack_->setDelegate(std::dynamic_pointer_cast<ZVCurrentCityCell>(shared_from_this()));
        nameLabel_->setText(pack->name());
        sizeLabel_->setText(sizeText(pack->size()));
    }
    setNeedsLayout();
}

void ZVCurrentCityCell::updateDownloadStatus(int status) {
    btnOperate_->setEnabled(status == kNVMCityPackStatusNone);
    switch (status) {
        case kNVMCityPackStatusNone:
            setButton(*btnOperate_, "", true);
            break;
        case kNVMCityPackStatusDownloaded:
            setButton(*btnOperate_, "已下载", false);
            break;
        // As a city row: a download that stopped, paused or failed, is not under way.
        case kNVMCityPackStatusPaused:
        case kNVMCityPackStatusFailed:
            setButton(*btnOperate_, "已暂停", false);
            break;
        default:
            setButton(*btnOperate_, "下载中", false);
            break;
    }
}

void ZVCurrentCityCell::cityPackStatusDidChange(NVMCityPack& pack) {
    showStatusOf(pack);
}

void ZVCurrentCityCell::showStatusOf(const NVMCityPack& pack) {
    if (!cityPack_ || !pack.isEqualToCityPack(*cityPack_)) return;
    updateDownloadStatus(NVMCityPackService::sharedInstance().relatedPackStatue(*cityPack_));
    setNeedsLayout();
}

void ZVCurrentCityCell::download() {
    if (!cityPack_ || cityPack_->status() != kNVMCityPackStatusNone) return;
    ZVUsageLog::sendEvenLogWithParam(2211);
    if (auto d = delegate_.lock()) d->download(cityPack_);
    updateDownloadStatus(cityPack_->status());
    setNeedsLayout();
}

void ZVCurrentCityCell::gotoMap() {
    if (auto d = delegate_.lock()) d->select(cityPack_);
}

void ZVCurrentCityCell::layoutSubviews() {
    const auto b = bounds();
    const double w = image("download.png") ? image("download.png")->size().width : 0;
    btnToMap_->setFrame({0, 0, b.width - 40 - w, b.height});
    const auto i = image_ ? image_->size() : ns::Size{};
    iconView_->setFrame({15, (b.height - i.height) / 2, i.width, i.height});
    const double x = 15 + i.width + 6;
    const auto n = textSize(*nameLabel_, b.width - x);
    nameLabel_->setFrame({x, 0, n.width, b.height});
    const auto s = textSize(*sizeLabel_, b.width - x - n.width);
    sizeLabel_->setFrame({x + n.width, 0, s.width, b.height});
    btnOperate_->setFrame({b.width - 40 - w, 0, w + 40, b.height});
    hSeperator_->setFrame({0, b.height - 1, b.width, 1});
}
