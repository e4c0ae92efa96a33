#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/TableView.h"
#include "platform/ui/View.h"

class ZVFuzzyWordsPopView;

class ZVFuzzyWordsPopViewDelegate {
  public:
    virtual ~ZVFuzzyWordsPopViewDelegate() = default;
    virtual void cellSelected(ZVFuzzyWordsPopView& view, const std::string& word) = 0;
    virtual void micButtonTouched(ZVFuzzyWordsPopView& view, ui::Button& button) = 0;
};

// The speech bubble under the route screen's title that offers the words a search found for
// an unclear destination, with the microphone below them. A pick shrinks the bubble away; it
// leaves its super view and only then tells the delegate.
class ZVFuzzyWordsPopView : public ui::View,
                            public ui::TableViewDataSource,
                            public ui::TableViewDelegate,
                            public ui::AnimationDelegate {
  public:
    static constexpr double kRowHeight = 29;
    static constexpr double kFooterHeight = 51;
    static constexpr size_t kMeasuredCharacters = 10;
    static constexpr const char* kCellIdentifier = "KeywordCell";

    static std::shared_ptr<ZVFuzzyWordsPopView> initWithkeyWords(
        std::vector<std::string> words, ZVFuzzyWordsPopViewDelegate* delegate);
    // The size the words need: widest word (its first ten characters) + 60, 29 per row + 74.
    static ui::Size sizeForWords(const std::vector<std::string>& words);

    void popedUpInView(ui::View& view, const ui::Rect& frame, std::function<void()> finished);
    void popedDownInView(ui::View* view, std::function<void()> finished);

    const std::vector<std::string>& fuzzyWords() const { return fuzzyWords_; }
    ui::TableView& tableView() const { return *tableView_; }
    ui::Button& micButton() const { return *micButton_; }
    void setDelegate(ZVFuzzyWordsPopViewDelegate* d) { delegate_ = d; }
    // From the first pick on, for good.
    bool isPoppingDown() const { return static_cast<bool>(pending_); }

    int numberOfRows(ui::TableView&, int) override;
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView&, const ui::IndexPath&) override;
    std::optional<double> heightForRow(ui::TableView&, const ui::IndexPath&) override {
        return kRowHeight;
    }
    void didSelectRow(ui::TableView&, const ui::IndexPath&) override;
    void animationDidStop(ui::Animation&, bool finished) override;
    void draw(gfx::Context& ctx) override;

    ZVFuzzyWordsPopView(std::vector<std::string> words, ZVFuzzyWordsPopViewDelegate* delegate);

  private:
    void build();
    void onRootButtonTouched(ui::Button& button);

    std::vector<std::string> fuzzyWords_;
    ZVFuzzyWordsPopViewDelegate* delegate_ = nullptr;
    std::shared_ptr<ui::TableView> tableView_;
    std::shared_ptr<ui::Button> micButton_;
    std::function<void()> pending_;
    const ui::Animation* popDown_ = nullptr;
};
