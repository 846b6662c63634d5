// Transposes, determinants, inverses and Euler angles of Matrix2/3/4: edge cases, then fixed-seed properties.
#include "math/Matrices.h"
#include "tests/unit/matrix_reference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace icosphere;

namespace {

using matref::near;
using matref::Ref4;
using matref::residual;

bool sameBits(const Matrix4& a, const Matrix4& b) { return std::memcmp(a.get(), b.get(), 16 * sizeof(float)) == 0; }

Matrix4 inverted(Matrix4 m, Matrix4& (Matrix4::*how)())
{
    (m.*how)();
    return m;
}

struct Inverse4
{
    const char* name;
    Matrix4& (Matrix4::*apply)();
};

const Inverse4 INVERSE_GENERAL = {"invertGeneral", &Matrix4::invertGeneral};
const Inverse4 INVERSE_AFFINE = {"invertAffine", &Matrix4::invertAffine};
const Inverse4 INVERSE_EUCLIDEAN = {"invertEuclidean", &Matrix4::invertEuclidean};
const Inverse4 INVERSE_PROJECTIVE = {"invertProjective", &Matrix4::invertProjective};
const Inverse4 INVERSE_DISPATCH = {"invert", &Matrix4::invert};

// Rx(pitch) Ry(yaw) Rz(roll): roll is applied first, so it is the first call.
Matrix4 eulerRotation(float pitch, float yaw, float roll)
{
    Matrix4 m;
    m.rotateZ(roll).rotateY(yaw).rotateX(pitch);
    return m;
}

// Difference of two angles in degrees, ignoring whole turns.
double angleDiff(double a, double b) { return std::fabs(std::remainder(a - b, 360.0)); }

// ---------------------------------------------------------------------------------------------
// Edge cases

TEST(MatrixInverse, IdentityStaysTheIdentity)
{
    Matrix2 m2;
    m2.invert();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(m2[i], Matrix2()[i]) << i;
    Matrix3 m3;
    m3.invert();
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(m3[i], Matrix3()[i]) << i;

    for (const Inverse4& inv : {INVERSE_DISPATCH, INVERSE_EUCLIDEAN, INVERSE_AFFINE, INVERSE_PROJECTIVE, INVERSE_GENERAL})
    {
        SCOPED_TRACE(inv.name);
        Matrix4 m;
        Matrix4& returned = (m.*inv.apply)();
        EXPECT_EQ(&returned, &m);
        EXPECT_TRUE(near(m, Matrix4(), 0));
    }
}

TEST(MatrixTranspose, SwapsRowsAndColumnsInPlace)
{
    Matrix2 m2(0, 1, 2, 3);
    EXPECT_EQ(&m2.transpose(), &m2);
    Matrix3 m3(0, 1, 2, 3, 4, 5, 6, 7, 8);
    EXPECT_EQ(&m3.transpose(), &m3);
    Matrix4 m4(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    EXPECT_EQ(&m4.transpose(), &m4);
    // Element (column c, row r) now holds what was at (column r, row c).
    for (int c = 0; c < 2; ++c)
        for (int r = 0; r < 2; ++r)
            EXPECT_EQ(m2[2 * c + r], float(2 * r + c));
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            EXPECT_EQ(m3[3 * c + r], float(3 * r + c));
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            EXPECT_EQ(m4[4 * c + r], float(4 * r + c));
}

TEST(MatrixDeterminant, KnownValues)
{
    EXPECT_EQ(Matrix2(1, 2, 3, 4).getDeterminant(), -2);
    // Rows or columns (1, 2, 3), (0, 1, 4), (5, 6, 0): determinant 1.
    EXPECT_EQ(Matrix3(1, 2, 3, 0, 1, 4, 5, 6, 0).getDeterminant(), 1);
    EXPECT_EQ(Matrix3(2, 0, 0, 1, 3, 0, 4, 5, 6).getDeterminant(), 36);
    EXPECT_EQ(Matrix4().getCofactor(1, 2, 3, 0, 1, 4, 5, 6, 0), 1);

    struct Case { const char* name; Matrix4 m; float det; };
    const Case cases[] = {
        {"identity", Matrix4(), 1},
        {"scale", Matrix4().scale(2, 3, 4), 24},
        {"x and z swapped", Matrix4(0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1), -1},
        {"second row twice the first", Matrix4(1, 2, 5, 1, 2, 4, 6, 0, 3, 6, 7, 2, 4, 8, 9, 1), 0},
        // Every element in use, each sign of the expansion along elements 0 to 3 matters.
        {"integers", Matrix4(1, -2, 3, 0, 4, 5, -6, 1, 0, 7, 8, 2, -1, 2, 3, 1), 116},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Small integers: the float expansion is exact.
        EXPECT_EQ(c.m.getDeterminant(), c.det);
        EXPECT_EQ(c.m.getDeterminant(), Matrix4(c.m).transpose().getDeterminant());
    }
}

TEST(MatrixInverse, SingularMatricesBecomeTheIdentity)
{
    // Row r is elements r, 4 + r, 8 + r, 12 + r; here row 1 = 2 x row 0.
    const Matrix4 doubledRow(1, 2, 5, 1, -3, -6, 6, 0, 0.5f, 1, 7, 2, 4, 8, 9, 1);
    for (const Inverse4& inv : {INVERSE_DISPATCH, INVERSE_GENERAL, INVERSE_PROJECTIVE})
    {
        SCOPED_TRACE(inv.name);
        EXPECT_TRUE(near(inverted(doubledRow, inv.apply), Matrix4(), 0));
    }

    // The tolerance is inclusive: |det| <= 0.00001 counts as singular.
    struct Case2 { const char* name; Matrix2 m; bool singular; };
    const Case2 cases2[] = {
        {"zero", Matrix2(0, 0, 0, 0), true},
        {"dependent columns", Matrix2(1, 2, 2, 4), true},
        {"determinant 0.00001", Matrix2(0.00001f, 0, 0, 1), true},
        {"determinant -0.00001", Matrix2(0, 1, 0.00001f, 0), true},
        {"determinant 0.00002", Matrix2(0.00002f, 0, 0, 1), false},
    };
    for (const Case2& c : cases2)
    {
        SCOPED_TRACE(c.name);
        Matrix2 m = c.m;
        m.invert();
        if (c.singular)
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(m[i], Matrix2()[i]) << i;
        else
            EXPECT_FLOAT_EQ(m[0], 50000);
    }

    Matrix3 m3(1, 2, 3, 2, 4, 6, 0, 0, 1);
    m3.invert();
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(m3[i], Matrix3()[i]) << i;
}

TEST(Matrix4Invert, ChoosesAffineOnlyForAnExactBottomRowOfZerosAndOne)
{
    // distinct: the two inverses give different bits, so the case shows which one ran.
    struct Case { const char* name; Matrix4 m; bool affine, distinct; };
    const Case cases[] = {
        {"affine", Matrix4().scale(2, 0.5f, 3).rotate(30, 0.6f, 0, 0.8f).translate(1, 2, 3), true, false},
        // invertAffine keeps a negated translation, invertGeneral gives the identity.
        {"affine, singular 3x3", Matrix4(1, 2, 0, 0, 2, 4, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1), true, true},
        {"m15 = 1.0000001", Matrix4(2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 5, 6, 7, 1.0000001f), false, true},
        {"m3 = 0.5", Matrix4(2, 0, 0, 0.5f, 0, 3, 0, 0, 0, 0, 4, 0, 5, 6, 7, 1), false, true},
        {"m11 = 1e-30", Matrix4(2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 1e-30f, 5, 6, 7, 1), false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Matrix4 chosen = inverted(c.m, c.affine ? INVERSE_AFFINE.apply : INVERSE_GENERAL.apply);
        Matrix4 other = inverted(c.m, c.affine ? INVERSE_GENERAL.apply : INVERSE_AFFINE.apply);
        Matrix4 got = inverted(c.m, INVERSE_DISPATCH.apply);
        EXPECT_TRUE(sameBits(got, chosen)) << matref::show(got);
        EXPECT_EQ(sameBits(got, other), !c.distinct && sameBits(chosen, other));
    }
}

TEST(Matrix4InvertAffine, SingularLinearPartGivesIdentityAndNegatedTranslation)
{
    Matrix4 m(1, 2, 3, 0, 2, 4, 6, 0, 0, 1, 5, 0, 1, -2, 3, 1);
    m.invertAffine();
    EXPECT_TRUE(near(m, Matrix4().translate(-1, 2, -3), 0));
}

// The viewer's perspective projection for a window of the given size.
Matrix4 viewerProjection(float width, float height)
{
    Matrix4 p(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    p[0] = 0.1f / ((width / height) * 0.036397025f);
    p[5] = 2.7474773f;
    p[10] = -1.002002f;
    p[11] = -1;
    p[14] = -0.2002002f;
    return p;
}

TEST(Matrix4InvertProjective, InvertsTheViewerProjection)
{
    const float sizes[][2] = {{500, 500}, {800, 600}, {300, 900}, {1920, 1080}};
    for (const auto& size : sizes)
    {
        SCOPED_TRACE(testing::Message() << size[0] << "x" << size[1]);
        const Matrix4 p = viewerProjection(size[0], size[1]);
        // [a 0 0 0; 0 b 0 0; 0 0 c d; 0 0 -1 0]^-1 = [1/a 0 0 0; 0 1/b 0 0; 0 0 0 -1; 0 0 1/d c/d].
        Ref4 want{};
        want.a[0][0] = 1.0 / p[0];
        want.a[1][1] = 1.0 / p[5];
        want.a[2][3] = -1;
        want.a[3][2] = 1.0 / p[14];
        want.a[3][3] = double(p[10]) / p[14];
        // Elements reach 5; a few float roundings each.
        EXPECT_TRUE(near(inverted(p, INVERSE_PROJECTIVE.apply), want, 2e-6));
        EXPECT_TRUE(near(inverted(p, INVERSE_GENERAL.apply), want, 2e-6));
    }
}

TEST(Matrix4InvertProjective, SingularSchurComplementGivesTheIdentity)
{
    // A = I, B = I, C = D = [1 3; 2 4] (column-major): S = D - C A^-1 B = 0.
    Matrix4 m(1, 0, 1, 2, 0, 1, 3, 4, 1, 0, 1, 2, 0, 1, 3, 4);
    m.invertProjective();
    EXPECT_TRUE(near(m, Matrix4(), 0));
}

TEST(Matrix4InvertProjective, SingularUpperLeftCornerFallsBackToTheGeneralInverse)
{
    // Swapping x and z makes the upper-left 2x2 singular while the matrix is invertible.
    Matrix4 m(0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, -1, 1, 2, 3, 1);
    Matrix4 got = inverted(m, INVERSE_PROJECTIVE.apply);
    EXPECT_TRUE(sameBits(got, inverted(m, INVERSE_GENERAL.apply)));
    EXPECT_LE(residual(m, got), 1e-6);
}

TEST(Matrix4InvertEuclidean, InvertsRotationWithTranslationOnly)
{
    Matrix4 rigid;
    rigid.rotate(33, 0.48f, 0.6f, 0.64f).translate(4, -5, 6);
    Matrix4 got = inverted(rigid, INVERSE_EUCLIDEAN.apply);
    EXPECT_LE(residual(rigid, got), 1e-6);
    EXPECT_TRUE(near(got, inverted(rigid, INVERSE_GENERAL.apply), 1e-6));

    // It transposes instead of inverting: a scaling matrix is not inverted.
    Matrix4 scaled = rigid;
    scaled.scale(2);
    EXPECT_GT(residual(scaled, inverted(scaled, INVERSE_EUCLIDEAN.apply)), 1);
}

TEST(MatrixGetAngle, Matrix2GivesTheRotationAngle)
{
    const float angles[] = {30, -150, 90, 179, 0};
    for (float a : angles)
    {
        SCOPED_TRACE(a);
        float r = a * 0.017453294f;
        EXPECT_NEAR(Matrix2(std::cos(r), std::sin(r), -std::sin(r), std::cos(r)).getAngle(), a, 1e-4);
    }
}

TEST(MatrixGetAngle, AxisAlignedAndGimbalLockCases)
{
    struct Case { const char* name; Matrix4 m; Vector3 want; };
    const Case cases[] = {
        // cos yaw is 0: only pitch + roll (yaw 90) or pitch - roll (yaw -90) is known; roll reads 0.
        {"Ry(90)", eulerRotation(0, 90, 0), {0, 90, 0}},
        {"Ry(-90)", eulerRotation(0, -90, 0), {0, -90, 0}},
        {"Rx(20) Ry(90) Rz(10)", eulerRotation(20, 90, 10), {30, 90, 0}},
        {"Rx(30) Ry(-90)", eulerRotation(30, -90, 0), {30, -90, 0}},
        {"Rx(20) Ry(-90) Rz(50)", eulerRotation(20, -90, 50), {-30, -90, 0}},
        // Element 0 vanishes here too, but cos yaw does not.
        {"Rz(90)", eulerRotation(0, 0, 90), {0, 0, 90}},
        {"Rx(40) Rz(-90)", eulerRotation(40, 0, -90), {40, 0, -90}},
        {"Rx(-60) Ry(45) Rz(90)", eulerRotation(-60, 45, 90), {-60, 45, 90}},
        // Yaw past 90 degrees, with pitch and roll read to match.
        {"Ry(120)", eulerRotation(0, 120, 0), {0, 120, 0}},
        {"Rx(10) Ry(-150) Rz(-20)", eulerRotation(10, -150, -20), {10, -150, -20}},
        // Pitch past 90: the same rotation as Rx(-10) Ry(170) Rz(180).
        {"Rx(170) Ry(10)", eulerRotation(170, 10, 0), {-10, 170, 180}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (const Vector3& got : {c.m.getAngle(), c.m.getRotationMatrix().getAngle()})
        {
            EXPECT_LE(angleDiff(got.x, c.want.x), 1e-4) << "pitch " << got.x;
            EXPECT_LE(angleDiff(got.y, c.want.y), 1e-4) << "yaw " << got.y;
            EXPECT_LE(angleDiff(got.z, c.want.z), 1e-4) << "roll " << got.z;
            EXPECT_TRUE(near(eulerRotation(got.x, got.y, got.z), c.m, 1e-5));
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Properties over fixed-seed random matrices

const int SAMPLES = 3000;
const unsigned SEED = 20240611;

// M x inverse - I, largest element. The accepted matrices have elements within 10 (translations)
// and inverses with elements within 10, so a few float roundings per dot product stay below this.
const double INVERSE_TOLERANCE = 2e-5;

struct Random
{
    std::mt19937 engine{SEED};
    float uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(engine); }
    Vector3 unitVector()
    {
        std::normal_distribution<float> n;
        Vector3 v(n(engine), n(engine), n(engine));
        return v.normalize();
    }
};

// Accepted when the inverse exists and its elements stay within 10: well conditioned.
bool wellConditioned(const Matrix4& m)
{
    Ref4 inverse;
    return matref::invert(matref::fromMatrix(m), inverse) && matref::maxAbs(inverse) <= 10;
}

Matrix4 randomEuclidean(Random& r)
{
    Matrix4 m;
    m.rotate(r.uniform(-180, 180), r.unitVector()).translate(r.uniform(-10, 10), r.uniform(-10, 10), r.uniform(-10, 10));
    return m;
}

Matrix4 randomAffine(Random& r)
{
    for (;;)
    {
        Matrix4 m;
        for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 10})
            m[i] = r.uniform(-1, 1);
        m.translate(r.uniform(-10, 10), r.uniform(-10, 10), r.uniform(-10, 10));
        if (wellConditioned(m))
            return m;
    }
}

// An off-centre frustum, as glFrustum builds it.
Matrix4 randomFrustum(Random& r)
{
    float n = r.uniform(0.1f, 1), f = n + r.uniform(1, 100);
    float w = n * r.uniform(0.1f, 2), h = n * r.uniform(0.1f, 2);
    float cx = r.uniform(-w, w), cy = r.uniform(-h, h);
    float left = cx - w, right = cx + w, bottom = cy - h, top = cy + h;
    Matrix4 m(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    m[0] = 2 * n / (right - left);
    m[5] = 2 * n / (top - bottom);
    m[8] = (right + left) / (right - left);
    m[9] = (top + bottom) / (top - bottom);
    m[10] = -(f + n) / (f - n);
    m[11] = -1;
    m[14] = -2 * f * n / (f - n);
    return m;
}

// Any elements in [-1, 1]; the upper-left 2x2 also well conditioned (|det| >= 0.25), since the
// block inverse loses accuracy with it.
Matrix4 randomGeneral(Random& r)
{
    for (;;)
    {
        Matrix4 m;
        for (int i = 0; i < 16; ++i)
            m[i] = r.uniform(-1, 1);
        if (wellConditioned(m) && std::fabs(m[0] * m[5] - m[1] * m[4]) >= 0.25f)
            return m;
    }
}

struct MatrixClass
{
    const char* name;
    Matrix4 (*make)(Random&);
    std::vector<Inverse4> inverses;
};

TEST(MatrixInverseProperty, TimesItsInverseIsTheIdentityForEveryApplicableInverse)
{
    const MatrixClass classes[] = {
        {"euclidean", randomEuclidean,
         {INVERSE_EUCLIDEAN, INVERSE_AFFINE, INVERSE_GENERAL, INVERSE_DISPATCH}},
        {"affine", randomAffine, {INVERSE_AFFINE, INVERSE_GENERAL, INVERSE_DISPATCH}},
        {"frustum", randomFrustum, {INVERSE_PROJECTIVE, INVERSE_GENERAL, INVERSE_DISPATCH}},
        {"general", randomGeneral, {INVERSE_GENERAL, INVERSE_PROJECTIVE, INVERSE_DISPATCH}},
    };
    for (const MatrixClass& c : classes)
    {
        Random random;
        std::vector<double> worst(c.inverses.size());
        for (int n = 0; n < SAMPLES; ++n)
        {
            const Matrix4 m = c.make(random);
            for (size_t k = 0; k < c.inverses.size(); ++k)
            {
                const Inverse4& inv = c.inverses[k];
                double e = residual(m, inverted(m, inv.apply));
                worst[k] = std::fmax(worst[k], e);
                if (e > INVERSE_TOLERANCE)
                    ADD_FAILURE() << c.name << " #" << n << ", " << inv.name << ": residual " << e << "\n"
                                  << matref::show(m);
            }
        }
        for (size_t k = 0; k < c.inverses.size(); ++k)
            RecordProperty(std::string(c.name) + "_" + c.inverses[k].name, (testing::Message() << worst[k]).GetString());
    }
}

TEST(MatrixInverseProperty, SmallerSizesAndDeterminants)
{
    Random random;
    for (int n = 0; n < SAMPLES; ++n)
    {
        SCOPED_TRACE(n);
        // The 3x3 part of an accepted affine matrix and its upper-left 2x2.
        Matrix4 m = randomAffine(random);
        Matrix3 m3 = m.getRotationMatrix();
        Matrix3 i3 = m3;
        i3.invert();
        Matrix3 p3 = m3 * i3;
        for (int i = 0; i < 9; ++i)
            ASSERT_NEAR(p3[i], i % 4 == 0 ? 1 : 0, INVERSE_TOLERANCE) << i;

        Matrix2 m2(m[0], m[1], m[4], m[5]);
        if (std::fabs(m2.getDeterminant()) >= 0.05f)
        {
            Matrix2 i2 = m2;
            i2.invert();
            Matrix2 p2 = m2 * i2;
            for (int i = 0; i < 4; ++i)
                ASSERT_NEAR(p2[i], i % 3 == 0 ? 1 : 0, INVERSE_TOLERANCE) << i;
        }

        // The cofactor expansion against elimination in double, relative to the elements' scale.
        Matrix4 g = randomGeneral(random);
        Ref4 ignored;
        double det = 0;
        matref::invert(matref::fromMatrix(g), ignored, &det);
        ASSERT_NEAR(g.getDeterminant(), det, 1e-5);
        ASSERT_NEAR(m3.getDeterminant(), m.getDeterminant(), 1e-5);
    }
}

TEST(MatrixGetAngleProperty, RecoversTheAnglesForPitchAndYawWithinNinetyDegrees)
{
    // Degrees. Near yaw +-90 the angles are ill conditioned (errors grow as 1 / cos yaw); within
    // 89 degrees float rounding stays below this.
    const double tolerance = 1e-3;
    Random random;
    for (int n = 0; n < SAMPLES; ++n)
    {
        float pitch = random.uniform(-89, 89), yaw = random.uniform(-89, 89), roll = random.uniform(-180, 180);
        Matrix4 m = eulerRotation(pitch, yaw, roll);
        for (const Vector3& got : {m.getAngle(), m.getRotationMatrix().getAngle()})
        {
            if (angleDiff(got.x, pitch) > tolerance || angleDiff(got.y, yaw) > tolerance ||
                angleDiff(got.z, roll) > tolerance)
                ADD_FAILURE() << "#" << n << " (" << pitch << ", " << yaw << ", " << roll << ") gave ("
                              << got.x << ", " << got.y << ", " << got.z << ")";
        }
    }
}

TEST(MatrixGetAngleProperty, AnglesRebuildTheRotationForAnyPitchYawRoll)
{
    // Away from yaw +-90 (|cos yaw| >= 0.01) the angles rebuild the matrix within this; closer in,
    // the separate pitch and roll lose digits as 1 / cos yaw.
    const double tolerance = 2e-5;
    Random random;
    int checked = 0;
    while (checked < SAMPLES)
    {
        float pitch = random.uniform(-180, 180), yaw = random.uniform(-180, 180), roll = random.uniform(-180, 180);
        if (std::fabs(std::cos(yaw * matref::PI / 180)) < 0.01)
            continue;
        ++checked;
        Matrix4 m = eulerRotation(pitch, yaw, roll);
        Vector3 got = m.getAngle();
        double e = matref::maxAbsDiff(eulerRotation(got.x, got.y, got.z), matref::fromMatrix(m));
        if (e > tolerance)
            ADD_FAILURE() << "(" << pitch << ", " << yaw << ", " << roll << ") gave (" << got.x << ", " << got.y
                          << ", " << got.z << "), which is " << e << " away";
    }
}

} // namespace
