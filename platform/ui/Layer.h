#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Animation.h"
#include "platform/ui/Geometry.h"

namespace gfx {
class Context;
class Image;
}  // namespace gfx

namespace ui {

class View;
class Window;

// Everything a layer shows that can be animated, as the model holds it or as it is on screen
// now (the presentation).
struct LayerState {
    Rect bounds;
    Point position;
    Point anchorPoint{0.5, 0.5};
    Transform3D transform;
    double opacity = 1;
    bool hidden = false;
    Color backgroundColor = Color::clear();
    double cornerRadius = 0;
    bool masksToBounds = false;
    double borderWidth = 0;
    Color borderColor{0, 0, 0, 1};
    // A transition under way: its kind and progress 0..1 (negative when none).
    TransitionType transition = TransitionType::kFade;
    double transitionProgress = -1;

    // The bounding box in the superlayer of the transformed bounds.
    Rect frame() const;
    // Superlayer coordinates from this layer's own (bounds) coordinates.
    AffineTransform toSuperlayer() const;
};

// The drawn and animated side of a view, or a plain layer on its own. Main thread only.
// Animations run on the clock: the model changes at once, the presentation interpolates, and
// the delegate hears start and stop from the main run loop.
class Layer : public std::enable_shared_from_this<Layer> {
  public:
    static std::shared_ptr<Layer> make() { return std::make_shared<Layer>(); }
    Layer() = default;
    virtual ~Layer();
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;

    const LayerState& model() const { return model_; }
    Rect bounds() const { return model_.bounds; }
    void setBounds(const Rect& r);
    Point position() const { return model_.position; }
    void setPosition(Point p);
    Point anchorPoint() const { return model_.anchorPoint; }
    void setAnchorPoint(Point p);
    const Transform3D& transform() const { return model_.transform; }
    void setTransform(const Transform3D& t);
    AffineTransform affineTransform() const { return model_.transform.affine(); }
    void setAffineTransform(const AffineTransform& t) { setTransform(Transform3D::fromAffine(t)); }
    Rect frame() const { return model_.frame(); }
    void setFrame(const Rect& r);
    double opacity() const { return model_.opacity; }
    void setOpacity(double o);
    bool isHidden() const { return model_.hidden; }
    void setHidden(bool h);
    Color backgroundColor() const { return model_.backgroundColor; }
    void setBackgroundColor(Color c);
    double cornerRadius() const { return model_.cornerRadius; }
    void setCornerRadius(double r);
    bool masksToBounds() const { return model_.masksToBounds; }
    void setMasksToBounds(bool m);
    double borderWidth() const { return model_.borderWidth; }
    void setBorderWidth(double w);
    Color borderColor() const { return model_.borderColor; }
    void setBorderColor(Color c);
    void setContents(std::shared_ptr<gfx::Image> image);
    const std::shared_ptr<gfx::Image>& contents() const { return contents_; }
    // Only the mask's alpha counts; it is drawn in this layer's coordinates.
    void setMask(std::shared_ptr<Layer> mask);
    const std::shared_ptr<Layer>& mask() const { return mask_; }
    // Set by a view on its own layer; plain layers have none.
    View* view() const { return view_; }
    void setView(View* v) { view_ = v; }
    // The window it is drawn in: its own view's, or the nearest view's up its superlayers.
    Window* window() const;
    // Its window repaints whole: what changed shows where it was and where it is.
    void damage() const;

    // The state on screen at the clock's current time.
    LayerState presentation() const;

    // Tree. Views keep their layers' tree in step with their own.
    Layer* superlayer() const { return superlayer_; }
    const std::vector<std::shared_ptr<Layer>>& sublayers() const { return sublayers_; }
    void addSublayer(std::shared_ptr<Layer> layer);
    void insertSublayer(std::shared_ptr<Layer> layer, size_t index);
    void removeFromSuperlayer();

    // Replaces the animation under `key` (the old one stops unfinished). A transition also
    // takes a picture of the layer as it looks now, to animate away from.
    void add(std::shared_ptr<Animation> animation, const std::string& key);
    void remove(const std::string& key);
    void removeAll();
    std::shared_ptr<Animation> animation(const std::string& key) const;
    std::vector<std::string> animationKeys() const;
    bool hasAnimations() const { return !entries_.empty(); }
    // Whether an animation that holds off touches runs now, here or in a superlayer.
    bool interactionBlocked() const;
    // Whether an animation of its opacity that lets touches through runs now: a view fading
    // away so takes touches for as long as it is still drawn.
    bool fadingWithTouchesAllowed() const;
    // Whether a view animation that lets touches through runs here now: the view then takes
    // touches where it is drawn, not where its model already stands.
    bool touchedWhereDrawn() const;

    // Own drawing of a plain layer, in its bounds' coordinates.
    virtual void drawInContext(gfx::Context&) {}
    // Draws the layer and its sublayers, as presented now, in its superlayer's coordinates.
    void render(gfx::Context& ctx) const;
    // The layer alone, in its own bounds, as an image at the scale.
    std::shared_ptr<gfx::Image> renderToImage(double scale) const;

    // Animations that have not stopped yet, over all layers (the window host keeps drawing
    // while there are any).
    static int runningAnimations();
    // The layers of the running animations when every one only turns or fades a layer with no
    // sublayers in place (a spinner), so each stays within its reach; none otherwise.
    static std::optional<std::vector<const Layer*>> runningInPlace();
    // What such a layer may cover while it turns, in its own coordinates.
    Rect reachInPlace() const;

  private:
    struct Entry {
        std::string key;
        std::shared_ptr<Animation> animation;
        double begin = 0;  // monotonic
        bool started = false;
        bool stopped = false;
        bool blocksInteraction = false;
        // Added by a view animation that lets touches through.
        bool touchesWhereDrawn = false;
        bool inPlace = false;                // only turns or fades the layer
        std::shared_ptr<gfx::Image> before;  // transitions: the look it leaves
        uint64_t startId = 0, endId = 0;
    };
    friend class View;
    void started(Animation* a);
    void finished(Animation* a);
    void stopEntry(Entry& e, bool finished);
    void renderContent(gfx::Context& ctx, const LayerState& s) const;
    // What the layer and its sublayers can cover, in its own coordinates.
    Rect extent(const LayerState& s) const;
    void renderTransition(gfx::Context& ctx, const LayerState& s, const Entry& e) const;

    LayerState model_;
    std::shared_ptr<gfx::Image> contents_;
    std::shared_ptr<Layer> mask_;
    View* view_ = nullptr;
    Layer* superlayer_ = nullptr;
    std::vector<std::shared_ptr<Layer>> sublayers_;
    std::vector<Entry> entries_;
};

}  // namespace ui
