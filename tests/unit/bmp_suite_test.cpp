// Image::Bmp against the public BMP suite: every file gets the outcome its manifest row gives;
// and Image::Picture's true colours of every file the reader takes, judged by Pillow and ImageMagick.
#include "image/Bmp.h"
#include "image/Picture.h"
#include "tests/unit/PictureJudge.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <dirent.h>

using namespace icosphere;

namespace {

// SHA-256 (FIPS 180-4), only to compare decoded pixels with the manifest's digests.
std::string sha256(const unsigned char* data, size_t size)
{
    // One constant per round: round i adds k[i] into t1, so the order of the entries matters as
    // much as their values.
    static const uint32_t k[64] = {
        0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
        0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
        0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
        0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
        0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
        0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
        0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
        0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};
    uint32_t h[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                     0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    // n must stay between 1 and 31, because shifting a 32-bit value by 32 is undefined; the calls
    // below use 2 to 25.
    auto rotr = [](uint32_t x, int n) { return (x >> n) | (x << (32 - n)); };

    std::vector<unsigned char> msg(data, data + size);
    // Padding is one 0x80 byte, then zeros up to 56 bytes past a multiple of 64, which leaves
    // eight bytes for the length. 3 bytes of input grow to 56 and then 64, one block; 56 bytes
    // become 57, run on to 120 and end at 128, two blocks.
    msg.push_back(0x80);
    while (msg.size() % 64 != 56) msg.push_back(0);
    // The length is that of the input in bits, not of the padded message, and goes in with its
    // highest byte first.
    const uint64_t bits = uint64_t(size) * 8;
    for (int i = 7; i >= 0; --i) msg.push_back(uint8_t(bits >> (8 * i)));

    for (size_t block = 0; block < msg.size(); block += 64) {
        uint32_t w[64];
        for (int i = 0; i < 16; ++i) {
            const unsigned char* p = &msg[block + 4 * size_t(i)];
            w[i] = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
        }
        // Each later word is built from words 2, 7, 15 and 16 places back, so the first sixteen
        // must be loaded and the rest filled in ascending order.
        for (int i = 16; i < 64; ++i) {
            const uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
            const uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        // The rounds work on copies, since h has to keep its values from before this block until
        // they are added in at the end.
        uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], hh = h[7];
        for (int i = 0; i < 64; ++i) {
            const uint32_t t1 = hh + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + k[i] + w[i];
            const uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
            // The variables move along from the last to the first, so each takes its neighbour's
            // old value; e has to read d before d is overwritten, and t1 and t2 are computed
            // before anything moves.
            hh = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        // Unsigned addition wraps modulo 2^32, as the algorithm requires, and the sums carry over
        // into the next block.
        h[0] += a, h[1] += b, h[2] += c, h[3] += d, h[4] += e, h[5] += f, h[6] += g, h[7] += hh;
    }
    std::string hex;
    char digits[9];
    for (uint32_t v : h) {
        // Eight digits and the terminator fill the buffer; the zero padding keeps the digest at 64
        // characters even when a word starts with zeros.
        std::snprintf(digits, sizeof digits, "%08x", v);
        hex += digits;
    }
    return hex;
}

TEST(Sha256, KnownDigests)
{
    EXPECT_EQ(sha256(nullptr, 0), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    const std::string abc = "abc";
    EXPECT_EQ(sha256(reinterpret_cast<const unsigned char*>(abc.data()), abc.size()),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // Two blocks of padding.
    const std::string two = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    EXPECT_EQ(sha256(reinterpret_cast<const unsigned char*>(two.data()), two.size()),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

// What f holds depends on the outcome: width, height, bit count and pixel digest for the accepting
// ones, the expected error text in f[0] for "reject". For "reject-free" f is not consulted.
struct Row {
    std::string path, compression, outcome;
    std::vector<std::string> f;  // f1..f4
};

// A manifest that cannot be opened yields no rows and no failure here, so callers that loop over
// the result have to check that it is not empty.
std::vector<Row> readManifest()
{
    std::ifstream in(std::string(BMPSUITE_DIR) + "/manifest.tsv");
    std::vector<Row> rows;
    std::string line;
    for (int lineNumber = 1; std::getline(in, line); ++lineNumber) {
        if (lineNumber <= 2 || line.empty()) continue;  // comment, column names
        std::vector<std::string> cols;
        std::stringstream ss(line);
        // getline returns nothing for an empty field at the very end of a line, so a row with an
        // empty thirteenth and last column counts as short.
        for (std::string col; std::getline(ss, col, '\t');) cols.push_back(col);
        if (cols.size() < 13) {
            ADD_FAILURE() << "short manifest line " << lineNumber;
            continue;
        }
        rows.push_back({cols[0], cols[5], cols[8], {cols[9], cols[10], cols[11], cols[12]}});
    }
    return rows;
}

TEST(BmpSuite, EveryFileMeetsItsManifestRow)
{
    const std::vector<Row> rows = readManifest();
    // Without this a missing manifest would leave the loop with nothing to do.
    ASSERT_GT(rows.size(), 80u);
    int accepted = 0;
    int rejected = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path + " (" + row.outcome + ")");
        const std::string path = std::string(BMPSUITE_DIR) + "/" + row.path;
        Image::Bmp bmp;
        const bool ok = bmp.read(path.c_str());
        if (row.outcome == "accept" || row.outcome == "accept-rules") {
            // Fatal, unlike the checks after it: the first file that is wrongly refused ends the
            // test, and later rows are not looked at.
            ASSERT_TRUE(ok) << bmp.getError();
            EXPECT_EQ(bmp.getWidth(), std::stoi(row.f[0]));
            EXPECT_EQ(bmp.getHeight(), std::stoi(row.f[1]));
            EXPECT_EQ(bmp.getBitCount(), std::stoi(row.f[2]));
            // The digest covers the whole getDataRGB() buffer, so a change in channel order or row
            // order shows up here as well as a wrong colour.
            EXPECT_EQ(sha256(bmp.getDataRGB(), size_t(bmp.getDataSize())), row.f[3]);
            ++accepted;
        } else if (row.outcome == "reject") {
            EXPECT_FALSE(ok);
            EXPECT_EQ(bmp.getError(), row.f[0]);
            ++rejected;
        } else if (row.outcome == "reject-free") {
            // Either outcome is sound; the sanitizers watch the memory.
            if (!ok) {
                // A refused file must still leave a real error message and no pixel buffer behind.
                EXPECT_NE(bmp.getError(), "No error.");
                EXPECT_EQ(bmp.getData(), nullptr);
            }
            std::printf("%s: %s\n", row.path.c_str(), ok ? "read" : bmp.getError().c_str());
        } else {
            ADD_FAILURE() << "unknown outcome";
        }
    }
    EXPECT_GT(accepted, 0);
    EXPECT_GT(rejected, 0);
}

// The significant bits of each channel a mask gives, 8 where there is no mask.
void maskBits(const Image::Bmp& bmp, int bits[4])
{
    for (int c = 0; c < 4; ++c) {
        int n = 0;
        // m &= m - 1 clears the lowest set bit, so the loop runs once per set bit: 0xF800 gives 5,
        // 0x07E0 gives 6, and a zero mask gives 0, which becomes 8 below.
        for (uint32_t m = bmp.getBitMasks()[c]; m; m &= m - 1) ++n;
        bits[c] = n ? n : 8;
    }
}

// Pillow judges every file it decodes, ImageMagick those with the bit-field layouts Pillow
// refuses (g/rgb32bf.bmp among them), and the run-length files: Pillow 9.4 misplaces the rows
// after a delta code, where ImageMagick and the suite's own pictures agree. A file neither
// decodes, or one of the broken files whose manifest row leaves the outcome free, may be read or
// refused.
TEST(BmpSuite, EveryFileTheReaderTakesHasTheColoursTheJudgesShow)
{
    const std::vector<Row> rows = readManifest();
    std::vector<std::string> paths;
    for (const Row& row : rows) paths.push_back(std::string(BMPSUITE_DIR) + "/" + row.path);
    bmptest::TempDir dir;
    // All files are decoded in one call, and the results are matched to rows and paths by index,
    // so the three lists must keep the same order.
    const std::vector<bmptest::Judged> pillow = bmptest::pillowTrueColours(paths, dir);
    int byPillow = 0, byImageMagick = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].path);
        Image::Bmp bmp;
        // Files the reader refuses are passed over here; whether it was right to refuse them is
        // settled by EveryFileMeetsItsManifestRow.
        if (!bmp.read(paths[i].c_str())) continue;
        Image::Picture picture;
        const bool loaded = picture.load(paths[i].c_str());
        // The compression column is compared as text; a row with "1" goes to ImageMagick even if
        // Pillow decoded the file.
        const bool byPillowHere = pillow[i].decoded && rows[i].compression != "1";
        const bmptest::Judged judge = byPillowHere ? pillow[i] : bmptest::imageMagickTrueColours(paths[i], dir);
        if (!judge.decoded || rows[i].outcome == "reject-free") {
            std::printf("%s: not judged (Pillow: %s); ours: %s\n", rows[i].path.c_str(),
                        pillow[i].decoded ? "decodes" : pillow[i].reason.c_str(), loaded ? "read" : picture.getError().c_str());
            continue;
        }
        ASSERT_TRUE(loaded) << picture.getError();
        EXPECT_EQ(picture.getFormat(), Image::Picture::Format::Bmp);
        int bits[4];
        maskBits(bmp, bits);
        // The channel widths from the masks are handed over only when ImageMagick is the judge.
        bmptest::expectSameColours(picture, judge, 1, byPillowHere ? nullptr : bits);
        // The conditional picks one of the two counters itself, and that one is incremented.
        ++(byPillowHere ? byPillow : byImageMagick);
    }
    // Files without a judge are skipped quietly, so these minimums catch a judge that stops
    // decoding.
    EXPECT_GE(byPillow, 36);
    EXPECT_GE(byImageMagick, 11);
}

TEST(BmpSuite, ManifestCoversEveryFile)
{
    // Every .bmp file on disk must be listed, and the final count must equal the number of
    // distinct paths, so a listed file that is absent also fails. Duplicate rows collapse in the
    // set and go unnoticed.
    std::set<std::string> listed;
    for (const Row& row : readManifest()) listed.insert(row.path);
    int files = 0;
    for (const char* folder : {"g", "q", "b"}) {
        DIR* dir = opendir((std::string(BMPSUITE_DIR) + "/" + folder).c_str());
        ASSERT_NE(dir, nullptr) << folder;
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            // The length test comes first so that size() - 4 cannot wrap around for names such as
            // "." and "..".
            if (name.size() < 4 || name.compare(name.size() - 4, 4, ".bmp") != 0) continue;
            EXPECT_EQ(listed.count(std::string(folder) + "/" + name), 1u) << name;
            ++files;
        }
        closedir(dir);
    }
    EXPECT_EQ(size_t(files), listed.size());
}

}  // namespace
