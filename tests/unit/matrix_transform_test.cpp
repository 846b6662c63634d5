// Matrix4 storage, product and transforms against textbook double-precision matrices.
#include "math/Matrices.h"
#include "tests/unit/matrix_reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace icosphere;

namespace {

using matref::near;
using matref::Ref4;

// Float trig and products of unit-sized values stay well inside this.
const double TOLERANCE = 1e-5;

TEST(MatrixStorage, DefaultIsTheIdentityForEverySize)
{
    const float i2[4] = {1, 0, 0, 1};
    const float i3[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    Matrix2 m2;
    Matrix3 m3;
    Matrix4 m4;
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(m2[i], i2[i]) << i;
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(m3[i], i3[i]) << i;
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m4.get()[i], (i % 5 == 0) ? 1.0f : 0.0f) << i;
}

TEST(MatrixStorage, ElementsStayInColumnMajorOrder)
{
    float src[16];
    for (int i = 0; i < 16; ++i)
        src[i] = float(i + 1);
    Matrix4 fromArray(src);
    Matrix4 fromFloats(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    Matrix4 viaSet;
    viaSet.set(src);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(fromArray.get()[i], src[i]) << i;
        EXPECT_EQ(fromFloats[i], src[i]) << i;
        EXPECT_EQ(viaSet[i], src[i]) << i;
    }

    // The translation lands in elements 12 to 14, where OpenGL reads it untransposed.
    Matrix4 t;
    t.translate(7, 8, 9);
    EXPECT_EQ(t[12], 7);
    EXPECT_EQ(t[13], 8);
    EXPECT_EQ(t[14], 9);

    Matrix3 r = fromArray.getRotationMatrix();
    const float upperLeft[9] = {1, 2, 3, 5, 6, 7, 9, 10, 11};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(r[i], upperLeft[i]) << i;
}

TEST(Matrix4Product, IsThisTimesRhs)
{
    // Small integers: every product and sum is exact in float and double alike.
    Matrix4 a(1, -2, 3, 0, 4, 5, -6, 1, 0, 7, 8, 2, -1, 2, 3, 1);
    Matrix4 b(2, 0, 1, 3, -1, 4, 0, 2, 3, 1, -2, 0, 0, 5, 1, -3);
    Ref4 want = matref::mul(matref::fromMatrix(a), matref::fromMatrix(b));
    EXPECT_TRUE(near(a * b, want, 0));

    // The left factor acts last on a point: T x S scales, then moves.
    Matrix4 t, s;
    t.translate(1, 2, 3);
    s.scale(2);
    EXPECT_EQ(t * s * Vector4(1, 1, 1, 1), Vector4(3, 4, 5, 1));
    EXPECT_EQ(s * t * Vector4(1, 1, 1, 1), Vector4(4, 6, 8, 1));
}

struct TransformCase
{
    const char* name;
    Matrix4& (*apply)(Matrix4&);
    Ref4 transform; // what the operation multiplies on the left
};

TEST(Matrix4Transforms, EachMultipliesItsTransformOnTheLeft)
{
    const double r = 1 / std::sqrt(3.0);
    const TransformCase cases[] = {
        {"translate(x, y, z)", [](Matrix4& m) -> Matrix4& { return m.translate(1.5f, -2, 0.25f); },
         matref::translation(1.5, -2, 0.25)},
        {"translate(Vector3)", [](Matrix4& m) -> Matrix4& { return m.translate(Vector3(1.5f, -2, 0.25f)); },
         matref::translation(1.5, -2, 0.25)},
        {"scale(s)", [](Matrix4& m) -> Matrix4& { return m.scale(3); }, matref::scaling(3, 3, 3)},
        {"scale(x, y, z)", [](Matrix4& m) -> Matrix4& { return m.scale(2, -0.5f, 4); }, matref::scaling(2, -0.5, 4)},
        {"rotateX", [](Matrix4& m) -> Matrix4& { return m.rotateX(30); }, matref::rotation(30, 1, 0, 0)},
        {"rotateY", [](Matrix4& m) -> Matrix4& { return m.rotateY(-50); }, matref::rotation(-50, 0, 1, 0)},
        {"rotateZ", [](Matrix4& m) -> Matrix4& { return m.rotateZ(120); }, matref::rotation(120, 0, 0, 1)},
        {"rotate(angle, x, y, z)",
         [](Matrix4& m) -> Matrix4& { return m.rotate(75, 0.57735026f, 0.57735026f, 0.57735026f); },
         matref::rotation(75, r, r, r)},
        {"rotate(angle, Vector3)", [](Matrix4& m) -> Matrix4& { return m.rotate(-200, Vector3(0.6f, 0, 0.8f)); },
         matref::rotation(-200, 0.6, 0, 0.8)},
    };
    // Not affine: the bottom row takes part in translate, and scale must leave it alone.
    const Matrix4 start(0.5f, -1, 2, 0.25f, 1, 0.75f, -0.5f, -0.125f, -2, 1, 0.5f, 0.5f, 3, -1, 2, 1.5f);

    for (const TransformCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Matrix4 m = start;
        Matrix4& returned = c.apply(m);
        EXPECT_EQ(&returned, &m);
        EXPECT_TRUE(near(m, matref::mul(c.transform, matref::fromMatrix(start)), TOLERANCE));
    }
}

TEST(Matrix4Transforms, CameraCompositionIsTranslationTimesPitchTimesYaw)
{
    struct Case { float yaw, pitch, distance; };
    const Case cases[] = {{0, 0, 4}, {30, 20, 4}, {-135, 80, 2.5f}, {720, -45, 10}, {90, 90, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "yaw " << c.yaw << " pitch " << c.pitch << " distance " << c.distance);
        Matrix4 view;
        view.rotateY(c.yaw).rotateX(c.pitch).translate(0, 0, -c.distance);
        Ref4 want = matref::mul(matref::translation(0, 0, -c.distance),
                                matref::mul(matref::rotation(c.pitch, 1, 0, 0), matref::rotation(c.yaw, 0, 1, 0)));
        EXPECT_TRUE(near(view, want, TOLERANCE));
    }
}

TEST(Matrix4Transforms, RotateNinetyAboutZTurnsXIntoY)
{
    Matrix4 byAxis;
    byAxis.rotate(90, 0, 0, 1);
    Matrix4 byZ;
    byZ.rotateZ(90);
    // cos(90 x 0.017453294f) is -1.6e-7, not 0: the factor is rounded to float.
    for (const Matrix4& m : {byAxis, byZ})
    {
        EXPECT_NEAR(m[0], 0, 1e-6);
        EXPECT_NEAR(m[1], 1, 1e-6);
        EXPECT_NEAR(m[4], -1, 1e-6);
        EXPECT_NEAR(m[5], 0, 1e-6);
        Vector4 x = m * Vector4(1, 0, 0, 0);
        EXPECT_NEAR(x.x, 0, 1e-6);
        EXPECT_NEAR(x.y, 1, 1e-6);
    }
}

TEST(Matrix4Transforms, RotateDoesNotNormaliseTheAxis)
{
    // Axis (0, 0, 2): the x-y block is scaled by 2 and element 10 becomes 4 - 3 cos 90.
    Matrix4 m;
    m.rotate(90, 0, 0, 2);
    EXPECT_NEAR(m[0], 0, 1e-6);
    EXPECT_NEAR(m[1], 2, 1e-6);
    EXPECT_NEAR(m[4], -2, 1e-6);
    EXPECT_NEAR(m[5], 0, 1e-6);
    EXPECT_NEAR(m[10], 4, 1e-6);
}

TEST(Matrix4Transforms, TranslateOfAnAffineMatrixOnlyMovesItsTranslation)
{
    Matrix4 start;
    start.scale(2, 3, 0.5f).rotate(40, 0.6f, 0.8f, 0).translate(-1, 5, 2);
    const float offsets[][3] = {{0.5f, -7, 3}, {0, 0, 0}, {-1000, 0.001f, 12}};
    for (const auto& o : offsets)
    {
        SCOPED_TRACE(testing::Message() << o[0] << ", " << o[1] << ", " << o[2]);
        Matrix4 m = start;
        m.translate(o[0], o[1], o[2]);
        for (int i = 0; i < 16; ++i)
        {
            float want = start[i];
            if (i >= 12 && i <= 14)
                want += o[i - 12];
            EXPECT_EQ(m[i], want) << "element " << i;
        }
    }
}

// Elements lookAt must keep: the translation (its own position) and the bottom row.
const int KEPT[] = {3, 7, 11, 12, 13, 14, 15};

Matrix4 placedAt(float x, float y, float z)
{
    // An unusual bottom row, to show lookAt leaves it alone.
    return Matrix4(1, 0, 0, 0.5f, 0, 1, 0, -0.25f, 0, 0, 1, 0.125f, x, y, z, 2);
}

void expectKept(const Matrix4& m, const Matrix4& before)
{
    for (int i : KEPT)
        EXPECT_EQ(m[i], before[i]) << "element " << i;
}

void expectSameElements(const Matrix4& a, const Matrix4& b)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(a[i], b[i]) << "element " << i;
}

