// Storage, products and the in-place transforms of Matrix2, Matrix3 and Matrix4.
#include "math/Matrices.h"

#include <cmath>
#include <cstring>

namespace {

// Degrees to radians, rounded to single precision.
const float DEG2RAD = 0.017453294f;
// Below this a forward direction's x and z count as zero (it points along the Y axis).
const float EPSILON = 0.00001f;

} // namespace

// ---------------------------------------------------------------------------------------------
// Matrix2

Matrix2::Matrix2() { identity(); }

Matrix2::Matrix2(const float src[4]) { set(src); }

Matrix2::Matrix2(float m0, float m1, float m2, float m3) { set(m0, m1, m2, m3); }

void Matrix2::set(const float src[4]) { std::memcpy(m, src, sizeof(m)); }

void Matrix2::set(float m0, float m1, float m2, float m3)
{
    m[0] = m0; m[1] = m1;
    m[2] = m2; m[3] = m3;
}

Matrix2& Matrix2::identity()
{
    set(1, 0, 0, 1);
    return *this;
}

Matrix2 Matrix2::operator*(const Matrix2& rhs) const
{
    return Matrix2(m[0] * rhs.m[0] + m[2] * rhs.m[1], m[1] * rhs.m[0] + m[3] * rhs.m[1],
                   m[0] * rhs.m[2] + m[2] * rhs.m[3], m[1] * rhs.m[2] + m[3] * rhs.m[3]);
}

Vector2 Matrix2::operator*(const Vector2& v) const
{
    return Vector2(m[0] * v.x + m[2] * v.y, m[1] * v.x + m[3] * v.y);
}

// ---------------------------------------------------------------------------------------------
// Matrix3

Matrix3::Matrix3() { identity(); }

Matrix3::Matrix3(const float src[9]) { set(src); }

Matrix3::Matrix3(float m0, float m1, float m2, float m3, float m4, float m5, float m6, float m7, float m8)
{
    set(m0, m1, m2, m3, m4, m5, m6, m7, m8);
}

void Matrix3::set(const float src[9]) { std::memcpy(m, src, sizeof(m)); }

void Matrix3::set(float m0, float m1, float m2, float m3, float m4, float m5, float m6, float m7, float m8)
{
    m[0] = m0; m[1] = m1; m[2] = m2;
    m[3] = m3; m[4] = m4; m[5] = m5;
    m[6] = m6; m[7] = m7; m[8] = m8;
}

Matrix3& Matrix3::identity()
{
    set(1, 0, 0, 0, 1, 0, 0, 0, 1);
    return *this;
}

Matrix3 Matrix3::operator*(const Matrix3& rhs) const
{
    Matrix3 r;
    for (int c = 0; c < 3; ++c)
        for (int row = 0; row < 3; ++row)
            r.m[3 * c + row] = m[row] * rhs.m[3 * c] + m[3 + row] * rhs.m[3 * c + 1] + m[6 + row] * rhs.m[3 * c + 2];
    return r;
}

Vector3 Matrix3::operator*(const Vector3& v) const
{
    return Vector3(m[0] * v.x + m[3] * v.y + m[6] * v.z,
                   m[1] * v.x + m[4] * v.y + m[7] * v.z,
                   m[2] * v.x + m[5] * v.y + m[8] * v.z);
}

// ---------------------------------------------------------------------------------------------
// Matrix4

Matrix4::Matrix4() { identity(); }

Matrix4::Matrix4(const float src[16]) { set(src); }

Matrix4::Matrix4(float m0, float m1, float m2, float m3, float m4, float m5, float m6, float m7,
                 float m8, float m9, float m10, float m11, float m12, float m13, float m14, float m15)
{
    set(m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15);
}

void Matrix4::set(const float src[16]) { std::memcpy(m, src, sizeof(m)); }

void Matrix4::set(float m0, float m1, float m2, float m3, float m4, float m5, float m6, float m7,
                  float m8, float m9, float m10, float m11, float m12, float m13, float m14, float m15)
{
    m[0] = m0;   m[1] = m1;   m[2] = m2;   m[3] = m3;
    m[4] = m4;   m[5] = m5;   m[6] = m6;   m[7] = m7;
    m[8] = m8;   m[9] = m9;   m[10] = m10; m[11] = m11;
    m[12] = m12; m[13] = m13; m[14] = m14; m[15] = m15;
}

Matrix4& Matrix4::identity()
{
    set(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    return *this;
}

Matrix4 Matrix4::operator*(const Matrix4& rhs) const
{
    Matrix4 r;
    for (int c = 0; c < 4; ++c)
    {
        const float* col = rhs.m + 4 * c;
        for (int row = 0; row < 4; ++row)
            r.m[4 * c + row] = m[row] * col[0] + m[4 + row] * col[1] + m[8 + row] * col[2] + m[12 + row] * col[3];
    }
    return r;
}

Vector4 Matrix4::operator*(const Vector4& v) const
{
    return Vector4(m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12] * v.w,
                   m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13] * v.w,
                   m[2] * v.x + m[6] * v.y + m[10] * v.z + m[14] * v.w,
                   m[3] * v.x + m[7] * v.y + m[11] * v.z + m[15] * v.w);
}

