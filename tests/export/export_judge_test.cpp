// icosphere-export run as a user runs it, its files judged by outside tools: assimp reads every
// format, the Khronos glTF validator finds nothing wrong in the glb files, and the mesh read back
// from PLY is closed and encloses the sphere's volume. Bad options and unwritable targets exit
// with one line on standard error and leave no file behind.
#include "tests/export/ExportProcess.h"
#include "tests/unit/BmpFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <sstream>
#include <utility>

#include <sys/stat.h>

namespace {

using namespace exporttest;

unsigned int facesAt(int level) { return 20u << (2 * level); }

struct Variant {
    const char* file;   // name, its extension choosing the format
    const char* extra;  // one more option, or ""
};
const Variant FORMATS[] = {{"sphere.obj", ""}, {"sphere.ply", ""}, {"ascii.ply", "--ascii"},
                           {"sphere.stl", ""}, {"ascii.stl", "--ascii"}, {"sphere.glb", ""}};
// Spheres by level and by frequency, with their triangle counts.
struct Size {
    const char* option;   // --level or --frequency
    int value;
    unsigned int faces;
    std::string name() const { return std::string(option + 2) + " " + std::to_string(value); }
};
const Size SIZES[] = {{"--level", 0, 20}, {"--level", 2, 320}, {"--level", 4, 5120}, {"--frequency", 5, 500},
                      {"--frequency", 7, 980}};
const char* const SHADINGS[] = {"--flat", "--smooth"};

Args exportArgs(const std::string& path, const Size& size, const char* shading, const char* extra)
{
    Args a = {"--output", path, size.option, std::to_string(size.value), shading};
    if (*extra) a.push_back(extra);
    return a;
}

TEST(ExportJudges, AssimpReadsEveryFormatWithAllFaces)
{
    for (const Variant& v : FORMATS)
        for (const Size& size : SIZES)
            for (const char* shading : SHADINGS) {
                SCOPED_TRACE(std::string(v.file) + " " + size.name() + " " + shading);
                TempDir dir;
                const std::string path = dir.path(v.file);
                const Result written = exportSphere(exportArgs(path, size, shading, v.extra));
                ASSERT_EQ(written.code, 0) << written.err;
                EXPECT_EQ(written.err, "");

                const Result info = run({"assimp", "info", path});
                ASSERT_EQ(info.code, 0) << info.out << info.err;
                const size_t at = info.out.find("Faces:");
                ASSERT_NE(at, std::string::npos) << info.out;
                EXPECT_EQ(std::stoul(info.out.substr(at + 6)), size.faces);
            }
}

// The positions of a file as assimp reads them, through its own text PLY.
std::vector<std::array<float, 3>> positionsReadByAssimp(const std::string& path)
{
    TempDir dir;
    const std::string copy = dir.path("read.ply");
    const Result r = run({"assimp", "export", path, copy, "-fply"});
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    std::istringstream in(fileBytes(copy));
    size_t count = 0;
    for (std::string line; std::getline(in, line) && line != "end_header";)
        if (line.rfind("element vertex ", 0) == 0) count = std::stoul(line.substr(15));
    std::vector<std::array<float, 3>> positions(count);
    for (auto& p : positions) {
        std::string line;
        std::getline(in, line);
        std::istringstream(line) >> p[0] >> p[1] >> p[2];
    }
    return positions;
}

bool holds(const std::vector<std::array<float, 3>>& positions, const std::array<float, 3>& point)
{
    return std::any_of(positions.begin(), positions.end(), [&](const std::array<float, 3>& p) {
        return std::abs(p[0] - point[0]) < 1e-5f && std::abs(p[1] - point[1]) < 1e-5f && std::abs(p[2] - point[2]) < 1e-5f;
    });
}

TEST(ExportJudges, AssimpFindsThePoleOnTheUpAxisAndTheStartViewInFront)
{
    // The viewer starts looking at the corner of the lower ring at longitude 0, below the equator
    // at elevation atan(1/2). Readers of y-up files look from +z at a sphere whose pole is +y.
    const float R = 2, H = 2 * 0.8944272f, Z = 2 * 0.4472136f;
    const std::array<float, 3> Y_POLE = {0, R, 0}, Y_FRONT = {0, -Z, H}, Z_POLE = {0, 0, R}, Z_FRONT = {0, -H, -Z};
    struct Case {
        const char* file;
        Args options;
        bool yUp;
    };
    const Case cases[] = {
        {"sphere.glb", {}, true},
        {"sphere.obj", {}, true},
        {"sphere.ply", {}, true},
        {"sphere.stl", {}, false},
        {"sphere.glb", {"--up", "z"}, false},
        {"sphere.obj", {"--up", "z"}, false},
        {"sphere.stl", {"--up", "y", "--smooth"}, true},
        {"sphere.ply", {"--up", "z", "--ascii"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.options.empty() ? "" : " " + c.options[0] + " " + c.options[1]));
        TempDir dir;
        Args options = {"--output", dir.path(c.file), "--level", "0", "--radius", "2"};
        options.insert(options.end(), c.options.begin(), c.options.end());
        const Result r = exportSphere(options);
        ASSERT_EQ(r.code, 0) << r.err;
        const auto positions = positionsReadByAssimp(dir.path(c.file));
        ASSERT_FALSE(positions.empty());
        EXPECT_TRUE(holds(positions, c.yUp ? Y_POLE : Z_POLE));
        EXPECT_TRUE(holds(positions, c.yUp ? Y_FRONT : Z_FRONT));
        EXPECT_FALSE(holds(positions, c.yUp ? Z_POLE : Y_POLE));
    }
}

TEST(ExportJudges, GltfValidatorFindsNoErrorsOrWarnings)
{
    const std::string validator = GLTF_VALIDATOR_DIR;
    ASSERT_TRUE(std::filesystem::exists(validator + "/package.json"))
        << "the glTF validator is not installed in " << validator << "; scripts/test installs it with npm";
    TempDir dir;
    Args files;
    for (const Size& size : SIZES)
        for (const char* shading : SHADINGS) {
            files.push_back(dir.path(std::string(size.option + 2) + std::to_string(size.value) + shading + ".glb"));
            const Result r = exportSphere(exportArgs(files.back(), size, shading, ""));
            ASSERT_EQ(r.code, 0) << r.err;
        }
    // Another radius, a small net, the mesh's own axes, a longitude map (its s repeating) and JPEG
    // textures embedded as they are.
    files.push_back(dir.path("radius.glb"));
    ASSERT_EQ(exportSphere({"--output", files.back(), "--radius", "2.5", "--level", "1", "--texture-size", "64"}).code, 0);
    files.push_back(dir.path("z-up.glb"));
    ASSERT_EQ(exportSphere({"--output", files.back(), "--up", "z", "--level", "3", "--smooth"}).code, 0);
    files.push_back(dir.path("equirect.glb"));
    ASSERT_EQ(exportSphere({"--output", files.back(), "--mapping", "equirect", "--smooth", "--level", "3", "--texture",
                            TEST_DATA_DIR "/pictures/quadrants.jpg"}).code, 0);
    files.push_back(dir.path("frequency-equirect.glb"));
    ASSERT_EQ(exportSphere({"--output", files.back(), "--mapping", "equirect", "--smooth", "--frequency", "7",
                            "--texture", TEST_DATA_DIR "/pictures/quadrants.jpg"}).code, 0);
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

// A binary PLY as the exporter writes it: positions, texture coordinates (s, t from the bottom)
// and triangles.
struct Mesh {
    std::vector<std::array<float, 3>> positions;
    std::vector<std::array<float, 2>> texCoords;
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
    m.texCoords.resize(vertices);
    m.triangles.resize(faces);
    if (bytes.size() != body + vertices * RECORD + faces * FACE) return m;
    for (size_t i = 0; i < vertices; ++i) {
        std::memcpy(m.positions[i].data(), &bytes[body + i * RECORD], 12);
        std::memcpy(m.texCoords[i].data(), &bytes[body + i * RECORD + 24], 8);
    }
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
    const Size sizes[] = {{"--level", 0, 20},      {"--level", 1, 80},      {"--level", 2, 320},
                          {"--level", 3, 1280},    {"--level", 4, 5120},    {"--frequency", 1, 20},
                          {"--frequency", 5, 500}, {"--frequency", 7, 980}, {"--frequency", 33, 21780}};
    for (const char* shading : SHADINGS)
        for (const Size& size : sizes)
            for (float radius : {1.0f, 2.5f}) {
                SCOPED_TRACE(std::string(shading) + " " + size.name() + " radius " + std::to_string(radius));
                TempDir dir;
                const std::string path = dir.path("sphere.ply");
                ASSERT_EQ(exportSphere({"--output", path, size.option, std::to_string(size.value), shading, "--radius",
                                        std::to_string(radius)}).code, 0);
                const Mesh m = readPly(path);
                ASSERT_EQ(m.triangles.size(), size.faces);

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

TEST(ExportJudges, SmoothFileIsOpenOnlyAlongTheCutsOfTheNet)
{
    // The net is cut along 22 edges of the icosahedron (two at each pole triangle, one on either
    // side of the seam), each halved by every level. A vertex left twice inside the net would add
    // four boundary edges.
    // A sphere of frequency ν cuts each of those edges in ν, as level n does in 2^n.
    const Size sizes[] = {{"--level", 0, 20}, {"--level", 5, 20480}, {"--level", 6, 81920}, {"--frequency", 5, 500},
                          {"--frequency", 7, 980}};
    for (const Size& size : sizes) {
        SCOPED_TRACE(size.name());
        TempDir dir;
        const std::string path = dir.path("smooth.ply");
        ASSERT_EQ(exportSphere({"--output", path, size.option, std::to_string(size.value), "--smooth"}).code, 0);
        const Mesh m = readPly(path);
        ASSERT_EQ(m.triangles.size(), size.faces);

        std::map<std::pair<uint32_t, uint32_t>, int> edges;
        for (const auto& t : m.triangles)
            for (size_t k = 0; k < 3; ++k) ++edges[{t[k], t[(k + 1) % 3]}];
        std::map<std::pair<std::array<float, 3>, std::array<float, 3>>, int> boundary;   // by positions
        for (const auto& [edge, count] : edges) {
            EXPECT_EQ(count, 1);
            if (!edges.count({edge.second, edge.first})) ++boundary[{m.positions[edge.first], m.positions[edge.second]}];
        }
        size_t open = 0;
        for (const auto& [ends, count] : boundary) {
            open += size_t(count);
            // The other side of a cut: the same edge of the sphere the other way round.
            EXPECT_EQ(boundary.count({ends.second, ends.first}), 1u);
        }
        const int frequency = size.option == std::string("--level") ? 1 << size.value : size.value;
        EXPECT_EQ(open, size_t(22) * size_t(frequency));
        // One vertex for each point of the net.
        EXPECT_EQ(m.positions.size(), size_t(10 * frequency * frequency + 11 * frequency + 1));
    }
}

// A script's one line of output, without its newline.
std::string scriptLine(const Args& args)
{
    Args command = {"/usr/bin/python3", TEST_EXPORT_DIR "/texture_probe.py"};
    command.insert(command.end(), args.begin(), args.end());
    const Result r = run(command);
    EXPECT_EQ(r.code, 0) << r.err;
    return r.out.substr(0, r.out.find('\n'));
}

TEST(ExportJudges, PhotosKeepTheirBytesAndAreWrittenUpright)
{
    // Red top left, green top right, blue bottom left, white bottom right, in whole 8 x 8 blocks;
    // a phone's EXIF orientation 6 shows the stored rows turned a quarter clockwise.
    const std::string photo = fileBytes(TEST_DATA_DIR "/pictures/quadrants.jpg");
    ASSERT_FALSE(photo.empty());
    TempDir pictures;
    writeFile(pictures.path("photo.jpg"), photo);
    const bmptest::Bytes turned = bmptest::withOrientation(bmptest::Bytes(photo.begin(), photo.end()), 6);
    writeFile(pictures.path("phone shot.jpg"), std::string(turned.begin(), turned.end()));
    struct Case {
        const char* texture;
        const char* file;
        const char* material;
        const char* shown;   // corners as an outside reader shows the texture written
        bool same;           // the photo's own bytes
    };
    const Case cases[] = {
        {"photo.jpg", "sphere.glb", "photo", "RGBW 1", true},
        {"photo.jpg", "sphere.obj", "photo", "RGBW 1", true},
        {"photo.jpg", "sphere.ply", "", "RGBW 1", true},
        {"phone shot.jpg", "sphere.glb", "phone_shot", "BRWG 1", false},
        {"phone shot.jpg", "sphere.obj", "phone_shot", "BRWG 1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.texture) + " in " + c.file);
        TempDir dir;
        const Result r = exportSphere({"--output", dir.path(c.file), "--texture", pictures.path(c.texture), "--level", "1"});
        ASSERT_EQ(r.code, 0) << r.err;
        std::string picture = dir.path("sphere.jpg");
        if (std::string(c.file) == "sphere.glb") {
            picture = dir.path("embedded.jpg");
            EXPECT_EQ(scriptLine({"glb", dir.path(c.file), picture}), std::string("image/jpeg ") + c.material);
        } else {
            EXPECT_TRUE(std::filesystem::exists(picture));
            EXPECT_FALSE(std::filesystem::exists(dir.path("sphere.png")));
        }
        if (std::string(c.file) == "sphere.obj") {
            EXPECT_NE(fileBytes(dir.path("sphere.mtl")).find(std::string("newmtl ") + c.material + "\nKa"), std::string::npos);
            EXPECT_NE(fileBytes(dir.path("sphere.mtl")).find("map_Kd sphere.jpg\n"), std::string::npos);
        }
        if (std::string(c.file) == "sphere.ply") {
            EXPECT_NE(fileBytes(dir.path(c.file)).find("\ncomment TextureFile sphere.jpg\n"), std::string::npos);
        }
        EXPECT_EQ(fileBytes(picture) == photo, c.same);
        EXPECT_EQ(scriptLine({"corners", picture}), c.shown);
    }
}

// A 24-bit BMP file of width x height pixels, colour(x, y) for each, rows top-down.
template <typename Colour> std::string bmpFile(int width, int height, Colour colour)
{
    std::vector<bmptest::Bytes> rows(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::array<int, 3> rgb = colour(x, y);
            rows[size_t(y)].insert(rows[size_t(y)].end(), {uint8_t(rgb[2]), uint8_t(rgb[1]), uint8_t(rgb[0])});   // BGR
        }
    const bmptest::Bytes file = bmptest::makeBmp(bmptest::Layout(width, height, 24), bmptest::storeRows(rows, true));
    return std::string(file.begin(), file.end());
}

TEST(ExportJudges, EquirectMapSampledThroughTheFilesCoordinatesShowsEachPlace)
{
    // A map of 8 sectors of longitude by 4 bands of latitude, 45 degrees each, from 180 west and
    // the north pole; each cell's colour names it.
    const int W = 72, H = 36, CELL = 9;
    TempDir pictures;
    writeFile(pictures.path("cells.bmp"), bmpFile(W, H, [](int x, int y) {
        return std::array<int, 3>{15 + 30 * (x / CELL), 30 + 60 * (y / CELL), 200};
    }));
    const double PI = 3.14159265358979323846;
    struct Case {
        const char* shading;
        const char* up;
    };
    for (const Case& c : {Case{"--flat", "y"}, Case{"--smooth", "y"}, Case{"--smooth", "z"}}) {
        SCOPED_TRACE(std::string(c.shading) + " up " + c.up);
        TempDir dir;
        const Result r = exportSphere({"--output", dir.path("map.ply"), "--level", "4", c.shading, "--up", c.up,
                                       "--mapping", "equirect", "--texture", pictures.path("cells.bmp")});
        ASSERT_EQ(r.code, 0) << r.err;
        const Mesh m = readPly(dir.path("map.ply"));
        ASSERT_EQ(m.triangles.size(), facesAt(4));

        size_t wide = 0;
        for (const auto& t : m.triangles) {
            const float s[3] = {m.texCoords[t[0]][0], m.texCoords[t[1]][0], m.texCoords[t[2]][0]};
            if (*std::max_element(s, s + 3) - *std::min_element(s, s + 3) > 0.5f) ++wide;
        }
        EXPECT_EQ(wide, 0u) << "triangles spanning more than half the map";

        const bool yUp = std::string(c.up) == "y";
        // Places clear of the cells' edges, the poles' caps and both sides of the antimeridian among them.
        for (double lon : {-178.0, -150.0, -100.0, -60.0, -20.0, 5.0, 30.0, 80.0, 100.0, 140.0, 178.0})
            for (double lat : {-85.0, -60.0, -30.0, -10.0, 20.0, 50.0, 85.0}) {
                SCOPED_TRACE("longitude " + std::to_string(lon) + " latitude " + std::to_string(lat));
                // The viewer's convention: longitude 0 towards -y, east +x, north +z; in the file's axes.
                const double x = std::cos(lat * PI / 180) * std::sin(lon * PI / 180);
                const double y = -std::cos(lat * PI / 180) * std::cos(lon * PI / 180), z = std::sin(lat * PI / 180);
                const std::array<double, 3> d = yUp ? std::array<double, 3>{x, z, -y} : std::array<double, 3>{x, y, z};
                // The triangle the direction passes through, and the point's texture coordinates there.
                bool hit = false;
                double s = 0, t = 0;
                for (const auto& tri : m.triangles) {
                    const auto& a = m.positions[tri[0]];
                    const auto& b = m.positions[tri[1]];
                    const auto& c3 = m.positions[tri[2]];
                    const double e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, e2[3] = {c3[0] - a[0], c3[1] - a[1], c3[2] - a[2]};
                    const double p[3] = {d[1] * e2[2] - d[2] * e2[1], d[2] * e2[0] - d[0] * e2[2], d[0] * e2[1] - d[1] * e2[0]};
                    const double det = e1[0] * p[0] + e1[1] * p[1] + e1[2] * p[2];
                    if (std::abs(det) < 1e-12) continue;
                    const double o[3] = {-double(a[0]), -double(a[1]), -double(a[2])};
                    const double u = (o[0] * p[0] + o[1] * p[1] + o[2] * p[2]) / det;
                    const double q[3] = {o[1] * e1[2] - o[2] * e1[1], o[2] * e1[0] - o[0] * e1[2], o[0] * e1[1] - o[1] * e1[0]};
                    const double v = (d[0] * q[0] + d[1] * q[1] + d[2] * q[2]) / det;
                    const double along = (e2[0] * q[0] + e2[1] * q[1] + e2[2] * q[2]) / det;
                    if (u < 0 || v < 0 || u + v > 1 || along <= 0) continue;
                    const auto& ta = m.texCoords[tri[0]];
                    const auto& tb = m.texCoords[tri[1]];
                    const auto& tc = m.texCoords[tri[2]];
                    s = (1 - u - v) * ta[0] + u * tb[0] + v * tc[0];
                    t = (1 - u - v) * ta[1] + u * tb[1] + v * tc[1];
                    hit = true;
                    break;
                }
                ASSERT_TRUE(hit);
                // The map repeats across the antimeridian; PLY counts t from the bottom row.
                const int px = int((s - std::floor(s)) * W), py = int((1 - t) * H);
                const int sector = int((lon + 180) / 45), band = int((90 - lat) / 45);
                EXPECT_EQ(px / CELL, sector) << "s " << s;
                EXPECT_EQ(py / CELL, band) << "t " << t;
            }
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
        {"frequency and level", {"--frequency", "5", "--level", "3"}},
        {"frequency 0", {"--frequency", "0"}},
        {"frequency above 2048", {"--frequency", "2049"}},
        {"radius 0", {"--radius", "0"}},
        {"radius NaN", {"--radius", "nan"}},
        {"radius negative", {"--radius", "-1"}},
        {"radius beyond float", {"--radius", "1e39"}},
        {"radius infinite", {"--radius=inf"}},
        {"unknown format", {"--format", "fbx"}},
        {"unknown option", {"--colour", "red"}},
        {"texture size 1", {"--texture-size", "1"}},
        {"ascii with glb", {"--ascii"}},
        {"flat and smooth", {"--flat", "--smooth"}},
        {"up x", {"--up", "x"}},
        {"up upper case", {"--up", "Y"}},
        {"mapping unknown", {"--mapping", "cube"}},
        {"equirect on the drawn net", {"--mapping", "equirect"}},
        {"equirect on the drawn net beside a PLY", {"--format", "ply", "--mapping", "equirect", "--texture-size", "64"}},
        {"texture and a net size", {"--texture", ICOSPHERE_TEMPLATE, "--texture-size", "64"}},
        {"STL with a texture", {"--format", "stl", "--texture", ICOSPHERE_TEMPLATE}},
        {"STL with a net size", {"--format", "stl", "--texture-size", "64"}},
        {"STL with a mapping", {"--format", "stl", "--mapping", "net"}},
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
    for (const Args& options : {Args{"--output", "sphere.fbx"}, Args{"--output", "sphere"}, Args{"--level", "2"}}) {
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
    for (const char* name : {"sphere.glb", "sphere.obj", "sphere.ply", "sphere.stl"}) {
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

// A PNG texture is carried as it was made, without the bytes after its end chunk: embedded in the
// glb as image/png, written beside the OBJ.
TEST(ExportJudges, PngTexturesKeepTheirBytes)
{
    TempDir pictures;
    ASSERT_EQ(exportSphere({"--output", pictures.path("net.obj"), "--texture-size", "64"}).code, 0);
    const std::string own = fileBytes(pictures.path("net.png"));
    ASSERT_EQ(pngSize(own), std::make_pair(64u, 32u));
    writeFile(pictures.path("map.png"), own + std::string(64, 'x'));
    for (const char* file : {"sphere.glb", "sphere.obj"}) {
        SCOPED_TRACE(file);
        TempDir dir;
        const Result r = exportSphere({"--output", dir.path(file), "--texture", pictures.path("map.png"), "--level", "1"});
        ASSERT_EQ(r.code, 0) << r.err;
        std::string picture = dir.path("sphere.png");
        if (std::string(file) == "sphere.glb") {
            picture = dir.path("embedded.png");
            EXPECT_EQ(scriptLine({"glb", dir.path(file), picture}), "image/png map");
        }
        EXPECT_TRUE(fileBytes(picture) == own);
    }
}

TEST(ExportCommand, ObjComesWithItsMaterialAndTexture)
{
    TempDir dir;
    ASSERT_EQ(exportSphere({"--output", dir.path("a.obj"), "--texture-size", "256"}).code, 0);
    EXPECT_EQ(pngSize(fileBytes(dir.path("a.png"))), std::make_pair(256u, 128u));
    EXPECT_NE(fileBytes(dir.path("a.obj")).find("mtllib a.mtl\n"), std::string::npos);
    EXPECT_NE(fileBytes(dir.path("a.mtl")).find("map_Kd a.png\n"), std::string::npos);

    EXPECT_NE(fileBytes(dir.path("a.mtl")).find("newmtl icosahedron_net\n"), std::string::npos);
    EXPECT_NE(fileBytes(dir.path("a.obj")).find("usemtl icosahedron_net\n"), std::string::npos);

    // A picture given as the texture: a BMP of the viewer's template, re-encoded at its own size;
    // the material is named after it.
    ASSERT_EQ(exportSphere({"--output", dir.path("b.obj"), "--texture", ICOSPHERE_TEMPLATE}).code, 0);
    EXPECT_EQ(pngSize(fileBytes(dir.path("b.png"))), std::make_pair(2048u, 1024u));
    EXPECT_NE(fileBytes(dir.path("b.mtl")).find("newmtl icosahedron_template1\n"), std::string::npos);
    EXPECT_NE(fileBytes(dir.path("b.obj")).find("usemtl icosahedron_template1\n"), std::string::npos);

    // A texture that cannot be read is a failure, and nothing is left of the export.
    TempDir empty;
    const Result r = exportSphere({"--output", empty.path("c.obj"), "--texture", empty.path("none.png")});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(lineCount(r.err), 1u) << r.err;
    EXPECT_TRUE(filesIn(empty.path()).empty());
}

TEST(ExportCommand, PlyNamesTheTextureWrittenBesideIt)
{
    struct Case {
        const char* name;
        Args options;
        std::pair<uint32_t, uint32_t> picture;   // the size of sphere.png, or none
    };
    const Case cases[] = {
        {"no texture asked for", {}, {0, 0}},
        {"a picture", {"--texture", ICOSPHERE_TEMPLATE}, {2048, 1024}},
        {"the net drawn", {"--texture-size", "64"}, {64, 32}},
        {"the net drawn, as text", {"--texture-size", "64", "--ascii"}, {64, 32}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        Args options = {"--output", dir.path("sphere.ply"), "--level", "1"};
        options.insert(options.end(), c.options.begin(), c.options.end());
        const Result r = exportSphere(options);
        ASSERT_EQ(r.code, 0) << r.err;
        const bool textured = c.picture.first != 0;
        EXPECT_EQ(filesIn(dir.path()).size(), textured ? 2u : 1u);
        const std::string ply = fileBytes(dir.path("sphere.ply"));
        EXPECT_EQ(ply.find("\ncomment TextureFile sphere.png\n") < ply.find("end_header"), textured);
        if (!textured) continue;
        EXPECT_EQ(pngSize(fileBytes(dir.path("sphere.png"))), c.picture);
        // MeshLab's convention, as assimp reads it too.
        const Result info = run({"assimp", "info", dir.path("sphere.ply")});
        EXPECT_NE(info.out.find("Texture Refs:\n    'sphere.png'"), std::string::npos) << info.out;
    }
    // A texture that cannot be read fails the PLY as every other format, leaving nothing.
    TempDir empty;
    const Result r = exportSphere({"--output", empty.path("c.ply"), "--texture", empty.path("none.png")});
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
    const Result byFrequency = exportSphere({"--output", dir.path("big.ply"), "--frequency", "256"});
    ASSERT_EQ(byFrequency.code, 0) << byFrequency.err;
    EXPECT_EQ(byFrequency.out.rfind("Frequency 256: building 1310720 triangles, writing ", 0), 0u) << byFrequency.out;
    EXPECT_EQ(exportSphere({"--output", dir.path("small.ply"), "--frequency", "255"}).out, "");

    EXPECT_EQ(exportSphere({"--version"}).out, "icosphere-export " ICOSPHERE_VERSION "\n");
    const Result help = exportSphere({"--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("--texture-size"), std::string::npos);
}

}  // namespace
