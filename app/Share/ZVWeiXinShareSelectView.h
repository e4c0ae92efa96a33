#pragma once

#include <memory>

#include "app/Kit/ZVKitHelpers.h"
#include "platform/ui/TableView.h"

class ZVWeiXinShareSelectViewDelegate {
  public:
    virtual ~ZVWeiXinShareSelectViewDelegate() = default;
    // A friend's chat (scene 0) or the moments (scene 1).
    virtual void selectWeiXinFriend() {}
    virtual void selectWeiXinFriends() {}
};

// The two-row list that asks where a WeChat share goes. It never hides itself: its owner does.
class ZVWeiXinShareSelectView : public ui::TableView,
                                public ui::TableViewDataSource,
                                public ui::TableViewDelegate {
  public:
    static constexpr double kRowHeight = 52;
    static constexpr double kHeight = 104;  // kHeightWeiXinSelectView
    static constexpr const char* kFriendText = "用微信发给好友";
    static constexpr const char* kMomentsText = "分享到微信朋友圈";

    static std::shared_ptr<ZVWeiXinShareSelectView> make(const ui::Rect& frame);
    explicit ZVWeiXinShareSelectView(const ui::Rect& frame);

    void setSelectDelegate(std::weak_ptr<ZVWeiXinShareSelectViewDelegate> d) {
        selectDelegate_ = std::move(d);
    }
    std::shared_ptr<ZVWeiXinShareSelectViewDelegate> selectDelegate() const {
        return selectDelegate_.lock();
    }

    int numberOfRows(ui::TableView&, int) override { return 2; }
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView&, const ui::IndexPath&) override;
    std::optional<double> heightForRow(ui::TableView&, const ui::IndexPath&) override {
        return kRowHeight;
    }
    void didSelectRow(ui::TableView&, const ui::IndexPath&) override;

  private:
    std::weak_ptr<ZVWeiXinShareSelectViewDelegate> selectDelegate_;
};

// A row: centred green text over a clear background and a separator along its bottom.
class ZVWeiXinShareTableViewCell : public ZVTableViewCell {
  public:
    explicit ZVWeiXinShareTableViewCell(const std::string& reuseIdentifier);
    void layoutSubviews() override;
    void prepareForReuse() override;

  private:
    std::shared_ptr<ui::ImageView> separator_;
};
