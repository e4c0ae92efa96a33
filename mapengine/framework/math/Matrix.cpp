#include "mapengine/framework/math/Matrix.h"

#include <cmath>

#include "mapengine/framework/geometry/Geometry.h"

namespace vodiziva::engine::math {

namespace {
constexpr double kPi = 3.14159265358979323846;
double radian(double degrees) {
    return degrees * kPi / 180.0;
}
}  // namespace

Matrix::Matrix() {
    normalize();
}

Matrix Matrix::operator*(const Matrix& b) const {
    Matrix r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            double s = 0;
            for (int k = 0; k < 4; ++k) s += m[i][k] * b.m[k][j];
            r.m[i][j] = s;
        }
    }
    return r;
}

void Matrix::normalize() {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) m[i][j] = i == j ? 1.0 : 0.0;
}

void Matrix::setTranslate(double x, double y, double z) {
    normalize();
    m[0][3] = x;
    m[1][3] = y;
    m[2][3] = z;
}

void Matrix::setScale(double x, double y, double z) {
    normalize();
    m[0][0] = x;
    m[1][1] = y;
    m[2][2] = z;
}

void Matrix::setRotateX(double angle) {
    normalize();
    double a = radian(angle), c = std::cos(a), s = std::sin(a);
    m[1][1] = c;
    m[1][2] = -s;
    m[2][1] = s;
    m[2][2] = c;
}

void Matrix::setRotateY(double angle) {
    normalize();
    double a = radian(angle), c = std::cos(a), s = std::sin(a);
    m[0][0] = c;
    m[0][2] = s;
    m[2][0] = -s;
    m[2][2] = c;
}

void Matrix::setRotateZ(double angle) {
    normalize();
    double a = radian(angle), c = std::cos(a), s = std::sin(a);
    m[0][0] = c;
    m[0][1] = -s;
    m[1][0] = s;
    m[1][1] = c;
}

void Matrix::setRotate(double angle, double x, double y, double z) {
    normalize();
    double len = std::sqrt(x * x + y * y + z * z);
    x /= len;
    y /= len;
    z /= len;
    double a = radian(angle), c = std::cos(a), s = std::sin(a), t = 1 - c;
    m[0][0] = c + x * x * t;
    m[0][1] = x * y * t - z * s;
    m[0][2] = x * z * t + y * s;
    m[1][0] = x * y * t + z * s;
    m[1][1] = c + y * y * t;
    m[1][2] = y * z * t - x * s;
    m[2][0] = x * z * t - y * s;
    m[2][1] = y * z * t + x * s;
    m[2][2] = c + z * z * t;
}

void Matrix::setFrustum(double l, double r, double b, double t, double n, double f) {
    for (auto& row : m)
        for (double& v : row) v = 0;
    m[0][0] = 2 * n / (r - l);
    m[0][2] = (r + l) / (r - l);
    m[1][1] = 2 * n / (t - b);
    m[1][2] = (t + b) / (t - b);
    m[2][2] = -(f + n) / (f - n);
    m[2][3] = -2 * f * n / (f - n);
    m[3][2] = -1;
    m[3][3] = 0;
}

#define ZUVO_MATRIX_PRE_POST(Name, Params, Args) \
    void Matrix::pre##Name Params {              \
        Matrix t;                                \
        t.set##Name Args;                        \
        pre(t);                                  \
    }                                            \
    void Matrix::post##Name Params {             \
        Matrix t;                                \
        t.set##Name Args;                        \
        post(t);                                 \
    }

ZUVO_MATRIX_PRE_POST(Translate, (double x, double y, double z), (x, y, z))
ZUVO_MATRIX_PRE_POST(Scale, (double x, double y, double z), (x, y, z))
ZUVO_MATRIX_PRE_POST(RotateX, (double a), (a))
ZUVO_MATRIX_PRE_POST(RotateY, (double a), (a))
ZUVO_MATRIX_PRE_POST(RotateZ, (double a), (a))
ZUVO_MATRIX_PRE_POST(Rotate, (double a, double x, double y, double z), (a, x, y, z))
#undef ZUVO_MATRIX_PRE_POST

void Matrix::preFrustum(double l, double r, double b, double t, double n, double f) {
    Matrix p;
    p.setFrustum(l, r, b, t, n, f);
    pre(p);
}

void Matrix::toGLMatrixd(double* out) const {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) out[4 * c + r] = m[r][c];
}

void Matrix::toGLMatrixf(float* out) const {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) out[4 * c + r] = static_cast<float>(m[r][c]);
}

framework::Point3D<double> operator*(const Matrix& m, const framework::Point3D<double>& p) {
    double out[4];
    for (int r = 0; r < 4; ++r)
        out[r] = m.get(r, 0) * p.x + m.get(r, 1) * p.y + m.get(r, 2) * p.z + m.get(r, 3);
    return framework::Point3D<double>(out[0] / out[3], out[1] / out[3], out[2] / out[3]);
}

}  // namespace vodiziva::engine::math
