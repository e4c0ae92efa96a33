#include <gtest/gtest.h>

#include <cmath>

#include "mapengine/framework/geometry/Geometry.h"
#include "mapengine/framework/math/Matrix.h"

using vodiziva::engine::math::Matrix;
using P = framework::Point3D<double>;

namespace {
void expectPoint(const P& p, double x, double y, double z) {
    EXPECT_NEAR(p.x, x, 1e-9);
    EXPECT_NEAR(p.y, y, 1e-9);
    EXPECT_NEAR(p.z, z, 1e-9);
}
}  // namespace

TEST(Matrix, IdentityTranslateAndRotationOrder) {
    expectPoint(Matrix() * P(1, 2, 3), 1, 2, 3);
    Matrix post;
    post.setTranslate(10, 0, 0);
    post.postRotateZ(90);
    expectPoint(post * P(0, 0, 0), 0, 10, 0);
    Matrix pre;
    pre.setTranslate(10, 0, 0);
    pre.preRotateZ(90);
    expectPoint(pre * P(0, 0, 0), 10, 0, 0);
    Matrix rx;
    rx.setRotateX(90);
    expectPoint(rx * P(0, 1, 0), 0, 0, 1);
    Matrix ry;
    ry.setRotateY(90);
    expectPoint(ry * P(0, 0, 1), 1, 0, 0);
    Matrix axis;
    axis.setRotate(90, 0, 0, 5);  // the axis is normalised
    expectPoint(axis * P(1, 0, 0), 0, 1, 0);
    Matrix scale;
    scale.setScale(2, 3, 4);
    scale.preTranslate(1, 1, 1);
    expectPoint(scale * P(0, 0, 0), 2, 3, 4);
}

TEST(Matrix, FrustumDepthAndGLOrder) {
    Matrix f;
    f.setFrustum(-1, 1, -1, 1, 1, 10);
    EXPECT_NEAR((f * P(0, 0, -1)).z, -1, 1e-12);
    EXPECT_NEAR((f * P(0, 0, -10)).z, 1, 1e-12);
    Matrix t;
    t.setTranslate(1, 2, 3);
    float gl[16];
    t.toGLMatrixf(gl);
    EXPECT_EQ(gl[12], 1);
    EXPECT_EQ(gl[13], 2);
    EXPECT_EQ(gl[14], 3);
    double gld[16];
    f.toGLMatrixd(gld);
    EXPECT_EQ(gld[11], -1);  // m32 sits at column 2, row 3
    Matrix zero;
    zero.setRotate(30, 0, 0, 0);
    EXPECT_TRUE(std::isnan(zero.get(0, 0)));
}
