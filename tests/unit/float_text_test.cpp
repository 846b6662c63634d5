// The text formats' numbers: every float reads back from its text as the same bits, and its text is
// the one std::to_chars gives (the shortest, the nearest of the shortest, fixed on a tie).
#include "export/FloatText.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace icosphere::Export;

namespace {

float fromBits(std::uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

std::string standardText(float f)
{
    char text[64];
    return std::string(text, std::to_chars(text, text + sizeof text, f).ptr);
}

// Our text of f, written into a buffer whose bytes past the room must stay as they were.
std::string ourText(float f)
{
    char buffer[FLOAT_TEXT_ROOM + 8];
    std::memset(buffer, '#', sizeof buffer);
    const char* end = storeShortest(buffer, f);
    for (size_t i = FLOAT_TEXT_ROOM; i < sizeof buffer; ++i) EXPECT_EQ(buffer[i], '#') << "past its room at " << i;
    return std::string(static_cast<const char*>(buffer), end);
}

// The bits in [first, end) with this stride that do not match: the text differs from to_chars',
// is longer than FLOAT_TEXT_BYTES, or (for a number) does not read back as the same bits.
std::vector<std::uint32_t> mismatches(std::uint64_t first, std::uint64_t end, std::uint64_t stride)
{
    std::vector<std::uint32_t> bad;
    char buffer[FLOAT_TEXT_ROOM];
    for (std::uint64_t b = first; b < end; b += stride) {
        const std::uint32_t bits = std::uint32_t(b);
        const float f = fromBits(bits);
        const char* ours = storeShortest(buffer, f);
        char standard[64];
        const char* theirs = std::to_chars(standard, standard + sizeof standard, f).ptr;
        bool ok = ours - buffer == theirs - standard && std::memcmp(buffer, standard, size_t(ours - buffer)) == 0 &&
                  ours - buffer <= FLOAT_TEXT_BYTES;
        if (ok && !std::isnan(f)) {
            float back = 0;
            ok = std::from_chars(buffer, ours, back).ptr == ours && std::memcmp(&back, &f, sizeof f) == 0;
        }
        if (!ok && bad.size() < 10) bad.push_back(bits);
    }
    return bad;
}

std::string hex(const std::vector<std::uint32_t>& bits)
{
    std::string s;
    for (std::uint32_t b : bits) {
        char text[16];
        std::snprintf(text, sizeof text, "%08x ", b);
        s += text;
    }
    return s;
}

}  // namespace

TEST(FloatText, SpellsNumbersAsToChars)
{
    struct Case { float value; const char* text; };
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {0.0f, "0"}, {-0.0f, "-0"}, {1.0f, "1"}, {-0.5f, "-0.5"}, {0.3f, "0.3"}, {100.0f, "100"},
        {1e-4f, "1e-04"},                  // shorter than 0.0001
        {0.001f, "0.001"},                 // as long as 1e-03: fixed
        {0.0015f, "0.0015"}, {1.5e10f, "1.5e+10"}, {1e7f, "1e+07"},
        {123456789.0f, "123456792"},       // an integer: its own digits, no shorter spelling as long
        {67156872.0f, "67156872"},         // not 67156870, which reads back the same and is as long
        {0.52573115f, "0.52573115"},
        {std::numeric_limits<float>::denorm_min(), "1e-45"},
        {std::numeric_limits<float>::min(), "1.1754944e-38"},
        {-std::numeric_limits<float>::max(), "-3.4028235e+38"},
        {inf, "inf"}, {-inf, "-inf"}, {std::numeric_limits<float>::quiet_NaN(), "nan"},
        {-std::numeric_limits<float>::quiet_NaN(), "-nan"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ourText(c.value), c.text);
        EXPECT_EQ(standardText(c.value), c.text);
    }
}

