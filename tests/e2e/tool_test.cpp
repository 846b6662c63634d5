// The viewer as a tool: screenshots from the command line, its own textures, the equirectangular
// mapping, and the keys beyond SPACE, D and Escape.
#include "image/Picture.h"
#include "tests/support/FileBytes.h"
#include "tests/support/XSession.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace icosphere;

namespace {

using namespace std::chrono_literals;
using testsupport::Box;
using testsupport::differingPixels;
using testsupport::litBetweenTextRows;
using testsupport::Screenshot;
using testsupport::readPng;
using testsupport::sphereBox;
using testsupport::TempDir;
using testsupport::TEXT_MARGIN;
using testsupport::textPixels;
using testsupport::ViewerSession;

// A w x h picture of colour(u, v) with u, v at the pixel centres, saved as a PNG.
template <typename Colour>
void writeMap(const std::string& path, int w, int h, Colour colour)
{
    std::vector<unsigned char> rgb;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::array<unsigned char, 3> c = colour((x + 0.5) / w, (y + 0.5) / h);
            rgb.insert(rgb.end(), c.begin(), c.end());
        }
    Image::Picture picture(w, h, 3, rgb);
    ASSERT_TRUE(picture.savePng(path.c_str())) << picture.getError();
}

using Rgb = std::array<unsigned char, 3>;
const Rgb RED{255, 0, 0}, BLUE{0, 0, 255}, GREEN{0, 255, 0}, YELLOW{255, 255, 0}, MAGENTA{255, 0, 255};

// North red, south blue, west green, east yellow; the quarter of longitudes around the date line,
// where the longitude wraps, magenta.
Rgb compass(double u, double v)
{
    if (v < 0.25) return RED;
    if (v >= 0.75) return BLUE;
    if (u < 0.125 || u >= 0.875) return MAGENTA;
    return u < 0.5 ? GREEN : YELLOW;
}

// The hue of a lit pixel: which channels are strong against the strongest one.
bool hueIs(const Screenshot& p, int x, int y, const Rgb& want)
{
    const uint8_t* c = p.at(x, y);
    const int top = std::max({c[0], c[1], c[2]});
    if (top < 30) return false;
    for (int ch = 0; ch < 3; ++ch) {
        const bool strong = c[ch] * 10 > top * 6;
        if (strong != (want[ch] > 128)) return false;
    }
    return true;
}

// No channel strays from the mean of the 8 neighbours: no spike, no seam line.
bool smoothAt(const Screenshot& p, int x, int y)
{
    for (int ch = 0; ch < 3; ++ch) {
        int sum = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) sum += (dx || dy) ? p.at(x + dx, y + dy)[ch] : 0;
        if (std::abs(p.at(x, y)[ch] * 8 - sum) > 8 * 8) return false;
    }
    return true;
}

// Neighbouring pixels inside the central disc of the sphere whose brightness jumps: the edges
// between flat faces.
int brightnessSteps(const Screenshot& p)
{
    const Box b = sphereBox(p);
    const double radius = b.height() / 2.0 * 0.85;
    int steps = 0;
    for (int y = b.top; y <= b.bottom; ++y)
        for (int x = b.left; x < b.right; ++x) {
            if (std::hypot(x + 1 - b.centerX(), y + 0.5 - b.centerY()) > radius) continue;
            const uint8_t *a = p.at(x, y), *c = p.at(x + 1, y);
            if (std::abs(int(a[0]) - int(c[0])) > 6) ++steps;
        }
    return steps;
}

// Waits for a picture that holds and that the next screenshot shows unchanged below the text.
Screenshot settled(ViewerSession& session, const std::function<bool(const Screenshot&)>& holds)
{
    Screenshot last;
    return session.waitForPicture([&](const Screenshot& p) {
        const size_t from = size_t(TEXT_MARGIN) * p.width * 3, to = size_t(p.height - TEXT_MARGIN) * p.width * 3;
        const bool still = last.width == p.width && last.height == p.height &&
                           std::equal(p.rgb.begin() + long(from), p.rgb.begin() + long(to), last.rgb.begin() + long(from));
        last = p;
        return still && holds(p);
    });
}

