// Storage, products, transforms, inverses and Euler angles of Matrix2, Matrix3 and Matrix4.
#include "math/Matrices.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace icosphere {

namespace {

// Degrees to radians and back, rounded to single precision.
const float DEG2RAD = 0.017453294f;
const float RAD2DEG = 57.295772f;
// One tolerance for every "is this zero" test: a determinant, a forward direction's x and z.
const float EPSILON = 0.00001f;

bool nearZero(float v) { return v > -EPSILON && v < EPSILON; }

// Rounding can push a rotation's sine just past 1, where asin would give NaN.
float clampUnit(float v) { return v > 1 ? 1 : (v < -1 ? -1 : v); }

// The rotation part of a view looking along forward, its axes in the first three columns.
void setAxes(float* m, const Vector3& left, const Vector3& up, const Vector3& forward)
{
    m[0] = left.x;    m[1] = left.y;    m[2] = left.z;
    m[4] = up.x;      m[5] = up.y;      m[6] = up.z;
    m[8] = forward.x; m[9] = forward.y; m[10] = forward.z;
}

// Euler angles of a rotation Rx(pitch) Ry(yaw) Rz(roll) from the elements (row, column) that
// decide them: r02 = sin yaw; r00 = cos yaw cos roll, r01 = -cos yaw sin roll;
// r12 = -sin pitch cos yaw, r22 = cos pitch cos yaw; r21 and r11 serve when cos yaw is 0.
Vector3 eulerAngles(float r00, float r01, float r02, float r11, float r12, float r21, float r22)
{
    float yaw = RAD2DEG * std::asin(clampUnit(r02));
    // cos pitch cos yaw < 0: taken as yaw past +-90 (cos yaw < 0) with pitch within +-90.
    bool backwards = r22 < 0;
    if (backwards)
        yaw = yaw >= 0 ? 180 - yaw : -180 - yaw;

    float pitch, roll;
    // cos yaw is 0 only when both r00 and r01 vanish; r00 alone also vanishes at roll +-90.
    if (nearZero(r00) && nearZero(r01))
    {
        // Only pitch + roll (yaw 90) or pitch - roll (yaw -90) is defined; it all goes to pitch.
        // r21 is the sine of that angle for either sign of yaw, r11 its cosine.
        roll = 0;
        pitch = RAD2DEG * std::atan2(r21, r11);
    }
    else
    {
        // Divide out the sign of cos yaw so that pitch and roll match the yaw chosen above.
        float k = backwards ? -1.0f : 1.0f;
        roll = RAD2DEG * std::atan2(-r01 * k, r00 * k);
        pitch = RAD2DEG * std::atan2(-r12 * k, r22 * k);
    }
    return Vector3(pitch, yaw, roll);
}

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

Matrix2 Matrix2::operator+(const Matrix2& rhs) const
{
    return Matrix2(m[0] + rhs.m[0], m[1] + rhs.m[1], m[2] + rhs.m[2], m[3] + rhs.m[3]);
}

Matrix2 Matrix2::operator-(const Matrix2& rhs) const
{
    return Matrix2(m[0] - rhs.m[0], m[1] - rhs.m[1], m[2] - rhs.m[2], m[3] - rhs.m[3]);
}

Matrix2 Matrix2::operator-() const { return Matrix2(-m[0], -m[1], -m[2], -m[3]); }

Matrix2& Matrix2::transpose()
{
    std::swap(m[1], m[2]);
    return *this;
}

float Matrix2::getDeterminant() const { return m[0] * m[3] - m[1] * m[2]; }

Matrix2& Matrix2::invert()
{
    float d = m[0] * m[3] - m[1] * m[2];
    if (std::fabs(d) <= EPSILON)
        return identity();
    float k = 1.0f / d;
    set(m[3] * k, -m[1] * k, -m[2] * k, m[0] * k);
    return *this;
}

float Matrix2::getAngle() const { return RAD2DEG * std::atan2(m[1], m[0]); }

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

Matrix3& Matrix3::transpose()
{
    std::swap(m[1], m[3]);
    std::swap(m[2], m[6]);
    std::swap(m[5], m[7]);
    return *this;
}

float Matrix3::getDeterminant() const
{
    return m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
           m[2] * (m[3] * m[7] - m[4] * m[6]);
}

Matrix3& Matrix3::invert()
{
    // Element i of the adjugate.
    float c[9];
    c[0] = m[4] * m[8] - m[5] * m[7];
    c[1] = m[7] * m[2] - m[8] * m[1];
    c[2] = m[1] * m[5] - m[2] * m[4];
    c[3] = m[5] * m[6] - m[3] * m[8];
    c[4] = m[0] * m[8] - m[2] * m[6];
    c[5] = m[2] * m[3] - m[0] * m[5];
    c[6] = m[3] * m[7] - m[4] * m[6];
    c[7] = m[6] * m[1] - m[7] * m[0];
    c[8] = m[0] * m[4] - m[1] * m[3];

    float d = m[0] * c[0] + m[1] * c[3] + m[2] * c[6];
    if (std::fabs(d) <= EPSILON)
        return identity();
    for (int i = 0; i < 9; ++i)
        m[i] = c[i] / d;
    return *this;
}

Vector3 Matrix3::getAngle() const { return eulerAngles(m[0], m[3], m[6], m[4], m[7], m[5], m[8]); }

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

Matrix4 Matrix4::ortho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    Matrix4 p;
    p.m[0] = 2.0f / (right - left);
    p.m[5] = 2.0f / (top - bottom);
    p.m[10] = -2.0f / (zFar - zNear);
    p.m[12] = -(right + left) / (right - left);
    p.m[13] = -(top + bottom) / (top - bottom);
    // Adding +0 keeps a zero offset positive zero, as in a matrix written out by hand.
    p.m[14] = -(zFar + zNear) / (zFar - zNear) + 0.0f;
    return p;
}

