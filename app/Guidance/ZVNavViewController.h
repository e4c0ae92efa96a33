#pragma once

#include <functional>
#include <string>

#include "app/Kit/ZVPlaceholderViewController.h"
#include "platform/ui/Navigator.h"

// The not yet posted driving record that guidance adds to and the shell uploads.
inline constexpr const char* kUnpostNavRecordDistanceKey = "user.unpostNavRecord.distance";
inline constexpr const char* kUnpostNavRecordSaveTimeKey = "user.unpostNavRecord.saveTime";

// The guidance screen ("Zuvo://nav"). Turn-by-turn guidance comes with its own subsystem; this
// screen keeps the URL it was opened with, marks guidance as running while it is shown (through
// the hook the shell installs) and says that the screen comes later.
class ZVNavViewController : public ZVPlaceholderViewController {
  public:
    // Set by the application delegate: tells it whether guidance runs.
    static void setNavigationFlagHook(std::function<void(bool)> hook);

    ZVNavViewController(const std::string& url, const ui::URLQuery& query);

    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    const std::string& url() const { return url_; }
    const ui::URLQuery& query() const { return query_; }

  private:
    std::string url_;
    ui::URLQuery query_;
};