// T x M only adds multiples of the bottom row to rows 0 to 2.
Matrix4& Matrix4::translate(float x, float y, float z)
{
    for (int j = 0; j < 16; j += 4)
    {
        float w = m[j + 3];
        m[j] += w * x;
        m[j + 1] += w * y;
        m[j + 2] += w * z;
    }
    return *this;
}

Matrix4& Matrix4::translate(const Vector3& v) { return translate(v.x, v.y, v.z); }

Matrix4& Matrix4::scale(float s) { return scale(s, s, s); }

Matrix4& Matrix4::scale(float x, float y, float z)
{
    for (int j = 0; j < 16; j += 4)
    {
        m[j] *= x;
        m[j + 1] *= y;
        m[j + 2] *= z;
    }
    return *this;
}

Matrix4& Matrix4::rotate(float angle, float x, float y, float z)
{
    float a = angle * DEG2RAD;
    float s = std::sin(a);
    float c = std::cos(a);
    float c1 = 1.0f - c;

    // The rotation's 3x3, named by the 4x4 element it would occupy.
    float r0 = x * x * c1 + c;
    float r1 = x * y * c1 + z * s;
    float r2 = x * z * c1 - y * s;
    float r4 = x * y * c1 - z * s;
    float r5 = y * y * c1 + c;
    float r6 = y * z * c1 + x * s;
    float r8 = x * z * c1 + y * s;
    float r9 = y * z * c1 - x * s;
    float r10 = z * z * c1 + c;

    for (int j = 0; j < 16; j += 4)
    {
        float v0 = m[j];
        float v1 = m[j + 1];
        float v2 = m[j + 2];
        m[j] = r0 * v0 + r4 * v1 + r8 * v2;
        m[j + 1] = r1 * v0 + r5 * v1 + r9 * v2;
        m[j + 2] = r2 * v0 + r6 * v1 + r10 * v2;
    }
    return *this;
}

Matrix4& Matrix4::rotate(float angle, const Vector3& axis) { return rotate(angle, axis.x, axis.y, axis.z); }

Matrix4& Matrix4::rotateX(float angle)
{
    float a = angle * DEG2RAD;
    float s = std::sin(a);
    float c = std::cos(a);
    for (int j = 0; j < 16; j += 4)
    {
        float v1 = m[j + 1];
        float v2 = m[j + 2];
        m[j + 1] = c * v1 - s * v2;
        m[j + 2] = s * v1 + c * v2;
    }
    return *this;
}

Matrix4& Matrix4::rotateY(float angle)
{
    float a = angle * DEG2RAD;
    float s = std::sin(a);
    float c = std::cos(a);
    for (int j = 0; j < 16; j += 4)
    {
        float v0 = m[j];
        float v2 = m[j + 2];
        m[j] = c * v0 + s * v2;
        m[j + 2] = -s * v0 + c * v2;
    }
    return *this;
}

Matrix4& Matrix4::rotateZ(float angle)
{
    float a = angle * DEG2RAD;
    float s = std::sin(a);
    float c = std::cos(a);
    for (int j = 0; j < 16; j += 4)
    {
        float v0 = m[j];
        float v1 = m[j + 1];
        m[j] = c * v0 - s * v1;
        m[j + 1] = s * v0 + c * v1;
    }
    return *this;
}

Matrix4& Matrix4::lookAt(const Vector3& target)
{
    Vector3 position(m[12], m[13], m[14]);
    Vector3 forward = target - position;
    forward.normalize();

    // Along the Y axis the default up is parallel to forward; take the Z axis instead.
    Vector3 up(0, 1, 0);
    if (std::fabs(forward.x) < EPSILON && std::fabs(forward.z) < EPSILON)
        up = forward.y > 0 ? Vector3(0, 0, -1) : Vector3(0, 0, 1);

    Vector3 left = up.cross(forward);
    left.normalize();
    up = forward.cross(left); // unit already: forward and left are orthonormal

    m[0] = left.x;    m[1] = left.y;    m[2] = left.z;
    m[4] = up.x;      m[5] = up.y;      m[6] = up.z;
    m[8] = forward.x; m[9] = forward.y; m[10] = forward.z;
    return *this;
}

Matrix4& Matrix4::lookAt(float x, float y, float z) { return lookAt(Vector3(x, y, z)); }

Matrix4& Matrix4::lookAt(const Vector3& target, const Vector3& up)
{
    Vector3 position(m[12], m[13], m[14]);
    Vector3 forward = target - position;
    forward.normalize();

    Vector3 left = up.cross(forward);
    left.normalize();
    Vector3 upOrtho = forward.cross(left);
    upOrtho.normalize();

    m[0] = left.x;    m[1] = left.y;    m[2] = left.z;
    m[4] = upOrtho.x; m[5] = upOrtho.y; m[6] = upOrtho.z;
    m[8] = forward.x; m[9] = forward.y; m[10] = forward.z;
    return *this;
}

Matrix4& Matrix4::lookAt(float tx, float ty, float tz, float ux, float uy, float uz)
{
    return lookAt(Vector3(tx, ty, tz), Vector3(ux, uy, uz));
}

Matrix3 Matrix4::getRotationMatrix() const
{
    return Matrix3(m[0], m[1], m[2], m[4], m[5], m[6], m[8], m[9], m[10]);
}
