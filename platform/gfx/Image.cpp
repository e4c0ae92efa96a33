#include "platform/gfx/Image.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "platform/gfx/Bitmap.h"
#include "platform/gfx/ImageCodec.h"
#include "platform/gfx/PixelPack.h"
#include "platform/ns/Bundle.h"
#include "platform/ns/Device.h"
#include "platform/ns/Files.h"
#include "platform/ns/Log.h"

namespace gfx {

namespace {

bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

struct NamedCache {
    std::mutex mutex;
    std::unordered_map<std::string, std::shared_ptr<Image>> images;
};

NamedCache& namedCache() {
    static NamedCache cache;
    return cache;
}

}  // namespace

Image::Image(std::shared_ptr<const uint8_t> bgra, int width, int height, double scale)
    : pixels_(std::move(bgra)), width_(width), height_(height), scale_(scale > 0 ? scale : 1) {}

Image::Image(std::vector<uint8_t> bgra, int width, int height, double scale)
    : width_(width), height_(height), scale_(scale > 0 ? scale : 1) {
    auto owner = std::make_shared<const std::vector<uint8_t>>(std::move(bgra));
    pixels_ = std::shared_ptr<const uint8_t>(owner, owner->data());
}

std::shared_ptr<Image> Image::fromPixels(std::vector<uint8_t> bgra, int width, int height,
                                         double scale) {
    if (width <= 0 || height <= 0 || bgra.size() < size_t(width) * size_t(height) * 4)
        return nullptr;
    return std::make_shared<Image>(std::move(bgra), width, height, scale);
}

std::shared_ptr<Image> Image::fromBitmap(const Bitmap& bitmap, double scale) {
    if (bitmap.empty() || bitmap.format() != PixelFormat::kARGB8888) return nullptr;
    // Appended row by row: sized up front, the vector would first clear every byte.
    const size_t line = size_t(bitmap.width()) * 4;
    std::vector<uint8_t> px;
    px.reserve(line * bitmap.height());
    for (int y = 0; y < bitmap.height(); ++y)
        px.insert(px.end(), bitmap.row(y), bitmap.row(y) + line);
    detail::swapRedBlue(px.data(), px.data(), px.size() / 4);
    return std::make_shared<Image>(std::move(px), bitmap.width(), bitmap.height(), scale);
}

std::shared_ptr<Image> Image::fromBytes(const void* data, size_t size, double scale,
                                        ImageLimit limit) {
    if (sniffImageFormat(data, size) == ImageFormat::kPng) {
        std::unique_ptr<uint8_t[]> pixels;
        int width = 0, height = 0;
        if (!decodePngBgra(data, size, pixels, width, height, nullptr, limit)) return nullptr;
        return std::make_shared<Image>(
            std::shared_ptr<const uint8_t>(pixels.release(), std::default_delete<uint8_t[]>()),
            width, height, scale);
    }
    Bitmap bitmap;
    if (!decodeImage(data, size, bitmap, nullptr, limit)) return nullptr;
    return fromBitmap(bitmap, scale);
}

namespace {

// Compressed pictures of the screen's size are some hundred kilobytes; the decoder bounds the
// pixels separately (ImageLimit).
constexpr uint64_t kImageFileLimitBytes = 32u << 20;

}  // namespace

std::shared_ptr<Image> Image::fromFile(const std::string& path, double scale, ImageLimit limit) {
    auto bytes = ns::files::readAll(path, kImageFileLimitBytes);
    if (!bytes) return nullptr;
    if (scale <= 0) {
        const size_t dot = path.rfind('.');
        const std::string stem = dot == std::string::npos ? path : path.substr(0, dot);
        scale = endsWith(stem, "@2x") ? 2 : 1;
    }
    return fromBytes(bytes->data(), bytes->size(), scale, limit);
}

std::shared_ptr<Image> Image::named(const std::string& name) {
    if (name.empty()) return nullptr;
    const ns::Device device = ns::Device::current();
    const ns::Bundle bundle = ns::Bundle::main();
    const std::string key = bundle.root() + "|" + name + "|" + std::to_string(device.scale) +
                            (device.isTallScreen() ? "|tall" : "");
    auto& cache = namedCache();
    {
        std::lock_guard lock(cache.mutex);
        auto it = cache.images.find(key);
        if (it != cache.images.end()) return it->second;
    }
    std::string stem = name, type = "png";
    if (const size_t dot = name.rfind('.'); dot != std::string::npos && dot + 1 < name.size()) {
        stem = name.substr(0, dot);
        type = name.substr(dot + 1);
    }
    std::vector<std::pair<std::string, double>> candidates;
    if (device.scale >= 2) {
        if (device.isTallScreen()) candidates.emplace_back(stem + "-568h@2x", 2);
        candidates.emplace_back(stem + "@2x", 2);
    }
    candidates.emplace_back(stem, 1);
    std::shared_ptr<Image> image;
    for (const auto& [file, scale] : candidates) {
        if (auto path = bundle.path(file, type)) {
            // One that cannot be read now (no descriptor left) is named by the reader, and is
            // no undecodable picture.
            const auto bytes = ns::files::readAll(*path, kImageFileLimitBytes);
            if (!bytes) continue;
            image = fromBytes(bytes->data(), bytes->size(), scale);
            if (image) break;
            ns::Log::warning("image " + *path + " cannot be decoded");
        }
    }
    if (!image) return nullptr;  // a later install may add it: do not cache the miss
    std::lock_guard lock(cache.mutex);
    cache.images.emplace(key, image);
    return image;
}

void Image::clearCache() {
    auto& cache = namedCache();
    std::lock_guard lock(cache.mutex);
    cache.images.clear();
}

Argb Image::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return kTransparent;
    const uint8_t* p = data() + (size_t(y) * width_ + x) * 4;
    const unsigned a = p[3];
    if (a == 0) return kTransparent;
    auto un = [a](unsigned c) { return std::min(255u, (c * 255 + a / 2) / a); };
    return argb(a, un(p[2]), un(p[1]), un(p[0]));
}

