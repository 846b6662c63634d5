// Vector3 arithmetic the camera and lookAt rely on: cross products, normalising, differences.
#include "math/Vectors.h"

#include <gtest/gtest.h>

using namespace icosphere;

namespace {

TEST(Vector3, CrossOfBasisVectorsFollowsTheRightHandRule)
{
    struct Case { Vector3 a, b, want; };
    const Vector3 x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
    // Swapping the factors flips the sign, so y x x wants -z, and a vector crossed with itself
    // gives zero.
    const Case cases[] = {{x, y, z}, {y, z, x}, {z, x, y}, {y, x, -z}, {x, x, Vector3()}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.a.x << c.a.y << c.a.z << " x " << c.b.x << c.b.y << c.b.z);
        EXPECT_EQ(c.a.cross(c.b), c.want);
    }
    // A general pair: the result is orthogonal to both factors.
    Vector3 a(1.5f, -2, 3), b(-4, 0.5f, 2);
    Vector3 n = a.cross(b);
    // Component by component this is (-5.5, -15, -7.25).
    EXPECT_EQ(n, Vector3(-2 * 2 - 3 * 0.5f, 3 * -4 - 1.5f * 2, 1.5f * 0.5f - (-2 * -4)));
    // Every product here is exact in binary (-8.25 + 30 - 21.75), so the sum is a true zero. That
    // matters because EXPECT_FLOAT_EQ allows almost no slack around 0.
    EXPECT_FLOAT_EQ(n.dot(a), 0);
    EXPECT_FLOAT_EQ(n.dot(b), 0);
}

TEST(Vector3, NormalizeWorksInPlaceAndKeepsTheDirection)
{
    Vector3 v(3, 0, -4);
    Vector3& returned = v.normalize();
    // Comparing addresses shows that normalize returns v itself and not a normalised copy.
    EXPECT_EQ(&returned, &v);
    EXPECT_FLOAT_EQ(v.x, 0.6f);
    EXPECT_FLOAT_EQ(v.y, 0);
    EXPECT_FLOAT_EQ(v.z, -0.8f);
    EXPECT_FLOAT_EQ(v.length(), 1);
}

TEST(Vector3, ArithmeticIsComponentwise)
{
    Vector3 a(1, 2, 3), b(0.5f, -4, 8);
    EXPECT_EQ(a - b, Vector3(0.5f, 6, -5));
    EXPECT_EQ(a + b, Vector3(1.5f, -2, 11));
    EXPECT_EQ(a * 2, Vector3(2, 4, 6));
    EXPECT_EQ(a.dot(b), 0.5f - 8 + 24);
    EXPECT_EQ(Vector3(), Vector3(0, 0, 0));
}

} // namespace
