// The mesh writers in memory: layouts and numbers the outside readers would not notice wrong
// (texture origin, 1-based OBJ indices, exact round trips), and failure of the stream reported.
#include "export/MeshWriters.h"
#include "geometry/IcosahedronNet.h"
#include "geometry/Icosphere.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

using namespace icosphere;

namespace {

std::vector<std::string> linesStartingWith(const std::string& text, const std::string& prefix)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.compare(0, prefix.size(), prefix) == 0) lines.push_back(line.substr(prefix.size()));
    return lines;
}

std::vector<float> floatsOf(const std::string& text)
{
    std::vector<float> values;
    std::istringstream in(text);
    for (std::string word; in >> word;) values.push_back(std::strtof(word.c_str(), nullptr));
    return values;
}

float floatAt(const std::string& bytes, size_t at)
{
    float f;
    std::memcpy(&f, &bytes[at], 4);
    return f;
}

uint32_t uintAt(const std::string& bytes, size_t at)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | (unsigned char)bytes[at + size_t(i)];
    return v;
}

TEST(ObjWriter, WritesEveryVertexExactlyWithTFromTheBottomAndOneBasedFaces)
{
    const Icosphere mesh(1.0f, 1, false);
    std::ostringstream out;
    ASSERT_TRUE(Export::writeObj(mesh, "my sphere.mtl", out));
    const std::string text = out.str();
    EXPECT_EQ(linesStartingWith(text, "mtllib "), std::vector<std::string>{"my sphere.mtl"});
    EXPECT_EQ(linesStartingWith(text, "usemtl "), std::vector<std::string>{Export::MATERIAL_NAME});

    const auto v = linesStartingWith(text, "v "), vt = linesStartingWith(text, "vt "), vn = linesStartingWith(text, "vn ");
    ASSERT_EQ(v.size(), mesh.getVertexCount());
    ASSERT_EQ(vt.size(), mesh.getVertexCount());
    ASSERT_EQ(vn.size(), mesh.getVertexCount());
    for (unsigned int i = 0; i < mesh.getVertexCount(); ++i) {
        SCOPED_TRACE(i);
        const float* p = mesh.getVertices() + 3 * i;
        const float* n = mesh.getNormals() + 3 * i;
        const float* t = mesh.getTexCoords() + 2 * i;
        EXPECT_EQ(floatsOf(v[i]), std::vector<float>(p, p + 3));
        EXPECT_EQ(floatsOf(vn[i]), std::vector<float>(n, n + 3));
        EXPECT_EQ(floatsOf(vt[i]), (std::vector<float>{t[0], 1.0f - t[1]}));
    }

    const auto f = linesStartingWith(text, "f ");
    ASSERT_EQ(f.size(), mesh.getTriangleCount());
    EXPECT_EQ(f[0], "1/1/1 2/2/2 3/3/3");
    EXPECT_EQ(f.back(), "238/238/238 239/239/239 240/240/240");
}

TEST(ObjWriter, MaterialNamesTheTexture)
{
    std::ostringstream out;
    ASSERT_TRUE(Export::writeMtl("net.png", out));
    EXPECT_EQ(linesStartingWith(out.str(), "newmtl "), std::vector<std::string>{Export::MATERIAL_NAME});
    EXPECT_EQ(linesStartingWith(out.str(), "map_Kd "), std::vector<std::string>{"net.png"});
}

const char* const PLY_PROPERTIES =
    "property float x\nproperty float y\nproperty float z\n"
    "property float nx\nproperty float ny\nproperty float nz\n"
    "property float s\nproperty float t\n";

TEST(PlyWriter, BinaryRecordsAreTheMeshWithTFromTheBottom)
{
    const Icosphere mesh(2.0f, 1, true);
    std::ostringstream out;
    ASSERT_TRUE(Export::writePly(mesh, false, out));
    const std::string bytes = out.str();
    const std::string header = "ply\nformat binary_little_endian 1.0\n"
                               "comment Icosphere: subdivision 1, smooth, radius 2, 80 triangles\n"
                               "element vertex " + std::to_string(mesh.getVertexCount()) + "\n" + PLY_PROPERTIES +
                               "element face 80\nproperty list uchar uint vertex_indices\nend_header\n";
    ASSERT_EQ(bytes.compare(0, header.size(), header), 0) << bytes.substr(0, header.size());
    const size_t vertices = header.size(), faces = vertices + 32 * size_t(mesh.getVertexCount());
    ASSERT_EQ(bytes.size(), faces + 13 * 80);

    for (unsigned int i = 0; i < mesh.getVertexCount(); ++i) {
        const float* record = mesh.getInterleavedVertices() + 8 * i;
        for (int k = 0; k < 7; ++k) EXPECT_EQ(floatAt(bytes, vertices + 32 * i + 4 * size_t(k)), record[k]);
        EXPECT_EQ(floatAt(bytes, vertices + 32 * i + 28), 1.0f - record[7]);
    }
    for (size_t f = 0; f < 80; ++f) {
        EXPECT_EQ(bytes[faces + 13 * f], 3);
        for (size_t k = 0; k < 3; ++k) EXPECT_EQ(uintAt(bytes, faces + 13 * f + 1 + 4 * k), mesh.getIndices()[3 * f + k]);
    }
}

