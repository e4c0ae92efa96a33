#include "app/Guidance/ZVTrafficBarView.h"

#include <cmath>
#include <cstdio>

#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"
#include "platform/ns/Log.h"
#include "platform/ui/Animation.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Layer.h"

ZVTrafficBarView::ZVTrafficBarView(const ui::Rect& frame, int style)
    : ui::View(frame), style_(style) {
    setBackgroundColor(gfx::Color::clear());
}

void ZVTrafficBarView::setOffsetPercent(float p) {
    offsetPercent_ = p;
    cache_.reset();
    setNeedsDisplay();
}

void ZVTrafficBarView::applyStatuses(std::vector<int> statuses, std::vector<float> values) {
    if (statuses.size() != values.size()) {
        ns::Log::error("status and values should be same count");
        return;
    }
    statuses_ = std::move(statuses);
    values_ = std::move(values);
    total_ = 0;
    for (float v : values_) total_ += v;
    cache_.reset();
    setNeedsDisplay();
}

void ZVTrafficBarView::updateStatuses(std::vector<int> statuses, std::vector<float> values,
                                      float passedLength) {
    if (statuses.size() != values.size()) {
        ns::Log::error("status and values should be same count");
        return;
    }
    passedLength_ = passedLength;
    applyStatuses(std::move(statuses), std::move(values));
}

void ZVTrafficBarView::enumerateTrafficStatusUsingBlock(
    const std::function<void(int, float, float, size_t, size_t)>& block) const {
    for (size_t i = 0; i < statuses_.size(); ++i)
        block(statuses_[i], values_[i], total_, i, statuses_.size());
}

std::vector<double> ZVTrafficBarView::runLengths(double extent) const {
    std::vector<double> out;
    // No length at all: no runs to share the bar out to (and no division by zero).
    if (!(total_ > 0)) return out;
    double used = 0;
    for (size_t i = 0; i < values_.size(); ++i) {
        const double l = i + 1 == values_.size()
                             ? extent - used
                             : std::round(extent * double(values_[i]) / double(total_));
        out.push_back(l);
        used += l;
    }
    return out;
}

ui::Size ZVTrafficBarView::sizeThatFits(ui::Size size) const {
    auto* self = const_cast<ZVTrafficBarView*>(this);
    if (style_ == kVertical) {
        auto image = self->imageForStatus(1, 1);
        return {image ? image->size().width : 0, size.height};
    }
    if (style_ == kHorizontal) {
        auto image = self->imageForStatus(1, 1);
        return {size.width, image ? image->size().height : 0};
    }
    return {0, 0};
}

gfx::Color ZVTrafficBarView::statusToColor(int status) {
    switch (status) {
        case 0:
            return gfx::Color::hex(0xA4B4BC);
        case 1:
            return gfx::Color::hex(0x97E749);
        case 2:
            return gfx::Color::hex(0xE9E611);
        case 3:
            return gfx::Color::hex(0xF05C5C);
        default:
            return gfx::Color::hex(0x0000FF);
    }
}

std::shared_ptr<gfx::Image> ZVTrafficBarView::named(const std::string& name) {
    auto it = statusImages_.find(name);
    if (it != statusImages_.end()) return it->second;
    auto image = gfx::Image::named(name);
    statusImages_[name] = image;
    return image;
}

std::shared_ptr<gfx::Image> ZVTrafficBarView::imageForStatus(int status) {
    const char* word = status == 3   ? "red"
                       : status == 2 ? "yellow"
                       : status == 1 ? "green"
                                     : "gray";
    return named(std::string("traffic_bar_") + word);
}

std::shared_ptr<gfx::Image> ZVTrafficBarView::imageForStatus(int status, int position) {
    char name[40];
    std::snprintf(name, sizeof name, "traffic_bar_%d%d%d", style_, status, position);
    return named(name);
}

namespace {

// Vertical runs of a status the bar has no picture for are drawn in the status colour (no data
// for the unknown ones), so that the bar still reads without the bundle's pictures.
gfx::Color verticalColour(int status) {
    return ZVTrafficBarView::statusToColor(status >= 1 && status <= 3 ? status : 0);
}

}  // namespace

