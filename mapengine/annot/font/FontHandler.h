#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "mapengine/annot/font/AnnotObject.h"
#include "mapengine/annot/font/FontLayoutResult.h"
#include "mapengine/annot/font/FontStyle.h"
#include "mapengine/annot/font/ImageCache.h"

struct fe_engine_tag;

namespace gfx {
class Canvas;
}
namespace VodizIva {
class LabelSymbolizer;
class TextDecoration;
}  // namespace VodizIva

namespace vodiziva::engine::annot {

using annotation::Bitmap;
using annotation::FontLayoutResult;
using annotation::TextureBitmap;
using zedor::core::AutoPtr;

class FontHandler {
  public:
    virtual ~FontHandler() = default;
    virtual void setScaleRate(double x, double y) = 0;
    virtual void clearImgCache() = 0;
    virtual void setFont(AutoPtr<annotation::Font> font) = 0;
    virtual void setFontStyle(AutoPtr<annotation::FontStyle> style) = 0;
    virtual void setFontStyle(const VodizIva::LabelSymbolizer* style) = 0;
    virtual AutoPtr<TextureBitmap> draw2DText(const std::string& text, const std::string& name,
                                              const VodizIva::LabelSymbolizer* style,
                                              const AutoPtr<FontLayoutResult>& result) = 0;
    virtual AutoPtr<FontLayoutResult> layout(const std::string& text, const std::string& name,
                                             const VodizIva::LabelSymbolizer* style) = 0;
    virtual void getCharDim(uint16_t code, const VodizIva::LabelSymbolizer* style, int& width,
                            int& height) = 0;
    virtual AutoPtr<TextureBitmap> getCharBitmap(uint16_t code,
                                                 const VodizIva::LabelSymbolizer* style) = 0;
    virtual AutoPtr<TextureBitmap> getBitMapCache(const std::string& name, uint16_t code) = 0;
    virtual void putBitMapCache(const std::string& name, uint16_t code,
                                const AutoPtr<TextureBitmap>& image) = 0;
    virtual void clearCacheCount() = 0;
    virtual void printCacheCount() = 0;
    virtual bool getCharWidthHeight(const VodizIva::LabelSymbolizer* style, int& width,
                                    int& height) = 0;

    // Power-of-two copy of an image (null image: no image, u = v = 0).
    static AutoPtr<TextureBitmap> createTextureBitmap(const AutoPtr<Bitmap>& image);
    // A transparent power-of-two image with u and v the used fractions.
    static AutoPtr<TextureBitmap> createTextureBitmap(int width, int height,
                                                      gfx::PixelFormat config);
    // Exactly width x height 32-bit pixels copied from `pixels`.
    static AutoPtr<TextureBitmap> createTextureBitmapFromPixel(const void* pixels, int width,
                                                               int height, int usedWidth,
                                                               int usedHeight);
};

// The process-wide text renderer of the label engine. Label worker thread only.
class FontHandlerFreeType : public FontHandler {
  public:
    static FontHandlerFreeType* getInstance();
    FontHandlerFreeType();
    ~FontHandlerFreeType() override;

    void setScaleRate(double x, double y) override { scaleX_ = x, scaleY_ = y; }
    void clearImgCache() override;
    void setFont(AutoPtr<annotation::Font> font) override;
    void setFontStyle(AutoPtr<annotation::FontStyle> style) override;
    void setFontStyle(const VodizIva::LabelSymbolizer* style) override;
    AutoPtr<TextureBitmap> draw2DText(const std::string& text, const std::string& name,
                                      const VodizIva::LabelSymbolizer* style,
                                      const AutoPtr<FontLayoutResult>& result) override;
    AutoPtr<FontLayoutResult> layout(const std::string& text, const std::string& name,
                                     const VodizIva::LabelSymbolizer* style) override;
    void getCharDim(uint16_t code, const VodizIva::LabelSymbolizer* style, int& width,
                    int& height) override;
    AutoPtr<TextureBitmap> getCharBitmap(uint16_t code,
                                         const VodizIva::LabelSymbolizer* style) override;
    AutoPtr<TextureBitmap> getBitMapCache(const std::string& name, uint16_t code) override;
    void putBitMapCache(const std::string& name, uint16_t code,
                        const AutoPtr<TextureBitmap>& image) override;
    void clearCacheCount() override { imageCache_.cleanCount(); }
    void printCacheCount() override { imageCache_.printCount(); }
    bool getCharWidthHeight(const VodizIva::LabelSymbolizer* style, int& width,
                            int& height) override;

    int getExtraSpace(const VodizIva::LabelSymbolizer* style) const;
    int getExtraSpace(const VodizIva::TextDecoration* decoration) const;
    static std::string getTextDecorationType(const VodizIva::TextDecoration* decoration);
    void drawTextDecoration(gfx::Canvas& canvas, const VodizIva::TextDecoration* decoration,
                            const std::string& text, float textWidth, float textHeight,
                            float totalWidth, float totalHeight) const;

    // Outline width of a halo radius: half the scaled radius, at least 1 when it lies in (0.3, 1).
    double haloWidth(double radius) const;
    double lineHeight() const { return lineHeight_; }
    bool hasFace() const;
    ImageCache& imageCache() { return imageCache_; }
    // How often the current engine was set up for a new style (to see that repeated styles are
    // free).
    int styleSwitches() const { return styleSwitches_; }

  private:
    bool applyEngineStyle();
    bool breakWrapped(FontLayoutResult& result, int maxUnits);
    bool breakSplit(FontLayoutResult& result, int firstUnits);
    void measureLine(FontLayoutResult& result, int start, int count, int index);

    double scaleX_ = 1.0;
    double scaleY_ = 1.0;
    std::string lastStyleName_;
    ImageCache imageCache_;
    WordSizeCache wordSizeCache_;
    double lineHeight_ = 0;
    AutoPtr<annotation::FontStyle> fontStyle_;
    AutoPtr<annotation::Font> font_;
    annotation::FontConfiguration fontConfiguration_;
    std::map<std::string, fe_engine_tag*> engines_;
    fe_engine_tag* engine_ = nullptr;
    int styleSwitches_ = 0;
};

// UTF-8 to 16-bit units, one per code point (above U+FFFF the low 16 bits).
std::vector<uint16_t> utf8ToUnits(const std::string& text);

}  // namespace vodiziva::engine::annot