Vector3 columnOf(const Matrix4& m, int first) { return Vector3(m[first], m[first + 1], m[first + 2]); }

void expectColumn(const Matrix4& m, int first, Vector3 want, double tolerance)
{
    EXPECT_NEAR(m[first], want.x, tolerance) << "element " << first;
    EXPECT_NEAR(m[first + 1], want.y, tolerance) << "element " << first + 1;
    EXPECT_NEAR(m[first + 2], want.z, tolerance) << "element " << first + 2;
}

TEST(Matrix4LookAt, FacesTheTargetWithAnUprightOrthonormalFrame)
{
    const Vector3 position(1, 2, 3);
    const Vector3 targets[] = {{1, 2, -5}, {4, 6, 3}, {-3, 0, 10}, {1.001f, 50, 3}, {0, -8, 2}};
    for (const Vector3& t : targets)
    {
        SCOPED_TRACE(testing::Message() << "target " << t.x << ", " << t.y << ", " << t.z);
        const Matrix4 before = placedAt(position.x, position.y, position.z);
        Matrix4 byVector = before;
        Matrix4& returned = byVector.lookAt(t);
        EXPECT_EQ(&returned, &byVector);
        Matrix4 byFloats = before;
        byFloats.lookAt(t.x, t.y, t.z);
        expectSameElements(byFloats, byVector);
        expectKept(byVector, before);

        Vector3 left = columnOf(byVector, 0), up = columnOf(byVector, 4), forward = columnOf(byVector, 8);
        Vector3 direction = t - position;
        expectColumn(byVector, 8, direction * (1 / direction.length()), 1e-6);
        EXPECT_NEAR(left.length(), 1, 1e-6);
        EXPECT_NEAR(up.length(), 1, 1e-6);
        EXPECT_NEAR(left.dot(up), 0, 1e-6);
        EXPECT_NEAR(left.dot(forward), 0, 1e-6);
        EXPECT_NEAR(up.dot(forward), 0, 1e-6);
        // Right-handed, with the world's up: left stays horizontal and up points upwards.
        EXPECT_NEAR(left.cross(up).dot(forward), 1, 1e-6);
        EXPECT_NEAR(left.y, 0, 1e-6);
        EXPECT_GT(up.y, 0);
    }
}

