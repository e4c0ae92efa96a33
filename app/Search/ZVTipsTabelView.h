#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Common/Model/Bound.h"
#include "Common/Query/CMAPIService.h"
#include "platform/ui/TableView.h"

class ZVHistoryPlace;
class ZVTipsTabelView;

class ZVTipsTabelViewDataSource {
  public:
    virtual ~ZVTipsTabelViewDataSource() = default;
    // The whole history, newest first.
    virtual std::vector<std::shared_ptr<ZVHistoryPlace>> historyKeywordsForTipsTableView(
        ZVTipsTabelView& view) = 0;
    // The "mod" of the suggestion request.
    virtual int modForTipsTableView(ZVTipsTabelView& /*view*/) { return 1; }
};

class ZVTipsTabelViewDelegate {
  public:
    virtual ~ZVTipsTabelViewDelegate() = default;
    virtual void ZVTipsTabelViewDidSelectTips(ZVTipsTabelView& /*view*/, const CMTip& /*tip*/) {}
    virtual void ZVTipsTabelViewDidSelectHistoryWords(
        ZVTipsTabelView& /*view*/, const std::shared_ptr<ZVHistoryPlace>& /*place*/) {}
    virtual void tipsTableViewDidBeginDragging(ZVTipsTabelView& /*view*/) {}
};

// The list under the search field while the user types: the history entries whose names begin
// with the text, then at most ten suggestions of the suggestion service for it. Only the
// answer for the latest text is shown: a new text cancels the request in flight, and an answer
// for any other text than the last one asked is dropped. Main thread.
class ZVTipsTabelView : public ui::TableView {
  public:
    static constexpr double kRowHeight = 59;
    static constexpr size_t kMaxTips = 10;
    static constexpr size_t kMaxHistoryForEmptyText = 20;
    static constexpr size_t kMaxHistoryForText = 10;

    explicit ZVTipsTabelView(const ui::Rect& frame);
    ~ZVTipsTabelView() override;

    void setTipsDelegate(std::weak_ptr<ZVTipsTabelViewDelegate> d) { tipsDelegate_ = std::move(d); }
    // A new data source refills the history rows as for an empty text.
    void setTipsDataSource(std::weak_ptr<ZVTipsTabelViewDataSource> d);
    void setBound(BoundPtr bound) { bound_ = std::move(bound); }

    // Every change of the text comes here; the same trimmed text twice does nothing.
    void showTipsOfKeyword(const std::string& keyword, const std::optional<std::string>& city);

    const std::shared_ptr<CMTipsQuery>& tipsQuery() const { return tipsQuery_; }
    const std::string& lastInput() const { return lastInput_; }
    const std::vector<std::shared_ptr<ZVHistoryPlace>>& shownHistoryWords() const {
        return shownHistoryWords_;
    }
    const std::vector<CMTip>& shownTips() const { return shownTips_; }
    // A row of a place: its name over its second line, in the search lists' look.
    static std::shared_ptr<ui::TableViewCell> placeCell(const std::string& reuseIdentifier);
    // The text of the suggestion row's second line: "city-county" when both are known.
    static std::string subtitleOfTip(const CMTip& tip);

    struct Rows;

  private:
    void refillHistory(const std::string& text);
    void answered(CMTipsQuery& query, const std::optional<std::vector<CMTip>>& tips);

    std::shared_ptr<Rows> rows_;
    std::shared_ptr<CMTipsQuery> tipsQuery_;
    std::vector<int> extensions_{0, 1, 2};
    std::string lastInput_;
    std::vector<std::shared_ptr<ZVHistoryPlace>> shownHistoryWords_;
    std::vector<CMTip> shownTips_;
    std::weak_ptr<ZVTipsTabelViewDelegate> tipsDelegate_;
    std::weak_ptr<ZVTipsTabelViewDataSource> tipsDataSource_;
    BoundPtr bound_;
};

// Trims the blanks (spaces, tabs, line breaks, the ideographic space) at both ends.
std::string ZVTrimmedKeyword(const std::string& text);
