#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/CityPack/NVMCityPack.h"
#include "app/Kit/ZVAlertView.h"
#include "app/Kit/ZVKitHelpers.h"
#include "platform/ui/Label.h"

namespace gfx {
class Image;
}
namespace ui {
class Button;
class ImageView;
}  // namespace ui
class ZVProgressBar;

// The rows of the city pack screen. Each shows one catalogue object with its download state,
// acts on the city pack service itself and reports to the screen through these delegates.

class ZVCityOperDelegate {
  public:
    virtual ~ZVCityOperDelegate() = default;
    virtual void download(const NVMCityPackPtr& /*pack*/) {}
    virtual void select(const NVMCityPackPtr& /*pack*/) {}
};

class ZVCityDownloadTableViewCellDelegate {
  public:
    virtual ~ZVCityDownloadTableViewCellDelegate() = default;
    virtual void actionForContinueDownloadCityPack(const NVMCityPackPtr& /*pack*/) {}
    virtual void actionForPauseDownloadCityPack(const NVMCityPackPtr& /*pack*/) {}
    virtual void actionForUpdateCityPack(const NVMCityPackPtr& /*pack*/) {}
    // Sent whenever the status of the row's pack changed.
    virtual void actionForFinishDownloadCityPack(const NVMCityPackPtr& /*pack*/) {}
};

class ZVProvincePackDownloadDelegate {
  public:
    virtual ~ZVProvincePackDownloadDelegate() = default;
    virtual void startDownloadProvince(const NVMProvincePackPtr& /*province*/) {}
};

inline constexpr double kZVCityRowHeight = 59;
inline constexpr const char* kZVCityPackEditStartNotification = "notificaton.citypack.edit.start";
inline constexpr const char* kZVCityPackEditEndNotification = "notification.citypack.edit.end";

// A label whose two-character texts are spread apart (the second character a point size plus
// 8 points to the right), so short province names line up with longer ones.
class ZVDisperseLabel : public ui::Label {
  public:
    using ui::Label::Label;
    void drawText(gfx::Context& ctx, const ui::Rect& rect) override;
};

// A row of the province column.
class ZVProvinceTableViewCell : public ui::TableViewCell {
  public:
    explicit ZVProvinceTableViewCell(const std::string& reuseIdentifier);
    void setName(const std::string& name);
    ZVDisperseLabel& nameLabel() { return *nameLabel_; }
    ui::ImageView& arrowImageView() { return *arrow_; }
    void setSelected(bool selected, bool animated = false) override;
    void prepareForReuse() override;
    void layoutSubviews() override;

  private:
    std::shared_ptr<ZVDisperseLabel> nameLabel_;
    std::shared_ptr<ui::ImageView> arrow_, separator_;
};

// The city column's rows: a name, a size and the button that acts on them.
class ZVCityColumnRow : public ZVTableViewCell {
  public:
    ZVCityColumnRow(const std::string& reuseIdentifier, std::function<void()> buttonAction);
    ui::Button& operateButton() { return *operateButton_; }
    ui::Label& nameLabel() { return *nameLabel_; }
    ui::Label& sizeLabel() { return *sizeLabel_; }
    void layoutSubviews() override;

  protected:
    std::shared_ptr<ui::Label> nameLabel_, sizeLabel_;
    std::shared_ptr<ui::Button> operateButton_;
    std::shared_ptr<ui::ImageView> hSeperator_, vSeperator_;
};

// A city of the city column, with its download button.
class ZVCityTableViewCell : public ZVCityColumnRow {
  public:
    explicit ZVCityTableViewCell(const std::string& reuseIdentifier);
    ~ZVCityTableViewCell() override;
    void setDelegate(std::weak_ptr<ZVCityOperDelegate> d) { delegate_ = std::move(d); }
    const NVMCityPackPtr& cityPack() const { return cityPack_; }
    void setCityPack(NVMCityPackPtr pack);
    void download();
    void select();
    void prepareForReuse() override;
    void layoutSubviews() override;

  private:
    void applyButtonState();

    std::weak_ptr<ZVCityOperDelegate> delegate_;
    NVMCityPackPtr cityPack_;
    uint64_t observer_ = 0;
};

// The "全省地图" row heading a province's cities: downloads every city of the province.
class ZVProvincePackTableViewCell : public ZVCityColumnRow, public ZVAlertViewDelegate {
  public:
    // Row states.
    enum { kStateDownload = 0, kStateDownloaded = 1, kStateDownloading = 2 };

    explicit ZVProvincePackTableViewCell(const std::string& reuseIdentifier);
    ~ZVProvincePackTableViewCell() override;
    void setDelegate(std::weak_ptr<ZVProvincePackDownloadDelegate> d) { delegate_ = std::move(d); }
    const NVMProvincePackPtr& provincePack() const { return provincePack_; }
    void setProvincePack(NVMProvincePackPtr province);
    void updateStatus();
    void setStatus(int state);
    int status() const { return state_; }
    void downloadAction();
    void downloadProvince();
    void alertViewClickedButtonAtIndex(ZVAlertView& alert, int index) override;
    void prepareForReuse() override;

