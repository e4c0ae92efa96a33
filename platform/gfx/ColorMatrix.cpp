#include "platform/gfx/ColorMatrix.h"

#include <algorithm>
#include <cmath>

namespace gfx {

ColorMatrix::ColorMatrix() : m_{} {
    m_[0] = m_[6] = m_[12] = m_[18] = 1;
}

ColorMatrix ColorMatrix::saturation(float s) {
    constexpr float kR = 0.213f, kG = 0.715f, kB = 0.072f;
    const float i = 1 - s;
    return ColorMatrix({kR * i + s, kG * i,     kB * i,     0, 0,  //
                        kR * i,     kG * i + s, kB * i,     0, 0,  //
                        kR * i,     kG * i,     kB * i + s, 0, 0,  //
                        0,          0,          0,          1, 0});
}

ColorMatrix ColorMatrix::operator*(const ColorMatrix& o) const {
    std::array<float, 20> r{};
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 5; ++col) {
            float v = col == 4 ? m_[row * 5 + 4] : 0;
            for (int k = 0; k < 4; ++k) v += m_[row * 5 + k] * o.m_[k * 5 + col];
            r[row * 5 + col] = v;
        }
    }
    return ColorMatrix(r);
}

Argb ColorMatrix::apply(Argb c) const {
    const float in[4] = {float(redOf(c)), float(greenOf(c)), float(blueOf(c)), float(alphaOf(c))};
    unsigned out[4];
    for (int row = 0; row < 4; ++row) {
        const float* m = &m_[row * 5];
        const float v = m[0] * in[0] + m[1] * in[1] + m[2] * in[2] + m[3] * in[3] + m[4];
        out[row] = unsigned(std::clamp(std::lround(v), 0L, 255L));
    }
    return argb(out[3], out[0], out[1], out[2]);
}

bool ColorMatrix::isIdentity() const {
    return m_ == ColorMatrix().m_;
}

}  // namespace gfx
