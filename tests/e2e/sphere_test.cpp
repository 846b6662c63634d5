// The textured sphere on screen, driven as a user drives it: camera drags, D and SPACE, resizing,
// a missing or broken texture, Escape, and a long session of presses.
#include "geometry/Icosphere.h"
#include "image/Bmp.h"
#include "image/Picture.h"
#include "math/Matrices.h"
#include "tests/support/FileBytes.h"
#include "tests/support/XSession.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

using namespace icosphere;

namespace {

using namespace std::chrono_literals;
using subprocess::Process;
using testsupport::differingPixels;
using testsupport::fileBytes;
using testsupport::litBetweenTextRows;
using testsupport::Screenshot;
using testsupport::sphereBox;
using testsupport::TEXT_MARGIN;
using testsupport::ViewerSession;

const double PI = 3.14159265358979323846;

// --- What the camera shows, worked out independently of the viewer --------------------------

struct Camera {
    float angleX = 0, angleY = 0, distance = 4;
    int width = 500, height = 500;
};

struct ScreenPoint {
    double x, y;     // window pixels, y down
    double facing;   // cosine between the surface normal and the direction to the eye
};

// A point of the model seen through the viewer's camera: orbit, then the sphere turned -90
// degrees about x, a 40-degree vertical field of view.
ScreenPoint project(const Camera& c, const float* p)
{
    Matrix4 view, model;
    view.rotateY(c.angleY).rotateX(c.angleX).translate(0, 0, -c.distance);
    model.rotateX(-90);
    Matrix4 mv = view * model;
    double e[3], n[3], len = std::sqrt(double(p[0]) * p[0] + double(p[1]) * p[1] + double(p[2]) * p[2]);
    for (int r = 0; r < 3; ++r) {
        e[r] = mv[r] * p[0] + mv[4 + r] * p[1] + mv[8 + r] * p[2] + mv[12 + r];
        n[r] = (mv[r] * p[0] + mv[4 + r] * p[1] + mv[8 + r] * p[2]) / len;
    }
    double f = 1.0 / std::tan(20.0 * PI / 180.0);
    double aspect = double(c.width) / c.height;
    double ndcX = f / aspect * e[0] / -e[2];
    double ndcY = f * e[1] / -e[2];
    double eyeLen = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
    double facing = -(n[0] * e[0] + n[1] * e[1] + n[2] * e[2]) / eyeLen;
    return {(ndcX + 1) / 2 * c.width, (1 - ndcY) / 2 * c.height, facing};
}

// Fraction of the window's height the sphere of radius 1 spans from this distance.
double silhouetteFraction(double distance)
{
    return std::tan(std::asin(1.0 / distance)) / std::tan(20.0 * PI / 180.0);
}

// --- Measures on screenshots ---------------------------------------------------------------

int brightness(const Screenshot& p, int x, int y)
{
    const uint8_t* c = p.at(x, y);
    return std::max({c[0], c[1], c[2]});
}

bool litNear(const Screenshot& p, double x, double y, int threshold = 8)
{
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            int px = int(std::floor(x)) + dx, py = int(std::floor(y)) + dy;
            if (px >= 0 && py >= 0 && px < p.width && py < p.height && brightness(p, px, py) > threshold)
                return true;
        }
    return false;
}

using testsupport::Box;

// The fill picture at start: the sphere spans about 71 % of the height, centred.
bool showsTheStartSphere(const Screenshot& p)
{
    Box b = sphereBox(p);
    return b.right > 0 && std::abs(double(b.height()) / p.height - silhouetteFraction(4)) < 0.02;
}

// Edges of a sphere's wireframe split into those the camera sees from the front and from behind,
// leaving out the ones near the silhouette.
struct EdgeSamples {
    std::vector<ScreenPoint> front, back;   // one sample a pixel along each edge's middle part
};