// Every float of the subnormals and of [0.5, 1), where most of a unit sphere's numbers lie; every
// seventh of the integers from 2^23 and of the largest binade, every 97th of the negative ones;
// and a sample of all bit patterns.
TEST(FloatText, EveryFloatOfWholeRangesAndASampleReadsBackAsToCharsSpellsIt)
{
    struct Range { std::uint32_t exponent, stride; };
    for (const Range r : {Range{0, 1}, Range{126, 1}, Range{150, 7}, Range{254, 7}}) {
        SCOPED_TRACE("exponent " + std::to_string(r.exponent));
        const std::uint64_t first = std::uint64_t(r.exponent) << 23;
        EXPECT_EQ(hex(mismatches(first, first + (1u << 23), r.stride)), "");
        EXPECT_EQ(hex(mismatches(first | 0x80000000u, (first | 0x80000000u) + (1u << 23), 97)), "") << "negative";
    }
    std::mt19937 random(31);
    std::vector<std::uint32_t> bad;
    for (int i = 0; i < (1 << 20) && bad.size() < 10; ++i) {
        const std::uint32_t bits = std::uint32_t(random());
        const std::vector<std::uint32_t> one = mismatches(bits, std::uint64_t(bits) + 1, 1);
        bad.insert(bad.end(), one.begin(), one.end());
    }
    EXPECT_EQ(hex(bad), "");
}

// All 2^32 patterns, in about a minute on 6 cores:
//   float_text_test --gtest_also_run_disabled_tests --gtest_filter='*EveryBitPattern*'
TEST(FloatText, DISABLED_EveryBitPattern)
{
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::vector<std::uint32_t>> bad(threads);
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            const std::uint64_t all = std::uint64_t(1) << 32;
            bad[t] = mismatches(all * t / threads, all * (t + 1) / threads, 1);
        });
    for (std::thread& w : workers) w.join();
    for (const auto& b : bad) EXPECT_EQ(hex(b), "");
}

// The table of recent texts gives each number's own text, whatever came before in its slot.
TEST(FloatText, RecentTextsAreTheNumbersOwn)
{
    ShortestFloats texts;
    std::mt19937 random(7);
    std::vector<float> values;
    for (int i = 0; i < 20000; ++i) values.push_back(fromBits(std::uint32_t(random())));
    for (int i = 0; i < 20000; ++i) values.push_back(values[size_t(random()) % values.size()]);   // repeats
    values.push_back(0.0f);
    values.push_back(-0.0f);
    for (float v : values) {
        char buffer[FLOAT_TEXT_ROOM];
        const char* end = texts.store(buffer, v);
        const std::string got(static_cast<const char*>(buffer), end);
        ASSERT_EQ(got, standardText(v));
    }
}

// A counted number's text stepped in place is the number's own: across every carry, a longer
// number, jumps back and forth, repeats, and past the largest.
TEST(FloatText, CountedDecimalsAreTheNumbersOwn)
{
    std::vector<std::uint64_t> values;
    for (std::uint64_t start : {std::uint64_t(0), std::uint64_t(7), std::uint64_t(95), std::uint64_t(998),
                                std::uint64_t(999999995), std::uint64_t(4294967290u), ~std::uint64_t(0) - 3})
        for (std::uint64_t v = start; v != start + 8; ++v) values.push_back(v);
    for (std::uint64_t v : {std::uint64_t(5), std::uint64_t(5), std::uint64_t(4), std::uint64_t(100), std::uint64_t(0)})
        values.push_back(v);
    CountingDecimal counting;
    for (std::uint64_t v : values) {
        char buffer[24];
        const char* end = counting.store(buffer, v);
        ASSERT_EQ(std::string(static_cast<const char*>(buffer), end), std::to_string(v));
    }
}

TEST(FloatText, WritesDecimalIntegers)
{
    for (std::uint64_t v : {std::uint64_t(0), std::uint64_t(9), std::uint64_t(10), std::uint64_t(4294967295u),
                            std::uint64_t(1000000000000ull), ~std::uint64_t(0)}) {
        char buffer[24];
        const char* end = storeDecimal(buffer, v);
        EXPECT_EQ(std::string(static_cast<const char*>(buffer), end), std::to_string(v));
    }
}
