// Each band is a raw deflate stream of its own: every band but the last ends on a byte boundary
// without a last block, so the next one follows on; the zlib header goes before the first and
// the checksum of all the rows, put together from the bands', after the last.
#include "app/export/NetPng.h"

#include "export/Parallel.h"
#include "geometry/IcosahedronNet.h"

#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>

namespace icosphere {

namespace {

const int LEVEL = 3;              // libpng's fast write's
const int ROWS_AT_ONCE = 32;      // drawn, then compressed while they are in the cache
const std::uint32_t MAX_CHUNK = 0x7FFFFFFFu;

struct Band {
    std::unique_ptr<unsigned char[]> bytes;   // its deflate blocks
    std::size_t size = 0;
    uLong adler = 0;                          // of its rows, each with its filter byte
    uLong length = 0;                         // their bytes
    bool ok = false;
};

struct Deflater {
    z_stream z = {};
    bool open = false;
    ~Deflater()
    {
        if (open) deflateEnd(&z);
    }
};

// Rows first .. first + count - 1, each unfiltered (filter byte 0).
void makeBand(int width, int height, int first, int count, bool last, Band& band)
{
    const std::size_t row = std::size_t(width) * 3;
    band.length = uLong((row + 1) * std::size_t(count));
    Deflater d;
    const int opened = deflateInit2(&d.z, LEVEL, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    if (opened == Z_MEM_ERROR) throw std::bad_alloc();
    if (opened != Z_OK) return;
    d.open = true;
    // Room for the worst case, untouched but for what the blocks take; and the final flush's bytes.
    const std::size_t room = std::size_t(deflateBound(&d.z, band.length)) + 64;
    if (room > std::numeric_limits<uInt>::max()) return;
    band.bytes.reset(new unsigned char[room]);
    d.z.next_out = band.bytes.get();
    d.z.avail_out = uInt(room);

    std::unique_ptr<unsigned char[]> pixels(new unsigned char[row * std::size_t(std::min(count, ROWS_AT_ONCE))]);
    unsigned char none = 0;
    uLong adler = adler32(0, nullptr, 0);
    for (int y = first; y < first + count; y += ROWS_AT_ONCE) {
        const int n = std::min(ROWS_AT_ONCE, first + count - y);
        drawIcosahedronNetRows(width, height, y, n, pixels.get());
        for (int i = 0; i < n; ++i) {
            unsigned char* r = pixels.get() + std::size_t(i) * row;
            const bool end = y + i == first + count - 1;
            adler = adler32(adler32(adler, &none, 1), r, uInt(row));
            d.z.next_in = &none;
            d.z.avail_in = 1;
            if (deflate(&d.z, Z_NO_FLUSH) != Z_OK) return;
            d.z.next_in = r;
            d.z.avail_in = uInt(row);
            const int result = deflate(&d.z, !end ? Z_NO_FLUSH : last ? Z_FINISH : Z_SYNC_FLUSH);
            if (result != (end && last ? Z_STREAM_END : Z_OK) || d.z.avail_in != 0) return;
        }
    }
    if (d.z.avail_out == 0) return;   // a flush that may not be whole
    band.size = room - d.z.avail_out;
    band.adler = adler;
    band.ok = true;
}

void putUint32BE(std::vector<unsigned char>& out, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back((unsigned char)(v >> shift));
}

// A chunk's length and type; endChunk adds the checksum of its type and data.
std::size_t beginChunk(std::vector<unsigned char>& out, std::uint32_t length, const char* type)
{
    putUint32BE(out, length);
    const std::size_t from = out.size();
    out.insert(out.end(), type, type + 4);
    return from;
}

void endChunk(std::vector<unsigned char>& out, std::size_t from)
{
    putUint32BE(out, std::uint32_t(crc32(0, &out[from], uInt(out.size() - from))));
}

}  // namespace

bool encodeNetPng(int width, int height, unsigned bands, std::vector<unsigned char>& out)
{
    const unsigned count = unsigned(std::max<std::uint64_t>(1, std::min<std::uint64_t>(bands, std::uint64_t(height))));
    std::vector<Band> parts(count);
    Export::inParts(count, [&](unsigned, std::uint64_t first, std::uint64_t n) {
        for (std::uint64_t k = first; k < first + n; ++k) {
            const int from = int(std::uint64_t(height) * k / count), to = int(std::uint64_t(height) * (k + 1) / count);
            makeBand(width, height, from, to - from, k + 1 == count, parts[k]);
        }
    });
    uLong adler = parts[0].adler;
    std::size_t deflated = 0;
    for (unsigned k = 0; k < count; ++k) {
        if (!parts[k].ok) return false;
        if (k > 0) adler = adler32_combine(adler, parts[k].adler, z_off_t(parts[k].length));
        deflated += parts[k].size;
    }
    if (deflated > MAX_CHUNK - 6) return false;

    static const unsigned char SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    out.reserve(out.size() + sizeof SIGNATURE + 25 + 18 + deflated + 12);
    out.insert(out.end(), SIGNATURE, SIGNATURE + sizeof SIGNATURE);
    std::size_t chunk = beginChunk(out, 13, "IHDR");
    putUint32BE(out, std::uint32_t(width));
    putUint32BE(out, std::uint32_t(height));
    const unsigned char format[5] = {8, 2, 0, 0, 0};   // 8 bits, RGB, deflate, adaptive filters, not interlaced
    out.insert(out.end(), format, format + 5);
    endChunk(out, chunk);
    chunk = beginChunk(out, std::uint32_t(2 + deflated + 4), "IDAT");
    out.push_back(0x78);   // deflate with a 32 KB window
    out.push_back(0x5E);   // a fast level; the header's check
    for (const Band& b : parts) out.insert(out.end(), b.bytes.get(), b.bytes.get() + b.size);
    putUint32BE(out, std::uint32_t(adler));
    endChunk(out, chunk);
    endChunk(out, beginChunk(out, 0, "IEND"));
    return true;
}

}  // namespace icosphere
