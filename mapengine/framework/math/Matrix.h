#pragma once

namespace framework {
template <class T>
class Point3D;
}

namespace vodiziva::engine::math {

// Row-major 4x4 transform; points are column vectors, so translations sit in the last column.
class Matrix {
  public:
    Matrix();
    virtual ~Matrix() = default;

    virtual Matrix operator*(const Matrix& b) const;
    virtual void setTranslate(double x, double y, double z);
    virtual void setScale(double x, double y, double z);
    virtual void setRotateX(double angle);
    virtual void setRotateY(double angle);
    virtual void setRotateZ(double angle);
    virtual void setFrustum(double left, double right, double bottom, double top, double near,
                            double far);
    virtual void setRotate(double angle, double x, double y, double z);
    virtual void preTranslate(double x, double y, double z);
    virtual void preScale(double x, double y, double z);
    virtual void preRotateX(double angle);
    virtual void preRotateY(double angle);
    virtual void preRotateZ(double angle);
    virtual void preRotate(double angle, double x, double y, double z);
    virtual void preFrustum(double left, double right, double bottom, double top, double near,
                            double far);
    virtual void postTranslate(double x, double y, double z);
    virtual void postScale(double x, double y, double z);
    virtual void postRotateX(double angle);
    virtual void postRotateY(double angle);
    virtual void postRotateZ(double angle);
    virtual void postRotate(double angle, double x, double y, double z);
    virtual void normalize();
    virtual void toGLMatrixd(double* out) const;
    virtual void toGLMatrixf(float* out) const;

    double get(int row, int column) const { return m[row][column]; }
    void set(int row, int column, double v) { m[row][column] = v; }

  private:
    void pre(const Matrix& t) { *this = *this * t; }
    void post(const Matrix& t) { *this = t * *this; }

    double m[4][4];
};

// Applies the transform with the division by w (no guard for w == 0).
framework::Point3D<double> operator*(const Matrix& m, const framework::Point3D<double>& p);

}  // namespace vodiziva::engine::math