EdgeSamples sampleEdges(const Icosphere& s, const Camera& c)
{
    EdgeSamples out;
    const float* v = s.getVertices();
    const unsigned int* lines = s.getLineIndices();
    for (unsigned int i = 0; i + 1 < s.getLineIndexCount(); i += 2) {
        const float* a = v + 3 * lines[i];
        const float* b = v + 3 * lines[i + 1];
        float mid[3] = {(a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2};
        ScreenPoint m = project(c, mid), pa = project(c, a), pb = project(c, b);
        if (std::abs(m.facing) < 0.15) continue;
        double length = std::hypot(pb.x - pa.x, pb.y - pa.y);
        for (double t = 0.2; t <= 0.8; t += 1.0 / std::max(length, 1.0)) {
            ScreenPoint q{pa.x + (pb.x - pa.x) * t, pa.y + (pb.y - pa.y) * t, m.facing};
            (m.facing > 0 ? out.front : out.back).push_back(q);
        }
    }
    return out;
}

// Fraction of the back samples that are lit, leaving out those within 2 pixels of a front edge.
double litBackFraction(const Screenshot& p, const EdgeSamples& edges)
{
    std::vector<char> nearFront(size_t(p.width) * p.height, 0);
    for (const ScreenPoint& q : edges.front)
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                int x = int(q.x) + dx, y = int(q.y) + dy;
                if (x >= 0 && y >= 0 && x < p.width && y < p.height) nearFront[size_t(y) * p.width + x] = 1;
            }
    int total = 0, lit = 0;
    for (const ScreenPoint& q : edges.back) {
        int x = int(q.x), y = int(q.y);
        if (y < TEXT_MARGIN || y >= p.height - TEXT_MARGIN || nearFront[size_t(y) * p.width + x]) continue;
        ++total;
        if (litNear(p, q.x, q.y)) ++lit;
    }
    return total ? double(lit) / total : 0.0;
}

double litFraction(const Screenshot& p, const std::vector<ScreenPoint>& points)
{
    int lit = 0;
    for (const ScreenPoint& q : points) lit += litNear(p, q.x, q.y);
    return points.empty() ? 0.0 : double(lit) / points.size();
}

// Starts the viewer and waits for its first picture of the sphere.
class SphereSession : public testing::Test {
protected:
    void start(const ViewerSession::Options& options = {})
    {
        session = std::make_unique<ViewerSession>(options);
        ASSERT_TRUE(session->ok());
        ASSERT_TRUE(session->waitForWindow()) << session->process().output();
        ASSERT_TRUE(session->process().waitForOutput("GLSL Version: ", 20s));
    }
    void closeNormally()
    {
        session->sendDeleteMessage();
        EXPECT_EQ(session->process().wait(20s).code, 0) << session->process().output();
        const auto lines = session->process().outputLines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), "Terminate program");
    }
    void pressTimes(unsigned long key, int n)
    {
        for (int i = 0; i < n; ++i) session->pressKey(key);
    }
    // The picture once the viewer has drawn what it was sent so far; a viewer that does not
    // draw ends the test.
    void shown(Screenshot& picture)
    {
        ASSERT_TRUE(session->drawn()) << session->process().output() << session->process().errors();
        picture = session->screenshot();
    }
    std::unique_ptr<ViewerSession> session;
};