std::shared_ptr<Image> Image::stretchable(int leftCap, int topCap) const {
    auto copy = std::make_shared<Image>(*this);
    const ns::Size s = size();
    copy->leftCap_ = std::max(0, leftCap);
    copy->topCap_ = std::max(0, topCap);
    // A cap of zero stretches that whole direction; otherwise one point after the cap does.
    copy->insets_ = {double(copy->topCap_), double(copy->leftCap_),
                     copy->topCap_ > 0 ? std::max(0.0, s.height - copy->topCap_ - 1) : 0,
                     copy->leftCap_ > 0 ? std::max(0.0, s.width - copy->leftCap_ - 1) : 0};
    return copy;
}

std::shared_ptr<Image> Image::resizable(const ns::EdgeInsets& insets) const {
    auto copy = std::make_shared<Image>(*this);
    copy->insets_ = insets;
    copy->leftCap_ = int(insets.left);
    copy->topCap_ = int(insets.top);
    return copy;
}

bool Image::toBitmap(Bitmap& out) const {
    if (!out.allocPixels(PixelFormat::kARGB8888, width_, height_)) return false;
    for (int y = 0; y < height_; ++y) {
        std::copy_n(data() + size_t(y) * stride(), size_t(width_) * 4, out.row(y));
        detail::swapRedBlue(out.row(y), out.row(y), size_t(width_));
    }
    return true;
}

bool Image::encodePng(std::vector<uint8_t>& out) const {
    Bitmap bitmap;
    return toBitmap(bitmap) && gfx::encodePng(bitmap, out);
}

bool Image::writePng(const std::string& path) const {
    return gfx::writePng(data(), width_, height_, size_t(stride()), path);
}

}  // namespace gfx