TEST(PlyWriter, AsciiReadsBackAsTheBinaryValues)
{
    const Icosphere mesh(1.0f, 2, false);
    std::ostringstream text, binary;
    ASSERT_TRUE(Export::writePly(mesh, true, text));
    ASSERT_TRUE(Export::writePly(mesh, false, binary));
    const std::string t = text.str(), b = binary.str();
    ASSERT_EQ(t.rfind("ply\nformat ascii 1.0\ncomment ", 0), 0u);
    std::istringstream in(t.substr(t.find("end_header\n") + 11));
    const size_t records = b.find("end_header\n") + 11;
    for (unsigned int i = 0; i < mesh.getVertexCount(); ++i)
        for (size_t k = 0; k < 8; ++k) {
            std::string word;
            in >> word;
            ASSERT_EQ(std::strtof(word.c_str(), nullptr), floatAt(b, records + 32 * i + 4 * k)) << i << " " << k;
        }
    for (unsigned int f = 0; f < mesh.getTriangleCount(); ++f) {
        unsigned int count, a, c, d;
        in >> count >> a >> c >> d;
        ASSERT_EQ(count, 3u);
        EXPECT_EQ(a, mesh.getIndices()[3 * f]);
        EXPECT_EQ(d, mesh.getIndices()[3 * f + 2]);
    }
    std::string rest;
    EXPECT_FALSE(in >> rest) << rest;
}

TEST(GlbWriter, ChunksAlignedAndBinaryChunkHoldsRecordsIndicesAndPicture)
{
    const Icosphere mesh(1.5f, 2, true);
    const std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', 1, 2, 3};  // an odd length, to be padded
    std::ostringstream out;
    ASSERT_TRUE(Export::writeGlb(mesh, png, "tool \"x\" 1.0", out));
    const std::string bytes = out.str();

    ASSERT_GE(bytes.size(), 28u);
    EXPECT_EQ(bytes.substr(0, 4), "glTF");
    EXPECT_EQ(uintAt(bytes, 4), 2u);
    EXPECT_EQ(uintAt(bytes, 8), bytes.size());
    const uint32_t jsonBytes = uintAt(bytes, 12);
    EXPECT_EQ(bytes.substr(16, 4), "JSON");
    EXPECT_EQ(jsonBytes % 4, 0u);
    const std::string json = bytes.substr(20, jsonBytes);
    const size_t bin = 20 + jsonBytes;
    ASSERT_EQ(bytes.size() % 4, 0u);
    const uint32_t binBytes = uintAt(bytes, bin);
    EXPECT_EQ(bytes.substr(bin + 4, 4), std::string("BIN\0", 4));
    EXPECT_EQ(bin + 8 + binBytes, bytes.size());

    const size_t records = bin + 8, indices = records + mesh.getInterleavedVertexSize();
    const size_t picture = indices + mesh.getIndexSize();
    EXPECT_EQ(std::memcmp(&bytes[records], mesh.getInterleavedVertices(), mesh.getInterleavedVertexSize()), 0);
    EXPECT_EQ(std::memcmp(&bytes[indices], mesh.getIndices(), mesh.getIndexSize()), 0);
    EXPECT_EQ(bytes.substr(picture), std::string(png.begin(), png.end()) + std::string(1, '\0'));

    EXPECT_NE(json.find("\"generator\":\"tool \\\"x\\\" 1.0\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"buffers\":[{\"byteLength\":" + std::to_string(picture + png.size() - records) + "}]"),
              std::string::npos) << json;
    // The bounds read back, in double precision, as exactly the extreme floats of the positions.
    float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
    for (unsigned int i = 0; i < mesh.getVertexCount(); ++i)
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], mesh.getVertices()[3 * i + unsigned(k)]);
            hi[k] = std::max(hi[k], mesh.getVertices()[3 * i + unsigned(k)]);
        }
    for (const auto& [key, expected] : {std::make_pair("\"min\":[", lo), std::make_pair("\"max\":[", hi)}) {
        const char* p = json.c_str() + json.find(key) + std::strlen(key);
        for (int k = 0; k < 3; ++k) {
            char* end;
            EXPECT_EQ(std::strtod(p, &end), double(expected[k])) << key << k;
            p = end + 1;
        }
    }
}

