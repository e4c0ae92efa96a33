#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/ScrollView.h"
#include "platform/ui/TableViewCell.h"

namespace ui {

class TableView;
class SwipeGestureRecognizer;

struct IndexPath {
    int section = 0;
    int row = 0;
    auto operator<=>(const IndexPath&) const = default;
};

enum class EditingStyle { kNone, kDelete, kInsert };
enum class ScrollPosition { kNone, kTop, kMiddle, kBottom };

class TableViewDataSource {
  public:
    virtual ~TableViewDataSource() = default;
    virtual int numberOfSections(TableView&) { return 1; }
    virtual int numberOfRows(TableView&, int section) = 0;
    virtual std::shared_ptr<TableViewCell> cellForRow(TableView&, const IndexPath&) = 0;
    virtual bool canEditRow(TableView&, const IndexPath&) { return true; }
    virtual void commitEditingStyle(TableView&, EditingStyle, const IndexPath&) {}
};

class TableViewDelegate : public ScrollViewDelegate {
  public:
    virtual std::optional<double> heightForRow(TableView&, const IndexPath&) { return {}; }
    virtual void willDisplayCell(TableView&, TableViewCell&, const IndexPath&) {}
    // The row to select instead (or none to refuse); the row itself by default.
    virtual std::optional<IndexPath> willSelectRow(TableView&, const IndexPath& p) { return p; }
    virtual void didSelectRow(TableView&, const IndexPath&) {}
    virtual void didDeselectRow(TableView&, const IndexPath&) {}
    virtual EditingStyle editingStyleForRow(TableView&, const IndexPath&) {
        return EditingStyle::kDelete;
    }
    virtual std::optional<std::string> titleForDeleteConfirmationButton(TableView&,
                                                                        const IndexPath&) {
        return {};
    }
    virtual double heightForFooter(TableView&, int /*section*/) { return 0; }
    virtual std::shared_ptr<View> viewForFooter(TableView&, int /*section*/) { return nullptr; }
    virtual void accessoryButtonTapped(TableView&, const IndexPath&) {}
};

// A plain list of rows in sections, over a scroll view. Only the rows in sight have cells;
// a cell scrolled away goes to the reuse queue of its identifier, from which the data source
// takes it back for the next row. Row heights come from the delegate or rowHeight; a section
// may end with a footer; the table's own footer follows the last section.
class TableView : public ScrollView {
  public:
    static constexpr double kUpdateSeconds = 0.3;
    static constexpr const char* kDeleteTitle = "删除";

    explicit TableView(const Rect& frame = {});

    void setDataSource(std::weak_ptr<TableViewDataSource> d);
    void setDelegate(std::weak_ptr<TableViewDelegate> d);
    std::shared_ptr<TableViewDelegate> tableDelegate() const { return tableDelegate_.lock(); }

    double rowHeight = TableViewCell::kDefaultHeight;
    Color separatorColor = Color::hex(0xE0E0E0);
    bool allowsSelection = true;
    // While editing, a tap on a row's body selects nothing unless this is set.
    bool allowsSelectionDuringEditing = false;

    // Reloads every count, height and visible cell.
    void reloadData();
    int numberOfSections() const { return int(sections_.size()); }
    int numberOfRows(int section) const;
    std::shared_ptr<TableViewCell> dequeueReusableCell(const std::string& identifier);
    // Cells made by the data source that the table holds now, in sight or queued.
    size_t cellsHeld() const;

    std::vector<TableViewCell*> visibleCells() const;
    std::vector<IndexPath> indexPathsForVisibleRows() const;
    // The visible cell of the row, or null.
    TableViewCell* cellForRow(const IndexPath& p) const;
    std::optional<IndexPath> indexPathForCell(const TableViewCell* cell) const;
    // In the table's content coordinates.
    std::optional<IndexPath> indexPathForRowAtPoint(Point p) const;
    Rect rectForRow(const IndexPath& p) const;

    void selectRow(const IndexPath& p, bool animated, ScrollPosition position);
    void deselectRow(const IndexPath& p, bool animated);
    std::optional<IndexPath> indexPathForSelectedRow() const { return selected_; }
    void scrollToRow(const IndexPath& p, ScrollPosition position, bool animated);

    // Rows added or removed in the data source: cells below slide to their new places and the
    // changed rows fade. Counts that do not add up are logged and the table reloads instead.
    void insertRows(const std::vector<IndexPath>& paths, bool animated);
    void deleteRows(const std::vector<IndexPath>& paths, bool animated);

    // Editing shows the delete confirmation on every editable row; a sideways swipe over a
    // row shows it on that one, and the next touch elsewhere hides it.
    bool isEditing() const { return editing_; }
    void setEditing(bool editing, bool animated);
    void showDeleteConfirmation(const IndexPath& p);
    void hideDeleteConfirmation();

    void setTableHeaderView(std::shared_ptr<View> v);
    void setTableFooterView(std::shared_ptr<View> v);
    const std::shared_ptr<View>& tableFooterView() const { return footer_; }
    void setBackgroundView(std::shared_ptr<View> v);

    void layoutSubviews() override;
    void touchesBegan(const Touches& t) override;
    void touchesEnded(const Touches& t) override;
    void touchesCancelled(const Touches& t) override;

  protected:
    void contentOffsetDidChange() override;

  private:
    struct Section {
        std::vector<double> rowTop;  // content y of each row, plus the end
        double footerTop = 0, footerHeight = 0;
        std::shared_ptr<View> footerView;
    };
    void measure();
    void tile();
    void enqueue(const std::shared_ptr<TableViewCell>& cell);
    void place(const IndexPath& p, TableViewCell& cell);
    bool editable(const IndexPath& p);
    void offerDelete(TableViewCell& cell, const IndexPath& p);
    void update(std::vector<IndexPath> deleted, std::vector<IndexPath> inserted, bool animated);
    void removeFooters();

    std::weak_ptr<TableViewDataSource> dataSource_;
    std::weak_ptr<TableViewDelegate> tableDelegate_;
    std::vector<Section> sections_;
    std::map<IndexPath, std::shared_ptr<TableViewCell>> visible_;
    std::map<std::string, std::vector<std::shared_ptr<TableViewCell>>> queue_;
    std::optional<IndexPath> selected_, pressed_, confirming_;
    std::shared_ptr<View> header_, footer_, background_;
    std::shared_ptr<SwipeGestureRecognizer> swipe_;
    bool measured_ = false;
    bool editing_ = false;
    bool tiling_ = false;
};

}  // namespace ui
