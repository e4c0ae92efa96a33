#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include "app/CityPack/NVMCityPack.h"
#include "platform/ui/AlertView.h"

class NVMCityPackService;

// Imports one pack again, bringing back its earlier version, behind a modal progress alert.
// Threads as in ImportCityPackTask. Make it with std::make_shared.
class RevertCityPackTask : public NVMCityPackDelegate,
                           public ui::AlertViewDelegate,
                           public std::enable_shared_from_this<RevertCityPackTask> {
  public:
    static constexpr int kProgressBarTag = 1000;
    using Finished = std::function<void(RevertCityPackTask&)>;

    RevertCityPackTask(NVMCityPackPtr pack, NVMCityPackService& service);
    ~RevertCityPackTask() override;

    void start();

    void didPresent(ui::AlertView& alert) override;
    void clickedButtonAtIndex(ui::AlertView& alert, int index) override;
    void cityPackProgressDidChange(NVMCityPack& pack) override;

    void setDidFinish(Finished finished) { didFinish_ = std::move(finished); }
    bool isCanceled() const { return canceled_; }
    bool isReverting() const { return reverting_; }
    const std::shared_ptr<ui::AlertView>& revertAlertView() const { return revertAlertView_; }

  private:
    void revertCityPack();
    void didFailToRevertCityPack();

    NVMCityPackPtr pack_;
    NVMCityPackService& service_;
    std::shared_ptr<ui::AlertView> revertAlertView_;
    std::atomic<bool> canceled_{false};
    bool reverting_ = false;
    Finished didFinish_;
};