TEST(Matrix4LookAt, StraightUpOrDownTakesUpFromTheZAxis)
{
    struct Case { const char* name; float targetY; Vector3 left, up, forward; };
    const Case cases[] = {
        {"above", 10, {1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {"below", -10, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Matrix4 before = placedAt(2, 1, -3);
        Matrix4 m = before;
        m.lookAt(2, c.targetY, -3);
        expectColumn(m, 0, c.left, 1e-7);
        expectColumn(m, 4, c.up, 1e-7);
        expectColumn(m, 8, c.forward, 1e-7);
        expectKept(m, before);
    }
}

TEST(Matrix4LookAt, GivenUpIsMadeOrthogonalToForward)
{
    // Along -z with up = +x: left = up x forward = +y, and up stays +x.
    Matrix4 m = placedAt(0, 0, 0);
    m.lookAt(Vector3(0, 0, -4), Vector3(1, 0, 0));
    expectColumn(m, 0, {0, 1, 0}, 1e-7);
    expectColumn(m, 4, {1, 0, 0}, 1e-7);
    expectColumn(m, 8, {0, 0, -1}, 1e-7);

    // A slanted, non-unit up: the stored up is unit, orthogonal to forward, on the given up's side.
    const Vector3 givenUp(0, 2, 2);
    const Matrix4 before = placedAt(1, 2, 3);
    Matrix4 byVector = before;
    Matrix4& returned = byVector.lookAt(Vector3(5, -1, 0), givenUp);
    EXPECT_EQ(&returned, &byVector);
    Matrix4 byFloats = before;
    byFloats.lookAt(5, -1, 0, givenUp.x, givenUp.y, givenUp.z);
    expectSameElements(byFloats, byVector);
    expectKept(byVector, before);
    Vector3 left = columnOf(byVector, 0), up = columnOf(byVector, 4), forward = columnOf(byVector, 8);
    EXPECT_NEAR(up.length(), 1, 1e-6);
    EXPECT_NEAR(up.dot(forward), 0, 1e-6);
    EXPECT_NEAR(left.dot(givenUp), 0, 1e-6);
    EXPECT_GT(up.dot(givenUp), 0);

    // With the world's up it agrees with the one-argument form.
    Matrix4 withUp = before, withoutUp = before;
    withUp.lookAt(Vector3(5, -1, 0), Vector3(0, 1, 0));
    withoutUp.lookAt(Vector3(5, -1, 0));
    EXPECT_TRUE(near(withUp, withoutUp, 1e-6));
}

TEST(Matrix4Ortho, MapsAWindowOntoTheUnitCube)
{
    // A 500 x 500 window: exactly the matrix the text overlay and the viewer load.
    Matrix4 window = Matrix4::ortho(0, 500, 0, 500, -1, 1);
    const float expected[16] = {0.004f, 0, 0, 0, 0, 0.004f, 0, 0, 0, 0, -1, 0, -1, -1, 0, 1};
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(window[i], expected[i]) << i;
        EXPECT_FALSE(std::signbit(window[i]) && window[i] == 0) << "no negative zero at " << i;
    }

    // A general box: its corners go to the corners of the cube.
    Matrix4 box = Matrix4::ortho(-2, 6, 1, 5, 0.5f, 10.5f);
    const Vector4 nearCorner = box * Vector4(-2, 1, -0.5f, 1);
    const Vector4 farCorner = box * Vector4(6, 5, -10.5f, 1);
    EXPECT_NEAR(nearCorner.x, -1, TOLERANCE);
    EXPECT_NEAR(nearCorner.y, -1, TOLERANCE);
    EXPECT_NEAR(nearCorner.z, -1, TOLERANCE);
    EXPECT_NEAR(farCorner.x, 1, TOLERANCE);
    EXPECT_NEAR(farCorner.y, 1, TOLERANCE);
    EXPECT_NEAR(farCorner.z, 1, TOLERANCE);
}

TEST(Matrix4Perspective, IsTheViewersHandExpandedFrustum)
{
    // 40 degrees high, near 0.1, far 100: the elements written out for a square window, and the
    // horizontal one for a window twice as wide (0.036397025 is 0.1 x tan 20 degrees).
    struct Case { float aspect; float m0; };
    const Case cases[] = {{1.0f, 0.1f / 0.036397025f}, {2.0f, 0.1f / (2.0f * 0.036397025f)}, {0.5f, 0.1f / (0.5f * 0.036397025f)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.aspect);
        const Matrix4 p = Matrix4::perspective(40, c.aspect, 0.1f, 100);
        const float expected[16] = {c.m0, 0, 0, 0, 0, 2.7474773f, 0, 0, 0, 0, -1.002002f, -1, 0, 0, -0.2002002f, 0};
        for (int i = 0; i < 16; ++i) EXPECT_NEAR(p[i], expected[i], 2e-7 * std::max(1.0f, std::abs(expected[i]))) << i;
    }

    // The near plane's centre goes to depth -1, the far plane's to 1; the frustum's top edge to y = 1.
    const Matrix4 p = Matrix4::perspective(40, 1.5f, 2, 50);
    const Vector4 nearPoint = p * Vector4(0, 0, -2, 1), farPoint = p * Vector4(0, 0, -50, 1);
    EXPECT_NEAR(nearPoint.z / nearPoint.w, -1, TOLERANCE);
    EXPECT_NEAR(farPoint.z / farPoint.w, 1, TOLERANCE);
    const double top = 10 * std::tan(20 * 3.14159265358979 / 180);
    const Vector4 edge = p * Vector4(float(1.5 * top), float(top), -10, 1);
    EXPECT_NEAR(edge.x / edge.w, 1, TOLERANCE);
    EXPECT_NEAR(edge.y / edge.w, 1, TOLERANCE);
}

}  // namespace
