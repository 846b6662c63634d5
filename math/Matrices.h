// Column-major single-precision 2x2, 3x3 and 4x4 matrices with the transforms the renderer composes.
//
// Storage is column after column: element index = column * size + row, so a Matrix4 keeps its
// translation in elements 12, 13, 14 and goes to glUniformMatrix4fv as stored, transpose off.
// Angles are in degrees. Transforms change the matrix in place, multiply the new transform on the
// left (calls compose in the order they are made) and return the matrix for chaining.
// Inverting a numerically singular matrix (|determinant| <= 0.00001) gives the identity.
#pragma once

#include "Vectors.h"  // relative, so that <icosphere/math/Matrices.h> compiles too

namespace icosphere {

class Matrix2
{
public:
    Matrix2();                     // identity
    Matrix2(const float src[4]);   // in storage order
    Matrix2(float m0, float m1, float m2, float m3);

    void set(const float src[4]);
    void set(float m0, float m1, float m2, float m3);
    Matrix2& identity();

    const float* get() const { return m; }
    float operator[](int index) const { return m[index]; }
    float& operator[](int index) { return m[index]; }

    Matrix2 operator+(const Matrix2& rhs) const;
    Matrix2 operator-(const Matrix2& rhs) const;
    Matrix2 operator-() const;
    Matrix2 operator*(const Matrix2& rhs) const;
    Vector2 operator*(const Vector2& v) const;

    Matrix2& transpose();
    float getDeterminant() const;
    Matrix2& invert();
    // Angle in degrees of the 2D rotation the matrix holds.
    float getAngle() const;

private:
    float m[4];
};

class Matrix3
{
public:
    Matrix3();                     // identity
    Matrix3(const float src[9]);   // in storage order
    Matrix3(float m0, float m1, float m2, float m3, float m4, float m5, float m6, float m7, float m8);

    void set(const float src[9]);
    void set(float m0, float m1, float m2, float m3, float m4, float m5, float m6, float m7, float m8);
    Matrix3& identity();

    const float* get() const { return m; }
    float operator[](int index) const { return m[index]; }
    float& operator[](int index) { return m[index]; }

    Matrix3 operator*(const Matrix3& rhs) const;
    Vector3 operator*(const Vector3& v) const;

    Matrix3& transpose();
    float getDeterminant() const;
    Matrix3& invert();
    // (pitch, yaw, roll) in degrees with the matrix = Rx(pitch) Ry(yaw) Rz(roll): the angles
    // themselves for pitch and yaw in (-90, 90); otherwise angles that rebuild the same rotation,
    // with yaw past +-90 rather than pitch. At yaw +-90 roll is folded into pitch and reads 0.
    Vector3 getAngle() const;

private:
    float m[9];
};

class Matrix4
{
public:
    Matrix4();                     // identity
    Matrix4(const float src[16]);  // in storage order
    Matrix4(float m0, float m1, float m2, float m3, float m4, float m5, float m6, float m7,
            float m8, float m9, float m10, float m11, float m12, float m13, float m14, float m15);

    void set(const float src[16]);
    void set(float m0, float m1, float m2, float m3, float m4, float m5, float m6, float m7,
             float m8, float m9, float m10, float m11, float m12, float m13, float m14, float m15);
    Matrix4& identity();

    // The orthographic projection of the box from (left, bottom, -zNear) to (right, top, -zFar)
    // onto the cube from -1 to 1; (0, w, 0, h, -1, 1) maps a window of w x h pixels.
    static Matrix4 ortho(float left, float right, float bottom, float top, float zNear, float zFar);
    // The symmetric perspective frustum with a vertical field of view of fovY degrees, width over
    // height `aspect`, and planes at the distances zNear and zFar (0 < zNear < zFar) in front of
    // the eye, which looks down -z: those planes go to depth -1 and 1, and element 15 is 0.
    static Matrix4 perspective(float fovY, float aspect, float zNear, float zFar);

    // Pointer to element 0 of the 16 in storage order.
    const float* get() const { return m; }
    float operator[](int index) const { return m[index]; }
    float& operator[](int index) { return m[index]; }

    // this x rhs
    Matrix4 operator*(const Matrix4& rhs) const;
    Vector4 operator*(const Vector4& v) const;

    Matrix4& translate(float x, float y, float z);
    Matrix4& translate(const Vector3& v);
    Matrix4& scale(float s);
    Matrix4& scale(float x, float y, float z);
    // The axis is used as given: pass a unit vector. Positive angles turn counter-clockwise
    // seen from the tip of the axis.
    Matrix4& rotate(float angle, float x, float y, float z);
    Matrix4& rotate(float angle, const Vector3& axis);
    Matrix4& rotateX(float angle);
    Matrix4& rotateY(float angle);
    Matrix4& rotateZ(float angle);

    // Replace the rotation part so that the matrix faces the target from its own translation;
    // translation and bottom row are kept. A target at the matrix's own position, or (second
    // form) an up parallel to the forward direction, gives NaNs.
    Matrix4& lookAt(const Vector3& target);
    Matrix4& lookAt(float x, float y, float z);
    Matrix4& lookAt(const Vector3& target, const Vector3& up);
    Matrix4& lookAt(float tx, float ty, float tz, float ux, float uy, float uz);

    // Upper-left 3x3 (elements 0, 1, 2, 4, 5, 6, 8, 9, 10).
    Matrix3 getRotationMatrix() const;

    Matrix4& transpose();
    float getDeterminant() const;
    // Determinant of the 3x3 matrix of the nine values (either storage order).
    float getCofactor(float m0, float m1, float m2, float m3, float m4, float m5,
                      float m6, float m7, float m8) const;

    // invertAffine when elements 3, 7, 11 are exactly 0 and 15 exactly 1, else invertGeneral.
    Matrix4& invert();
    // Each of these trusts the caller about the matrix's class and does not check it.
    // Rotation and translation only (a scaling matrix gives a wrong result).
    Matrix4& invertEuclidean();
    // Any 3x3 part plus translation, bottom row (0, 0, 0, 1); a singular 3x3 part becomes the
    // identity and the translation is then negated.
    Matrix4& invertAffine();
    // Block inversion for matrices with an invertible upper-left 2x2, such as perspective
    // projections; other matrices go to invertGeneral.
    Matrix4& invertProjective();
    // Adjugate over determinant; any matrix.
    Matrix4& invertGeneral();

    // (pitch, yaw, roll) of the rotation part, as for Matrix3::getAngle.
    Vector3 getAngle() const;

private:
    Matrix4& rotateRows(int first, int second, float angle);

    float m[16];
};

}  // namespace icosphere
