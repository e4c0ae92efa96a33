#pragma once

#include <atomic>
#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/CityPack/NVMCityPack.h"
#include "platform/ui/AlertView.h"

class NVMCityPackService;

// Imports pack files that lie in the data folder but were never imported, behind a modal
// progress alert. The import runs on the background queue; progress, alerts and the finishing
// call are handled on the main thread. The task is each pack's delegate only while that pack
// is imported. Make it with std::make_shared.
class ImportCityPackTask : public NVMCityPackDelegate,
                           public ui::AlertViewDelegate,
                           public std::enable_shared_from_this<ImportCityPackTask> {
  public:
    static constexpr int kProgressBarTag = 100;
    static constexpr int32_t kIdleIndex = INT32_MAX;
    using Finished = std::function<void(ImportCityPackTask&)>;

    ImportCityPackTask(std::vector<NVMCityPackPtr> unImportedPacks, NVMCityPackService& service);
    ~ImportCityPackTask() override;

    void start();
    // "北京、上海、广州等5个城市": the names the success alert lists.
    static std::string importedNames(const std::vector<NVMCityPackPtr>& packs);

    void didPresent(ui::AlertView& alert) override;
    void didDismiss(ui::AlertView& alert, int index) override;
    void cityPackProgressDidChange(NVMCityPack& pack) override;

    void setDidFinish(Finished finished) { didFinish_ = std::move(finished); }
    bool isImporting() const { return importing_; }
    void setImporting(bool on) { importing_ = on; }
    bool isPaused() const { return paused_; }
    float total() const { return total_; }
    int32_t importedCityPackProgress() const { return importedCityPackProgress_; }
    void setImportedCityPackProgress(int32_t v) { importedCityPackProgress_ = v; }
    int32_t importingPackIndex() const { return importingPackIndex_; }
    const std::shared_ptr<ui::AlertView>& importingAlert() const { return importingAlert_; }

  private:
    void importCityPacks();
    void didFailToImportCityPack(NVMCityPack& pack);
    void showComplteAlert();

    NVMCityPackService& service_;
    std::vector<NVMCityPackPtr> unImportedPacks_;
    int32_t importedCityPackProgress_ = 0;  // main thread
    // The bar's fraction uses the float; whether the run is done is decided on the exact byte
    // sum, since a float sum of many counts drifts once it passes 2^24 and may never equal
    // the bytes imported.
    float total_ = 0;
    int64_t totalBytes_ = 0;
    std::atomic<int32_t> importingPackIndex_{kIdleIndex};
    bool importing_ = false;
    bool paused_ = false;
    bool complteAlertShown_ = false;
    std::shared_ptr<ui::AlertView> importingAlert_;
    Finished didFinish_;
};
