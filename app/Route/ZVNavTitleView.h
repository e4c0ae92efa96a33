#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/Route/ZVLineLabel.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

class ZVNavTitleView;

class ZVNavTitleViewDelegate {
  public:
    virtual ~ZVNavTitleViewDelegate() = default;
    virtual void didStartLabelTouched(ZVNavTitleView& view, ZVLineLabel& label) = 0;
    virtual void didEndLabelTouched(ZVNavTitleView& view, ZVLineLabel& label) = 0;
};

// The route screen's title: the destination, shortened to ten characters, with the destination
// icon in front, centred on the screen (the view's right edge is the screen's). Tappable and
// underlined when the screen lets the user choose another destination.
class ZVNavTitleView : public ui::View, public ZVLineLabelDelegate {
  public:
    static constexpr size_t kMaxCharacters = 10;
    static constexpr double kIconSize = 18;
    static constexpr double kIconGap = 7;

    explicit ZVNavTitleView(const ui::Rect& frame);

    static std::string truncString(const std::string& text, size_t length);

    // The screen's one call that sets everything.
    void setTitleViewFirstText(const std::string* first, const std::string* second,
                               bool firstLabelInteraction, bool secondLabelInteraction,
                               bool showDestIcon);

    void setStartText(const std::string* text);
    void setEndText(const std::string* text);
    void setShowDestIcon(bool show);
    void setStartLabelInteraction(bool on) { startLabelInteraction_ = on; }
    void setEndLabelInteraction(bool on) { endLabelInteraction_ = on; }
    void setDelegate(ZVNavTitleViewDelegate* d) { delegate_ = d; }

    const std::string* startText() const { return startText_ ? &*startText_ : nullptr; }
    const std::string* endText() const { return endText_ ? &*endText_ : nullptr; }
    bool showDestIcon() const { return showDestIcon_; }
    ZVLineLabel& startLabel() const { return *startLabel_; }
    ZVLineLabel& endLabel() const { return *endLabel_; }
    ui::Label& fromlabel() const { return *fromlabel_; }
    ui::ImageView& destImageView() const { return *destImageView_; }

    void layoutSubviews() override;
    void ZVLineLabelTouched(ZVLineLabel& label) override;

  private:
    std::optional<std::string> startText_, endText_;
    std::shared_ptr<ZVLineLabel> startLabel_, endLabel_;
    std::shared_ptr<ui::Label> fromlabel_;
    std::shared_ptr<ui::ImageView> destImageView_;
    bool showDestIcon_ = false;
    bool startLabelInteraction_ = false;
    bool endLabelInteraction_ = false;
    ZVNavTitleViewDelegate* delegate_ = nullptr;
};