// Takes `room` bytes, then fails like a full disk.
class FullDisk : public std::streambuf {
public:
    explicit FullDisk(size_t bytes) : room(bytes) {}

protected:
    std::streamsize xsputn(const char*, std::streamsize n) override
    {
        const std::streamsize taken = std::min<std::streamsize>(n, std::streamsize(room));
        room -= size_t(taken);
        return taken;
    }
    int_type overflow(int_type c) override { return xsputn(nullptr, 1) == 1 ? c : traits_type::eof(); }

private:
    size_t room;
};

TEST(MeshWriters, ReportAStreamThatFails)
{
    const Icosphere mesh(1.0f, 3, false);
    const std::vector<unsigned char> png(100, 7);
    for (size_t room : {size_t(0), size_t(10), size_t(5000), size_t(100000)}) {
        SCOPED_TRACE(room);
        auto fails = [&](auto write) {
            FullDisk disk(room);
            std::ostream out(&disk);
            return !write(out);
        };
        EXPECT_TRUE(fails([&](std::ostream& o) { return Export::writeObj(mesh, "a.mtl", o); }));
        EXPECT_TRUE(fails([&](std::ostream& o) { return Export::writePly(mesh, false, o); }));
        EXPECT_TRUE(fails([&](std::ostream& o) { return Export::writePly(mesh, true, o); }));
        EXPECT_TRUE(fails([&](std::ostream& o) { return Export::writeGlb(mesh, png, "g", o); }));
    }
}

TEST(IcosahedronNet, FacesKeepTheirColoursAtEverySize)
{
    EXPECT_TRUE(drawIcosahedronNet(0, 10).empty());
    EXPECT_TRUE(drawIcosahedronNet(10, -1).empty());

    const Icosphere icosahedron(1.0f, 0, false);
    const std::vector<unsigned char> full = drawIcosahedronNet(ICOSAHEDRON_NET_WIDTH, ICOSAHEDRON_NET_HEIGHT);
    ASSERT_EQ(full.size(), size_t(ICOSAHEDRON_NET_WIDTH) * ICOSAHEDRON_NET_HEIGHT * 3);
    for (int width : {1024, 300}) {
        const int height = width / 2;
        const std::vector<unsigned char> small = drawIcosahedronNet(width, height);
        ASSERT_EQ(small.size(), size_t(width) * size_t(height) * 3);
        auto pixel = [](const std::vector<unsigned char>& p, int w, int h, double s, double t) {
            const size_t at = (size_t(t * h) * size_t(w) + size_t(s * w)) * 3;
            return std::vector<unsigned char>(p.begin() + long(at), p.begin() + long(at) + 3);
        };
        std::vector<std::vector<unsigned char>> colours;
        for (unsigned int f = 0; f < 20; ++f) {
            // Halfway from the face's centre to its first corner: clear of the number and the outline.
            const float* t = icosahedron.getTexCoords() + 6 * f;
            const double s = (t[0] + t[2] + t[4]) / 6 + t[0] / 2, u = (t[1] + t[3] + t[5]) / 6 + t[1] / 2;
            SCOPED_TRACE(f);
            EXPECT_EQ(pixel(small, width, height, s, u), pixel(full, ICOSAHEDRON_NET_WIDTH, ICOSAHEDRON_NET_HEIGHT, s, u));
            colours.push_back(pixel(full, ICOSAHEDRON_NET_WIDTH, ICOSAHEDRON_NET_HEIGHT, s, u));
        }
        // Below the net (t above 3T) lies the background.
        EXPECT_EQ(pixel(small, width, height, 0.5, 0.99), (std::vector<unsigned char>{236, 236, 236}));
        std::sort(colours.begin(), colours.end());
        EXPECT_EQ(std::unique(colours.begin(), colours.end()), colours.end()) << "two faces share a colour";
    }
}

}  // namespace