Matrix4 Matrix4::perspective(float fovY, float aspect, float zNear, float zFar)
{
    // The frustum's half-height and half-width at the near plane.
    const float halfHeight = zNear * std::tan(fovY * 0.5f * DEG2RAD);
    const float halfWidth = aspect * halfHeight;
    Matrix4 p;
    p.m[0] = zNear / halfWidth;
    p.m[5] = zNear / halfHeight;
    p.m[10] = -(zFar + zNear) / (zFar - zNear);
    p.m[11] = -1.0f;
    p.m[14] = -2.0f * zFar * zNear / (zFar - zNear);
    p.m[15] = 0.0f;
    return p;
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

// Rotation about a coordinate axis mixes two rows: about x rows 1 and 2, about y rows 2 and 0,
// about z rows 0 and 1, each pair (a, b) of a column becoming (c·a − s·b, s·a + c·b).
Matrix4& Matrix4::rotateRows(int first, int second, float angle)
{
    float a = angle * DEG2RAD;
    float s = std::sin(a);
    float c = std::cos(a);
    for (int j = 0; j < 16; j += 4)
    {
        float v1 = m[j + first];
        float v2 = m[j + second];
        m[j + first] = c * v1 - s * v2;
        m[j + second] = s * v1 + c * v2;
    }
    return *this;
}

Matrix4& Matrix4::rotateX(float angle) { return rotateRows(1, 2, angle); }
Matrix4& Matrix4::rotateY(float angle) { return rotateRows(2, 0, angle); }
Matrix4& Matrix4::rotateZ(float angle) { return rotateRows(0, 1, angle); }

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

    setAxes(m, left, up, forward);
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

    setAxes(m, left, upOrtho, forward);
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

Matrix4& Matrix4::transpose()
{
    std::swap(m[1], m[4]);
    std::swap(m[2], m[8]);
    std::swap(m[3], m[12]);
    std::swap(m[6], m[9]);
    std::swap(m[7], m[13]);
    std::swap(m[11], m[14]);
    return *this;
}

float Matrix4::getCofactor(float m0, float m1, float m2, float m3, float m4, float m5,
                           float m6, float m7, float m8) const
{
    return m0 * (m4 * m8 - m5 * m7) - m1 * (m3 * m8 - m5 * m6) + m2 * (m3 * m7 - m4 * m6);
}

float Matrix4::getDeterminant() const
{
    return m[0] * getCofactor(m[5], m[6], m[7], m[9], m[10], m[11], m[13], m[14], m[15]) -
           m[1] * getCofactor(m[4], m[6], m[7], m[8], m[10], m[11], m[12], m[14], m[15]) +
           m[2] * getCofactor(m[4], m[5], m[7], m[8], m[9], m[11], m[12], m[13], m[15]) -
           m[3] * getCofactor(m[4], m[5], m[6], m[8], m[9], m[10], m[12], m[13], m[14]);
}

Matrix4& Matrix4::invert()
{
    if (m[3] == 0 && m[7] == 0 && m[11] == 0 && m[15] == 1)
        return invertAffine();
    return invertGeneral();
}

// The inverse of [R t; 0 1] is [R^T -R^T t; 0 1].
Matrix4& Matrix4::invertEuclidean()
{
    std::swap(m[1], m[4]);
    std::swap(m[2], m[8]);
    std::swap(m[6], m[9]);

    float x = m[12], y = m[13], z = m[14];
    m[12] = -(m[0] * x + m[4] * y + m[8] * z);
    m[13] = -(m[1] * x + m[5] * y + m[9] * z);
    m[14] = -(m[2] * x + m[6] * y + m[10] * z);
    return *this;
}

// The inverse of [M t; 0 1] is [M^-1 -M^-1 t; 0 1].
Matrix4& Matrix4::invertAffine()
{
    Matrix3 r(m[0], m[1], m[2], m[4], m[5], m[6], m[8], m[9], m[10]);
    r.invert();

    m[0] = r[0]; m[1] = r[1]; m[2] = r[2];
    m[4] = r[3]; m[5] = r[4]; m[6] = r[5];
    m[8] = r[6]; m[9] = r[7]; m[10] = r[8];

    float x = m[12], y = m[13], z = m[14];
    m[12] = -(r[0] * x + r[3] * y + r[6] * z);
    m[13] = -(r[1] * x + r[4] * y + r[7] * z);
    m[14] = -(r[2] * x + r[5] * y + r[8] * z);
    return *this;
}

// [A B; C D]^-1 with the Schur complement S = D - C A^-1 B:
// [A^-1 + A^-1 B S^-1 C A^-1, -A^-1 B S^-1; -S^-1 C A^-1, S^-1].
Matrix4& Matrix4::invertProjective()
{
    Matrix2 a(m[0], m[1], m[4], m[5]);
    Matrix2 b(m[8], m[9], m[12], m[13]);
    Matrix2 c(m[2], m[3], m[6], m[7]);
    Matrix2 d(m[10], m[11], m[14], m[15]);

    // Without A^-1 the blocks say nothing; the matrix itself may still be invertible.
    if (std::fabs(a.getDeterminant()) <= EPSILON)
        return invertGeneral();

    a.invert();
    Matrix2 ab = a * b;
    Matrix2 ca = c * a;
    Matrix2 s = d - ca * b;
    if (std::fabs(s.getDeterminant()) <= EPSILON)
        return identity();

    Matrix2 d2 = s.invert();
    Matrix2 c2 = -(d2 * ca);
    Matrix2 b2 = -(ab * d2);
    Matrix2 a2 = a - ab * c2;

    m[0] = a2[0];  m[1] = a2[1];  m[4] = a2[2];  m[5] = a2[3];
    m[8] = b2[0];  m[9] = b2[1];  m[12] = b2[2]; m[13] = b2[3];
    m[2] = c2[0];  m[3] = c2[1];  m[6] = c2[2];  m[7] = c2[3];
    m[10] = d2[0]; m[11] = d2[1]; m[14] = d2[2]; m[15] = d2[3];
    return *this;
}

Matrix4& Matrix4::invertGeneral()
{
    // Signed minors of elements 0 to 3 give the determinant, as in getDeterminant.
    float c0 = getCofactor(m[5], m[6], m[7], m[9], m[10], m[11], m[13], m[14], m[15]);
    float c1 = -getCofactor(m[4], m[6], m[7], m[8], m[10], m[11], m[12], m[14], m[15]);
    float c2 = getCofactor(m[4], m[5], m[7], m[8], m[9], m[11], m[12], m[13], m[15]);
    float c3 = -getCofactor(m[4], m[5], m[6], m[8], m[9], m[10], m[12], m[13], m[14]);

    float det = m[0] * c0 + m[1] * c1 + m[2] * c2 + m[3] * c3;
    if (std::fabs(det) <= EPSILON)
        return identity();

    float c4 = -getCofactor(m[1], m[2], m[3], m[9], m[10], m[11], m[13], m[14], m[15]);
    float c5 = getCofactor(m[0], m[2], m[3], m[8], m[10], m[11], m[12], m[14], m[15]);
    float c6 = -getCofactor(m[0], m[1], m[3], m[8], m[9], m[11], m[12], m[13], m[15]);
    float c7 = getCofactor(m[0], m[1], m[2], m[8], m[9], m[10], m[12], m[13], m[14]);

    float c8 = getCofactor(m[1], m[2], m[3], m[5], m[6], m[7], m[13], m[14], m[15]);
    float c9 = -getCofactor(m[0], m[2], m[3], m[4], m[6], m[7], m[12], m[14], m[15]);
    float c10 = getCofactor(m[0], m[1], m[3], m[4], m[5], m[7], m[12], m[13], m[15]);
    float c11 = -getCofactor(m[0], m[1], m[2], m[4], m[5], m[6], m[12], m[13], m[14]);

    float c12 = -getCofactor(m[1], m[2], m[3], m[5], m[6], m[7], m[9], m[10], m[11]);
    float c13 = getCofactor(m[0], m[2], m[3], m[4], m[6], m[7], m[8], m[10], m[11]);
    float c14 = -getCofactor(m[0], m[1], m[3], m[4], m[5], m[7], m[8], m[9], m[11]);
    float c15 = getCofactor(m[0], m[1], m[2], m[4], m[5], m[6], m[8], m[9], m[10]);

    // Element (column j, row i) of the inverse is the cofactor of element (column i, row j).
    float k = 1.0f / det;
    set(c0 * k, c4 * k, c8 * k, c12 * k,
        c1 * k, c5 * k, c9 * k, c13 * k,
        c2 * k, c6 * k, c10 * k, c14 * k,
        c3 * k, c7 * k, c11 * k, c15 * k);
    return *this;
}

Vector3 Matrix4::getAngle() const { return eulerAngles(m[0], m[4], m[8], m[5], m[9], m[6], m[10]); }

}  // namespace icosphere
