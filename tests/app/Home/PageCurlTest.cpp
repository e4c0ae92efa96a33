// The turned-up corner of the home page's cover: what its picture shows at rest and while a
// drag lifts it.
#include <gtest/gtest.h>

#include "app/Home/ZVPageCurlHandle.h"
#include "platform/gfx/Color.h"
#include "platform/gfx/Image.h"

namespace {

unsigned alphaAt(const gfx::Image& image, double x, double y) {
    return gfx::alphaOf(image.pixel(int(x * image.scale()), int(y * image.scale())));
}

TEST(PageCurl, TheFlapCoversTheCornerAndGrowsWithTheDrag) {
    auto handle = std::make_shared<ZVPageCurlHandle>(ui::Rect{240, 400, 80, 80});
    auto rest = handle->curlPicture();
    ASSERT_TRUE(rest);
    // Away from the corner the page shows through; the flap's paper is opaque and light.
    EXPECT_EQ(alphaAt(*rest, 2, 2), 0u);
    EXPECT_EQ(alphaAt(*rest, 30, 30), 0u);
    const gfx::Argb paper = rest->pixel(int(52 * rest->scale()), int(52 * rest->scale()));
    EXPECT_EQ(gfx::alphaOf(paper), 255u);
    EXPECT_GT(gfx::redOf(paper), 180u);
    // Beyond the fold only a shade is left over the map.
    EXPECT_LT(alphaAt(*rest, 78, 78), 255u);

    handle->dragBy({300, 460}, {160, 380});
    EXPECT_DOUBLE_EQ(handle->curlProgress(), 1.0);
    auto lifted = handle->curlPicture();
    ASSERT_TRUE(lifted);
    EXPECT_EQ(alphaAt(*lifted, 30, 30), 255u);
    handle->release();
    EXPECT_DOUBLE_EQ(handle->curlProgress(), 0.0);

    handle->setFrame({240, 400, 0, 0});
    EXPECT_FALSE(handle->curlPicture());
}

}  // namespace
