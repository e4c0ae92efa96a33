#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "mapsdk/QMOverlayPathView.h"

// A path view over a list of map points, each with the lowest level it is drawn at. The points
// are edited on the main thread and read by engine drawing, both under the path lock.
class QMMultiPointsOverlayView : public QMOverlayPathView {
  public:
    ~QMMultiPointsOverlayView() override { detachFromEngine(); }
    using PointVisitor = std::function<void(NVMMapPoint point, size_t index, bool& stop)>;

    static std::shared_ptr<QMMultiPointsOverlayView> initWithMapRectPoints(
        const NVMMapRect& rect, const NVMMapPoint* points, size_t count);
    static std::shared_ptr<QMMultiPointsOverlayView> initWithMapRectPointsLevels(
        const NVMMapRect& rect, const NVMMapPoint* points, const std::vector<int>& levels,
        size_t count);
    // Not supported: raises the unrecognised-selector exception.
    [[noreturn]] static void initWithMapPoints(const NVMMapPoint* points, size_t count);

    // Appends a point drawn at every level; drops the cached paths and asks for a redraw.
    void appendMapPoint(NVMMapPoint point);
    void removeLastPoint();
    // An index past the last point raises an invalid-argument exception.
    NVMMapPoint mapPointAtIndex(size_t index);
    size_t pointsCount();
    std::optional<std::vector<int>> levels();

    // Reports the range's first and last points always, and the points between whose level is
    // at most `level` (all of them without levels). A level missing from a short list counts
    // as 0, as appended points have.
    static void enumeratePoints(const NVMMapPoint* points, const std::vector<int>* levels,
                                int level, size_t location, size_t length,
                                const PointVisitor& visit);
    QMPathRef createPathForPoints(const NVMMapPoint* points, size_t count,
                                  const std::vector<int>* levels, int level);
    QMPathRef createPathForPointsInRange(const NVMMapPoint* points, size_t location, size_t length,
                                         const std::vector<int>* levels, int level);
    QMPathRef createPathForLevel(int level) override;
    std::vector<NVMMapPoint> pointsForLevel(int level);
    void prepareGlobalPath() override;

  protected:
    friend class QMOverlayView;
    QMMultiPointsOverlayView(std::shared_ptr<QMDelegationOverlay> model, const NVMMapRect& rect,
                             const NVMMapPoint* points, size_t count);
    // The defaults of the class, set once it is made: a 3-point red line here.
    virtual void applyDefaults();
    template <typename T>
    static std::shared_ptr<T> makePoints(const NVMMapRect& rect, const NVMMapPoint* points,
                                         size_t count, const std::vector<int>* levels) {
        auto view = make<T>(rect, points, count);
        QMMultiPointsOverlayView& base = *view;
        base.applyDefaults();
        if (levels) base.levels_ = *levels;
        return view;
    }

  private:
    std::vector<NVMMapPoint> points_;
    std::optional<std::vector<int>> levels_;
};
