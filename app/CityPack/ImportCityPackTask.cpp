#include "app/CityPack/ImportCityPackTask.h"

#include <cstdio>

#include "app/CityPack/NVMCityPackService.h"
#include "app/Kit/ZVProgressBar.h"
#include "platform/dispatch/Queue.h"

namespace {
std::shared_ptr<ui::AlertView> okAlert(const std::string& title, const std::string& message) {
    auto alert = std::make_shared<ui::AlertView>(
        title, message, std::weak_ptr<ui::AlertViewDelegate>(), "确定", std::vector<std::string>{});
    alert->show();
    return alert;
}
}  // namespace

ImportCityPackTask::ImportCityPackTask(std::vector<NVMCityPackPtr> unImportedPacks,
                                       NVMCityPackService& service)
    : service_(service), unImportedPacks_(std::move(unImportedPacks)) {}

ImportCityPackTask::~ImportCityPackTask() {
    if (importingAlert_) importingAlert_->setDelegate({});
}

void ImportCityPackTask::start() {
    total_ = 0;
    totalBytes_ = 0;
    for (const auto& p : unImportedPacks_) {
        total_ += float(p->total());
        totalBytes_ += p->total();
    }
    if (importingAlert_) importingAlert_->setDelegate({});
    char message[160];
    std::snprintf(message, sizeof message, "检测到%d个新的离线地图包，正在导入，请稍侯\n\n",
                  int(unImportedPacks_.size()));
    importingAlert_ = std::make_shared<ui::AlertView>(
        "导入离线包", message, weak_from_this(), "暂停，下次再导入", std::vector<std::string>{});
    auto bar = std::make_shared<ZVProgressBar>(ui::Rect{30, 100, 220, 10});
    bar->setTag(kProgressBarTag);
    importingAlert_->addSubview(bar);
    importingAlert_->show();
}

void ImportCityPackTask::didPresent(ui::AlertView&) {
    if (importing_) return;
    importing_ = true;
    auto self = shared_from_this();
    dispatch::globalQueue(dispatch::Priority::kBackground).async([self] {
        self->importCityPacks();
    });
}

// The delegate is swapped and restored on the main thread, behind the progress messages the
// import posted there, so every one of them reaches the task.
void ImportCityPackTask::importCityPacks() {
    dispatch::mainQueue().sync([this] { importedCityPackProgress_ = 0; });
    for (size_t i = 0; i < unImportedPacks_.size(); ++i) {
        const auto& pack = unImportedPacks_[i];
        importingPackIndex_ = int32_t(i);
        std::weak_ptr<NVMCityPackDelegate> saved;
        dispatch::mainQueue().sync([&] {
            saved = pack->delegate();
            pack->setDelegate(weak_from_this());
        });
        const bool imported = service_.importCityPack(pack);
        dispatch::mainQueue().sync([&] {
            if (imported)
                importedCityPackProgress_ += pack->progress();
            else
                didFailToImportCityPack(*pack);
            pack->setDelegate(saved);
        });
        if (!imported) break;
    }
    dispatch::mainQueue().sync([this] {
        if (didFinish_) didFinish_(*this);
        importingPackIndex_ = kIdleIndex;
        importing_ = false;
    });
}

void ImportCityPackTask::cityPackProgressDidChange(NVMCityPack& pack) {
    if (!importing_) return;
    const int64_t done = int64_t(importedCityPackProgress_) + pack.progress();
    if (importingAlert_ && importingAlert_->isVisible() && total_ > 0)
        if (auto* bar = dynamic_cast<ZVProgressBar*>(importingAlert_->viewWithTag(kProgressBarTag)))
            bar->setProgress(float(done) / total_);
    if (done == totalBytes_) {
        if (importingAlert_) {
            importingAlert_->setDelegate({});
            importingAlert_->dismiss(0, true);
        }
        showComplteAlert();
    }
}

void ImportCityPackTask::didDismiss(ui::AlertView&, int) {
    service_.stopImporting();
    paused_ = true;
}

void ImportCityPackTask::didFailToImportCityPack(NVMCityPack& pack) {
    if (paused_) return;
    okAlert(pack.name() + "导入失败！", "请清理存储空间后重试。");
}

std::string ImportCityPackTask::importedNames(const std::vector<NVMCityPackPtr>& packs) {
    std::string names;
    for (size_t i = 0; i < packs.size() && i < 3; ++i) names += (i ? "、" : "") + packs[i]->name();
    if (packs.size() > 3) names += "等" + std::to_string(packs.size()) + "个城市";
    return names;
}

void ImportCityPackTask::showComplteAlert() {
    if (complteAlertShown_) return;
    complteAlertShown_ = true;
    okAlert("导入成功", "已成功导入" + importedNames(unImportedPacks_) + "，无需联网即可浏览！");
}
