#pragma once

#include <array>

#include "platform/gfx/Color.h"

namespace gfx {

// A 4x5 matrix over non-premultiplied R, G, B, A in 0..255: row i gives channel i as
// m[5i]*R + m[5i+1]*G + m[5i+2]*B + m[5i+3]*A + m[5i+4].
class ColorMatrix {
  public:
    ColorMatrix();  // identity
    explicit ColorMatrix(const std::array<float, 20>& m) : m_(m) {}

    // 1 keeps colours, 0 turns them to their luminance grey (R .213, G .715, B .072).
    static ColorMatrix saturation(float s);

    // The matrix that applies `other` first, then this one.
    ColorMatrix operator*(const ColorMatrix& other) const;
    Argb apply(Argb color) const;
    bool isIdentity() const;
    const std::array<float, 20>& values() const { return m_; }

  private:
    std::array<float, 20> m_;
};

}  // namespace gfx
