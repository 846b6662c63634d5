// icosphere-export run as a user runs it, its files judged by outside tools: assimp reads every
// format, the Khronos glTF validator finds nothing wrong in the glb files, and the mesh read back
// from PLY is closed and encloses the sphere's volume. Bad options and unwritable targets exit
// with one line on standard error and leave no file behind.
#include "tests/export/ExportProcess.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <utility>

#include <sys/stat.h>

namespace {

using namespace exporttest;
using testsupport::fileBytes;
using testsupport::TempDir;

unsigned int facesAt(int level) { return 20u << (2 * level); }

struct Variant {
    const char* file;   // name, its extension choosing the format
    const char* extra;  // one more option, or ""
};
const Variant FORMATS[] = {{"sphere.obj", ""}, {"sphere.ply", ""}, {"ascii.ply", "--ascii"}, {"sphere.glb", ""}};
const int LEVELS[] = {0, 2, 4};
const char* const SHADINGS[] = {"--flat", "--smooth"};

Args exportArgs(const std::string& path, int level, const char* shading, const char* extra)
{
    Args a = {"--output", path, "--level", std::to_string(level), shading};
    if (*extra) a.push_back(extra);
    return a;
}

TEST(ExportJudges, AssimpReadsEveryFormatWithAllFaces)
{
    for (const Variant& v : FORMATS)
        for (int level : LEVELS)
            for (const char* shading : SHADINGS) {
                SCOPED_TRACE(std::string(v.file) + " level " + std::to_string(level) + " " + shading);
                TempDir dir;
                const std::string path = dir.path(v.file);
                const Result written = exportSphere(exportArgs(path, level, shading, v.extra));
                ASSERT_EQ(written.code, 0) << written.err;
                EXPECT_EQ(written.err, "");

                const Result info = run({"assimp", "info", path});
                ASSERT_EQ(info.code, 0) << info.out << info.err;
                const size_t at = info.out.find("Faces:");
                ASSERT_NE(at, std::string::npos) << info.out;
                EXPECT_EQ(std::stoul(info.out.substr(at + 6)), facesAt(level));
            }
}

TEST(ExportJudges, GltfValidatorFindsNoErrorsOrWarnings)
{
    const std::string validator = GLTF_VALIDATOR_DIR;
    ASSERT_TRUE(std::filesystem::exists(validator + "/package.json"))
        << "the glTF validator is not installed in " << validator << "; scripts/test installs it with npm";
    TempDir dir;
    Args files;
    for (int level : LEVELS)
        for (const char* shading : SHADINGS) {
            files.push_back(dir.path("l" + std::to_string(level) + shading + ".glb"));
            const Result r = exportSphere(exportArgs(files.back(), level, shading, ""));
            ASSERT_EQ(r.code, 0) << r.err;
        }
    // Another radius, a small net and a JPEG texture re-encoded as PNG.
    files.push_back(dir.path("radius.glb"));
    ASSERT_EQ(exportSphere({"--output", files.back(), "--radius", "2.5", "--level", "1", "--texture-size", "64"}).code, 0);
    files.push_back(dir.path("jpeg.glb"));
    ASSERT_EQ(exportSphere({"--output", files.back(), "--texture", TEST_DATA_DIR "/pictures/baseline.jpg"}).code, 0);

    Args node = {"node", TEST_EXPORT_DIR "/validate_gltf.js", validator};
    node.insert(node.end(), files.begin(), files.end());
    const Result report = run(node);
    ASSERT_EQ(report.code, 0) << report.out << report.err;
    std::istringstream lines(report.out);
    size_t judged = 0;
    for (std::string file; lines >> file;) {
        int errors = -1, warnings = -1;
        lines >> errors >> warnings;
        EXPECT_EQ(errors, 0) << file << "\n" << report.out;
        EXPECT_EQ(warnings, 0) << file << "\n" << report.out;
        ++judged;
        std::string rest;
        std::getline(lines, rest);
        while (lines.peek() == ' ') std::getline(lines, rest);  // the issues, already shown on failure
    }
    EXPECT_EQ(judged, files.size()) << report.out;
}

// A binary PLY as the exporter writes it: positions and triangles.
struct Mesh {
    std::vector<std::array<float, 3>> positions;
    std::vector<std::array<uint32_t, 3>> triangles;
};

Mesh readPly(const std::string& path)
{
    const std::string bytes = fileBytes(path);
    const size_t body = bytes.find("end_header\n") + 11;
    std::istringstream header(bytes.substr(0, body));
    size_t vertices = 0, faces = 0;
    for (std::string line; std::getline(header, line);) {
        if (line.rfind("element vertex ", 0) == 0) vertices = std::stoul(line.substr(15));
        if (line.rfind("element face ", 0) == 0) faces = std::stoul(line.substr(13));
    }
    const size_t RECORD = 32, FACE = 13;
    EXPECT_EQ(bytes.size(), body + vertices * RECORD + faces * FACE);
    Mesh m;
    m.positions.resize(vertices);
    m.triangles.resize(faces);
    if (bytes.size() != body + vertices * RECORD + faces * FACE) return m;
    for (size_t i = 0; i < vertices; ++i) std::memcpy(m.positions[i].data(), &bytes[body + i * RECORD], 12);
    for (size_t f = 0; f < faces; ++f) {
        const char* p = &bytes[body + vertices * RECORD + f * FACE];
        EXPECT_EQ(p[0], 3);
        std::memcpy(m.triangles[f].data(), p + 1, 12);
    }
    return m;
}

TEST(ExportJudges, WeldedMeshIsClosedAndEnclosesTheSphere)
{
    const float PI = 3.14159265f;
    for (const char* shading : SHADINGS)
        for (int level : {0, 1, 2, 3, 4})
            for (float radius : {1.0f, 2.5f}) {
                SCOPED_TRACE(std::string(shading) + " level " + std::to_string(level) + " radius " + std::to_string(radius));
                TempDir dir;
                const std::string path = dir.path("sphere.ply");
                ASSERT_EQ(exportSphere({"--output", path, "--level", std::to_string(level), shading, "--radius",
                                        std::to_string(radius)}).code, 0);
                const Mesh m = readPly(path);
                ASSERT_EQ(m.triangles.size(), facesAt(level));

                // Weld by position: the texture seams and the flat build's own corners become one vertex.
                std::map<std::array<float, 3>, uint32_t> welded;
                std::vector<uint32_t> weldedIndex;
                for (const auto& p : m.positions) weldedIndex.push_back(welded.emplace(p, uint32_t(welded.size())).first->second);

                // Closed and consistently wound: every directed edge once, and its reverse once.
                std::map<std::pair<uint32_t, uint32_t>, int> edges;
                double volume = 0;
                for (const auto& t : m.triangles) {
                    for (int k = 0; k < 3; ++k) {
                        ASSERT_LT(t[size_t(k)], m.positions.size());
                        ++edges[{weldedIndex[t[size_t(k)]], weldedIndex[t[size_t((k + 1) % 3)]]}];
                    }
                    const auto& a = m.positions[t[0]];
                    const auto& b = m.positions[t[1]];
                    const auto& c = m.positions[t[2]];
                    volume += (double(a[0]) * (double(b[1]) * c[2] - double(b[2]) * c[1]) -
                               double(a[1]) * (double(b[0]) * c[2] - double(b[2]) * c[0]) +
                               double(a[2]) * (double(b[0]) * c[1] - double(b[1]) * c[0])) / 6;
                }
                size_t open = 0;
                for (const auto& [edge, count] : edges)
                    if (count != 1 || edges.count({edge.second, edge.first}) != 1) ++open;
                EXPECT_EQ(open, 0u);
                // A sphere's topology: V - E + F = 2.
                EXPECT_EQ(long(welded.size()) - long(edges.size() / 2) + long(m.triangles.size()), 2);
                // Outward winding gives a positive volume, between the icosahedron's and the sphere's.
                const double r3 = double(radius) * radius * radius;
                EXPECT_GT(volume, 2.53 * r3);
                EXPECT_LT(volume, 4.0 / 3.0 * PI * r3);
            }
}

struct BadCase {
    const char* name;
    Args options;  // after --output <folder>/sphere.glb unless they name their own
};

TEST(ExportCommand, BadOptionsExitTwoWithOneLineAndNoFile)
{
    const BadCase cases[] = {
        {"level not a number", {"--level", "abc"}},
        {"level below 0", {"--level", "-1"}},
        {"level above 10", {"--level", "11"}},
        {"level with a fraction", {"--level", "2.5"}},
        {"level without a value", {"--level"}},
        {"radius 0", {"--radius", "0"}},
        {"radius NaN", {"--radius", "nan"}},
        {"radius negative", {"--radius", "-1"}},
        {"radius beyond float", {"--radius", "1e39"}},
        {"radius infinite", {"--radius=inf"}},
        {"unknown format", {"--format", "stl"}},
        {"unknown option", {"--colour", "red"}},
        {"texture size 1", {"--texture-size", "1"}},
        {"ascii with glb", {"--ascii"}},
        {"flat and smooth", {"--flat", "--smooth"}},
        {"stray argument", {"sphere"}},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        Args options = {"--output", dir.path("sphere.glb")};
        options.insert(options.end(), c.options.begin(), c.options.end());
        const Result r = exportSphere(options);
        EXPECT_EQ(r.code, 2);
        EXPECT_EQ(lineCount(r.err), 1u) << r.err;
        EXPECT_NE(r.err.find("--help"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(filesIn(dir.path()).empty());
    }
    // Where the format comes from the name alone.
    for (const Args& options : {Args{"--output", "sphere.stl"}, Args{"--output", "sphere"}, Args{"--level", "2"}}) {
        TempDir dir;
        Args args = {"/bin/sh", "-c", "cd \"$0\" && exec \"$@\"", dir.path(), ICOSPHERE_EXPORT};
        args.insert(args.end(), options.begin(), options.end());
        const Result r = run(args);
        EXPECT_EQ(r.code, 2) << options[0] << " " << options[1];
        EXPECT_EQ(lineCount(r.err), 1u) << r.err;
        EXPECT_TRUE(filesIn(dir.path()).empty());
    }
}

TEST(ExportCommand, MissingFolderExitsOneWithOneLine)
{
    TempDir dir;
    for (const char* name : {"sphere.glb", "sphere.obj", "sphere.ply"}) {
        const Result r = exportSphere({"--output", dir.path("missing/") + name});
        EXPECT_EQ(r.code, 1) << name;
        EXPECT_EQ(lineCount(r.err), 1u) << r.err;
        EXPECT_NE(r.err.find("missing"), std::string::npos) << r.err;
    }
    EXPECT_TRUE(filesIn(dir.path()).empty());
}

TEST(ExportCommand, UnwritableFolderExitsOneWithOneLineAndNoFile)
{
    TempDir dir;
    const std::string target = dir.path("locked");
    ASSERT_EQ(mkdir(target.c_str(), 0555), 0);
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    ASSERT_EQ(chmod(target.c_str(), 0555), 0);
    for (const char* name : {"sphere.glb", "sphere.obj", "sphere.ply"}) {
        Args args;
        // Root writes anywhere: the program then runs as the unprivileged user "nobody".
        if (geteuid() == 0) args = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
        args.insert(args.end(), {ICOSPHERE_EXPORT, "--output", target + "/" + name});
        const Result r = run(args);
        EXPECT_EQ(r.code, 1) << name << ": " << r.err;
        EXPECT_EQ(lineCount(r.err), 1u) << r.err;
        EXPECT_NE(r.err.find("Permission denied"), std::string::npos) << r.err;
    }
    EXPECT_TRUE(filesIn(target).empty());
}

// Width and height from a PNG file's header.
std::pair<uint32_t, uint32_t> pngSize(const std::string& bytes)
{
    auto be32 = [&](size_t at) {
        return uint32_t((unsigned char)bytes[at]) << 24 | uint32_t((unsigned char)bytes[at + 1]) << 16 |
               uint32_t((unsigned char)bytes[at + 2]) << 8 | uint32_t((unsigned char)bytes[at + 3]);
    };
    if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0) return {0, 0};
    return {be32(16), be32(20)};
}

TEST(ExportCommand, ObjComesWithItsMaterialAndTexture)
{
    TempDir dir;
    ASSERT_EQ(exportSphere({"--output", dir.path("a.obj"), "--texture-size", "256"}).code, 0);
    EXPECT_EQ(pngSize(fileBytes(dir.path("a.png"))), std::make_pair(256u, 128u));
    EXPECT_NE(fileBytes(dir.path("a.obj")).find("mtllib a.mtl\n"), std::string::npos);
    EXPECT_NE(fileBytes(dir.path("a.mtl")).find("map_Kd a.png\n"), std::string::npos);

    // A picture given as the texture: a BMP of the viewer's template, re-encoded at its own size.
    ASSERT_EQ(exportSphere({"--output", dir.path("b.obj"), "--texture", ICOSPHERE_TEMPLATE}).code, 0);
    EXPECT_EQ(pngSize(fileBytes(dir.path("b.png"))), std::make_pair(2048u, 1024u));

    // A texture that cannot be read is a failure, and nothing is left of the export.
    TempDir empty;
    const Result r = exportSphere({"--output", empty.path("c.obj"), "--texture", empty.path("none.png")});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(lineCount(r.err), 1u) << r.err;
    EXPECT_TRUE(filesIn(empty.path()).empty());
}

TEST(ExportCommand, LargeLevelsReportProgressOnOneLine)
{
    TempDir dir;
    const Result big = exportSphere({"--output", dir.path("big.ply"), "--level", "8"});
    ASSERT_EQ(big.code, 0) << big.err;
    EXPECT_EQ(lineCount(big.out), 1u) << big.out;
    EXPECT_EQ(big.out.rfind("Level 8: building 1310720 triangles, writing ", 0), 0u) << big.out;
    EXPECT_EQ(big.err, "");
    const Result small = exportSphere({"--output", dir.path("small.ply"), "--level", "7"});
    EXPECT_EQ(small.out, "");

    EXPECT_EQ(exportSphere({"--version"}).out, "icosphere-export " ICOSPHERE_VERSION "\n");
    const Result help = exportSphere({"--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("--texture-size"), std::string::npos);
}

}  // namespace
