#include <gtest/gtest.h>

#include <thread>

#include "mapengine/map/render/GLBitmapLoc.h"
#include "mapengine/map/render/RenderNode.h"
#include "mapengine/map/view/MapView.h"
#include "platform/gl/Context.h"

using namespace mapengine;

namespace {

std::unique_ptr<Texture> tile(MemoryManager& memory, int size, int type) {
    auto t = std::make_unique<Texture>(16, &memory);
    t->bitmap.allocPixels(type, size, size);
    return t;
}

TEST(TextureBinder, KeepsNamesOfNodesThatStayAndHandsFreedNamesToNewNodes) {
    std::string error;
    auto gl = gl::Context::create(64, 64, &error);
    ASSERT_TRUE(gl) << "no GLES 1.1 context: " << error;
    ASSERT_TRUE(gl->makeCurrent());
    MemoryManager memory;
    TextureBinder binder;
    auto a = tile(memory, 256, 1), b = tile(memory, 256, 1), odd = tile(memory, 300, 1);
    std::vector<RenderNode*> list{a.get(), odd.get()};
    binder.bindGLTextures(&list);
    const unsigned nameA = a->bitmap.textureId;
    EXPECT_NE(nameA, 0u);
    EXPECT_NE(odd->bitmap.textureId, 0u);
    // 256 x 256 565 tiles belong to the fifth manager, anything else to the last.
    EXPECT_EQ(binder.managers()[4]->glBindTextures.count(nameA), 1u);
    EXPECT_EQ(binder.managers()[6]->glBindTextures.count(odd->bitmap.textureId), 1u);
    binder.bindGLTextures(&list);
    EXPECT_EQ(a->bitmap.textureId, nameA);
    // a leaves the list and b enters it: b gets a's name.
    std::vector<RenderNode*> next{b.get()};
    binder.bindGLTextures(&next);
    EXPECT_EQ(b->bitmap.textureId, nameA);
    EXPECT_EQ(binder.managers()[4]->glBindTextures[nameA], b.get());
}

TEST(MapView, ClicksAreCastOnASnapshotWhileTheCameraMoves) {
    MapView view;
    view.setSize(320, 480);
    view.setZoom(16);
    std::thread gesture([&] {
        for (int i = 0; i < 500; ++i) EXPECT_EQ(view.trigerClick(160, 240), 0);
    });
    for (int i = 0; i < 500; ++i) view.getCamera()->setLocationXY(400000 + i, 300000 + i);
    gesture.join();
    framework::Point3D<double> ground(400000, 300000, 0);
    EXPECT_FALSE(view.checkClick(ground));
}

}  // namespace
