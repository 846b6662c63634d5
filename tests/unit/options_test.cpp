// Both programs' command lines: values taken, values and combinations refused with exit code 2 and
// one line, help and version; and the one spelling of numbers they share.
#include "app/export/ExportOptions.h"
#include "app/viewer/Options.h"

#include "tests/support/TempDir.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <clocale>
#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using icosphere::ExportFormat;
using icosphere::ExportOptions;
using icosphere::ExportUp;

// The result of one parse, with what the parser returned, the options it filled and the text it
// wrote kept together, so a test can check all of them after a single call. The template lets the
// viewer's and the exporter's options share the same helpers.
template <typename Options> struct ParsedBy {
    // Empty means the program would go on and use the options. A value is the code to exit with: 0
    // after help or version, 2 after a refusal.
    std::optional<int> exit;
    Options options;
    std::string out, err;
};
using Parsed = ParsedBy<ViewerOptions>;
using ParsedExport = ParsedBy<ExportOptions>;

// Runs a parser in-process as if from a command line. The option type is deduced from the parser's
// signature, so passing the function is enough to choose the matching result type. Output goes to
// string streams instead of the real standard streams, which lets tests compare it exactly.
template <typename Options>
ParsedBy<Options> parseWith(std::optional<int> (*parser)(int, const char* const*, Options&, std::ostream&, std::ostream&),
                            const char* program, std::vector<std::string> args)
{
    // The parser expects the program name in argv[0], so {"--level", "0"} becomes three arguments.
    args.insert(args.begin(), program);
    // These pointers point into the strings of args, so args must not change or go out of scope
    // until the parser has returned. That is why the program name is inserted first. No null
    // pointer ends the array, so the count passed beside it is the parser's only limit.
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    ParsedBy<Options> r;
    std::ostringstream out, err;
    r.exit = parser(int(argv.size()), argv.data(), r.options, out, err);
    r.out = out.str();
    r.err = err.str();
    return r;
}

// Takes the arguments without the program name, which parseWith adds.
Parsed parse(std::vector<std::string> args) { return parseWith(parseOptions, "icosphere", std::move(args)); }
ParsedExport parseExport(std::vector<std::string> args)
{
    return parseWith(icosphere::parseExportOptions, "icosphere-export", std::move(args));
}