TEST_F(SphereSession, StartsWithTheTexturedSphereSpanning71PercentCentred)
{
    ASSERT_NO_FATAL_FAILURE(start());
    Screenshot p = session->waitForPicture(showsTheStartSphere);
    Box b = sphereBox(p);
    EXPECT_NEAR(double(b.height()) / p.height, silhouetteFraction(4), 0.02);
    EXPECT_NEAR(double(b.width()) / p.width, silhouetteFraction(4), 0.02);
    EXPECT_NEAR(b.centerX(), 250, 2);
    EXPECT_NEAR(b.centerY(), 250, 2);

    // The faces show the template's colours, scaled by the grey light: compare the hue inside
    // each face, clear of its number, its outline, the highlight and the limb, with the template.
    Image::Bmp templ;
    ASSERT_TRUE(templ.read(testsupport::templatePath().c_str())) << templ.getError();
    Icosphere base(1.0f, 0, false);
    Camera cam;
    int compared = 0;
    // Barycentric weights between the face's number and each of its corners.
    const float weights[3][3] = {{0.6f, 0.2f, 0.2f}, {0.2f, 0.6f, 0.2f}, {0.2f, 0.2f, 0.6f}};
    for (unsigned int f = 0; f < base.getTriangleCount(); ++f) {
        for (const float* w : weights) {
            const float* v = base.getVertices() + 9 * f;
            const float* t = base.getTexCoords() + 6 * f;
            float inside[3];
            for (int i = 0; i < 3; ++i) inside[i] = w[0] * v[i] + w[1] * v[3 + i] + w[2] * v[6 + i];
            // Out onto the sphere, which the level-3 mesh follows closely.
            float length = std::sqrt(inside[0] * inside[0] + inside[1] * inside[1] + inside[2] * inside[2]);
            for (float& c : inside) c /= length;
            ScreenPoint q = project(cam, inside);
            if (q.facing < 0.5 || q.facing > 0.9) continue;
            int tx = int((w[0] * t[0] + w[1] * t[2] + w[2] * t[4]) * templ.getWidth());
            int ty = int((w[0] * t[1] + w[1] * t[3] + w[2] * t[5]) * templ.getHeight());
            const unsigned char* want = templ.getDataRGB() + (size_t(ty) * templ.getWidth() + tx) * 3;
            const uint8_t* got = p.at(int(q.x), int(q.y));
            double wantMax = std::max({want[0], want[1], want[2]}), gotMax = std::max({got[0], got[1], got[2]});
            ASSERT_GT(wantMax, 0);
            ASSERT_GT(gotMax, 0) << "face " << f;
            for (int ch = 0; ch < 3; ++ch)
                EXPECT_NEAR(got[ch] / gotMax, want[ch] / wantMax, 0.12) << "face " << f << " channel " << ch;
            ++compared;
        }
    }
    EXPECT_GE(compared, 8);
    ASSERT_NO_FATAL_FAILURE(closeNormally());
}

TEST_F(SphereSession, RightDragUpMovesTheCameraAwayAndLeftDragTurnsTheSphere)
{
    ASSERT_NO_FATAL_FAILURE(start());
    Screenshot before = session->waitForPicture(showsTheStartSphere);

    // Ten pixels up: the distance grows by 10 x 0.2, from 4 to 6.
    session->drag(3, 250, 250, 250, 240);
    Screenshot far;
    ASSERT_NO_FATAL_FAILURE(shown(far));
    Box b = sphereBox(far);
    EXPECT_NEAR(double(b.height()) / far.height, silhouetteFraction(6), 0.01);
    EXPECT_NEAR(b.centerX(), 250, 2);
    EXPECT_NEAR(b.centerY(), 250, 2);

    // Back to 4 by a drag down; horizontal motion does not zoom.
    session->drag(3, 250, 240, 300, 250);
    Screenshot back;
    ASSERT_NO_FATAL_FAILURE(shown(back));
    EXPECT_LT(differingPixels(back, before), 500) << "the same view again";

    // A left drag of 60 pixels turns the view by 60 degrees: same silhouette, other faces.
    session->drag(1, 200, 250, 260, 250);
    Screenshot turned;
    ASSERT_NO_FATAL_FAILURE(shown(turned));
    Box t = sphereBox(turned);
    EXPECT_NEAR(t.height(), sphereBox(before).height(), 2);
    EXPECT_GT(differingPixels(turned, before), 20000);
    ASSERT_NO_FATAL_FAILURE(closeNormally());
}

