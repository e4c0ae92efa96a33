#pragma once

#include <functional>
#include <vector>

#include "platform/ui/View.h"

// The traffic along a route as coloured pieces, one per traffic span, each as long as its share
// of the route, inside the bar's border. Drawn afresh on every display; no picture is cached.
class ZVHomeTrafficBar : public ui::View {
  public:
    enum Style : int { kHorizontal = 0, kVertical = 1 };
    static constexpr double kInset = 3;

    explicit ZVHomeTrafficBar(const ui::Rect& frame, int style = kHorizontal);

    int style() const { return style_; }
    // Both lists must be as long. Values that are negative or not numbers count as nothing.
    void applyStatuses(std::vector<int> statuses, std::vector<float> values);
    const std::vector<int>& statusArray() const { return statuses_; }
    const std::vector<float>& statusValueArray() const { return values_; }
    float total() const { return total_; }
    // (status, value, total, index, count) for each span, in order.
    void enumerateTrafficStatusUsingBlock(
        const std::function<void(int, float, float, size_t, size_t)>& block) const;

    static ui::Color colorForStatus(int status);
    // The pieces as drawn: (status, x, width) in points. A bar whose values add up to nothing
    // has one grey piece over its whole width, as if no traffic were known.
    struct Piece {
        int status;
        double x, width;
    };
    std::vector<Piece> pieces() const;

    void draw(gfx::Context& ctx) override;

  private:
    int style_;
    std::vector<int> statuses_;
    std::vector<float> values_;
    float total_ = 0;
};

// The bar's border picture, stretched over a rectangle; nothing when the picture is missing.
void drawTrafficBorder(gfx::Context& ctx, const ui::Rect& r);