// Exit 2 with one line on standard error: "<program>: ... <named> ... (see <program> --help)".
template <typename P> void expectOptionError(const P& r, const std::string& program, const char* named)
{
    // This check comes before the dereference below, because reading an empty optional is
    // undefined. An ASSERT in a helper returns from the helper only, so the calling test's loop
    // still goes on to its next case.
    ASSERT_TRUE(r.exit.has_value());
    EXPECT_EQ(*r.exit, 2);
    EXPECT_EQ(r.out, "");
    // Needed by the next check: on an empty string find gives npos and size() - 1 wraps round to
    // the same number, so the comparison would hold with no message at all.
    ASSERT_FALSE(r.err.empty());
    // The first newline must also be the last character, which proves in one comparison that the
    // text is a single line and that the line is ended.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
    // rfind with position 0 can match only at the start, so this is a test for the prefix rather
    // than a search through the line.
    EXPECT_EQ(r.err.rfind(program + ": ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(named), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("(see " + program + " --help)"), std::string::npos) << r.err;
}

// Pins the defaults that users get with no arguments, so a changed default has to be changed here
// as well. The frequency's default of 0 is checked by the empty case in the next test.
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
    // The joined text is empty only if both streams are, so a plain start must print nothing.
    EXPECT_EQ(r.out + r.err, "");
}

// Each case pairs a command line with a predicate on the options it must yield, so a case can look
// at one field, or at several when options act together.
TEST(Options, GoodValuesAreTaken)
{
    testsupport::TempDir dir;
    const std::string picture = dir.path("map.png");
    // The stream is a temporary, closed at the end of this statement, so the bytes are in the file
    // before the first parse.
    std::ofstream(picture) << "any bytes: the content is judged when it is loaded";

    struct Case {
        std::vector<std::string> args;
        // A std::function rather than a function pointer, because the --texture case captures the
        // picture's path by reference. That string must therefore outlive the table.
        std::function<bool(const ViewerOptions&)> holds;
    };
    // Limits are taken inclusively: level 0 and 8, frequency 256, height 16384, and both ends of
    // the radius range. Both spellings, "--level 0" and "--level=8", are covered, as are an
    // upper-case X in the size and an upper-case .PNG ending. Giving --frequency leaves level at
    // its default of 3, so code that reads the options must look at frequency first, where 0 means
    // not given.
    const Case cases[] = {
        {{"--level", "0"}, [](const ViewerOptions& o) { return o.level == 0; }},
        {{"--level=8"}, [](const ViewerOptions& o) { return o.level == 8; }},
        {{"--frequency", "9"}, [](const ViewerOptions& o) { return o.frequency == 9 && o.level == 3; }},
        {{"--frequency=256", "--smooth"}, [](const ViewerOptions& o) { return o.frequency == 256 && o.smooth; }},
        {{}, [](const ViewerOptions& o) { return o.frequency == 0; }},
        {{"--smooth"}, [](const ViewerOptions& o) { return o.smooth; }},
        {{"--radius", "0.25"}, [](const ViewerOptions& o) { return o.radius == 0.25f; }},
        {{"--radius", "2e1"}, [](const ViewerOptions& o) { return o.radius == 20.0f; }},
        {{"--radius", "1e15"}, [](const ViewerOptions& o) { return o.radius == ViewerOptions::MAX_RADIUS; }},
        {{"--radius", "1e-15"}, [](const ViewerOptions& o) { return o.radius == ViewerOptions::MIN_RADIUS; }},
        {{"--texture", picture}, [&](const ViewerOptions& o) { return o.texture == picture; }},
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
        // A refusal ends the whole test here, with the parser's message as the explanation, since
        // the options of a refused line say nothing about the case.
        ASSERT_FALSE(r.exit.has_value()) << r.err;
        EXPECT_TRUE(c.holds(r.options));
        EXPECT_EQ(r.err, "");
    }
}

// Refusals are judged by expectOptionError, so each case needs only its arguments and the text
// that must appear in the message.
TEST(Options, BadOptionsAndValuesExit2WithOneLineNamingThem)
{
    struct Case {
        std::vector<std::string> args;
        const char* named;   // what the line must contain
    };
    // Many values lie one step outside a limit accepted above: level 9 after 8, frequency 257
    // after 256, width 16385 after 16384, and radius 9e-16 just under 1e-15. Where the entry holds
    // a full sentence the wording is pinned; where it holds just an option's name, the rest of the
    // message may change freely. A name of ".png" alone is refused although it has the right
    // ending, and an option given twice is an error rather than the last one winning.
    const Case cases[] = {
        {{"--level", "9"}, "--level: \"9\" is not a subdivision level from 0 to 8"},
        {{"--level", "-1"}, "--level"},
        {{"--level", "abc"}, "--level: \"abc\""},
        {{"--level", "3.0"}, "--level: \"3.0\""},
        {{"--level", " 3"}, "--level"},
        {{"--level"}, "--level"},
        {{"--frequency", "0"}, "--frequency: \"0\" is not a frequency from 1 to 256"},
        {{"--frequency", "257"}, "--frequency"},
        {{"--frequency", "5", "--level", "2"}, "--frequency"},
        {{"--radius", "0"}, "--radius: \"0\" is not a radius from 1e-15 to 1e+15"},
        {{"--radius", "1e16"}, "--radius: \"1e16\" is not a radius from 1e-15 to 1e+15"},
        {{"--radius", "9e-16"}, "--radius: \"9e-16\""},
        {{"--radius", "-2"}, "--radius"},
        {{"--radius", "inf"}, "--radius: \"inf\""},
        {{"--radius", "nan"}, "--radius: \"nan\""},
        {{"--radius", "1e50"}, "--radius: \"1e50\""},
        {{"--radius", "1x"}, "--radius: \"1x\""},
        {{"--texture", ""}, "--texture: \"\" is not a file name"},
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
        {{"--smooth=false"}, "smooth"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        expectOptionError(parse(c.args), "icosphere", c.named);
    }
}

// Help and version are the cases where an exit code is set without an error: 0, with the text on
// standard output and nothing on standard error.
TEST(Options, HelpListsEveryOptionAndKeyAndVersionPrintsIt)
{
    for (const char* flag : {"--help", "-h"}) {
        Parsed r = parse({flag});
        ASSERT_TRUE(r.exit.has_value());
        EXPECT_EQ(*r.exit, 0);
        EXPECT_EQ(r.err, "");
        // The option names are written out by hand, so a new option has to be added here to be
        // covered. The keys below come from the viewer's own table and follow it without a change
        // here.
        for (const char* option : {"--level", "--frequency", "--smooth", "--radius", "--texture", "--mapping", "--size",
                                   "--msaa", "--screenshot", "--frames", "--help", "--version"})
            EXPECT_NE(r.out.find(option), std::string::npos) << option;
        // Both the key and its effect must appear in the help text, so the help cannot drift away
        // from KEY_HELP.
        for (int i = 0; i < KEY_HELP_COUNT; ++i) {
            EXPECT_NE(r.out.find(KEY_HELP[i].key), std::string::npos) << KEY_HELP[i].key;
            EXPECT_NE(r.out.find(KEY_HELP[i].effect), std::string::npos) << KEY_HELP[i].effect;
        }
    }
    Parsed v = parse({"--version"});
    ASSERT_TRUE(v.exit.has_value());
    EXPECT_EQ(*v.exit, 0);
    // The number is written out here and in the next check, so raising the viewer's version means
    // changing both lines. The exporter's test builds its text from the constant instead.
    EXPECT_EQ(v.out, "icosphere 1.0.0\n");
    EXPECT_EQ(std::string(VIEWER_VERSION), "1.0.0");
}

// Looks for the expected keys in KEY_HELP itself, where a count of exactly 1 catches a missing
// entry as well as a doubled one.
TEST(Options, EveryKeyIsListedOnce)
{
    // Copied into strings so that std::count compares the characters. With plain char pointers it
    // would compare addresses.
    std::vector<std::string> keys;
    for (int i = 0; i < KEY_HELP_COUNT; ++i) keys.push_back(KEY_HELP[i].key);
    for (const char* key : {"SPACE", "D", "F", "T", "R", "S", "H", "Escape", "left drag", "right drag"})
        EXPECT_EQ(std::count(keys.begin(), keys.end(), key), 1) << key;
}

// The output name is the one thing the exporter cannot do without, so this is its shortest valid
// command line. GLB here comes from the ending of the name, not from a fixed default.
TEST(ExportOptions, OutputAloneGivesTheDefaults)
{
    ParsedExport r = parseExport({"--output", "sphere.glb"});
    ASSERT_FALSE(r.exit.has_value()) << r.err;
    EXPECT_EQ(r.options.output, "sphere.glb");
    EXPECT_EQ(r.options.format, ExportFormat::GLB);
    EXPECT_EQ(r.options.level, 3);
    EXPECT_FALSE(r.options.smooth);
    EXPECT_EQ(r.options.radius, 1.0f);
    EXPECT_FALSE(r.options.ascii);
    EXPECT_EQ(r.options.texture, "");
    EXPECT_EQ(r.options.textureSize, 1024);
    EXPECT_EQ(r.out + r.err, "");
}

// Same scheme as the viewer's test of good values. Cases for other options still carry --output,
// since the line would be refused without it.
TEST(ExportOptions, GoodValuesAreTaken)
{
    struct Case {
        std::vector<std::string> args;
        std::function<bool(const ExportOptions&)> holds;
    };
    // The format comes from the last ending in any letter case, so "dir.v2/a.ply" is PLY, and
    // --format overrides the ending, so "a.glb" with --format=ply is PLY too. Frequency 1410 is
    // the last one that fits a flat GLB, as 1411 is refused in the next test, while with --smooth
    // even 2048 is taken. /dev/null is accepted for a plain PLY because nothing is written beside
    // it. textureSizeGiven tells a size the user typed from the default.
    const Case cases[] = {
        {{"--output", "a.OBJ"}, [](const ExportOptions& o) { return o.format == ExportFormat::OBJ; }},
        {{"--output", "dir.v2/a.ply"}, [](const ExportOptions& o) { return o.format == ExportFormat::PLY; }},
        {{"--output", "a.bin", "--format", "glb"}, [](const ExportOptions& o) { return o.format == ExportFormat::GLB; }},
        {{"--output", "a.glb", "--format=ply"}, [](const ExportOptions& o) { return o.format == ExportFormat::PLY; }},
        {{"--output", "-", "--format", "glb"}, [](const ExportOptions& o) { return o.output == "-" && o.format == ExportFormat::GLB; }},
        {{"--output", "-", "--format", "ply", "--ascii"}, [](const ExportOptions& o) { return o.ascii; }},
        {{"--output=a.glb", "--level", "0"}, [](const ExportOptions& o) { return o.level == 0; }},
        {{"--output", "a.glb", "--level=10"}, [](const ExportOptions& o) { return o.level == 10; }},
        {{"--output", "a.glb", "--smooth"}, [](const ExportOptions& o) { return o.smooth; }},
        {{"--output", "a.glb", "--frequency", "1"}, [](const ExportOptions& o) { return o.frequency == 1; }},
        {{"--output", "a.glb", "--frequency", "1410"}, [](const ExportOptions& o) { return o.frequency == 1410; }},
        {{"--output", "a.glb", "--frequency", "2048", "--smooth"}, [](const ExportOptions& o) { return o.smooth; }},
        {{"--output", "a.stl", "--frequency=2048", "--smooth"},
         [](const ExportOptions& o) { return o.frequency == 2048 && o.smooth; }},
        {{"--output", "a.glb"}, [](const ExportOptions& o) { return o.frequency == 0; }},
        {{"--output", "a.glb", "--flat"}, [](const ExportOptions& o) { return !o.smooth; }},
        {{"--output", "a.glb", "--radius", "2.5"}, [](const ExportOptions& o) { return o.radius == 2.5f; }},
        {{"--output", "a.glb", "--radius", "1e-3"}, [](const ExportOptions& o) { return o.radius == 1e-3f; }},
        {{"--output", "a.glb", "--radius", "1e6"}, [](const ExportOptions& o) { return o.radius == 1e6f; }},
        // Subnormal floats, down to the smallest, and the largest finite one.
        {{"--output", "a.glb", "--radius", "1e-38"}, [](const ExportOptions& o) { return o.radius == 1e-38f; }},
        {{"--output", "a.glb", "--radius", "1.4e-45"},
         [](const ExportOptions& o) { return o.radius == std::numeric_limits<float>::denorm_min(); }},
        {{"--output", "a.glb", "--radius", "3.4028235e38"},
         [](const ExportOptions& o) { return o.radius == std::numeric_limits<float>::max(); }},
        {{"--output", "/dev/null", "--format", "ply"}, [](const ExportOptions& o) { return o.format == ExportFormat::PLY; }},
        {{"--output", "a.glb", "--texture", "photo.jpg"}, [](const ExportOptions& o) { return o.texture == "photo.jpg"; }},
        {{"--output", "a.glb", "--texture-size", "2"}, [](const ExportOptions& o) { return o.textureSize == 2; }},
        {{"--output", "a.glb", "--texture-size", "16384"}, [](const ExportOptions& o) { return o.textureSize == 16384; }},
        {{"--output", "a.ply", "--ascii", "--level", "5", "--smooth"},
         [](const ExportOptions& o) { return o.ascii && o.level == 5 && o.smooth; }},
        {{"--output", "a.STL", "--ascii"}, [](const ExportOptions& o) { return o.format == ExportFormat::STL && o.ascii; }},
        {{"--output", "-", "--format", "stl"}, [](const ExportOptions& o) { return o.format == ExportFormat::STL; }},
        {{"--output", "a.glb", "--up", "z"}, [](const ExportOptions& o) { return o.up == ExportUp::Z; }},
        {{"--output", "a.glb"}, [](const ExportOptions& o) { return o.up == ExportUp::DEFAULT && o.mapping == TextureMapping::Net; }},
        {{"--output", "a.obj", "--mapping", "equirect", "--texture", "map.jpg"},
         [](const ExportOptions& o) { return o.mapping == TextureMapping::Equirect; }},
        {{"--output", "a.ply", "--mapping", "equirect"}, [](const ExportOptions& o) { return o.mapping == TextureMapping::Equirect; }},
        {{"--output", "a.ply", "--texture-size", "64"}, [](const ExportOptions& o) { return o.textureSizeGiven; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        ParsedExport r = parseExport(c.args);
        ASSERT_FALSE(r.exit.has_value()) << r.err;
        EXPECT_TRUE(c.holds(r.options));
        EXPECT_EQ(r.out + r.err, "");
    }
}

// Beyond single bad values, this covers options that are valid alone but not together, and outputs
// that cannot hold what was asked for.
TEST(ExportOptions, BadOptionsValuesAndCombinationsExit2WithOneLineNamingThem)
{
    struct Case {
        std::vector<std::string> args;
        const char* named;   // what the line must contain
    };
    // The dot in "v1.0/sphere" belongs to the folder, so it gives no format. Names such as "x.mtl"
    // for OBJ are refused because a file written beside the output would have the same name.
    // Radius 1e39 is beyond the largest float and 1e-46 rounds to zero, so neither is a positive
    // finite number. Control characters in a value are shown escaped: the expected "\\n" is a
    // backslash and an n, which keeps the message on one line. Unlike file endings, the value of
    // --up is case-sensitive.
    const Case cases[] = {
        {{}, "--output"},
        {{"--level", "2"}, "--output"},
        {{"--output"}, "--output"},
        {{"--output", ""}, "--output"},
        {{"--output", "sphere"}, "--output: cannot tell the format of 'sphere'; name it .obj, .ply, .glb or .stl"},
        {{"--output", "sphere.fbx"}, "--output"},
        {{"--output", "v1.0/sphere"}, "--output"},
        {{"--output", "-"}, "--output"},
        {{"--output", "-", "--format", "obj"}, "--output: standard output cannot take obj"},
        {{"--output", "x.mtl", "--format", "obj"}, "--output: 'x.mtl' is the name of a file written beside the obj file"},
        {{"--output", "x.png", "--format", "obj"}, "--output"},
        {{"--output", "a.glb", "--format", "fbx"}, "--format: \"fbx\" is not obj, ply, glb or stl"},
        {{"--output", "a.glb", "--level", "11"}, "--level: \"11\" is not a subdivision level from 0 to 10"},
        {{"--output", "a.glb", "--level", "-1"}, "--level"},
        {{"--output", "a.glb", "--level", "2.5"}, "--level: \"2.5\""},
        {{"--output", "a.glb", "--level"}, "--level"},
        {{"--output", "a.glb", "--frequency", "0"}, "--frequency: \"0\" is not a frequency from 1 to 2048"},
        {{"--output", "a.glb", "--frequency", "2049"}, "--frequency"},
        {{"--output", "a.glb", "--frequency", "1411"}, "--frequency: a glb file holds at most 4 GiB"},
        {{"--output", "a.glb", "--frequency", "7", "--level", "3"}, "--frequency"},
        {{"--output", "a.glb", "--level", "3", "--frequency", "7"}, "--level"},
        {{"--output", "a.glb", "--radius", "0"}, "--radius: \"0\" is not a positive finite number"},
        {{"--output", "a.glb", "--radius", "-1"}, "--radius"},
        {{"--output", "a.glb", "--radius", "1e39"}, "--radius: \"1e39\""},
        {{"--output", "a.glb", "--radius", "1e-46"}, "--radius: \"1e-46\" is not a positive finite number"},
        {{"--output", "a.glb", "--up", "y\nz"}, "--up: \"y\\nz\" is not y or z"},
        {{"--output", "a\n\tb"}, "cannot tell the format of 'a\\n\\tb'"},
        {{"--output", "/dev/null", "--format", "obj"},
         "--output: '/dev/null' is not a regular file, and obj writes files beside it; name a regular file"},
        {{"--output", "/dev/null", "--format", "ply", "--texture-size", "64"},
         "--output: '/dev/null' is not a regular file, and ply with a texture writes files beside it"},
        {{"--output", "a.glb", "--radius=inf"}, "--radius"},
        {{"--output", "a.glb", "--radius", "nan"}, "--radius"},
        {{"--output", "a.glb", "--texture", ""}, "--texture"},
        {{"--output", "a.glb", "--texture-size", "1"}, "--texture-size: \"1\" is not a net width from 2 to 16384"},
        {{"--output", "a.glb", "--texture-size", "16385"}, "--texture-size"},
        {{"--output", "a.glb", "--ascii"}, "--ascii"},
        {{"--output", "a.obj", "--ascii"}, "--ascii: applies to PLY and STL only"},
        {{"--output", "a.glb", "--up", "x"}, "--up: \"x\" is not y or z"},
        {{"--output", "a.glb", "--up", "Y"}, "--up"},
        {{"--output", "a.glb", "--mapping", "cube"}, "--mapping: \"cube\" is not net or equirect"},
        {{"--output", "a.glb", "--mapping", "equirect"}, "--mapping: equirect lays a map given with --texture"},
        {{"--output", "a.ply", "--mapping", "equirect", "--texture-size", "64"}, "--mapping"},
        {{"--output", "a.stl", "--texture", "photo.jpg"}, "--texture: STL holds no texture"},
        {{"--output", "a.stl", "--texture-size", "64"}, "--texture-size: STL holds no texture"},
        {{"--output", "a.stl", "--mapping", "net"}, "--mapping: STL holds no texture"},
        {{"--output", "a.glb", "--texture", "photo.jpg", "--texture-size", "64"}, "--texture-size: sizes the drawn net"},
        {{"--output", "-", "--format", "ply", "--texture", "photo.jpg"}, "--output: standard output cannot take ply with a texture"},
        {{"--output", "x.jpg", "--format", "ply", "--texture", "photo.jpg"}, "--output: 'x.jpg' is the name of a file written beside"},
        {{"--output", "a.glb", "--flat", "--smooth"}, "--flat"},
        {{"--output", "a.glb", "--colour", "red"}, "--colour"},
        {{"--output", "a.glb", "sphere"}, "sphere"},
        {{"--output", "a.glb", "--level", "3", "--level", "4"}, "--level"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        ParsedExport r = parseExport(c.args);
        // These are the checks of expectOptionError written out in the test body, so here a failed
        // ASSERT ends the whole test instead of moving on to the next case.
        ASSERT_TRUE(r.exit.has_value());
        EXPECT_EQ(*r.exit, 2);
        EXPECT_EQ(r.out, "");
        ASSERT_FALSE(r.err.empty());
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
        EXPECT_EQ(r.err.rfind("icosphere-export: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("(see icosphere-export --help)"), std::string::npos) << r.err;
    }
}

// besideStemOf gives the path from which the names of the accompanying files are built. A space in
// such a name would split a reference to it into two words for a reader that separates words by
// whitespace.
TEST(ExportOptions, FilesBesideAreNamedSoThatTheirReferencesStayOneWord)
{
    // Only the last ending is dropped, so "my globe.v2.obj" keeps ".v2". Spaces, tabs, newlines
    // and the delete character each become one underscore, but only in the file name: "folder with
    // space/" must stay as it is, or the path would lead to a different folder.
    const std::pair<const char*, const char*> cases[] = {
        {"globe.obj", "globe"},
        {"my globe.obj", "my_globe"},
        {"a\nb\tc.ply", "a_b_c"},
        {"folder with space/my globe.v2.obj", "folder with space/my_globe.v2"},
        {"folder/\x7F.obj", "folder/_"},
    };
    for (const auto& [output, stem] : cases) {
        SCOPED_TRACE(output);
        EXPECT_EQ(icosphere::besideStemOf(output), stem);
    }
}

TEST(ExportOptions, HelpListsEveryOptionWithItsLimitsAndVersionPrintsIt)
{
    for (const char* flag : {"--help", "-h"}) {
        ParsedExport r = parseExport({flag});
        ASSERT_TRUE(r.exit.has_value());
        EXPECT_EQ(*r.exit, 0);
        EXPECT_EQ(r.err, "");
        for (const char* option : {"--output", "--format", "--level", "--frequency", "--flat", "--smooth", "--radius", "--ascii",
                                   "--texture", "--texture-size", "--help", "--version"})
            EXPECT_NE(r.out.find(option), std::string::npos) << option;
        // The numeric limits are built from the constants in ExportOptions, so the help must
        // follow when a limit changes. The two formulas are wrapped in std::string because a
        // braced list in a range-for needs one common type; bare literals beside strings would not
        // compile.
        for (const std::string& limit : {"0 to " + std::to_string(ExportOptions::MAX_LEVEL),
                                         "1 to " + std::to_string(ExportOptions::MAX_FREQUENCY), std::string("60*N^2"),
                                         std::string("10*N^2 + 11*N + 1"),
                                         std::to_string(ExportOptions::MIN_TEXTURE_SIZE) + " to " +
                                             std::to_string(ExportOptions::MAX_TEXTURE_SIZE)})
            EXPECT_NE(r.out.find(limit), std::string::npos) << limit;
    }
    ParsedExport v = parseExport({"--version"});
    ASSERT_TRUE(v.exit.has_value());
    EXPECT_EQ(*v.exit, 0);
    // Built from EXPORT_VERSION, so a new version number needs no change here.
    EXPECT_EQ(v.out, std::string("icosphere-export ") + icosphere::EXPORT_VERSION + "\n");
}

// Whether each program takes `text` as the value of `option`, and the value it took.
struct Taken {
    // True when the parser returned no exit code, that is, when the program would go on with the
    // value.
    bool viewer, exporter;
    // Meaningful only where the matching flag above is true. Levels are stored as floats too,
    // which is exact for numbers this small, so one pair of fields serves both options.
    float viewerValue, exporterValue;
};

// Gives both parsers the same option and text and puts the outcomes side by side. It knows two
// options: "--level" reads the level, and anything else reads the radius.
Taken takeInBoth(const std::string& option, const std::string& text)
{
    // The text is passed as an argument of its own, so an empty text or one with spaces reaches
    // the parser unchanged. The exporter also gets an output name, or it would refuse every line
    // for a reason unrelated to the number.
    const Parsed viewer = parse({option, text});
    const ParsedExport exporter = parseExport({"--output", "a.glb", option, text});
    const bool level = option == "--level";
    return {!viewer.exit, !exporter.exit, level ? float(viewer.options.level) : viewer.options.radius,
            level ? float(exporter.options.level) : exporter.options.radius};
}

// The two option sets are parsed separately, so this guards against one program accepting a
// spelling that the other refuses, or reading it as a different value.
TEST(NumberSpelling, BothProgramsTakeAndRefuseTheSameTexts)
{
    struct Case {
        const char* text;
        bool whole;   // taken as a level (0 to 8 in both)
        bool real;    // taken as a radius
    };
    // Some texts are refused for their spelling and some for their value. "+3", "0x3", "3 " and
    // "1e" are not spelled as accepted numbers, whereas "0" is a good number and a valid level but
    // not a positive radius, and "1e39" is well formed but too large for a float. "3.0" is a
    // radius but not a level, even though its value is whole. Levels stay within 0 to 8 because
    // the exporter goes on to 10 and the programs would rightly differ there.
    const Case cases[] = {
        {"3", true, true},      {"03", true, true},     {"0", true, false},     {"+3", false, false},
        {" 3", false, false},   {"3 ", false, false},   {"0x3", false, false},  {"0x1p1", false, false},
        {"3x", false, false},   {"", false, false},     {"3.0", false, true},   {"3.", false, true},
        {".5", false, true},    {"1e0", false, true},   {"1e-3", false, true},  {"2E+1", false, true},
        {"1e", false, false},   {"e1", false, false},   {"inf", false, false},  {"nan", false, false},
        {"3,5", false, false},  {"1e39", false, false}, {"-1", false, false},   {"\xD9\xA3", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        for (const char* option : {"--level", "--radius"}) {
            SCOPED_TRACE(option);
            const Taken t = takeInBoth(option, c.text);
            // The same text has its own expectation for each option, so every row is checked four
            // times: two options in two programs.
            const bool expected = std::string(option) == "--level" ? c.whole : c.real;
            EXPECT_EQ(t.viewer, expected);
            EXPECT_EQ(t.exporter, expected);
            // After a refusal there is no value taken from the text, so comparing would only
            // compare leftovers.
            if (t.viewer && t.exporter) {
                EXPECT_EQ(t.viewerValue, t.exporterValue);
            }
        }
    }
}

// A locale that writes numbers with a decimal comma, made from Debian's locale sources into a
// folder of the test's own; a number is still read with a point.
TEST(NumberSpelling, APointWhateverTheLocale)
{
    // Holds the compiled locale, so it has to stay in scope while LOCPATH points to it.
    testsupport::TempDir dir;
    const subprocess::Result made =
        subprocess::run({"localedef", "-i", "de_DE", "-f", "UTF-8", dir.path("de_DE.UTF-8")});
    // A machine without the locale sources cannot run this check, so it is reported as skipped
    // rather than failed.
    if (!made.ok()) GTEST_SKIP() << "no locale sources (Debian's locales): " << made.err;
    // Must come before setlocale, which consults LOCPATH when it looks for the named locale.
    ASSERT_EQ(setenv("LOCPATH", dir.path().c_str(), 1), 0);
    // The locale belongs to the whole process. The result is kept rather than asserted at once,
    // because a failed ASSERT would leave the test before the reset below and later tests would
    // run with a decimal comma.
    const bool set = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    // Copied into a string, because the buffer behind localeconv may be overwritten by later
    // locale calls.
    const std::string point = std::localeconv()->decimal_point;
    float value = 0;
    // A locale-dependent reader such as strtof would stop at the point in "2.5" and read 2, and
    // would read "2,5" as 2.5. Here the opposite must hold for both.
    const bool withPoint = icosphere::cli::parseRealNumber("2.5", value);
    float commaValue = 0;
    const bool withComma = icosphere::cli::parseRealNumber("2,5", commaValue);
    // Also goes through the whole option parser, so that a locale-dependent conversion anywhere on
    // the way to the radius would show up.
    const ParsedExport r = parseExport({"--output", "a.glb", "--radius", "0.25"});
    // Back to the locale a C or C++ program starts in, before any check that could end the test.
    std::setlocale(LC_ALL, "C");
    unsetenv("LOCPATH");
    ASSERT_TRUE(set);
    // Proves that the comma locale was really in force during the calls. Without it, the checks
    // below could pass under ordinary settings and show nothing.
    ASSERT_EQ(point, ",");
    EXPECT_TRUE(withPoint);
    EXPECT_EQ(value, 2.5f);
    EXPECT_FALSE(withComma);
    ASSERT_FALSE(r.exit.has_value()) << r.err;
    EXPECT_EQ(r.options.radius, 0.25f);
}

}  // namespace