// Runs the viewer in `dir` with the arguments and --screenshot, reads the picture back.
struct Shot {
    int exitCode = -1;
    std::string output, errors;
    Screenshot picture;
};

Shot screenshot(const TempDir& dir, std::vector<std::string> args)
{
    args.insert(args.end(), {"--screenshot", "shot.png"});
    std::filesystem::remove(dir.path("shot.png"));
    ViewerSession::Options options;
    options.workDir = dir.path();
    options.extraArgs = args;
    ViewerSession session(options);
    Shot shot;
    if (!session.ok()) return shot;
    shot.exitCode = session.process().wait(60s).code;
    shot.output = session.process().output();
    shot.errors = session.process().errors();
    shot.picture = readPng(dir.path("shot.png"));
    return shot;
}

// A plain white texture, so that only the lighting shapes the picture.
std::string whiteTexture(const TempDir& dir)
{
    const std::string path = dir.path("white.png");
    writeMap(path, 8, 8, [](double, double) { return Rgb{255, 255, 255}; });
    return path;
}

TEST(Screenshot, HasTheAskedSizeAndRadiusWithTheSphereCentredAndExitsZero)
{
    TempDir dir;
    std::filesystem::copy_file(testsupport::templatePath(), dir.path("icosahedron_template1.bmp"));
    Shot shot = screenshot(dir, {"--size", "640x360"});
    ASSERT_EQ(shot.exitCode, 0) << shot.output;
    const std::string saved = "Screenshot saved: ";
    const size_t at = shot.output.find(saved);
    ASSERT_NE(at, std::string::npos) << shot.output;
    const std::string path = shot.output.substr(at + saved.size(), shot.output.find('\n', at) - at - saved.size());
    EXPECT_TRUE(std::filesystem::path(path).is_absolute()) << path;
    EXPECT_TRUE(std::filesystem::equivalent(path, dir.path("shot.png"))) << path;
    EXPECT_NE(shot.output.find("GLFW window is created: 640x360"), std::string::npos) << shot.output;
    EXPECT_EQ(shot.errors, "");
    ASSERT_EQ(shot.picture.width, 640);
    ASSERT_EQ(shot.picture.height, 360);
    const Box b = sphereBox(shot.picture);
    // The vertical field of view is fixed: the sphere keeps its 71 % of the height.
    EXPECT_NEAR(b.height() / 360.0, 0.71, 0.03);
    EXPECT_NEAR(b.width(), b.height(), 3);
    EXPECT_NEAR(b.centerX(), 320, 2);
    EXPECT_NEAR(b.centerY(), 180, 2);

    // One frame, drawn before any frame rate was measured: the instruction line, but no figure.
    EXPECT_GT(textPixels(shot.picture, 360 - TEXT_MARGIN, 360, false), 300) << "the white instruction line";
    EXPECT_EQ(textPixels(shot.picture, 0, TEXT_MARGIN, true), 0) << "no yellow \"0.0 FPS\"";

    // Half the radius from the same camera: the silhouette's half-angle is asin(0.5 / 4).
    const Shot half = screenshot(dir, {"--radius", "0.5"});
    ASSERT_EQ(half.exitCode, 0) << half.errors;
    EXPECT_NEAR(sphereBox(half.picture).height() / 500.0, std::tan(std::asin(0.125)) / std::tan(20 * 3.14159265 / 180), 0.01);
}