TEST_F(SphereSession, DCyclesWireframePointsAndFill)
{
    ASSERT_NO_FATAL_FAILURE(start());
    Screenshot filled = session->waitForPicture(showsTheStartSphere);
    Icosphere level3(1.0f, 3, false);
    EdgeSamples edges = sampleEdges(level3, Camera());

    session->pressKey(XK_d);
    Screenshot wire;
    ASSERT_NO_FATAL_FAILURE(shown(wire));
    EXPECT_GT(litFraction(wire, edges.front), 0.9);
    EXPECT_GT(litBackFraction(wire, edges), 0.8) << "no depth test, no culling: the back shows";
    EXPECT_LT(litBetweenTextRows(wire), litBetweenTextRows(filled) * 0.7);

    session->pressKey(XK_d);
    Screenshot points;
    ASSERT_NO_FATAL_FAILURE(shown(points));
    std::vector<ScreenPoint> corners;
    for (unsigned int i = 0; i < level3.getVertexCount(); ++i) {
        ScreenPoint q = project(Camera(), level3.getVertices() + 3 * i);
        if (std::abs(q.facing) > 0.15) corners.push_back(q);
    }
    EXPECT_GT(litFraction(points, corners), 0.9);
    EXPECT_LT(litBetweenTextRows(points), litBetweenTextRows(wire) / 3);

    session->pressKey(XK_d);
    Screenshot again;
    ASSERT_NO_FATAL_FAILURE(shown(again));
    EXPECT_LT(differingPixels(again, filled), 200);
    ASSERT_NO_FATAL_FAILURE(closeNormally());
}

TEST_F(SphereSession, SpaceStepsTheLevelsFromTheBareIcosahedronToADenseMesh)
{
    ASSERT_NO_FATAL_FAILURE(start());
    session->waitForPicture(showsTheStartSphere);
    pressTimes(XK_space, 4);          // 3 -> 4, 5, 6, 0
    session->pressKey(XK_d);          // wireframe
    Screenshot level0;
    ASSERT_NO_FATAL_FAILURE(shown(level0));
    Icosphere icosahedron(1.0f, 0, false);
    EdgeSamples edges = sampleEdges(icosahedron, Camera());
    EXPECT_GT(litFraction(level0, edges.front), 0.9) << "the icosahedron's front edges";
    EXPECT_GT(litBackFraction(level0, edges), 0.8) << "and its back edges";
    EXPECT_LT(litBetweenTextRows(level0), 6000) << "30 edges, nothing else";

    pressTimes(XK_space, 6);          // 0 -> 1 ... 6
    Screenshot level6;
    ASSERT_NO_FATAL_FAILURE(shown(level6));
    Box b = sphereBox(level6);
    int inside = 0, lit = 0;
    for (int y = b.top; y <= b.bottom; ++y)
        for (int x = b.left; x <= b.right; ++x) {
            double dx = (x + 0.5 - b.centerX()) / (b.width() / 2.0), dy = (y + 0.5 - b.centerY()) / (b.height() / 2.0);
            if (dx * dx + dy * dy > 0.8) continue;
            ++inside;
            lit += !level6.isBlack(x, y);
        }
    EXPECT_GT(double(lit) / inside, 0.7) << "81920 triangles: lines everywhere";
    ASSERT_NO_FATAL_FAILURE(closeNormally());
}

TEST_F(SphereSession, RightBracketFromLevelThreeShowsFrequencyNine)
{
    ASSERT_NO_FATAL_FAILURE(start());
    session->waitForPicture(showsTheStartSphere);
    session->pressKey(XK_d);
    Screenshot level3;
    ASSERT_NO_FATAL_FAILURE(shown(level3));
    session->pressKey(XK_bracketright);   // level 3 is frequency 8: one arc more an edge
    Screenshot nine;
    ASSERT_NO_FATAL_FAILURE(shown(nine));
    const EdgeSamples edges = sampleEdges(Icosphere::withFrequency(1.0f, 9, false), Camera());
    EXPECT_GT(litFraction(nine, edges.front), 0.9) << "frequency 9's front edges";
    EXPECT_GT(differingPixels(nine, level3), 5000) << "other lines than level 3's";
    ASSERT_NO_FATAL_FAILURE(closeNormally());

    // The same picture as a start at frequency 9, whose summary says so.
    ViewerSession::Options options;
    options.extraArgs = {"--frequency", "9"};
    ASSERT_NO_FATAL_FAILURE(start(options));
    EXPECT_NE(session->process().output().find("\n     Frequency: 9\n    Smoothness: false\nTriangle Count: 1620\n"),
              std::string::npos) << session->process().output();
    session->pressKey(XK_d);
    Screenshot started;
    ASSERT_NO_FATAL_FAILURE(shown(started));
    EXPECT_LT(differingPixels(started, nine), 200);
    ASSERT_NO_FATAL_FAILURE(closeNormally());
}

