#pragma once

// The synchronisation side of the favourites screen: when to ask the user centre for changes,
// a run (upload of the phone's pending changes, then download of the server's), writing the
// answers into the database off the main thread, the progress dialog, the pop-up, the badge
// and the once-a-day prompt, failures and cancelling. The screen owns one and tells it what
// the user does; it tells the screen what to show through ZVFavouritesSyncHost.
//
// Run states, each entered on the main thread:
//   idle       -> uploading     the sync button with something pending (dialog at 0.25)
//   idle       -> checking      nothing pending: ask the server first
//   checking   -> uploading     the server has changes and the button asked
//   uploading  -> downloading   upload answered "ret" 0 (0.5, then 0.75)
//   downloading-> writing       download answered "ret" 0 (0.85)
//   writing    -> idle          rows and cursor committed (0.9, 1.0, the completion pop-up)
//   any        -> idle          a failure, a refused reply or the user's cancel
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/Favourites/ZVFavorSynPopView.h"
#include "app/Favourites/ZVFavouritesSyncRequests.h"
#include "app/Kit/ZVProgressBar.h"

class ZVFavouritesManager;
namespace ui {
class View;
}

class ZVFavouritesSyncHost {
  public:
    virtual ~ZVFavouritesSyncHost() = default;
    // The screen's view, which the pop-up joins.
    virtual ui::View* syncHostView() = 0;
    virtual double syncToolbarHeight() { return 44; }
    // The badge on the sync button.
    virtual void syncShowBadge(bool /*shown*/) {}
    // The list is reloaded from the manager at the end of a run.
    virtual void syncRefreshFavourites() {}
    virtual void syncLeaveEditMode() {}
};

class ZVFavouritesSync : public ZVRequestModelObserver,
                         public ZVProgressViewDelegate,
                         public ZVFavorSynPopViewDelegate,
                         public std::enable_shared_from_this<ZVFavouritesSync> {
  public:
    static constexpr const char* kPromptTimeSuffix = "prompt time";
    static constexpr const char* kPromptedSuffix = "prompted";
    static constexpr double kPromptPauseSeconds = 86400;
    static constexpr const char* kFailedToast = "sorry，请求失败，请稍后重试";
    static constexpr int kServerErrorCode = 256;

    // The shared manager unless one is given.
    explicit ZVFavouritesSync(std::weak_ptr<ZVFavouritesSyncHost> host,
                              ZVFavouritesManager* manager = nullptr);
    ~ZVFavouritesSync() override;

    // Pending changes when the favourites are shown (`prompted`: the prompt may show).
    void showPendingChanges(bool prompted);
    // A login or registration happened while the screen existed: the next showing syncs.
    void setLoginInitiative(bool on) { loginInitiative_ = on; }
    bool loginInitiative() const { return loginInitiative_; }
    // After a name change or the removal of an uploaded favourite, while logged in.
    void localChangeMade();
    // A removed home or company waiting to be uploaded as a deletion.
    void setFavorHome(std::shared_ptr<ZVFavourite> f) { favorHome_ = std::move(f); }
    void setFavorWork(std::shared_ptr<ZVFavourite> f) { favorWork_ = std::move(f); }
    const std::shared_ptr<ZVFavourite>& favorHome() const { return favorHome_; }
    const std::shared_ptr<ZVFavourite>& favorWork() const { return favorWork_; }

    // The screen's view was built with the favourites side shown.
    void checkUpdateAvailable();
    // The switch turned to favourites, or to history.
    void switchedToFavourites(bool badgeShown);
    void switchedToHistory() { cancelUpdateCheck(); }

    // The sync button.
    void synchronizeFavourites();
    void uploadFavourites();
    void doUploadFavourites();
    void downloadFavourites();
    void doCheckUpdateAvailable();
    void cancelUpload();
    void cancelDownload();
    void cancelUpdateCheck();
    void cancelRequests();

    void updateProgress(float progress);
    void cancelProgressShowWithBlock(std::function<void()> block);
    void showUpdatePrompt();
    void showCompletePromot();
    void hideUpdatePrompteAnnimated(bool animated);

    // What the screen and tests look at.
    bool isRunning() const;
    const std::shared_ptr<ZVProgressView>& progressView() const { return progressView_; }
    const std::shared_ptr<ZVFavorSynPopView>& popView() const { return popView_; }
    // Every value the progress dialog was given during the current or last run.
    const std::vector<float>& progressHistory() const { return progressHistory_; }
    unsigned addresses() const { return addresses_; }
    unsigned lines() const { return lines_; }

    // Request messages.
    void modelDidFinishLoad(ZVBaseJsonRequestModel& model) override;
    void modelDidFailLoadWithError(ZVBaseJsonRequestModel& model, const ns::Error& error) override;
    void modelDidCancelLoad(ZVBaseJsonRequestModel& model) override;
    // Progress dialog and pop-up.
    void cancelProgress() override;
    void progressViewAnimiatedFinishedWithProgress(ZVProgressView&, float progress) override;
    void favorSynPopViewTouchedWithSender(ZVFavorSynPopView&, ui::Button&) override;

  private:
    using Favourites = favourite_sync::Favourites;
    struct Pending {
        Favourites pois, markers, myPlaces, navis, books, deletes;
        bool any() const;
    };
    Pending readPending();
    ZVFavouritesManager& manager() const;
    void uploadAnswered(std::shared_ptr<ZVFavorSynUploadRequestModel> upload);
    void downloadAnswered(std::shared_ptr<ZVFavorSynDownloadRequestModel> download);
    void checkAnswered();
    // Counts, then writes, on the one write queue; then the end of the run on main. An
    // upload answered in full was counted when its answer came (`countUpload` false).
    void writeBack(std::shared_ptr<ZVFavorSynUploadRequestModel> upload,
                   std::shared_ptr<ZVFavorSynDownloadRequestModel> download, bool endRun,
                   bool withProgress, bool countUpload);
    void caculateUpdatedCount(const ZVFavorSynUploadRequestModel* upload,
                              const ZVFavorSynDownloadRequestModel* download);
    void endRun(bool withProgress);
    void runFailed(const std::string& toast);
    // The token is no longer taken: the user is logged out; the rows stay.
    void tokenExpired();
    ZVFavorSynPopView& pop();
    void dropPop(bool animated);
    void showProgress();
    std::shared_ptr<ZVFavouritesSyncHost> host() const { return host_.lock(); }

    std::weak_ptr<ZVFavouritesSyncHost> host_;
    ZVFavouritesManager* manager_;
    std::shared_ptr<ZVFavorSynUploadRequestModel> upload_;
    std::shared_ptr<ZVFavorSynDownloadRequestModel> download_;
    std::shared_ptr<ZVFavorSynCheckUpdateRequestModel> check_;
    std::shared_ptr<ZVProgressView> progressView_;
    std::shared_ptr<ZVFavorSynPopView> popView_;
    std::shared_ptr<ZVFavourite> favorHome_, favorWork_;
    Pending sending_;
    std::atomic<unsigned> addresses_{0}, lines_{0};
    bool bySynBtnTouched_ = false;
    bool showedPrompt_ = false;
    bool loginInitiative_ = false;
    // A write-back queued and not yet ended; no new run starts meanwhile.
    bool writing_ = false;
    // A run the update check asked for, queued on the main thread.
    bool runQueued_ = false;
    std::vector<float> progressHistory_;
};
