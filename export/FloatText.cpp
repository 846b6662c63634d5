// Shortest round-trip floats: the float's rounding interval scaled by a power of ten into integers
// of about nine digits, through 64-bit approximations of powers of five (made at compile time from
// exact integers below), then digits dropped while the interval still holds a shorter number.
#include "export/FloatText.h"

#include <cstring>

namespace icosphere {

namespace Export {

namespace {

// --- exact integers at compile time, for the tables ----------------------------------------------

// An unsigned integer of up to 256 bits, 32 a word, least significant first.
struct Big {
    std::uint32_t w[8] = {};

    constexpr explicit Big(std::uint64_t v = 0)
    {
        w[0] = std::uint32_t(v);
        w[1] = std::uint32_t(v >> 32);
    }
    constexpr Big& times(std::uint32_t k)
    {
        std::uint64_t carry = 0;
        for (std::uint32_t& x : w) {
            const std::uint64_t p = std::uint64_t(x) * k + carry;
            x = std::uint32_t(p);
            carry = p >> 32;
        }
        return *this;
    }
    constexpr int bits() const
    {
        for (int i = 255; i >= 0; --i)
            if ((w[i / 32] >> (i % 32)) & 1) return i + 1;
        return 0;
    }
    constexpr bool bit(int i) const { return (w[i / 32] >> (i % 32)) & 1; }
    // The 64 bits from bit `low` up.
    constexpr std::uint64_t bitsFrom(int low) const
    {
        std::uint64_t v = 0;
        for (int i = 63; i >= 0; --i) v = v << 1 | std::uint64_t(low + i >= 0 && low + i < 256 && bit(low + i));
        return v;
    }
    constexpr bool atLeast(const Big& o) const
    {
        for (int i = 7; i >= 0; --i)
            if (w[i] != o.w[i]) return w[i] > o.w[i];
        return true;
    }
    constexpr void subtract(const Big& o)
    {
        std::uint64_t borrow = 0;
        for (int i = 0; i < 8; ++i) {
            const std::uint64_t d = std::uint64_t(w[i]) - o.w[i] - borrow;
            w[i] = std::uint32_t(d);
            borrow = (d >> 32) & 1;
        }
    }
};

constexpr Big pow5(int i)
{
    Big p(1);
    for (int k = 0; k < i; ++k) p.times(5);
    return p;
}

// floor(2^shift / d), for a quotient below 2^64.
constexpr std::uint64_t quotient(int shift, const Big& d)
{
    Big r;
    std::uint64_t q = 0;
    for (int i = shift; i >= 0; --i) {
        // r = 2r + (bit i of 2^shift)
        r.times(2);
        if (i == shift) r.w[0] |= 1;
        q <<= 1;
        if (r.atLeast(d)) {
            r.subtract(d);
            q |= 1;
        }
    }
    return q;
}

// --- the tables ---------------------------------------------------------------------------------

// Floats need 5^i for i up to 46 (the smallest subnormals) and 5^-q for q up to 30 (the largest
// floats); one spare each.
constexpr int POW5_COUNT = 48;
constexpr int INV5_COUNT = 32;

// 5^i as m * 2^(bits - 64), m its leading 64 bits (exact up to 5^27, truncated above).
struct Pow5Table {
    std::uint64_t m[POW5_COUNT] = {};
    int bits[POW5_COUNT] = {};
};

constexpr Pow5Table makePow5()
{
    Pow5Table t;
    for (int i = 0; i < POW5_COUNT; ++i) {
        const Big p = pow5(i);
        t.bits[i] = p.bits();
        t.m[i] = p.bitsFrom(t.bits[i] - 64);
    }
    return t;
}

// 5^-q as m * 2^-(bits + 63), m = floor(2^(bits + 63) / 5^q) + 1 with bits the length of 5^q: the
// next integer above, so that a product never falls below its true value. 5^0 is 2^63 * 2^-63.
struct Inv5Table {
    std::uint64_t m[INV5_COUNT] = {};
    int bits[INV5_COUNT] = {};
};

constexpr Inv5Table makeInv5()
{
    Inv5Table t;
    t.m[0] = std::uint64_t(1) << 63;
    t.bits[0] = 0;
    for (int q = 1; q < INV5_COUNT; ++q) {
        const Big p = pow5(q);
        t.bits[q] = p.bits();
        t.m[q] = quotient(t.bits[q] + 63, p) + 1;
    }
    return t;
}

constexpr Pow5Table POW5 = makePow5();
constexpr Inv5Table INV5 = makeInv5();

// floor(x * m / 2^shift) for x below 2^32 and a shift of 32 to 95, in 64-bit halves.
inline std::uint32_t mulShift(std::uint32_t x, std::uint64_t m, int shift)
{
    const std::uint64_t low = std::uint64_t(x) * (m & 0xFFFFFFFFu);
    const std::uint64_t high = std::uint64_t(x) * (m >> 32);
    return std::uint32_t((high + (low >> 32)) >> (shift - 32));
}

// floor(x * 2^e2 / 10^q), e2 >= q >= 0.
inline std::uint32_t divPow10(std::uint32_t x, int q, int e2)
{
    return mulShift(x, INV5.m[q], INV5.bits[q] + 63 - e2 + q);
}

// floor(x * 5^i / 2^j).
inline std::uint32_t mulPow5(std::uint32_t x, int i, int j)
{
    return mulShift(x, POW5.m[i], j + 64 - POW5.bits[i]);
}

// floor(e * log10(2)) and floor(e * log10(5)) for 0 <= e <= 1650, as fixed-point products.
inline int log10Pow2(int e) { return int((std::uint32_t(e) * 78913u) >> 18); }
inline int log10Pow5(int e) { return int((std::uint32_t(e) * 732923u) >> 20); }

inline bool multipleOfPow5(std::uint32_t v, int p)
{
    for (; p > 0; --p, v /= 5)
        if (v % 5) return false;
    return true;
}

inline bool multipleOfPow2(std::uint32_t v, int p)
{
    return p < 32 && (v & ((std::uint32_t(1) << p) - 1)) == 0;
}

// "00" to "99".
struct DigitPairs {
    char c[200] = {};
};

constexpr DigitPairs makePairs()
{
    DigitPairs d;
    for (int i = 0; i < 100; ++i) {
        d.c[2 * i] = char('0' + i / 10);
        d.c[2 * i + 1] = char('0' + i % 10);
    }
    return d;
}

constexpr DigitPairs PAIRS = makePairs();

// Counted by comparisons that do not branch, below 10^9 (every digit string of a float's).
int decimalLength(std::uint64_t v)
{
    if (v >= 1000000000) {
        int n = 10;
        for (v /= 1000000000; v >= 10; v /= 10) ++n;
        return n;
    }
    return 1 + int(v >= 10) + int(v >= 100) + int(v >= 1000) + int(v >= 10000) + int(v >= 100000) +
           int(v >= 1000000) + int(v >= 10000000) + int(v >= 100000000);
}

// The n digits of v to out, two at a time from the end.
void writeDigits(char* out, std::uint64_t v, int n)
{
    char* p = out + n;
    while (v >= 100) {
        p -= 2;
        std::memcpy(p, PAIRS.c + 2 * (v % 100), 2);
        v /= 100;
    }
    if (v >= 10) {
        p -= 2;
        std::memcpy(p, PAIRS.c + 2 * v, 2);
    } else {
        *--p = char('0' + v);
    }
}

// v below 10^9 as nine digits, leading zeros included, and zeros after them up to 16 bytes.
void nineDigits(char* out, std::uint32_t v)
{
    const std::uint32_t top = v / 100000000, rest = v % 100000000;
    const std::uint32_t high = rest / 10000, low = rest % 10000;
    out[0] = char('0' + top);
    std::memcpy(out + 1, PAIRS.c + 2 * (high / 100), 2);
    std::memcpy(out + 3, PAIRS.c + 2 * (high % 100), 2);
    std::memcpy(out + 5, PAIRS.c + 2 * (low / 100), 2);
    std::memcpy(out + 7, PAIRS.c + 2 * (low % 100), 2);
    std::memset(out + 9, '0', 16);
}

}  // namespace

char* storeDecimal(char* out, std::uint64_t v)
{
    const int n = decimalLength(v);
    if (n <= 9) {
        // Nine digits laid out and the last n copied, with no loop to mispredict.
        char digits[32];
        nineDigits(digits, std::uint32_t(v));
        std::memcpy(out, digits + 9 - n, 16);
        return out + n;
    }
    writeDigits(out, v, n);
    return out + n;
}

char* storeShortest(char* out, float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const std::uint32_t fraction = bits & 0x7FFFFFu;
    const std::uint32_t exponent = (bits >> 23) & 0xFFu;
    if (bits >> 31) *out++ = '-';
    if (exponent == 0xFF) return static_cast<char*>(std::memcpy(out, fraction ? "nan" : "inf", 3)) + 3;
    if (exponent == 0 && fraction == 0) {
        *out = '0';
        return out + 1;
    }

    // The float is m2 * 2^e2 / 4; its rounding interval [mm, mp] * 2^e2 around mv * 2^e2, the lower
    // half as wide where the exponent steps down, its ends included when m2 is even (ties to even).
    const std::uint32_t m2 = exponent == 0 ? fraction : fraction | (1u << 23);
    const int e2 = (exponent == 0 ? 1 : int(exponent)) - 127 - 23 - 2;
    const bool acceptBounds = (m2 & 1) == 0;
    const std::uint32_t mmShift = fraction != 0 || exponent <= 1;
    const std::uint32_t mv = 4 * m2, mp = 4 * m2 + 2, mm = 4 * m2 - 1 - mmShift;

    // The three scaled down by 10^e10 (up by 10^-e10), floored; whether the dropped digits of vr
    // and vm were all zeros, when that can be; the last digit dropped from vr.
    std::uint32_t vr, vp, vm;
    int e10;
    bool vmTrailingZeros = false, vrTrailingZeros = false;
    std::uint32_t lastRemoved = 0;
    if (e2 >= 0) {
        const int q = log10Pow2(e2);
        e10 = q;
        vr = divPow10(mv, q, e2);
        vp = divPow10(mp, q, e2);
        vm = divPow10(mm, q, e2);
        if (q != 0 && (vp - 1) / 10 <= vm / 10) lastRemoved = divPow10(mv, q - 1, e2) % 10;
        if (q <= 9) {
            // 2^e2 holds the q twos of 10^q; the quotient is exact where 5^q divides the rest.
            if (mv % 5 == 0)
                vrTrailingZeros = multipleOfPow5(mv, q);
            else if (acceptBounds)
                vmTrailingZeros = multipleOfPow5(mm, q);
            else
                vp -= multipleOfPow5(mp, q);
        }
    } else {
        const int q = log10Pow5(-e2);
        const int i = -e2 - q;
        e10 = q + e2;
        vr = mulPow5(mv, i, q);
        vp = mulPow5(mp, i, q);
        vm = mulPow5(mm, i, q);
        if (q != 0 && (vp - 1) / 10 <= vm / 10) lastRemoved = mulPow5(mv, i + 1, q - 1) % 10;
        if (q <= 1) {
            // mv and mp hold two factors of two, mm one when mmShift is 1: exact quotients.
            vrTrailingZeros = true;
            if (acceptBounds)
                vmTrailingZeros = mmShift == 1;
            else
                --vp;
        } else if (q < 31) {
            vrTrailingZeros = multipleOfPow2(mv, q - 1);
        }
    }

    // Drop digits while the interval still holds a number with one digit fewer.
    int removed = 0;
    std::uint32_t output;
    if (vmTrailingZeros || vrTrailingZeros) {
        while (vp / 10 > vm / 10) {
            vmTrailingZeros &= vm % 10 == 0;
            vrTrailingZeros &= lastRemoved == 0;
            lastRemoved = vr % 10;
            vr /= 10, vp /= 10, vm /= 10;
            ++removed;
        }
        if (vmTrailingZeros)
            while (vm % 10 == 0) {
                vrTrailingZeros &= lastRemoved == 0;
                lastRemoved = vr % 10;
                vr /= 10, vp /= 10, vm /= 10;
                ++removed;
            }
        if (vrTrailingZeros && lastRemoved == 5 && vr % 2 == 0) lastRemoved = 4;   // a tie: to even
        output = vr + ((vr == vm && (!acceptBounds || !vmTrailingZeros)) || lastRemoved >= 5);
    } else {
        while (vp / 10 > vm / 10) {
            lastRemoved = vr % 10;
            vr /= 10, vp /= 10, vm /= 10;
            ++removed;
        }
        output = vr + (vr == vm || lastRemoved >= 5);
    }
    const int exp = e10 + removed;   // the value is output * 10^exp

    // Fixed or scientific, whichever is shorter; a float's exponent has two digits. The digits are
    // laid out once, nine wide with leading zeros, and copied in fixed-size pieces.
    const int n = decimalLength(output);
    char digits[32];
    nineDigits(digits, output);
    const char* first = digits + 9 - n;
    const int scientificLength = n + (n > 1) + 4;
    const int fixedLength = exp >= 0 ? n + exp : n + exp > 0 ? n + 1 : 2 - exp;
    if (fixedLength <= scientificLength) {
        if (exp > 0) {
            // An integer: its own digits, as exact as they are short (to_chars' choice on a tie).
            const int shift = int(exponent) - 150;
            return storeDecimal(out, shift >= 0 ? std::uint64_t(m2) << shift : m2 >> -shift);
        }
        if (n + exp > 0) {
            const int whole = n + exp;   // digits before the point
            std::memcpy(out, first, 16);
            out[whole] = '.';
            std::memcpy(out + whole + 1, first + whole, 8);
        } else {
            // "0.", the zeros after the point (at most 5, or fixed would be longer), the digits.
            std::memcpy(out, "0.000000", 8);
            std::memcpy(out + 2 - exp - n, first, 16);
        }
        return out + fixedLength;
    }
    const int sciExp = exp + n - 1;
    out[0] = first[0];
    out[1] = '.';
    std::memcpy(out + 2, first + 1, 8);
    char* p = out + (n > 1 ? n + 1 : 1);
    p[0] = 'e';
    p[1] = sciExp < 0 ? '-' : '+';
    std::memcpy(p + 2, PAIRS.c + 2 * (sciExp < 0 ? -sciExp : sciExp), 2);
    return p + 4;
}

}  // namespace Export

}  // namespace icosphere
