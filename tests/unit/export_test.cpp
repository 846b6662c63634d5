// The mesh writers in memory: layouts and numbers the outside readers would not notice wrong
// (texture origin, 1-based OBJ indices, the files' axes, exact round trips), the weld, and
// failures of the stream or of a mesh too large for a format reported.
#include "export/MeshWriters.h"
#include "export/StreamedMesh.h"
#include "export/Weld.h"
#include "geometry/IcosahedronNet.h"
#include "geometry/Icosphere.h"
#ifndef ICOSPHERE_NO_FAILING_ALLOCATOR
#include "tests/support/FailingAllocator.h"
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <new>
#include <set>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

using namespace icosphere;
using Export::UpAxis;

namespace {

// Returns the rest of each matching line, in file order, with the prefix cut off. Callers pass the
// blank as part of the prefix: "v " must not match "vt " or "vn " lines. A line shorter than the
// prefix compares unequal, so it is skipped.
std::vector<std::string> linesStartingWith(const std::string& text, const std::string& prefix)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.compare(0, prefix.size(), prefix) == 0) lines.push_back(line.substr(prefix.size()));
    return lines;
}

// Splits at white space and parses each word straight to float. Going through double first could
// round twice, and the callers compare the results with the mesh's floats for exact equality.
std::vector<float> floatsOf(const std::string& text)
{
    std::vector<float> values;
    std::istringstream in(text);
    for (std::string word; in >> word;) values.push_back(std::strtof(word.c_str(), nullptr));
    return values;
}

// Copies the four bytes because a float in a file can start at any offset, such as after a PLY
// header of odd length, where a cast pointer would be misaligned. The bytes are taken in the
// machine's own order, so reading these little-endian files needs a little-endian machine. The
// caller makes sure that at + 4 is within the string.
float floatAt(const std::string& bytes, size_t at)
{
    float f;
    std::memcpy(&f, &bytes[at], 4);
    return f;
}

// `count` floats of the bytes from `at` on.
std::vector<float> floatsAt(const std::string& bytes, size_t at, size_t count)
{
    std::vector<float> values;
    for (size_t k = 0; k < count; ++k) values.push_back(floatAt(bytes, at + 4 * k));
    return values;
}

// Puts a little-endian number together from its highest byte down, whatever the machine's own
// order: the bytes 40 01 00 00 (hex) give 320. The cast to unsigned char matters for bytes from
// 0x80 up, which a signed char would extend with ones over the bytes already gathered.
uint32_t uintAt(const std::string& bytes, size_t at)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | (unsigned char)bytes[at + size_t(i)];
    return v;
}

// A vector of the mesh as a file with that up axis holds it: y up turns (x, y, z) into (x, z, -y).
std::vector<float> inFile(const float* v, UpAxis up)
{
    // Both cases are rotations, not mirrorings, so the order of a triangle's corners still gives
    // the outward side and the tests expect the corners in the mesh's order. Negating a zero y
    // gives -0, which compares equal to 0, so comparisons with this vector do not see the sign of
    // a zero.
    if (up == UpAxis::Z) return {v[0], v[1], v[2]};
    return {v[0], v[2], -v[1]};
}

