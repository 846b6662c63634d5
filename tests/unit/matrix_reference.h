// Textbook double-precision 4x4 matrices (row, column indexing) that the float matrix tests compare against.
#pragma once

#include "math/Matrices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>

using namespace icosphere;

namespace matref {

// Float matrices enter through fromMatrix, which turns their flat column-by-column order into row
// and column indices, and the arithmetic after that runs in double. residual multiplies a matrix
// by a candidate inverse and measures how far the product is from the identity, while near
// compares elements with an expected result and prints the matrix on a mismatch. invert derives an
// inverse and determinant by elimination, independently of the class under test. The functions
// share no state, so they can be called in any order.
const double PI = 3.14159265358979323846;

struct Ref4
{
    double a[4][4]; // a[row][column]
};

inline Ref4 identity()
{
    Ref4 r{};
    for (int i = 0; i < 4; ++i)
        r.a[i][i] = 1;
    return r;
}

inline Ref4 mul(const Ref4& x, const Ref4& y)
{
    // The sums accumulate in place, so the result has to start zeroed.
    Ref4 r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k)
                r.a[i][j] += x.a[i][k] * y.a[k][j];
    return r;
}

inline Ref4 translation(double x, double y, double z)
{
    Ref4 r = identity();
    // The offsets fill the last column, which fromMatrix reads from elements 12, 13 and 14.
    r.a[0][3] = x;
    r.a[1][3] = y;
    r.a[2][3] = z;
    return r;
}

inline Ref4 scaling(double x, double y, double z)
{
    Ref4 r = identity();
    r.a[0][0] = x;
    r.a[1][1] = y;
    r.a[2][2] = z;
    return r;
}

// Rodrigues' formula about a unit axis, counter-clockwise seen from the axis tip.
inline Ref4 rotation(double degrees, double x, double y, double z)
{
    double t = degrees * PI / 180;
    // For 90 degrees about z, c is about 0 and s is 1, so a[1][0] = 1 and a[0][1] = -1: x turns
    // towards y.
    double c = std::cos(t), s = std::sin(t), k = 1 - c;
    Ref4 r = identity();
    r.a[0][0] = c + x * x * k;     r.a[0][1] = x * y * k - z * s; r.a[0][2] = x * z * k + y * s;
    r.a[1][0] = y * x * k + z * s; r.a[1][1] = c + y * y * k;     r.a[1][2] = y * z * k - x * s;
    r.a[2][0] = z * x * k - y * s; r.a[2][1] = z * y * k + x * s; r.a[2][2] = c + z * z * k;
    return r;
}

// Gauss-Jordan elimination with partial pivoting; the determinant falls out of the pivots.
// Returns false for an exactly singular matrix.
inline bool invert(const Ref4& m, Ref4& inverse, double* determinant = nullptr)
{
    // Elimination runs on a copy, taken before inverse is overwritten, so m and inverse may be the
    // same object.
    Ref4 a = m;
    inverse = identity();
    double det = 1;
    for (int col = 0; col < 4; ++col)
    {
        int pivot = col;
        for (int row = col + 1; row < 4; ++row)
            if (std::fabs(a.a[row][col]) > std::fabs(a.a[pivot][col]))
                pivot = row;
        // On this exit inverse holds a half-reduced matrix and *determinant is left unwritten.
        if (a.a[pivot][col] == 0)
            return false;
        if (pivot != col)
        {
            for (int j = 0; j < 4; ++j)
            {
                std::swap(a.a[pivot][j], a.a[col][j]);
                std::swap(inverse.a[pivot][j], inverse.a[col][j]);
            }
            // Each row swap flips the sign: the identity with rows 0 and 2 exchanged needs one
            // swap and has pivots of 1, giving -1.
            det = -det;
        }
        // Saved first, because the loop below overwrites the pivot itself with 1.
        double p = a.a[col][col];
        det *= p;
        for (int j = 0; j < 4; ++j)
        {
            a.a[col][j] /= p;
            inverse.a[col][j] /= p;
        }
        for (int row = 0; row < 4; ++row)
        {
            if (row == col)
                continue;
            // Also saved first, since the loop clears this element at j == col while later columns
            // still need the factor.
            double f = a.a[row][col];
            for (int j = 0; j < 4; ++j)
            {
                a.a[row][j] -= f * a.a[col][j];
                inverse.a[row][j] -= f * inverse.a[col][j];
            }
        }
    }
    if (determinant)
        *determinant = det;
    return true;
}

inline double maxAbs(const Ref4& m)
{
    double worst = 0;
    for (const auto& row : m.a)
        for (double v : row)
            worst = std::fmax(worst, std::fabs(v));
    return worst;
}

inline Ref4 fromMatrix(const Matrix4& m)
{
    Ref4 r{};
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row)
            r.a[row][c] = m[4 * c + row];
    return r;
}

inline Matrix4 toMatrix(const Ref4& r)
{
    // Narrowing rounds to float, but values that came from fromMatrix return unchanged.
    Matrix4 m;
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row)
            m[4 * c + row] = float(r.a[row][c]);
    return m;
}

inline double maxAbsDiff(const Matrix4& m, const Ref4& r)
{
    double worst = 0;
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row)
            worst = std::fmax(worst, std::fabs(m[4 * c + row] - r.a[row][c]));
    return worst;
}

inline std::string show(const Matrix4& m)
{
    std::string s;
    for (int row = 0; row < 4; ++row)
    {
        for (int c = 0; c < 4; ++c)
            s += " " + std::to_string(m[4 * c + row]);
        s += "\n";
    }
    return s;
}

inline ::testing::AssertionResult near(const Matrix4& m, const Ref4& r, double tolerance)
{
    double d = maxAbsDiff(m, r);
    // The bound is inclusive, so a tolerance of 0 demands equal elements.
    if (d <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "largest element difference " << d << " > " << tolerance
                                         << "; got (rows):\n" << show(m);
}

// Largest element of |m x inverse - I|, evaluated in double so that the check adds no float error.
inline double residual(const Matrix4& m, const Matrix4& inverse)
{
    Ref4 p = mul(fromMatrix(m), fromMatrix(inverse));
    double worst = 0;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            worst = std::fmax(worst, std::fabs(p.a[i][j] - (i == j ? 1 : 0)));
    return worst;
}

inline ::testing::AssertionResult near(const Matrix4& m, const Matrix4& want, double tolerance)
{
    // Widening float to double is exact, so this adds no error to the comparison.
    return near(m, fromMatrix(want), tolerance);
}

} // namespace matref
