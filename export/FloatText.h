// Numbers as the text files write them: a float as the shortest decimal that reads back as the same
// float, spelled as std::to_chars spells it, and an unsigned integer in decimal.
#pragma once

#include <cstdint>
#include <cstring>

namespace icosphere {

namespace Export {

// The fewest significant digits that read back (rounding to nearest, ties to even) as exactly this
// float, and among those the nearest to it; written in fixed notation ("0.5", "100") or scientific
// ("1e-05", "1.5e+10"), whichever is shorter, fixed on a tie; "-" before a negative number and
// before -0; "inf", "nan" for the others. At most FLOAT_TEXT_BYTES bytes, returning their end;
// it may write scratch bytes after them, FLOAT_TEXT_ROOM bytes from out in all.
char* storeShortest(char* out, float value);
constexpr int FLOAT_TEXT_BYTES = 15;   // "-1.17549435e-38"
constexpr int FLOAT_TEXT_ROOM = 24;

// storeShortest through a table of the texts of recent floats, by their bits: a mesh's text names
// each position and texture point in several triangles, and a flat mesh's normal in three vertices
// in turn, so most numbers are copied rather than worked out. About 128 KB; one a thread.
class ShortestFloats {
public:
    ShortestFloats()
    {
        for (Entry& e : entries) {
            e.bits = 0;   // +0, whose text is "0"
            e.length = 1;
            std::memset(e.text, 0, sizeof e.text);
            e.text[0] = '0';
        }
    }
    char* store(char* out, float value)
    {
        std::uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        Entry& e = entries[(bits * 2654435761u) >> (32 - BITS)];
        if (e.bits != bits) {
            e.bits = bits;
            e.length = std::uint32_t(storeShortest(e.text, value) - e.text);
        }
        std::memcpy(out, e.text, 16);
        return out + e.length;
    }

private:
    static constexpr int BITS = 12;
    struct Entry {
        std::uint32_t bits;
        std::uint32_t length;
        char text[FLOAT_TEXT_ROOM];
    };
    Entry entries[1 << BITS];
};

// The decimal digits of v, at most 20; returns their end. It may write scratch bytes after them,
// 24 bytes from out in all.
char* storeDecimal(char* out, std::uint64_t v);

// storeDecimal for numbers that mostly count up by one, as a flat mesh's vertex numbers in its
// triangles: the last number's text kept and stepped in place. One a thread.
class CountingDecimal {
public:
    char* store(char* out, std::uint64_t v)
    {
        if (length > 0 && v == last + 1 && v != 0) {
            int i = length - 1;
            while (i >= 0 && text[i] == '9') text[i--] = '0';
            if (i >= 0) {
                ++text[i];
            } else {   // 99..9 + 1: one digit more
                std::memmove(text + 1, text, size_t(length));
                text[0] = '1';
                ++length;
            }
        } else if (length == 0 || v != last) {
            length = int(storeDecimal(text, v) - text);
        }
        last = v;
        std::memcpy(out, text, 24);
        return out + length;
    }

private:
    std::uint64_t last = 0;
    int length = 0;   // 0: none yet
    char text[32] = {};
};

}  // namespace Export

}  // namespace icosphere