void ZVTrafficBarView::drawRuns(gfx::Context& ctx, ui::Size size) {
    if (style_ == kVertical) {
        const double extent = size.height * (1.0 - double(offsetPercent_));
        const std::vector<double> lengths = runLengths(extent);
        double below = 0;
        for (size_t i = 0; i < lengths.size(); ++i) {
            const ui::Rect r{0, extent - below - lengths[i], size.width, lengths[i]};
            below += lengths[i];
            if (needHighlight_ && static_cast<int>(i) == trafficSegment_) continue;
            if (auto image = imageForStatus(statuses_[i])) {
                ctx.drawImage(image.get(), r);
            } else {
                ctx.setFillColor(verticalColour(statuses_[i]));
                ctx.fillRect(r);
            }
        }
    } else if (style_ == kHorizontal) {
        const std::vector<double> lengths = runLengths(size.width);
        double x = 0;
        for (size_t i = 0; i < lengths.size(); ++i) {
            ctx.setFillColor(statusToColor(statuses_[i]));
            ctx.fillRect({x, 0, lengths[i], size.height});
            x += lengths[i];
        }
    }
}

void ZVTrafficBarView::draw(gfx::Context& ctx) {
    const ui::Size size = bounds().size();
    if (style_ != kVertical && style_ != kHorizontal) return;
    if (!cache_ && size.width > 0 && size.height > 0) {
        auto image = gfx::Context::imageContext(size, false, contentScaleFactor());
        drawRuns(*image, size);
        cache_ = image->finish();
    }
    if (cache_) ctx.drawImage(cache_.get(), {0, 0, size.width, size.height});
    if (!(passed_ > 0)) return;
    if (style_ == kVertical) {
        const double h = size.height * double(passed_);
        ctx.setFillColor(gfx::Color::hex(kPassedColour));
        ctx.fillRect({0, size.height - h, size.width, h});
    } else if (total_ > 0) {
        const double w = std::round(size.width * double(passed_) / double(total_));
        auto head = imageForStatus(3, 0);
        const double headWidth = head ? head->size().width : 0;
        if (head) ctx.drawImage(head.get(), {0, 0, headWidth, size.height});
        if (headWidth < w) {
            if (auto body = imageForStatus(3, 1)) {
                ctx.drawImage(body.get(), {headWidth, 0, w - headWidth, size.height});
            } else {
                ctx.setFillColor(gfx::Color::hex(kPassedColour));
                ctx.fillRect({headWidth, 0, w - headWidth, size.height});
            }
        }
    }
}

void ZVTrafficBarView::highLightTrafficSegment(int index) {
    if (needHighlight_ && trafficSegment_ == index) return;
    if (index < 0 || static_cast<size_t>(index) >= statuses_.size()) return;
    if (blink_) blink_->removeFromSuperview();
    cache_.reset();
    trafficSegment_ = index;
    needHighlight_ = true;
    const ui::Size size = bounds().size();
    const double extent = size.height * (1.0 - double(offsetPercent_));
    const std::vector<double> lengths = runLengths(extent);
    double below = 0;
    for (int i = 0; i < index; ++i) below += lengths[static_cast<size_t>(i)];
    const double h = lengths.empty() ? 0 : lengths[static_cast<size_t>(index)];
    blink_ = std::make_shared<ui::ImageView>(ui::Rect{0, extent - below - h, size.width, h});
    blink_->setTag(kHighlightTag);
    const int status = statuses_[static_cast<size_t>(index)];
    if (auto image = imageForStatus(status))
        blink_->setImage(image);
    else
        blink_->setBackgroundColor(verticalColour(status));
    auto anim = ui::KeyframeAnimation::make("opacity");
    anim->keyValues = {1.0, 0.0, 1.0};
    anim->keyTimes = {0, 0.5, 1};
    anim->duration = kBlinkSeconds;
    anim->fillMode = ui::FillMode::kForwards;
    anim->removedOnCompletion = false;
    anim->repeatCount = -1;
    blink_->layer().add(anim, kHighlightKey);
    addSubview(blink_);
    setNeedsDisplay();
}

void ZVTrafficBarView::stopHighlightTrafficSegment() {
    if (!needHighlight_) return;
    needHighlight_ = false;
    trafficSegment_ = -1;
    if (blink_) {
        blink_->layer().remove(kHighlightKey);
        blink_->removeFromSuperview();
        blink_.reset();
    }
    cache_.reset();
    setNeedsDisplay();
}