TEST(Screenshot, ALargeSphereFillsTheWindowAsASmallerOneDoesFromAsManyRadiiAway)
{
    // From five radii up the camera would be inside: it starts where the sphere fills the window,
    // 1.2 radii away, and the planes follow the radius, so every large sphere shows the same
    // picture (radius 550 used to show an empty window).
    TempDir dir;
    std::filesystem::copy_file(testsupport::templatePath(), dir.path("icosahedron_template1.bmp"));
    const Shot five = screenshot(dir, {"--radius", "5"});
    ASSERT_EQ(five.exitCode, 0) << five.errors;
    EXPECT_EQ(litBetweenTextRows(five.picture), 500 * (500 - 2 * TEXT_MARGIN));
    for (const char* radius : {"550", "3e10", "1e15"}) {
        SCOPED_TRACE(radius);
        const Shot large = screenshot(dir, {"--radius", radius});
        ASSERT_EQ(large.exitCode, 0) << large.errors;
        EXPECT_EQ(litBetweenTextRows(large.picture), 500 * (500 - 2 * TEXT_MARGIN));
        EXPECT_LT(differingPixels(large.picture, five.picture), 500) << "the same faces, lit the same";
    }
}

TEST(Screenshot, ThatCannotBeWrittenSaysWhyAndExitsOne)
{
    TempDir dir;
    std::filesystem::copy_file(testsupport::templatePath(), dir.path("icosahedron_template1.bmp"));
    ViewerSession::Options options;
    options.workDir = dir.path();
    options.extraArgs = {"--screenshot", "no/such/folder/shot.png"};
    ViewerSession session(options);
    ASSERT_TRUE(session.ok());
    EXPECT_EQ(session.process().wait(60s).code, 1);
    const std::vector<std::string> errors = session.process().errorLines();
    ASSERT_EQ(errors.size(), 1u) << session.process().errors();
    EXPECT_EQ(errors[0].rfind("[ERROR] no/such/folder/shot.png: ", 0), 0u) << errors[0];
    const std::vector<std::string> lines = session.process().outputLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "Terminate program");
}

TEST(Screenshot, TheRounderSphereCoversMoreAndSmoothShadingHasNoFacets)
{
    TempDir dir;
    std::string white;
    ASSERT_NO_FATAL_FAILURE(white = whiteTexture(dir));
    const Shot level0 = screenshot(dir, {"--texture", white, "--level", "0"});
    const Shot level5 = screenshot(dir, {"--texture", white, "--level", "5"});
    ASSERT_EQ(level0.exitCode, 0) << level0.output;
    ASSERT_EQ(level5.exitCode, 0) << level5.output;
    const double disc = 3.14159265 * std::pow(0.71 * 500 / 2, 2);
    EXPECT_NEAR(litBetweenTextRows(level5.picture) / disc, 1.0, 0.03) << "level 5 is all but round";
    EXPECT_LT(litBetweenTextRows(level0.picture), 0.92 * litBetweenTextRows(level5.picture))
        << "the icosahedron lies inside it";

    const Shot flat = screenshot(dir, {"--texture", white, "--level", "2"});
    const Shot smooth = screenshot(dir, {"--texture", white, "--level", "2", "--smooth"});
    ASSERT_EQ(flat.exitCode, 0) << flat.output;
    ASSERT_EQ(smooth.exitCode, 0) << smooth.output;
    EXPECT_NE(smooth.output.find("    Smoothness: true"), std::string::npos);
    EXPECT_NEAR(litBetweenTextRows(flat.picture), litBetweenTextRows(smooth.picture),
                litBetweenTextRows(flat.picture) / 100)
        << "the same vertices, the same outline";
    const int flatSteps = brightnessSteps(flat.picture), smoothSteps = brightnessSteps(smooth.picture);
    EXPECT_GT(flatSteps, 500) << "every face its own shade";
    EXPECT_LT(smoothSteps * 20, flatSteps) << "shades blend across the faces";
}