TEST_F(SphereSession, ResizingKeepsTheHeightFraction)
{
    ASSERT_NO_FATAL_FAILURE(start());
    session->waitForPicture(showsTheStartSphere);
    session->resize(800, 400);
    ASSERT_TRUE(session->process().waitForOutput("Framebuffer resized: 800x400 (Window: 800x400)", 10s))
        << session->process().output();
    Screenshot p = session->waitForPicture([](const Screenshot& q) { return q.width == 800 && showsTheStartSphere(q); });
    ASSERT_EQ(p.width, 800);
    Box b = sphereBox(p);
    EXPECT_NEAR(double(b.height()) / 400, silhouetteFraction(4), 0.02);
    EXPECT_NEAR(b.width(), b.height(), 3) << "the aspect ratio follows the window";
    EXPECT_NEAR(b.centerX(), 400, 2);
    EXPECT_NEAR(b.centerY(), 200, 2);
    ASSERT_NO_FATAL_FAILURE(closeNormally());
}

// Without a usable texture the shader samples black: only the grey highlight is left.
void expectOnlyTheHighlight(const Screenshot& p)
{
    int lit = 0;
    for (int y = TEXT_MARGIN; y < p.height - TEXT_MARGIN; ++y)
        for (int x = 0; x < p.width; ++x) {
            if (p.isBlack(x, y)) continue;
            ++lit;
            const uint8_t* c = p.at(x, y);
            ASSERT_LE(std::max({c[0], c[1], c[2]}) - std::min({c[0], c[1], c[2]}), 2) << "grey at " << x << "," << y;
            ASSERT_LT(std::hypot(x - 250.0, y - 250.0), 90) << "near the centre";
        }
    EXPECT_GT(lit, 500);
}

TEST_F(SphereSession, NamesTheTextureAndTheReaderReasonAndRunsOnWithOnlyTheHighlight)
{
    const std::string good = fileBytes(testsupport::templatePath());
    ASSERT_GT(good.size(), 6000u);
    struct Case { const char* name; bool withTemplate; std::string bytes; bool folder; const char* reasonHas; };
    const Case cases[] = {
        {"missing", false, "", false, ""},
        {"truncated", true, good.substr(0, 5000), false, "truncated"},
        {"garbage", true, std::string(4096, '\x5a'), false, ""},
        {"a folder", false, "", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewerSession::Options options;
        options.withTemplate = c.withTemplate;
        options.templateBytes = c.bytes;
        options.templateIsFolder = c.folder;
        ASSERT_NO_FATAL_FAILURE(start(options));
        // The reader's own words for the same file.
        Image::Picture reader;
        ASSERT_FALSE(reader.load((session->workDir() + "/icosahedron_template1.bmp").c_str()));
        ASSERT_NE(reader.getError(), "No error.");
        EXPECT_NE(reader.getError().find(c.reasonHas), std::string::npos) << reader.getError();
        const std::string line = "[ERROR] icosahedron_template1.bmp: " + reader.getError();
        EXPECT_TRUE(session->process().waitForError(line, 10s)) << session->process().errors();
        ASSERT_NO_FATAL_FAILURE(
            expectOnlyTheHighlight(session->waitForPicture([](const Screenshot& p) { return p.countLit() > 500; })));
        ASSERT_NO_FATAL_FAILURE(closeNormally());
        session.reset();
    }
}

TEST_F(SphereSession, EscapeEndsTheProgram)
{
    ASSERT_NO_FATAL_FAILURE(start());
    session->waitForPicture(showsTheStartSphere);
    session->pressKey(XK_Escape);
    EXPECT_EQ(session->process().wait(20s).code, 0);
    const auto lines = session->process().outputLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "Terminate program");
}

