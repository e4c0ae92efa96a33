#include "app/CityPack/RevertCityPackTask.h"

#include "app/CityPack/NVMCityPackService.h"
#include "app/Kit/ZVProgressBar.h"
#include "platform/dispatch/Queue.h"

RevertCityPackTask::RevertCityPackTask(NVMCityPackPtr pack, NVMCityPackService& service)
    : pack_(std::move(pack)), service_(service) {}

RevertCityPackTask::~RevertCityPackTask() {
    if (revertAlertView_) revertAlertView_->setDelegate({});
}

void RevertCityPackTask::start() {
    canceled_ = false;
    if (revertAlertView_) revertAlertView_->setDelegate({});
    revertAlertView_ = std::make_shared<ui::AlertView>(
        "", "正在恢复原版本" + pack_->name() + "离线地图，请稍侯\n\n", weak_from_this(),
        "暂停，下次再恢复", std::vector<std::string>{});
    auto bar = std::make_shared<ZVProgressBar>(ui::Rect{30, 70, 220, 10});
    bar->setTag(kProgressBarTag);
    revertAlertView_->addSubview(bar);
    revertAlertView_->show();
}

void RevertCityPackTask::didPresent(ui::AlertView&) {
    if (reverting_) return;
    reverting_ = true;
    auto self = shared_from_this();
    dispatch::globalQueue(dispatch::Priority::kBackground).async([self] {
        self->revertCityPack();
    });
}

// The delegate is swapped and restored on the main thread, behind the progress messages.
void RevertCityPackTask::revertCityPack() {
    std::weak_ptr<NVMCityPackDelegate> saved;
    dispatch::mainQueue().sync([&] {
        saved = pack_->delegate();
        pack_->setDelegate(weak_from_this());
    });
    const bool reverted = service_.importCityPack(pack_);
    dispatch::mainQueue().sync([&] {
        if (!reverted) {
            if (revertAlertView_) revertAlertView_->dismiss(0, true);
            revertAlertView_.reset();
            if (!canceled_) didFailToRevertCityPack();
        }
        pack_->setDelegate(saved);
        if (didFinish_) didFinish_(*this);
        reverting_ = false;
    });
}

void RevertCityPackTask::clickedButtonAtIndex(ui::AlertView&, int) {
    canceled_ = true;
    service_.stopImporting();
}

void RevertCityPackTask::didFailToRevertCityPack() {
    auto alert = std::make_shared<ui::AlertView>("恢复失败", "请清理存储空间后重试。",
                                                 std::weak_ptr<ui::AlertViewDelegate>(), "确定",
                                                 std::vector<std::string>{});
    alert->show();
}

void RevertCityPackTask::cityPackProgressDidChange(NVMCityPack& pack) {
    if (!revertAlertView_) return;
    if (revertAlertView_->isVisible() && pack.total() > 0)
        if (auto* bar =
                dynamic_cast<ZVProgressBar*>(revertAlertView_->viewWithTag(kProgressBarTag)))
            bar->setProgress(float(pack.progress()) / float(pack.total()));
    if (pack.total() <= 0 || pack.progress() != pack.total()) return;
    revertAlertView_->setDelegate({});
    revertAlertView_->dismiss(0, true);
    revertAlertView_.reset();
    auto done = std::make_shared<ui::AlertView>("已成功恢复" + pack.name() + "离线地图。", "",
                                                std::weak_ptr<ui::AlertViewDelegate>(), "确定",
                                                std::vector<std::string>{});
    done->show();
}
