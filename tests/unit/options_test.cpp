// The viewer's command line: values taken, values refused with exit code 2 and one line, help and version.
#include "app/Options.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Parsed {
    std::optional<int> exit;
    ViewerOptions options;
    std::string out, err;
};

Parsed parse(std::vector<std::string> args)
{
    args.insert(args.begin(), "icosphere");
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    Parsed r;
    std::ostringstream out, err;
    r.exit = parseOptions(int(argv.size()), argv.data(), r.options, out, err);
    r.out = out.str();
    r.err = err.str();
    return r;
}

TEST(Options, NoneGiveTheViewersFixedStart)
{
    Parsed r = parse({});
    ASSERT_FALSE(r.exit.has_value());
    EXPECT_EQ(r.options.level, 3);
    EXPECT_FALSE(r.options.smooth);
    EXPECT_EQ(r.options.radius, 1.0f);
    EXPECT_EQ(r.options.texture, "");
    EXPECT_EQ(r.options.mapping, TextureMapping::Net);
    EXPECT_EQ(r.options.width, 500);
    EXPECT_EQ(r.options.height, 500);
    EXPECT_EQ(r.options.msaa, 0);
    EXPECT_EQ(r.options.screenshot, "");
    EXPECT_EQ(r.options.frames, 0);
    EXPECT_EQ(r.out + r.err, "");
}

