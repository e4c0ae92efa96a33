#include "app/Search/ZVTipsTabelView.h"

#include "Common/Model/ZVHistoryPlace.h"
#include "platform/gfx/Image.h"
#include "platform/ns/Text.h"
#include "platform/ui/ImageView.h"

namespace {

constexpr const char* kTipsCell = "TipsCell";

}  // namespace

std::shared_ptr<ui::TableViewCell> ZVTipsTabelView::placeCell(const std::string& reuseIdentifier) {
    auto cell =
        std::make_shared<ui::TableViewCell>(ui::TableViewCell::Style::kSubtitle, reuseIdentifier);
    cell->textLabel().setFont(gfx::Font::system(15));
    cell->textLabel().setTextColor(ui::Color::hex(0x363533));
    cell->detailTextLabel()->setFont(gfx::Font::system(12));
    cell->detailTextLabel()->setTextColor(ui::Color::hex(0x7B7B7B));
    cell->indentationLevel = 1;
    cell->setSelectedBackgroundView(
        std::make_shared<ui::ImageView>(gfx::Image::named("cell_select.png")));
    return cell;
}

std::string ZVTrimmedKeyword(const std::string& text) {
    return ns::text::trim(text);
}

// The list's own table data source and delegate, and its query's delegate: held by the list,
// so that neither the table nor the query keeps it alive.
struct ZVTipsTabelView::Rows : ui::TableViewDataSource, ui::TableViewDelegate, CMTipsQueryDelegate {
    ZVTipsTabelView* owner = nullptr;

    int numberOfRows(ui::TableView&, int) override {
        return owner ? int(owner->shownHistoryWords_.size() + owner->shownTips_.size()) : 0;
    }
    std::optional<double> heightForRow(ui::TableView&, const ui::IndexPath&) override {
        return kRowHeight;
    }
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& table,
                                                  const ui::IndexPath& p) override {
        auto cell = table.dequeueReusableCell(kTipsCell);
        if (!cell) cell = placeCell(kTipsCell);
        if (!owner) return cell;
        const size_t row = size_t(p.row);
        const size_t history = owner->shownHistoryWords_.size();
        if (row < history) {
            const auto& place = owner->shownHistoryWords_[row];
            cell->textLabel().setText(place->name());
            cell->detailTextLabel()->setText(place->address());
        } else if (row - history < owner->shownTips_.size()) {
            const CMTip& tip = owner->shownTips_[row - history];
            cell->textLabel().setText(tip.caption);
            cell->detailTextLabel()->setText(subtitleOfTip(tip));
        }
        return cell;
    }
    void didSelectRow(ui::TableView& table, const ui::IndexPath& p) override {
        if (!owner) return;
        ZVTipsTabelView& list = *owner;
        auto delegate = list.tipsDelegate_.lock();
        const size_t row = size_t(p.row);
        const size_t history = list.shownHistoryWords_.size();
        if (delegate && row < history) {
            const auto place = list.shownHistoryWords_[row];
            delegate->ZVTipsTabelViewDidSelectHistoryWords(list, place);
        } else if (delegate && row - history < list.shownTips_.size()) {
            // The delegate may type a new text, which replaces the shown suggestions.
            const CMTip tip = list.shownTips_[row - history];
            delegate->ZVTipsTabelViewDidSelectTips(list, tip);
        }
        table.deselectRow(p, true);
    }
    void scrollViewWillBeginDragging(ui::ScrollView&) override {
        if (!owner) return;
        if (auto delegate = owner->tipsDelegate_.lock())
            delegate->tipsTableViewDidBeginDragging(*owner);
    }
    void tipsQueryDidResonseWithTips(CMTipsQuery& query,
                                     const std::optional<std::vector<CMTip>>& tips) override {
        if (owner) owner->answered(query, tips);
    }
    // The suggestions on screen stay.
    void tipsQueryDidResonseWithError(CMTipsQuery&, const ns::Error&) override {}
};

ZVTipsTabelView::ZVTipsTabelView(const ui::Rect& frame)
    : ui::TableView(frame),
      rows_(std::make_shared<Rows>()),
      tipsQuery_(std::make_shared<CMTipsQuery>()) {
    rows_->owner = this;
    rowHeight = kRowHeight;
    setDataSource(rows_);
    setDelegate(rows_);
    tipsQuery_->tipsDelegate = rows_;
    tipsQuery_->setNetworkIndicatorEnabled(false);
}

ZVTipsTabelView::~ZVTipsTabelView() {
    rows_->owner = nullptr;
    tipsDelegate_.reset();
    tipsDataSource_.reset();
    tipsQuery_->cancel();
}

void ZVTipsTabelView::setTipsDataSource(std::weak_ptr<ZVTipsTabelViewDataSource> d) {
    if (d.lock() == tipsDataSource_.lock()) return;
    tipsDataSource_ = std::move(d);
    refillHistory({});
}

std::string ZVTipsTabelView::subtitleOfTip(const CMTip& tip) {
    const auto city = tip.extensions.find(1);
    const auto county = tip.extensions.find(2);
    if (city == tip.extensions.end() || county == tip.extensions.end()) return {};
    return city->second + "-" + county->second;
}

void ZVTipsTabelView::showTipsOfKeyword(const std::string& keyword,
                                        const std::optional<std::string>& city) {
    const std::string text = ZVTrimmedKeyword(keyword);
    if (text == lastInput_) return;
    lastInput_ = text;
    refillHistory(text);
    if (!text.empty()) {
        tipsQuery_->cancel();
        auto source = tipsDataSource_.lock();
        tipsQuery_->mod = source ? source->modForTipsTableView(*this) : 1;
        tipsQuery_->key = text;
        tipsQuery_->city = city;
        tipsQuery_->bound = bound_;
        tipsQuery_->extensions = extensions_;
        tipsQuery_->executeAsynchronous();
    } else {
        shownTips_.clear();
    }
    reloadData();
}

void ZVTipsTabelView::answered(CMTipsQuery& query, const std::optional<std::vector<CMTip>>& tips) {
    // Decided by the text the answer is for, not by the order answers arrive in.
    if (query.key.value_or(std::string()) != lastInput_) return;
    shownTips_.clear();
    if (tips) shownTips_.assign(tips->begin(), tips->begin() + std::min(tips->size(), kMaxTips));
    reloadData();
}

void ZVTipsTabelView::refillHistory(const std::string& text) {
    shownHistoryWords_.clear();
    auto source = tipsDataSource_.lock();
    if (!source) return;
    const auto all = source->historyKeywordsForTipsTableView(*this);
    const size_t limit = text.empty() ? kMaxHistoryForEmptyText : kMaxHistoryForText;
    for (const auto& place : all) {
        if (shownHistoryWords_.size() == limit) break;
        if (!place) continue;
        if (text.empty() || place->name().starts_with(text)) shownHistoryWords_.push_back(place);
    }
}