std::vector<float> concat(std::vector<float> a, const std::vector<float>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const UpAxis AXES[] = {UpAxis::Y, UpAxis::Z};
const char* axisName(UpAxis up) { return up == UpAxis::Y ? "y up" : "z up"; }

// Runs one writer on the arrays of the mesh as they are, without the weld of exportedMesh, so that
// record i of the file can be compared with vertex i of the mesh. A writer that returns false
// fails the test, but what it wrote so far is still returned.
template <typename Write> std::string written(const Icosphere& mesh, const Export::FileSettings& settings, Write write)
{
    Export::MeshArrays source(mesh);
    std::ostringstream out;
    EXPECT_TRUE(write(source, settings, out));
    return out.str();
}

// At level 1 a flat mesh has 20 * 4 = 80 triangles with three vertices of their own, 240 in all.
// Position, texture and normal lines are therefore equally many and one number serves for all
// three in a face corner.
TEST(ObjWriter, WritesEveryVertexInTheFilesAxesWithTFromTheBottomAndOneBasedFaces)
{
    const Icosphere mesh(1.0f, 1, false);
    for (UpAxis up : AXES) {
        SCOPED_TRACE(axisName(up));
        Export::FileSettings settings;
        settings.up = up;
        // The blank in the name checks that it reaches the file whole and unquoted, as the rest of
        // the line.
        settings.materialLibrary = "my sphere.mtl";
        settings.materialName = "world_map";
        const std::string text = written(mesh, settings, Export::writeObj);
        EXPECT_EQ(linesStartingWith(text, "mtllib "), std::vector<std::string>{"my sphere.mtl"});
        EXPECT_EQ(linesStartingWith(text, "usemtl "), std::vector<std::string>{"world_map"});

        const auto v = linesStartingWith(text, "v "), vt = linesStartingWith(text, "vt "), vn = linesStartingWith(text, "vn ");
        // These stop the test on a wrong count, since the loop below indexes the three lists by
        // the mesh's vertex number.
        ASSERT_EQ(v.size(), mesh.getVertexCount());
        ASSERT_EQ(vt.size(), mesh.getVertexCount());
        ASSERT_EQ(vn.size(), mesh.getVertexCount());
        for (unsigned int i = 0; i < mesh.getVertexCount(); ++i) {
            SCOPED_TRACE(i);
            const float* t = mesh.getTexCoords() + 2 * i;
            EXPECT_EQ(floatsOf(v[i]), inFile(mesh.getVertices() + 3 * i, up));
            EXPECT_EQ(floatsOf(vn[i]), inFile(mesh.getNormals() + 3 * i, up));
            // The expected value is computed in float and compared exactly, so the text must hold
            // enough digits to give back the same float.
            EXPECT_EQ(floatsOf(vt[i]), (std::vector<float>{t[0], 1.0f - t[1]}));
        }
        // The pole of the mesh is where the axis says, and written without a sign on its zeros.
        EXPECT_EQ(v[0], up == UpAxis::Y ? "0 1 0" : "0 0 1");

        const auto f = linesStartingWith(text, "f ");
        ASSERT_EQ(f.size(), mesh.getTriangleCount());
        EXPECT_EQ(f[0], "1/1/1 2/2/2 3/3/3");
        // The last of 80 triangles has the mesh's indices 237, 238 and 239, each written one
        // higher.
        EXPECT_EQ(f.back(), "238/238/238 239/239/239 240/240/240");
    }
    // Without a material library, no material is named.
    const std::string bare = written(mesh, Export::FileSettings(), Export::writeObj);
    // The prefixes have no trailing blank here, so a keyword written with no name after it would
    // be found too.
    EXPECT_TRUE(linesStartingWith(bare, "mtllib").empty());
    EXPECT_TRUE(linesStartingWith(bare, "usemtl").empty());
}

TEST(ObjWriter, MaterialNamesTheTexture)
{
    Export::FileSettings settings;
    settings.textureFile = "net.jpg";
    settings.materialName = "holiday_photo";
    std::ostringstream out;
    ASSERT_TRUE(Export::writeMtl(settings, out));
    EXPECT_EQ(linesStartingWith(out.str(), "newmtl "), std::vector<std::string>{"holiday_photo"});
    EXPECT_EQ(linesStartingWith(out.str(), "map_Kd "), std::vector<std::string>{"net.jpg"});
}

// Eight floats in the order of the mesh's interleaved record: position, normal, texture point.
// They make the 32-byte stride by which the PLY tests step through the vertices.
const char* const PLY_PROPERTIES =
    "property float x\nproperty float y\nproperty float z\n"
    "property float nx\nproperty float ny\nproperty float nz\n"
    "property float s\nproperty float t\n";

// Checks the header as one exact string and then uses its length as the offset of the data, so the
// two parts are tested from a single layout.
TEST(PlyWriter, BinaryRecordsAreTheMeshInTheFilesAxesWithTFromTheBottom)
{
    const Icosphere mesh(2.0f, 1, true);
    struct Case {
        UpAxis up;
        const char* textureFile;
        const char* comment;   // what the texture adds to the header
    };
    const Case cases[] = {
        {UpAxis::Z, "", ""},
        {UpAxis::Y, "", ""},
        {UpAxis::Y, "sphere.png", "comment TextureFile sphere.png\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(axisName(c.up)) + " texture '" + c.textureFile + "'");
        Export::FileSettings settings;
        settings.up = c.up;
        settings.textureFile = c.textureFile;
        const std::string bytes = written(mesh, settings, Export::writePly);
        const std::string header = std::string("ply\nformat binary_little_endian 1.0\n"
                                               "comment Icosphere: subdivision 1, smooth, radius 2, 80 triangles\n") +
                                   c.comment + "element vertex " + std::to_string(mesh.getVertexCount()) + "\n" +
                                   PLY_PROPERTIES + "element face 80\nproperty list uchar uint vertex_indices\nend_header\n";
        // The offsets below are counted from the end of the expected header, so a different header
        // ends the test here rather than giving a mismatch for each vertex.
        ASSERT_EQ(bytes.compare(0, header.size(), header), 0) << bytes.substr(0, header.size());
        // The faces start right after the vertex records of 8 * 4 = 32 bytes each.
        const size_t vertices = header.size(), faces = vertices + 32 * size_t(mesh.getVertexCount());
        // A face takes 13 bytes: one byte for the number of corners, then three 4-byte indices.
        // The exact size also shows that nothing follows the last face, and keeps the reads below
        // within the string.
        ASSERT_EQ(bytes.size(), faces + 13 * 80);

        for (unsigned int i = 0; i < mesh.getVertexCount(); ++i) {
            const float* record = mesh.getInterleavedVertices() + 8 * i;
            // Position and normal are turned to the file's axes separately, the texture point not
            // at all; only its t is counted from the other end.
            EXPECT_EQ(floatsAt(bytes, vertices + 32 * i, 8),
                      concat(concat(inFile(record, c.up), inFile(record + 3, c.up)), {record[6], 1.0f - record[7]}))
                << i;
        }
        for (size_t f = 0; f < 80; ++f) {
            EXPECT_EQ(bytes[faces + 13 * f], 3);
            for (size_t k = 0; k < 3; ++k)
                EXPECT_EQ(uintAt(bytes, faces + 13 * f + 1 + 4 * k), mesh.getIndices()[3 * f + k]);
        }
    }
}

// Writes the same mesh both ways and takes the binary file, tested above against the mesh, as the
// reference for the vertex values. The face indices are compared with the mesh itself.
TEST(PlyWriter, AsciiReadsBackAsTheBinaryValues)
{
    const Icosphere mesh(1.0f, 2, false);
    Export::FileSettings text, binary;
    text.ascii = true;
    const std::string t = written(mesh, text, Export::writePly), b = written(mesh, binary, Export::writePly);
    // Searching backwards from position 0 can match only at the start of the text, so this asks
    // whether the file begins with these lines.
    ASSERT_EQ(t.rfind("ply\nformat ascii 1.0\ncomment ", 0), 0u);
    // "end_header" and its line end are 11 characters; the data starts right after them in both
    // files.
    std::istringstream in(t.substr(t.find("end_header\n") + 11));
    const size_t records = b.find("end_header\n") + 11;
    for (unsigned int i = 0; i < mesh.getVertexCount(); ++i)
        for (size_t k = 0; k < 8; ++k) {
            std::string word;
            in >> word;
            // Exact equality again: the decimal text must read back as the very float in the
            // binary record. Float k of vertex i lies 32 * i + 4 * k bytes into the records.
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
    // Reading one more word must fail, or the file holds more than the header announced.
    EXPECT_FALSE(in >> rest) << rest;
}

// An STL file's facets: normal, then three corners, 12 floats each.
std::vector<std::array<float, 12>> stlFacets(const std::string& bytes, bool ascii)
{
    std::vector<std::array<float, 12>> facets;
    if (!ascii) {
        // The facet count follows the 80-byte header, and the first facet starts at byte 84.
        const uint32_t count = uintAt(bytes, 80);
        // A facet takes 50 bytes: 12 floats in 48 bytes and two more that must be zero. A mesh of
        // 320 triangles gives 84 + 50 * 320 = 16084 bytes.
        EXPECT_EQ(bytes.size(), 84 + 50 * size_t(count));
        // The second condition stops at the last whole facet, so a count too high for the file
        // shows as a failed check and a short list, not as a read past the end.
        for (size_t f = 0; f < count && 84 + 50 * (f + 1) <= bytes.size(); ++f) {
            std::array<float, 12> facet;
            for (size_t k = 0; k < 12; ++k) facet[k] = floatAt(bytes, 84 + 50 * f + 4 * k);
            EXPECT_EQ(bytes[84 + 50 * f + 48], 0);
            EXPECT_EQ(bytes[84 + 50 * f + 49], 0);
            facets.push_back(facet);
        }
        return facets;
    }
    std::istringstream in(bytes);
    std::string word, name;
    in >> word >> name;
    EXPECT_EQ(word + " " + name, "solid icosphere");
    // The loop ends by reading a word other than "facet" and leaves it in `word`, where the check
    // of the closing line expects "endsolid".
    while (in >> word && word == "facet") {
        std::array<float, 12> facet;
        std::string keyword;
        in >> keyword;
        EXPECT_EQ(keyword, "normal");
        for (int k = 0; k < 3; ++k) in >> facet[size_t(k)];
        in >> keyword >> word;
        EXPECT_EQ(keyword + " " + word, "outer loop");
        // Corners are numbered from 1 because places 0 to 2 hold the normal: corner 1 fills places
        // 3 to 5 and corner 3 places 9 to 11, the same layout as the binary branch gives.
        for (int corner = 1; corner <= 3; ++corner) {
            in >> keyword;
            EXPECT_EQ(keyword, "vertex");
            for (int k = 0; k < 3; ++k) in >> facet[size_t(3 * corner + k)];
        }
        in >> keyword >> word;
        EXPECT_EQ(keyword + " " + word, "endloop endfacet");
        facets.push_back(facet);
    }
    // The comma expression reads the name after "endsolid" and then yields it, so the closing line
    // is checked in one comparison.
    EXPECT_EQ(word + " " + (in >> name, name), "endsolid icosphere");
    return facets;
}

// Runs the eight combinations of shading, axis and encoding. The smooth mesh must give face
// normals too, since STL has one normal for a facet and no vertex normals.
TEST(StlWriter, FacetsAreTheTrianglesInTheFilesAxesWithOutwardFaceNormals)
{
    for (bool smooth : {false, true})
        for (UpAxis up : AXES)
            for (bool ascii : {false, true}) {
                SCOPED_TRACE(std::string(smooth ? "smooth " : "flat ") + axisName(up) + (ascii ? " ascii" : " binary"));
                const Icosphere mesh(1.5f, 2, smooth);
                Export::FileSettings settings;
                settings.up = up;
                settings.ascii = ascii;
                const std::string bytes = written(mesh, settings, Export::writeStl);
                if (!ascii) {
                    // Readers tell the kinds apart by the first word: a binary header must not start with it.
                    ASSERT_GE(bytes.size(), 84u);
                    EXPECT_NE(bytes.compare(0, 5, "solid"), 0);
                    std::string header = "Icosphere: subdivision 2, " + std::string(smooth ? "smooth" : "flat") +
                                         ", radius 1.5, 320 triangles";
                    // The text fills the fixed 80 bytes with blanks after it, so the header has
                    // neither a line end nor a zero byte.
                    header.resize(80, ' ');
                    EXPECT_EQ(bytes.substr(0, 80), header);
                }
                const auto facets = stlFacets(bytes, ascii);
                ASSERT_EQ(facets.size(), mesh.getTriangleCount());
                for (unsigned int f = 0; f < mesh.getTriangleCount(); ++f) {
                    SCOPED_TRACE(f);
                    const unsigned int* t = mesh.getIndices() + 3 * f;
                    const float* p[3] = {mesh.getVertices() + 3 * t[0], mesh.getVertices() + 3 * t[1],
                                         mesh.getVertices() + 3 * t[2]};
                    float n[3];
                    // The normal is computed from the mesh's corners in the mesh's axes and only
                    // then turned. As the comparison below is exact, a writer that rounds
                    // differently on the way would fail.
                    Icosphere::computeFaceNormal(p[0], p[1], p[2], n);
                    const std::vector<float> got(facets[f].begin(), facets[f].end());
                    EXPECT_EQ(got, concat(concat(concat(inFile(n, up), inFile(p[0], up)), inFile(p[1], up)), inFile(p[2], up)));
                    // Outward: the normal points the way of the facet's centre.
                    double dot = 0;
                    // The three corners are added but not divided by three: the sum points the
                    // same way as the centre, and only the sign of the product counts. The mesh
                    // lies around the origin, so outward is away from it.
                    for (int k = 0; k < 3; ++k) dot += double(got[size_t(k)]) * (got[size_t(3 + k)] + got[size_t(6 + k)] + got[size_t(9 + k)]);
                    EXPECT_GT(dot, 0);
                }
            }
}

// Walks through the file as a reader does: the 12-byte header, the JSON chunk, then the binary
// chunk, each offset derived from lengths read or checked before it.
TEST(GlbWriter, ChunksAlignedAndBinaryChunkHoldsRecordsIndicesAndPicture)
{
    const Icosphere mesh(1.5f, 2, true);
    const std::vector<unsigned char> jpeg = {0xFF, 0xD8, 0xFF, 1, 2, 3, 0xD9};  // an odd length, to be padded
    for (UpAxis up : AXES) {
        SCOPED_TRACE(axisName(up));
        Export::FileSettings settings;
        settings.up = up;
        settings.generator = "tool \"x\" 1.0";
        settings.materialName = "photo";
        settings.picture = jpeg.data();
        settings.pictureSize = jpeg.size();
        settings.pictureType = "image/jpeg";
        // Tied to the axis only so that both values occur in the two rounds; the JSON must then
        // hold 10497 for true and 33071 for false.
        settings.repeatS = up == UpAxis::Y;
        const std::string bytes = written(mesh, settings, Export::writeGlb);

        // The header takes 12 bytes and the two chunk headers 8 each, so a shorter file could not
        // hold even empty chunks.
        ASSERT_GE(bytes.size(), 28u);
        EXPECT_EQ(bytes.substr(0, 4), "glTF");
        EXPECT_EQ(uintAt(bytes, 4), 2u);
        EXPECT_EQ(uintAt(bytes, 8), bytes.size());
        const uint32_t jsonBytes = uintAt(bytes, 12);
        EXPECT_EQ(bytes.substr(16, 4), "JSON");
        // Chunks must start at multiples of four, so the JSON is padded inside its chunk and the
        // padding counts in the chunk's length.
        EXPECT_EQ(jsonBytes % 4, 0u);
        const std::string json = bytes.substr(20, jsonBytes);
        // The binary chunk begins after the 12-byte header, the JSON chunk's own 8 bytes and its
        // content.
        const size_t bin = 20 + jsonBytes;
        ASSERT_EQ(bytes.size() % 4, 0u);
        const uint32_t binBytes = uintAt(bytes, bin);
        // The length is given because the fourth character is a zero byte, at which the string
        // would otherwise end after "BIN".
        EXPECT_EQ(bytes.substr(bin + 4, 4), std::string("BIN\0", 4));
        EXPECT_EQ(bin + 8 + binBytes, bytes.size());

        // Records, indices and picture follow each other without gaps. Records of 32 bytes and
        // indices of 4 keep each part at a multiple of four.
        const size_t records = bin + 8, indices = records + mesh.getInterleavedVertexSize();
        const size_t picture = indices + mesh.getIndexSize();
        for (unsigned int i = 0; i < mesh.getVertexCount(); ++i) {
            const float* record = mesh.getInterleavedVertices() + 8 * i;
            // t as it is: glTF's origin is the picture's top-left corner, as the mesh's.
            ASSERT_EQ(floatsAt(bytes, records + 32 * i, 8),
                      concat(concat(inFile(record, up), inFile(record + 3, up)), {record[6], record[7]}))
                << i;
        }
        EXPECT_EQ(std::memcmp(&bytes[indices], mesh.getIndices(), mesh.getIndexSize()), 0);
        // The picture's 7 bytes are followed by a single zero that brings the chunk to a multiple
        // of four. Comparing to the end of the file shows that nothing else follows.
        EXPECT_EQ(bytes.substr(picture), std::string(jpeg.begin(), jpeg.end()) + std::string(1, '\0'));

        // The quotation marks in the generator's name must be escaped, or they would end the JSON
        // string early.
        EXPECT_NE(json.find("\"generator\":\"tool \\\"x\\\" 1.0\""), std::string::npos) << json;
        EXPECT_NE(json.find("\"materials\":[{\"name\":\"photo\""), std::string::npos) << json;
        EXPECT_NE(json.find("\"mimeType\":\"image/jpeg\""), std::string::npos) << json;
        EXPECT_NE(json.find(up == UpAxis::Y ? "\"wrapS\":10497" : "\"wrapS\":33071"), std::string::npos) << json;
        // The buffer's length ends with the last byte of the picture, so it is one less here than
        // the chunk's length, which includes the padding.
        EXPECT_NE(json.find("\"buffers\":[{\"byteLength\":" + std::to_string(picture + jpeg.size() - records) + "}]"),
                  std::string::npos) << json;
        // The bounds read back, in double precision, as exactly the extreme floats of the positions
        // in the file's axes.
        float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
        for (unsigned int i = 0; i < mesh.getVertexCount(); ++i) {
            const std::vector<float> p = inFile(mesh.getVertices() + 3 * i, up);
            for (size_t k = 0; k < 3; ++k) lo[k] = std::min(lo[k], p[k]), hi[k] = std::max(hi[k], p[k]);
        }
        // make_pair turns the arrays into pointers, so `expected` points into `lo` or `hi`, both
        // of which outlive the loop.
        for (const auto& [key, expected] : {std::make_pair("\"min\":[", lo), std::make_pair("\"max\":[", hi)}) {
            const char* p = json.c_str() + json.find(key) + std::strlen(key);
            for (int k = 0; k < 3; ++k) {
                char* end;
                // Parsed as double on purpose. A short decimal such as 0.1 reads back as the right
                // float, but as a double it differs from the value that float really has, and a
                // reader working in doubles would find positions outside the bounds.
                EXPECT_EQ(std::strtod(p, &end), double(expected[k])) << key << k;
                // Steps over the comma between two numbers.
                p = end + 1;
            }
        }
    }
}

TEST(RecordWeld, NumbersRepeatsAsTheirFirstCopyAndKeepsTheOrder)
{
    // Bit for bit: -0 and +0 are different records, as are the smallest differences.
    const float a[8] = {1, 2, 3, 0, 0, 1, 0.5f, 0.25f};
    float b[8], c[8];
    std::memcpy(b, a, sizeof a);
    // Equal to a[3] for ==, but different in its sign bit.
    b[3] = -0.0f;
    std::memcpy(c, a, sizeof a);
    // The next float above 0.25, the smallest change this field can have.
    c[7] = std::nextafter(0.25f, 1.0f);
    const float* sequence[] = {a, b, a, c, b, c, a};
    Export::RecordWeld weld(1);   // grows from a small table
    std::vector<uint32_t> numbers;
    for (const float* r : sequence) numbers.push_back(weld.add(r));
    // The first a, b and c get 0, 1 and 2 when they first come; a later copy gets the number of
    // its first one and adds no record.
    EXPECT_EQ(numbers, (std::vector<uint32_t>{0, 1, 0, 2, 1, 2, 0}));
    ASSERT_EQ(weld.size(), 3u);
    // Record n starts at float 8 * n, so b is at 8 and c at 16. Comparing bytes shows that the -0
    // of b was kept and not replaced by a's zero.
    EXPECT_EQ(std::memcmp(weld.records().data() + 8, b, sizeof b), 0);
    EXPECT_EQ(std::memcmp(weld.records().data() + 16, c, sizeof c), 0);
}

// Checks the weld from three sides: the count is that of the net's points, no two records left are
// equal, and each triangle corner still leads to the same record as before.
TEST(Weld, SmoothMeshesKeepOneVertexForEachPointOfTheNet)
{
    for (int level = 0; level <= 7; ++level) {
        SCOPED_TRACE(level);
        const Icosphere mesh(1.0f, level, true);
        const Export::MeshArrays welded = Export::exportedMesh(mesh);
        const Export::MeshInfo& info = welded.info();
        // One vertex for each texture point of the net, as the manual page says: the class's 10605
        // at level 5 and 41769 at level 6 come down to 10593 and 41665.
        const uint64_t points = (uint64_t(10) << (2 * level)) + (uint64_t(11) << level) + 1;
        EXPECT_EQ(info.vertexCount, points);
        if (level == 5) {
            EXPECT_EQ(mesh.getVertexCount(), 10605u);
        }
        ASSERT_EQ(info.triangleCount, mesh.getTriangleCount());
        EXPECT_FALSE(info.ownVertices);

        // Every triangle is the same, record for record, and no two records of the file are equal.
        std::set<std::array<float, 8>> distinct;
        // The set compares floats by value, so it is stricter than the bitwise weld: two records
        // that differ only in the sign of a zero would count as one and fail the check below.
        for (uint64_t i = 0; i < info.vertexCount; ++i) {
            std::array<float, 8> r;
            std::memcpy(r.data(), welded.records() + 8 * i, sizeof r);
            distinct.insert(r);
        }
        EXPECT_EQ(distinct.size(), info.vertexCount);
        // Corner i keeps its place and only its vertex number may change, so the records behind
        // the old and new numbers are compared over their full 32 bytes.
        for (unsigned int i = 0; i < mesh.getIndexCount(); ++i)
            ASSERT_EQ(std::memcmp(welded.records() + 8 * size_t(welded.indices()[i]),
                                  mesh.getInterleavedVertices() + 8 * size_t(mesh.getIndices()[i]), 32), 0) << i;
    }
    // Flat meshes have no repeats to merge and keep the class's arrays.
    const Icosphere flat(1.0f, 3, false);
    const Export::MeshArrays same = Export::exportedMesh(flat);
    // The same pointer, not just equal contents: the flat mesh's records are used in place, so the
    // mesh must live as long as `same`.
    EXPECT_EQ(same.records(), flat.getInterleavedVertices());
    EXPECT_TRUE(same.info().ownVertices);
}

using Writer = std::function<bool(const Export::MeshSource&, const Export::FileSettings&, std::ostream&)>;
// One writer together with the setting that picks its encoding. The name labels failures, and the
// streaming test also looks for "stl" in it to choose how the mesh is streamed, so renaming an
// entry can change what is tested.
struct WriterCase {
    const char* name;
    Writer write;
    bool ascii;
};
const WriterCase WRITERS[] = {
    {"obj", Export::writeObj, false}, {"ply", Export::writePly, false}, {"ascii ply", Export::writePly, true},
    {"stl", Export::writeStl, false}, {"ascii stl", Export::writeStl, true}, {"glb", Export::writeGlb, false},
};

// The mesh in memory serves as the reference. A stream has to agree with it in the order of
// vertices and triangles and in the last bit of each float, as one different bit changes the file.
TEST(StreamedMesh, WritesTheFilesOfTheMeshBuiltInMemoryByteForByte)
{
    // Not a real picture, only bytes to embed. A length of 33 is no multiple of four, so the
    // padding after the picture is compared as well.
    const std::vector<unsigned char> png(33, 9);
    struct Kind {
        bool smooth, equirect;
    };
    // Levels 0 to 6, then frequencies (as negative numbers).
    const int sizes[] = {0, 1, 2, 3, 4, 5, 6, -1, -5, -7, -40};
    // A smooth mesh with the longitude map is built in memory: its vertices need the whole mesh.
    for (const Kind kind : {Kind{false, false}, Kind{true, false}, Kind{false, true}})
        for (const int size : sizes) {
            // Splits the signed size into two numbers of which at most one is above zero: 3 gives
            // level 3 and frequency 0, -5 gives level 0 and frequency 5. A frequency of 0 then
            // means that the level counts.
            const int level = std::max(size, 0), frequency = -std::min(size, 0);
            // For a negative odd size the remainder is -1, which still counts as true, so -5 gets
            // 0.75 and -40 gets 3.
            const float radius = size % 2 ? 0.75f : 3.0f;
            const Icosphere built = frequency ? Icosphere::withFrequency(radius, frequency, kind.smooth)
                                              : Icosphere(radius, level, kind.smooth);
            const Export::MeshArrays inMemory = Export::exportedMesh(built, kind.equirect);
            for (const WriterCase& w : WRITERS) {
                SCOPED_TRACE(std::string(w.name) + (kind.smooth ? " smooth" : " flat") + (kind.equirect ? " equirect" : "") +
                             (frequency ? " frequency " + std::to_string(frequency) : " level " + std::to_string(level)));
                Export::FileSettings settings;
                settings.ascii = w.ascii;
                settings.materialLibrary = "sphere.mtl";
                settings.picture = png.data();
                settings.pictureSize = png.size();
                std::ostringstream expected, streamed;
                ASSERT_TRUE(w.write(inMemory, settings, expected));
                // STL keeps no vertex of its own, so its smooth stream is not welded.
                const bool stl = std::string(w.name).find("stl") != std::string::npos;
                if (kind.smooth) {
                    const Export::SmoothStream stream = frequency ? Export::SmoothStream(radius, Export::Frequency{frequency})
                                                                  : Export::SmoothStream(radius, level, !stl);
                    // The stream must know its count before a vertex is read, because headers
                    // state it. Without the weld that is the class's own count, with it the count
                    // of the exported mesh.
                    EXPECT_EQ(stream.info().vertexCount, stl ? built.getVertexCount() : inMemory.info().vertexCount);
                    ASSERT_TRUE(w.write(stream, settings, streamed));
                } else {
                    const Export::FlatStream stream = frequency
                                                          ? Export::FlatStream(radius, Export::Frequency{frequency}, kind.equirect)
                                                          : Export::FlatStream(radius, level, kind.equirect);
                    ASSERT_TRUE(w.write(stream, settings, streamed));
                }
                // The size is checked first, since it gives a readable message. The contents are
                // compared inside EXPECT_TRUE so that a failure does not print two whole files.
                ASSERT_EQ(streamed.str().size(), expected.str().size());
                EXPECT_TRUE(streamed.str() == expected.str());
                if (kind.smooth && stl) {
                    // The exporter's smooth STL: the triangles as facets of their own.
                    std::ostringstream facets;
                    ASSERT_TRUE(w.write(frequency ? Export::FlatStream::smoothFacets(radius, Export::Frequency{frequency})
                                                  : Export::FlatStream::smoothFacets(radius, level),
                                        settings, facets));
                    EXPECT_TRUE(facets.str() == expected.str());
                }
            }
        }
}

// Takes `room` bytes, then fails like a full disk.
class FullDisk : public std::streambuf {
public:
    // The argument is the number of bytes accepted in all, over any number of writes.
    explicit FullDisk(size_t bytes) : room(bytes) {}

protected:
    // Takes what still fits and returns that count. A count below n makes the ostream set its bad
    // bit, which is how a writer learns of the failure. The characters are never looked at, and
    // `room` cannot drop below zero because no more than `room` is taken.
    std::streamsize xsputn(const char*, std::streamsize n) override
    {
        const std::streamsize taken = std::min<std::streamsize>(n, std::streamsize(room));
        room -= size_t(taken);
        return taken;
    }
    // The buffer has no put area, so a single character comes here. The null pointer is harmless
    // because xsputn ignores it; one byte taken means success, none gives end of file.
    int_type overflow(int_type c) override { return xsputn(nullptr, 1) == 1 ? c : traits_type::eof(); }

private:
    size_t room;
};

TEST(MeshWriters, ReportAStreamThatFails)
{
    // A small mesh in one batch a section, and a large one whose sections run in several threads
    // when the stream fails under them.
    const Icosphere small(1.0f, 3, false);
    // 20 * 4^7 = 327680 triangles with 983040 vertices, made while they are read and not held in
    // memory.
    const Export::FlatStream large(1.0f, 7);
    const std::vector<unsigned char> png(100, 7);
    struct Room {
        const Export::MeshSource* mesh;
        size_t bytes;   // all below the file's size
    };
    const Export::MeshArrays smallMesh(small);
    // A room as large as the file would let the write succeed. In binary STL the small mesh takes
    // 84 + 50 * 1280 = 64084 bytes, above 50000, and the large one 16384084, above the 12582912 of
    // 12 << 20. Rooms 0 and 10 fail within the first bytes, the others further on.
    const Room rooms[] = {{&smallMesh, 0}, {&smallMesh, 10}, {&smallMesh, 5000}, {&smallMesh, 50000},
                          {&large, 3 << 20}, {&large, 12 << 20}};
    for (const WriterCase& w : WRITERS)
        for (const Room& room : rooms) {
            SCOPED_TRACE(std::string(w.name) + " room " + std::to_string(room.bytes));
            Export::FileSettings settings;
            settings.ascii = w.ascii;
            settings.picture = png.data();
            settings.pictureSize = png.size();
            FullDisk disk(room.bytes);
            std::ostream out(&disk);
            EXPECT_FALSE(w.write(*room.mesh, settings, out));
        }
}

// A mesh whose reading fails, as a generator that runs out of memory does, after some batches.
class FailingSource : public Export::MeshSource {
public:
    explicit FailingSource(const Export::MeshSource& inner, uint64_t failAt) : mesh(inner), at(failAt) {}
    const Export::MeshInfo& info() const override { return mesh.info(); }
    void vertices(uint64_t first, size_t count, float* out) const override
    {
        // Refuses a batch that reaches past vertex `at` before anything is written to `out`. With
        // 0 the first batch that asks for a vertex fails; a batch ending exactly at `at` still
        // succeeds.
        if (first + count > at) throw std::bad_alloc();
        mesh.vertices(first, count, out);
    }
    void triangles(uint64_t first, size_t count, uint32_t* out) const override { mesh.triangles(first, count, out); }

private:
    const Export::MeshSource& mesh;
    uint64_t at;
};

TEST(MeshWriters, PassOnAFailureToReadTheMeshOnceEveryThreadHasStopped)
{
    const Export::FlatStream large(1.0f, 7);
    // The second value is 983040 / 2 = 491520, so batches before it succeed and the failure comes
    // in the middle of the work.
    for (const WriterCase& w : WRITERS)
        for (uint64_t at : {uint64_t(0), large.info().vertexCount / 2}) {
            SCOPED_TRACE(std::string(w.name) + " failing at " + std::to_string(at));
            const FailingSource failing(large, at);
            Export::FileSettings settings;
            settings.ascii = w.ascii;
            std::ostringstream out;
            // The exception must reach the caller with its type, not turn into a false return as a
            // failing stream does. An exception that left a worker thread would end the whole
            // program instead.
            EXPECT_THROW(w.write(failing, settings, out), std::bad_alloc);
        }
}

// Takes every byte and keeps none.
class Discard : public std::streambuf {
protected:
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
    // not_eof turns the end-of-file value into another one, so a single character can never be
    // reported as a failure.
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
};

TEST(MeshWriters, PassOnAnAllocationRefusedAnywhereOnceEveryThreadHasStopped)
{
#ifdef ICOSPHERE_NO_FAILING_ALLOCATOR
    GTEST_SKIP() << "no allocation can be refused in this build";
#else
    // Large enough for several batches a section in several threads, and chunks handed over.
    const Export::FlatStream large(1.0f, 5);
    for (const WriterCase& w : WRITERS) {
        SCOPED_TRACE(w.name);
        Export::FileSettings settings;
        settings.ascii = w.ascii;
        bool written = false;
        long granted = 0;
        // Each round allows one allocation more than the last, starting from none, so the refusal
        // moves through the writer's allocations until a run gets through without one. The limit
        // of 5000 ends the loop if no run ever does.
        for (; !written && granted < 5000; ++granted) {
            Discard discard;
            std::ostream out(&discard);
            bool refused = false;
            // Set only after the stream and the settings exist, so that their allocations do not
            // use up the count.
            testsupport::allocationsLeft = granted;
            try {
                written = w.write(large, settings, out);
            } catch (const std::bad_alloc&) {
                refused = true;
            }
            // Put back before the assertion and the next round, which may allocate themselves.
            testsupport::allocationsLeft = -1;
            // A run has to end in success or in bad_alloc. A writer that returned false would have
            // taken the refusal for a failing stream.
            ASSERT_TRUE(written || refused) << "granted " << granted;
        }
        EXPECT_TRUE(written) << "still refused after " << granted << " allocations";
    }
#endif
}

// A mesh that only states its counts: too large for some formats' fields.
class Oversized : public Export::MeshSource {
public:
    Oversized(uint64_t vertices, uint64_t triangles)
    {
        meshInfo.vertexCount = vertices;
        meshInfo.triangleCount = triangles;
    }
    const Export::MeshInfo& info() const override { return meshInfo; }
    void vertices(uint64_t, size_t, float*) const override { ADD_FAILURE() << "read"; }
    void triangles(uint64_t, size_t, uint32_t*) const override { ADD_FAILURE() << "read"; }

private:
    Export::MeshInfo meshInfo;
};

TEST(MeshWriters, RefuseAMeshTheirFieldsCannotCountBeforeReadingIt)
{
    struct Case {
        const char* name;
        Writer write;
        bool ascii;
        uint64_t vertices, triangles;
    };
    // Each case is just past a 32-bit field: 1 << 32 is one more than the field's largest value
    // and would be stored as 0. For GLB, 1 << 27 vertices of 32 bytes are 1 << 32 bytes, so the
    // records alone exceed the length in the file's header.
    const Case cases[] = {
        {"ply: vertex numbers past 32 bits", Export::writePly, false, uint64_t(1) << 32, 1},
        {"stl: facet count past 32 bits", Export::writeStl, false, 3, uint64_t(1) << 32},
        {"glb: file length past 32 bits", Export::writeGlb, false, uint64_t(1) << 27, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Oversized mesh(c.vertices, c.triangles);
        Export::FileSettings settings;
        settings.ascii = c.ascii;
        std::ostringstream out;
        EXPECT_FALSE(c.write(mesh, settings, out));
        // The stream is marked as failed too, so a caller who looks only at the stream does not
        // take the empty output for a file.
        EXPECT_TRUE(out.fail());
    }
}

// Compares one point of each face in pictures of other sizes with the same point at the net's own
// size, then checks that the 20 colours differ.
TEST(IcosahedronNet, FacesKeepTheirColoursAtEverySize)
{
    // A width or height of zero or less gives an empty picture.
    EXPECT_TRUE(drawIcosahedronNet(0, 10).empty());
    EXPECT_TRUE(drawIcosahedronNet(10, -1).empty());

    // Flat, so each face has three texture points of its own and those of face f start at float 6
    // * f.
    const Icosphere icosahedron(1.0f, 0, false);
    const std::vector<unsigned char> full = drawIcosahedronNet(ICOSAHEDRON_NET_WIDTH, ICOSAHEDRON_NET_HEIGHT);
    ASSERT_EQ(full.size(), size_t(ICOSAHEDRON_NET_WIDTH) * ICOSAHEDRON_NET_HEIGHT * 3);
    for (int width : {1024, 300}) {
        const int height = width / 2;
        const std::vector<unsigned char> small = drawIcosahedronNet(width, height);
        ASSERT_EQ(small.size(), size_t(width) * size_t(height) * 3);
        // Picks the pixel that contains (s, t), with row 0 at t = 0 and three bytes a pixel. For
        // 1024 by 512, (0.5, 0.99) is column 512 of row 506, at byte (506 * 1024 + 512) * 3. Both
        // s and t must be below 1, or the place runs into the next row or past the end.
        auto pixel = [](const std::vector<unsigned char>& p, int w, int h, double s, double t) {
            const size_t at = (size_t(t * h) * size_t(w) + size_t(s * w)) * 3;
            return std::vector<unsigned char>(p.begin() + long(at), p.begin() + long(at) + 3);
        };
        std::vector<std::vector<unsigned char>> colours;
        for (unsigned int f = 0; f < 20; ++f) {
            // Halfway from the face's centre to its first corner: clear of the number and the outline.
            const float* t = icosahedron.getTexCoords() + 6 * f;
            // The centre is the sum of the corners over 3, and the point halfway to the first
            // corner is half of each: sum / 6 + corner / 2. `u` is the t of that point.
            const double s = (t[0] + t[2] + t[4]) / 6 + t[0] / 2, u = (t[1] + t[3] + t[5]) / 6 + t[1] / 2;
            SCOPED_TRACE(f);
            EXPECT_EQ(pixel(small, width, height, s, u), pixel(full, ICOSAHEDRON_NET_WIDTH, ICOSAHEDRON_NET_HEIGHT, s, u));
            colours.push_back(pixel(full, ICOSAHEDRON_NET_WIDTH, ICOSAHEDRON_NET_HEIGHT, s, u));
        }
        // Below the net (t above 3T) lies the background.
        EXPECT_EQ(pixel(small, width, height, 0.5, 0.99), (std::vector<unsigned char>{236, 236, 236}));
        std::sort(colours.begin(), colours.end());
        // unique drops only neighbours that are equal, so the colours are sorted first. It returns
        // the old end exactly when it dropped none.
        EXPECT_EQ(std::unique(colours.begin(), colours.end()), colours.end()) << "two faces share a colour";
    }
}

// The faces are drawn a run of pixels at a time; each pixel must still be what the rule for one
// pixel says: a face's colour where its centre lies inside all three edges, the outline where it
// lies within the outline's width of one, the background elsewhere (digits aside, drawn on top).
TEST(IcosahedronNet, EveryPixelIsWhereItsCentreLies)
{
    const Icosphere icosahedron(1.0f, 0, false);
    const std::vector<unsigned char> full = drawIcosahedronNet(ICOSAHEDRON_NET_WIDTH, ICOSAHEDRON_NET_HEIGHT);
    // The sizes include a picture of a few pixels, where faces are hardly wider than their
    // outline, and shapes other than two to one, which stretch the faces.
    for (const auto& size : {std::array<int, 2>{7, 3}, {100, 37}, {333, 171}, {300, 300}, {ICOSAHEDRON_NET_WIDTH, ICOSAHEDRON_NET_HEIGHT}}) {
        const int w = size[0], h = size[1];
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        const std::vector<unsigned char> picture = drawIcosahedronNet(w, h);
        // The outline is 3 pixels at the net's own width and scales with the width alone, even
        // where the height scales differently.
        const double outline = 3.0 * w / ICOSAHEDRON_NET_WIDTH;
        std::vector<int> expected(size_t(w) * size_t(h), -1);   // face, 20 for the outline, -1 the background
        const float* t = icosahedron.getTexCoords();
        const unsigned int* index = icosahedron.getIndices();
        for (int f = 0; f < 20; ++f) {
            double x[3], y[3];
            // `index` moves on through all 60 corners over the 20 faces and is not set back.
            // Corners are in pixels, not rounded.
            for (int k = 0; k < 3; ++k, ++index) x[k] = t[2 * *index] * double(w), y[k] = t[2 * *index + 1] * double(h);
            const double cx = (x[0] + x[1] + x[2]) / 3, cy = (y[0] + y[1] + y[2]) / 3;
            // Only the pixels in the rectangle around the face are tried, rounded outwards and cut
            // to the picture, since those outside it cannot lie in the face.
            const int x0 = std::max(0, int(std::floor(std::min({x[0], x[1], x[2]}))));
            const int x1 = std::min(w - 1, int(std::ceil(std::max({x[0], x[1], x[2]}))));
            const int y0 = std::max(0, int(std::floor(std::min({y[0], y[1], y[2]}))));
            const int y1 = std::min(h - 1, int(std::ceil(std::max({y[0], y[1], y[2]}))));
            for (int py = y0; py <= y1; ++py)
                for (int px = x0; px <= x1; ++px) {
                    double nearest = 1e30;
                    for (int k = 0; k < 3; ++k) {
                        const int n = (k + 1) % 3;
                        const double length = std::hypot(x[n] - x[k], y[n] - y[k]);
                        // Tells on which side of the edge the face's centre lies. Turning the sign
                        // where it is negative makes distances positive inside, whichever way
                        // round the corners go.
                        const bool flip = (x[n] - x[k]) * (cy - y[k]) - (y[n] - y[k]) * (cx - x[k]) < 0;
                        // The signed distance of the pixel's centre from the line through the
                        // edge, in pixels. For an edge from (0, 0) to (10, 0) and a face centre at
                        // (5, 4), the pixel in row 2 gives 10 * 2.5 / 10 = 2.5, positive as it
                        // lies on the centre's side.
                        const double d = ((x[n] - x[k]) * (py + 0.5 - y[k]) - (y[n] - y[k]) * (px + 0.5 - x[k])) / length;
                        nearest = std::min(nearest, flip ? -d : d);
                    }
                    // The smallest of the three distances decides: below zero the pixel is outside
                    // some edge and keeps what it had. A centre exactly on an edge shared by two
                    // faces has distance 0 and becomes outline from either, so their order does
                    // not matter there.
                    if (nearest >= 0) expected[size_t(py) * size_t(w) + size_t(px)] = nearest < outline ? 20 : f;
                }
        }
        // Each face's colour as the template has it, halfway from its centre to its first corner.
        std::vector<std::array<unsigned char, 3>> colours(20);
        for (int f = 0; f < 20; ++f) {
            const float* c = t + 6 * f;
            const double s = (c[0] + c[2] + c[4]) / 6 + c[0] / 2, u = (c[1] + c[3] + c[5]) / 6 + c[1] / 2;
            // The row is cut to a whole number before it is multiplied by the width; otherwise its
            // fraction would shift the column.
            const size_t at = (size_t(u * ICOSAHEDRON_NET_HEIGHT) * ICOSAHEDRON_NET_WIDTH + size_t(s * ICOSAHEDRON_NET_WIDTH)) * 3;
            colours[size_t(f)] = {full[at], full[at + 1], full[at + 2]};
        }
        int wrong = 0;
        for (size_t i = 0; i < expected.size(); ++i) {
            const std::array<unsigned char, 3> rgb = {picture[3 * i], picture[3 * i + 1], picture[3 * i + 2]};
            // Digits are recognised by their colour alone and left out, as `expected` knows
            // nothing of where they are drawn.
            if (rgb == std::array<unsigned char, 3>{24, 24, 24}) continue;   // a digit
            const std::array<unsigned char, 3> want = expected[i] < 0    ? std::array<unsigned char, 3>{236, 236, 236}
                                                      : expected[i] == 20 ? std::array<unsigned char, 3>{250, 250, 250}
                                                                          : colours[size_t(expected[i])];
            // Counts each wrong pixel but reports only the first three by column and row, so that
            // a shifted edge does not flood the output.
            if (rgb != want && ++wrong <= 3) ADD_FAILURE() << "pixel " << i % size_t(w) << ", " << i / size_t(w);
        }
        EXPECT_EQ(wrong, 0);
    }
}

}  // namespace