TEST(Textures, PngAndJpegLoadByContentAndACorruptPngNamesItsReason)
{
    TempDir dir;
    // A JPEG under a name that says PNG: the content decides. Red at the top, blue at the bottom.
    std::filesystem::copy_file(PICTURES_DIR "/baseline.jpg", dir.path("gradient.png"));
    const Shot jpeg = screenshot(dir, {"--texture", "gradient.png", "--mapping", "equirect"});
    ASSERT_EQ(jpeg.exitCode, 0) << jpeg.output;
    EXPECT_EQ(jpeg.errors, "");
    const Box b = sphereBox(jpeg.picture);
    EXPECT_TRUE(hueIs(jpeg.picture, int(b.centerX()), b.top + 8, RED));
    EXPECT_TRUE(hueIs(jpeg.picture, int(b.centerX()), b.bottom - 8, BLUE));

    // A PNG whose image data is cut short: the viewer says why and ends before anything else, as
    // it cannot show what it was asked to.
    ASSERT_NO_FATAL_FAILURE(writeMap(dir.path("map.png"), 64, 32, compass));
    const std::string bytes = testsupport::fileBytes(dir.path("map.png"));
    std::ofstream(dir.path("cut.png"), std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    Image::Picture reference;
    ASSERT_FALSE(reference.load(dir.path("cut.png").c_str()));
    const Shot cut = screenshot(dir, {"--texture", "cut.png"});
    EXPECT_EQ(cut.exitCode, 1) << cut.output;
    EXPECT_EQ(cut.errors, "icosphere: cannot read the texture 'cut.png': " + reference.getError() + "\n");
    EXPECT_EQ(cut.picture.width, 0) << "no screenshot";
}

// The equirectangular map on the sphere, seen from the front, from behind and from above.
TEST(Equirect, NorthIsUpEastIsRightWithNoSeamAndNoPoleSpike)
{
    TempDir dir;
    ASSERT_NO_FATAL_FAILURE(writeMap(dir.path("map.png"), 512, 256, compass));
    ViewerSession::Options options;
    options.workDir = dir.path();
    options.extraArgs = {"--texture", "map.png", "--mapping", "equirect", "--level", "5", "--smooth"};
    ViewerSession session(options);
    ASSERT_TRUE(session.ok());
    ASSERT_TRUE(session.waitForWindow()) << session.process().output();
    auto lit = [](const Screenshot& p) { return sphereBox(p).height() > 300; };
    const Screenshot front = session.waitForPicture(lit);
    const Box b = sphereBox(front);
    const int cx = int(b.centerX()), cy = int(b.centerY()), r = b.height() / 2;
    EXPECT_TRUE(hueIs(front, cx, cy - r * 9 / 10, RED)) << "north at the top";
    EXPECT_TRUE(hueIs(front, cx, cy + r * 9 / 10, BLUE)) << "south at the bottom";
    EXPECT_TRUE(hueIs(front, cx - r / 2, cy, GREEN)) << "west on the left";
    EXPECT_TRUE(hueIs(front, cx + r / 2, cy, YELLOW)) << "east on the right";

    // Nearly half a turn brings the date line near the middle, off the boundaries of the 2 x 2
    // pixel blocks the derivatives are taken in: every pixel around it keeps the map's magenta;
    // a jump of the mip level would show a broken column of the map's average colour.
    session.drag(1, 100, 250, 277, 250, 18);
    const Screenshot back = settled(session, [&](const Screenshot& p) { return hueIs(p, cx, cy, MAGENTA); });
    int checked = 0;
    for (int y = cy - r / 3; y <= cy + r / 3; ++y)
        for (int x = cx - r / 3; x <= cx + r / 3; ++x) {
            ASSERT_TRUE(hueIs(back, x, y, MAGENTA) && smoothAt(back, x, y)) << "at " << x << "," << y;
            ++checked;
        }
    EXPECT_GT(checked, 10000);

    // Nearly a quarter turn down shows the north pole near the middle: smooth red all around it.
    session.drag(1, 250, 100, 250, 187, 9);
    const Screenshot pole = settled(session, [&](const Screenshot& p) { return hueIs(p, cx, cy + r / 2, RED); });
    for (int y = cy - r / 2; y <= cy + r / 2; ++y)
        for (int x = cx - r / 2; x <= cx + r / 2; ++x)
            if (std::hypot(x - cx, y - cy) <= r / 2) {
                ASSERT_TRUE(hueIs(pole, x, y, RED) && smoothAt(pole, x, y)) << "at " << x << "," << y;
            }

    session.sendDeleteMessage();
    EXPECT_EQ(session.process().wait(20s).code, 0) << session.process().output();
}

TEST(Keys, TextureShadingCameraHelpAndScreenshot)
{
    ViewerSession::Options options;
    options.extraArgs = {"--level", "2"};
    ViewerSession session(options);
    ASSERT_TRUE(session.ok());
    ASSERT_TRUE(session.waitForWindow()) << session.process().output();
    ASSERT_TRUE(session.process().waitForOutput("GLSL Version: ", 20s));
    auto sameAs = [](const Screenshot& want) {
        return [&want](const Screenshot& p) { return differingPixels(p, want) < 100; };
    };
    auto grey = [](const Screenshot& p) {
        return litBetweenTextRows(p) > 10000 && p.count([&](int x, int y) {
                   const uint8_t* c = p.at(x, y);
                   return std::max({c[0], c[1], c[2]}) - std::min({c[0], c[1], c[2]}) > 3;
               }, TEXT_MARGIN, p.height - TEXT_MARGIN) == 0;
    };
    const Screenshot start = session.waitForPicture([](const Screenshot& p) { return litBetweenTextRows(p) > 10000; });
    ASSERT_FALSE(grey(start));

    session.pressKey(XK_t);
    EXPECT_TRUE(grey(session.waitForPicture(grey))) << "T: no texture, only the grey light";
    session.pressKey(XK_t);
    EXPECT_TRUE(sameAs(start)(session.waitForPicture(sameAs(start)))) << "T again: the texture is back";

    session.pressKey(XK_t);
    const Screenshot flat = session.waitForPicture(grey);
    session.pressKey(XK_f);
    const Screenshot smooth = session.waitForPicture([&](const Screenshot& p) { return grey(p) && !sameAs(flat)(p); });
    EXPECT_LT(brightnessSteps(smooth) * 20, brightnessSteps(flat)) << "F: smooth shading";
    session.pressKey(XK_f);
    EXPECT_TRUE(sameAs(flat)(session.waitForPicture(sameAs(flat)))) << "F again: flat";
    session.pressKey(XK_t);

    session.drag(1, 200, 250, 260, 280);
    session.drag(3, 250, 250, 250, 240);
    ASSERT_FALSE(sameAs(start)(session.waitForPicture([&](const Screenshot& p) { return !sameAs(start)(p); })));
    session.pressKey(XK_r);
    EXPECT_TRUE(sameAs(start)(session.waitForPicture(sameAs(start)))) << "R: the camera is back at the start";

    // H lists the keys down the left, below the frame rate's line, over the sphere.
    auto helpInk = [](const Screenshot& p) {
        return p.count([&](int x, int y) { return hueIs(p, x, y, {0, 255, 255}) && x < 120; }, TEXT_MARGIN, 230);
    };
    session.pressKey(XK_h);
    const Screenshot help = session.waitForPicture([&](const Screenshot& p) { return helpInk(p) > 500; });
    EXPECT_GT(helpInk(help), 500);
    session.pressKey(XK_h);
    EXPECT_TRUE(sameAs(start)(session.waitForPicture(sameAs(start)))) << "H again: the help is gone";

    // S saves what the window shows, under a time-stamped name in the working folder.
    session.pressKey(XK_s);
    ASSERT_TRUE(session.process().waitForOutput("Screenshot saved: ", 10s)) << session.process().output();
    session.pressKey(XK_s);
    ASSERT_TRUE(session.process().waitForOutput(".png\nScreenshot saved: ", 10s)) << session.process().output();
    std::vector<std::string> saved;
    for (const std::string& line : session.process().outputLines())
        if (line.rfind("Screenshot saved: ", 0) == 0) saved.push_back(line.substr(18));
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_NE(saved[0], saved[1]) << "a second shot in the same second gets its own name";
    for (const std::string& path : saved) {
        const std::string name = std::filesystem::path(path).filename().string();
        EXPECT_TRUE(std::filesystem::equivalent(std::filesystem::path(path).parent_path(), session.workDir())) << path;
        EXPECT_EQ(name.rfind("icosphere-", 0), 0u) << name;
        const Screenshot shot = readPng(path);
        ASSERT_EQ(shot.width, 500) << path;
        EXPECT_TRUE(sameAs(start)(shot)) << path;
    }

    session.sendDeleteMessage();
    EXPECT_EQ(session.process().wait(20s).code, 0) << session.process().output();
}

// The screenshot name S gives at a time, without a number.
std::string stampAt(std::time_t when)
{
    std::tm local{};
    localtime_r(&when, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    return std::string("icosphere-") + stamp;
}

TEST(Keys, EveryPressOfSIsAFileOfItsOwnAndNoFileIsReplaced)
{
    ViewerSession session;
    ASSERT_TRUE(session.ok());
    ASSERT_TRUE(session.waitForWindow()) << session.process().output();
    ASSERT_TRUE(session.process().waitForOutput("GLSL Version: ", 20s));
    session.waitForPicture([](const Screenshot& p) { return litBetweenTextRows(p) > 10000; });

    // Files already there under the names of the coming seconds, first and numbered alike.
    const std::string kept = "not a screenshot";
    std::vector<std::string> taken;
    std::set<std::string> takenNames;
    const std::time_t now = std::time(nullptr);
    for (int second = -1; second <= 30; ++second)
        for (const std::string& suffix : {std::string(".png"), std::string("-2.png")}) {
            takenNames.insert(stampAt(now + second) + suffix);
            taken.push_back(session.workDir() + "/" + stampAt(now + second) + suffix);
            std::ofstream(taken.back()) << kept;
        }

    // Five presses 5 ms apart, from a connection of their own: several come between two frames.
    // The server waits the 5 ms itself, so that no two presses share a time stamp (GLFW would
    // take the second for a repeat of the first).
    const int presses = 5;
    Display* keyboard = XOpenDisplay(session.display().c_str());
    ASSERT_NE(keyboard, nullptr);
    XSetInputFocus(keyboard, session.window(), RevertToPointerRoot, CurrentTime);
    const KeyCode s = XKeysymToKeycode(keyboard, XK_s);
    for (int i = 0; i < presses; ++i) {
        XTestFakeKeyEvent(keyboard, s, True, i == 0 ? CurrentTime : 5);
        XTestFakeKeyEvent(keyboard, s, False, CurrentTime);
    }
    XSync(keyboard, False);
    XCloseDisplay(keyboard);
    std::vector<std::string> saved;
    for (auto end = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < end;) {
        saved.clear();
        for (const std::string& line : session.process().outputLines())
            if (line.rfind("Screenshot saved: ", 0) == 0) saved.push_back(line.substr(18));
        if (int(saved.size()) >= presses) break;
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_EQ(saved.size(), size_t(presses)) << session.process().output();
    EXPECT_EQ(std::set<std::string>(saved.begin(), saved.end()).size(), size_t(presses)) << "five names";
    for (const std::string& path : saved) {
        SCOPED_TRACE(path);
        const std::string name = std::filesystem::path(path).filename().string();
        EXPECT_EQ(name.rfind("icosphere-", 0), 0u);
        EXPECT_EQ(takenNames.count(name), 0u) << "a name that was taken";
        EXPECT_TRUE(std::filesystem::equivalent(std::filesystem::path(path).parent_path(), session.workDir()));
        EXPECT_EQ(readPng(path).width, 500) << "a PNG of the window";
    }
    for (const std::string& path : taken) EXPECT_EQ(testsupport::fileBytes(path), kept) << path << " was replaced";

    session.sendDeleteMessage();
    EXPECT_EQ(session.process().wait(20s).code, 0) << session.process().output();
}

}  // namespace
