#include "mapengine/annot/font/fe_canvas.h"

fe_canvas* fe_canvas_create(int format, int width, int height) {
    if (format < 0 || format >= FE_FORMAT_COUNT || width <= 0 || height <= 0) return nullptr;
    const fe_pixel_ops* ops = fe_pixel_ops_registry[format];
    void* pixels = ops->create(width, height);
    if (pixels == nullptr) return nullptr;
    auto* canvas = static_cast<fe_canvas*>(fe_calloc(sizeof(fe_canvas)));
    if (canvas == nullptr) {
        ops->destroy(pixels);
        return nullptr;
    }
    *canvas = fe_canvas{width, height, format, 1, pixels, ops};
    return canvas;
}

void fe_canvas_destroy(fe_canvas* canvas) {
    if (canvas == nullptr) return;
    if (canvas->owns_pixels && canvas->pixels != nullptr) canvas->ops->destroy(canvas->pixels);
    fe_free(canvas);
}

int fe_canvas_get_width(const fe_canvas* canvas, int* out) {
    if (canvas == nullptr || out == nullptr) return FE_BAD_ARGUMENT;
    *out = canvas->width;
    return FE_OK;
}

int fe_canvas_get_height(const fe_canvas* canvas, int* out) {
    if (canvas == nullptr || out == nullptr) return FE_BAD_ARGUMENT;
    *out = canvas->height;
    return FE_OK;
}

int fe_canvas_get_pixels(const fe_canvas* canvas, void** out) {
    if (canvas == nullptr || out == nullptr) return FE_BAD_ARGUMENT;
    *out = canvas->pixels;
    return FE_OK;
}