  private:
    std::weak_ptr<ZVProvincePackDownloadDelegate> delegate_;
    NVMProvincePackPtr provincePack_;
    int state_ = kStateDownload;
    uint64_t observer_ = 0;
};

// A pack of the download manager: its progress or status, and the pause, continue or update
// button. The row is the delegate of the pack it shows.
class ZVCityDownloadTableViewCell : public ZVTableViewCell,
                                    public NVMCityPackDelegate,
                                    public ZVAlertViewDelegate {
  public:
    static constexpr int kUpdateLabelTag = 550001;
    // What the button does.
    enum { kOperatePause = 0, kOperateContinue = 1, kOperateUpdate = 2 };

    explicit ZVCityDownloadTableViewCell(const std::string& reuseIdentifier);
    ~ZVCityDownloadTableViewCell() override;
    void setDelegate(std::weak_ptr<ZVCityDownloadTableViewCellDelegate> d) {
        delegate_ = std::move(d);
    }
    const NVMCityPackPtr& cityPack() const { return cityPack_; }
    void setCityPack(NVMCityPackPtr pack) { cityPack_ = std::move(pack); }

    void fillData();
    // The text for the pack's status; also colours the status label.
    std::string statusText();
    std::shared_ptr<gfx::Image> operateButtonImage();
    void operate();
    void pauseDownload();
    void continueDownload();
    void updateNewVersion();
    void startProgressGradualChange();
    void stopProgressGradualChange();
    int operateType() const { return operateType_; }
    bool upgradable() const { return upgradable_; }

    void cityPackStatusDidChange(NVMCityPack& pack) override;
    void cityPackProgressDidChange(NVMCityPack& pack) override;
    void alertViewClickedButtonAtIndex(ZVAlertView& alert, int index) override;

    ui::Label& nameLabel() { return *nameLabel_; }
    ui::Label& sizeLabel() { return *sizeLabel_; }
    ui::Label& percentLabel() { return *percentLabel_; }
    ui::Label& versionLabel() { return *versionLabel_; }
    ui::Label& statusLabel() { return *statusLabel_; }
    ui::Button& operaButton() { return *operaButton_; }
    ZVProgressBar& progressView() { return *progressView_; }
    void prepareForReuse() override;
    void layoutSubviews() override;

  private:
    void showPercentage();
    void fade(bool out);
    bool tableEditing() const;

    std::shared_ptr<ui::Label> nameLabel_, sizeLabel_, percentLabel_, versionLabel_, statusLabel_;
    std::shared_ptr<ui::Button> operaButton_;
    std::shared_ptr<ZVProgressBar> progressView_;
    std::shared_ptr<ui::ImageView> hSeperator_, vSeperator_;
    std::weak_ptr<ZVCityDownloadTableViewCellDelegate> delegate_;
    NVMCityPackPtr cityPack_;
    int operateType_ = kOperatePause;
    bool upgradable_ = false;
    uint64_t editStart_ = 0, editEnd_ = 0;
};

// The row of the city the user is in, above the columns.
class ZVCurrentCityCell : public ui::View, public NVMCityPackDelegate {
  public:
    explicit ZVCurrentCityCell(const ui::Rect& frame);
    ~ZVCurrentCityCell() override;
    void setDelegate(std::weak_ptr<ZVCityOperDelegate> d) { delegate_ = std::move(d); }
    void setImage(std::shared_ptr<gfx::Image> image);
    const NVMCityPackPtr& cityPack() const { return cityPack_; }
    // Null while the user's city is not known.
    void setCityPack(const NVMCityPackPtr& pack);
    void updateDownloadStatus(int status);
    void download();
    void gotoMap();
    void cityPackStatusDidChange(NVMCityPack& pack) override;

    ui::Label& nameLabel() { return *nameLabel_; }
    ui::Label& sizeLabel() { return *sizeLabel_; }
    ui::Button& operateButton() { return *btnOperate_; }
    ui::Button& mapButton() { return *btnToMap_; }
    void layoutSubviews() override;

  private:
    // The row's button for the state of its pack, when `pack` is that pack.
    void showStatusOf(const NVMCityPack& pack);

    std::shared_ptr<ui::Button> btnToMap_, btnOperate_;
    std::shared_ptr<ui::ImageView> iconView_, hSeperator_;
    std::shared_ptr<ui::Label> nameLabel_, sizeLabel_;
    std::weak_ptr<ZVCityOperDelegate> delegate_;
    NVMCityPackPtr cityPack_;
    std::shared_ptr<gfx::Image> image_;
    uint64_t observer_ = 0;
};