long residentKb(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

TEST_F(SphereSession, RestsWhileMinimised)
{
    ViewerSession::Options options;
    options.windowManager = true;
    ASSERT_NO_FATAL_FAILURE(start(options));
    session->waitForPicture(showsTheStartSphere);
    Process& viewer = session->process();
    // Processor time over a span of 3 seconds, in cores.
    auto cores = [&] {
        double before = viewer.cpuSeconds();
        std::this_thread::sleep_for(3s);
        return (viewer.cpuSeconds() - before) / 3;
    };
    double visible = cores();

    ASSERT_TRUE(session->iconify());
    // The viewer has seen the news, which came before the answer.
    ASSERT_TRUE(session->handled());
    double hidden = cores();
    RecordProperty("cores_visible", std::to_string(visible));
    RecordProperty("cores_minimised", std::to_string(hidden));
    std::cout << "processor time: " << visible * 100 << " % of a core visible, " << hidden * 100
              << " % minimised" << std::endl;
    EXPECT_LT(hidden, 0.05);

    ASSERT_TRUE(session->restore());
    // Drawing again: a frame of the sphere, under a new frame rate figure.
    session->waitForPicture(showsTheStartSphere);
    ASSERT_NO_FATAL_FAILURE(closeNormally());
}

TEST_F(SphereSession, LongRightDragsStopWhereTheSphereFillsTheWindowAndWhereItIsStillSmallButSeen)
{
    ASSERT_NO_FATAL_FAILURE(start());
    session->waitForPicture(showsTheStartSphere);
    auto fills = [](const Screenshot& p) {
        return litBetweenTextRows(p) > 0.97 * p.width * (p.height - 2 * TEXT_MARGIN);
    };
    auto spans = [](const Screenshot& p) {
        Box b = sphereBox(p);
        return b.empty() ? 0.0 : double(b.height()) / p.height;
    };

    // 1000 pixels down would take the camera 200 nearer, through the sphere and out behind it.
    session->drag(3, 250, 10, 250, 1010);
    Screenshot near;
    ASSERT_NO_FATAL_FAILURE(shown(near));
    EXPECT_TRUE(fills(near)) << "the sphere fills the window; the near plane cuts no hole in it";

    // And 490 up would put it 98 away, far beyond sight.
    session->drag(3, 250, 490, 250, 0);
    Screenshot far;
    ASSERT_NO_FATAL_FAILURE(shown(far));
    Box b = sphereBox(far);
    EXPECT_GT(spans(far), 0.03) << "a few percent of the window: " << b;
    EXPECT_LT(spans(far), 0.1) << b;
    EXPECT_NEAR(b.centerX(), 250, 2);
    EXPECT_NEAR(b.centerY(), 250, 2);

    // The limit held the distance: 25 pixels down bring the sphere nearer at once.
    session->drag(3, 250, 10, 250, 35);
    Screenshot nearer;
    ASSERT_NO_FATAL_FAILURE(shown(nearer));
    EXPECT_GT(spans(nearer), spans(far) + 0.005);
    ASSERT_NO_FATAL_FAILURE(closeNormally());
}

TEST_F(SphereSession, ALongSessionOfPressesKeepsMemoryFlat)
{
    ASSERT_NO_FATAL_FAILURE(start());
    const Screenshot begin = session->waitForPicture(showsTheStartSphere);
    const int cycles = 30;
    long first = 0;
    for (int cycle = 0; cycle < cycles; ++cycle) {
        // Every level once, every drawing mode once, drags there and back: where it began.
        pressTimes(XK_space, 7);
        pressTimes(XK_d, 3);
        session->drag(1, 200, 250, 230, 260, 3);
        session->drag(1, 230, 260, 200, 250, 3);
        session->drag(3, 250, 250, 250, 252, 2);
        session->drag(3, 250, 252, 250, 250, 2);
        Screenshot now;
        ASSERT_NO_FATAL_FAILURE(shown(now));
        ASSERT_LT(differingPixels(now, begin), 500) << "cycle " << cycle << ": every press took effect";
        long rss = residentKb(session->process().id());
        ASSERT_GT(rss, 0);
        // A rebuild writes into the storage of the mesh before, which holds the largest level in
        // both its arrays from the second cycle on.
        if (cycle <= 1) first = rss;
        else EXPECT_LT(rss - first, first / 20) << "cycle " << cycle << ": " << rss << " kB against " << first;
    }
    ASSERT_NO_FATAL_FAILURE(closeNormally());
}

}  // namespace