TEST(Options, GoodValuesAreTaken)
{
    testsupport::TempDir dir;
    const std::string picture = dir.path("map.png");
    std::ofstream(picture) << "any bytes: the content is judged when it is loaded";

    struct Case {
        std::vector<std::string> args;
        std::function<bool(const ViewerOptions&)> holds;
    };
    const Case cases[] = {
        {{"--level", "0"}, [](const ViewerOptions& o) { return o.level == 0; }},
        {{"--level=8"}, [](const ViewerOptions& o) { return o.level == 8; }},
        {{"--smooth"}, [](const ViewerOptions& o) { return o.smooth; }},
        {{"--radius", "0.25"}, [](const ViewerOptions& o) { return o.radius == 0.25f; }},
        {{"--radius", "2e1"}, [](const ViewerOptions& o) { return o.radius == 20.0f; }},
        {{"--radius", "1e15"}, [](const ViewerOptions& o) { return o.radius == ViewerOptions::MAX_RADIUS; }},
        {{"--radius", "1e-15"}, [](const ViewerOptions& o) { return o.radius == ViewerOptions::MIN_RADIUS; }},
        {{"--texture", picture}, [&](const ViewerOptions& o) { return o.texture == picture; }},
        // Whether it can be read is found at start-up, a failure then (exit 1), not an option error.
        {{"--texture", "/no/such/picture.png"}, [](const ViewerOptions& o) { return o.texture == "/no/such/picture.png"; }},
        {{"--mapping", "equirect"}, [](const ViewerOptions& o) { return o.mapping == TextureMapping::Equirect; }},
        {{"--mapping", "net"}, [](const ViewerOptions& o) { return o.mapping == TextureMapping::Net; }},
        {{"--size", "640x360"}, [](const ViewerOptions& o) { return o.width == 640 && o.height == 360; }},
        {{"--size", "1X16384"}, [](const ViewerOptions& o) { return o.width == 1 && o.height == 16384; }},
        {{"--msaa", "4"}, [](const ViewerOptions& o) { return o.msaa == 4; }},
        {{"--msaa", "0"}, [](const ViewerOptions& o) { return o.msaa == 0; }},
        {{"--screenshot", "out.PNG"}, [](const ViewerOptions& o) { return o.screenshot == "out.PNG"; }},
        {{"--frames", "1"}, [](const ViewerOptions& o) { return o.frames == 1; }},
        {{"--level", "5", "--smooth", "--size", "800x600", "--frames", "10"},
         [](const ViewerOptions& o) { return o.level == 5 && o.smooth && o.width == 800 && o.frames == 10; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        Parsed r = parse(c.args);
        ASSERT_FALSE(r.exit.has_value()) << r.err;
        EXPECT_TRUE(c.holds(r.options));
        EXPECT_EQ(r.err, "");
    }
}

TEST(Options, BadOptionsAndValuesExit2WithOneLineNamingThem)
{
    struct Case {
        std::vector<std::string> args;
        const char* named;   // what the line must contain
    };
    const Case cases[] = {
        {{"--level", "9"}, "--level: \"9\" is not a subdivision level from 0 to 8"},
        {{"--level", "-1"}, "--level"},
        {{"--level", "abc"}, "--level: \"abc\""},
        {{"--level", "3.0"}, "--level: \"3.0\""},
        {{"--level", " 3"}, "--level"},
        {{"--level"}, "--level"},
        {{"--radius", "0"}, "--radius: \"0\" is not a radius from 1e-15 to 1e+15"},
        {{"--radius", "1e16"}, "--radius: \"1e16\" is not a radius from 1e-15 to 1e+15"},
        {{"--radius", "9e-16"}, "--radius: \"9e-16\""},
        {{"--radius", "-2"}, "--radius"},
        {{"--radius", "inf"}, "--radius: \"inf\""},
        {{"--radius", "nan"}, "--radius: \"nan\""},
        {{"--radius", "1e50"}, "--radius: \"1e50\""},
        {{"--radius", "1x"}, "--radius: \"1x\""},
        {{"--mapping", "mercator"}, "--mapping: \"mercator\" is not net or equirect"},
        {{"--size", "640"}, "--size: \"640\" is not WxH"},
        {{"--size", "0x360"}, "--size"},
        {{"--size", "640x"}, "--size"},
        {{"--size", "16385x10"}, "--size"},
        {{"--size", "640x360x2"}, "--size"},
        {{"--msaa", "17"}, "--msaa"},
        {{"--screenshot", "out.jpg"}, "--screenshot: \"out.jpg\" is not a file name ending in .png"},
        {{"--screenshot", ".png"}, "--screenshot"},
        {{"--frames", "0"}, "--frames"},
        {{"--frames", "many"}, "--frames"},
        {{"--bogus"}, "--bogus"},
        {{"extra"}, "extra"},
        {{"--level", "3", "--level", "4"}, "--level"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        Parsed r = parse(c.args);
        ASSERT_TRUE(r.exit.has_value());
        EXPECT_EQ(*r.exit, 2);
        EXPECT_EQ(r.out, "");
        ASSERT_FALSE(r.err.empty());
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
        EXPECT_EQ(r.err.rfind("icosphere: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("--help"), std::string::npos) << r.err;
    }
}

TEST(Options, HelpListsEveryOptionAndKeyAndVersionPrintsIt)
{
    for (const char* flag : {"--help", "-h"}) {
        Parsed r = parse({flag});
        ASSERT_TRUE(r.exit.has_value());
        EXPECT_EQ(*r.exit, 0);
        EXPECT_EQ(r.err, "");
        for (const char* option : {"--level", "--smooth", "--radius", "--texture", "--mapping", "--size",
                                   "--msaa", "--screenshot", "--frames", "--help", "--version"})
            EXPECT_NE(r.out.find(option), std::string::npos) << option;
        for (int i = 0; i < KEY_HELP_COUNT; ++i) {
            EXPECT_NE(r.out.find(KEY_HELP[i].key), std::string::npos) << KEY_HELP[i].key;
            EXPECT_NE(r.out.find(KEY_HELP[i].effect), std::string::npos) << KEY_HELP[i].effect;
        }
    }
    Parsed v = parse({"--version"});
    ASSERT_TRUE(v.exit.has_value());
    EXPECT_EQ(*v.exit, 0);
    EXPECT_EQ(v.out, "icosphere 1.0.0\n");
    EXPECT_EQ(std::string(VIEWER_VERSION), "1.0.0");
}

TEST(Options, EveryKeyIsListedOnce)
{
    std::vector<std::string> keys;
    for (int i = 0; i < KEY_HELP_COUNT; ++i) keys.push_back(KEY_HELP[i].key);
    for (const char* key : {"SPACE", "D", "F", "T", "R", "S", "H", "Escape", "left drag", "right drag"})
        EXPECT_EQ(std::count(keys.begin(), keys.end(), key), 1) << key;
}

}  // namespace
