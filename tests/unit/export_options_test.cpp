// The exporter's command line: values taken, the format settled, values and combinations refused
// with exit code 2 and one line, help and version.
#include "app/ExportOptions.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace icosphere;

// Runs the exporter's option parser on in-memory arguments and checks its three outcomes: options
// to go on with, a refusal, or a finished help or version request. Everything goes through
// parse(), which gathers the exit code, the options and both output streams into one value. An
// empty exit means the program should carry on, 2 is a refusal reported on the error stream, and 0
// follows help or version text on the output stream. Tables of argument lists drive the accepted
// and refused cases.
struct Parsed {
    std::optional<int> exit;
    ExportOptions options;
    std::string out, err;
};

Parsed parse(std::vector<std::string> args)
{
    // The program name takes the place of argv[0], so tests pass just the real arguments. It has
    // to go in before the pointers are collected, since inserting moves the strings.
    args.insert(args.begin(), "icosphere-export");
    std::vector<const char*> argv;
    // These pointers borrow from args, which must stay unchanged until the parser returns. No null
    // pointer is added at the end, so the count passed along is the sole mark of where the list
    // stops.
    for (const std::string& a : args) argv.push_back(a.c_str());
    Parsed r;
    std::ostringstream out, err;
    r.exit = parseExportOptions(int(argv.size()), argv.data(), r.options, out, err);
    r.out = out.str();
    r.err = err.str();
    return r;
}

TEST(ExportOptions, OutputAloneGivesTheDefaults)
{
    Parsed r = parse({"--output", "sphere.glb"});
    // Success is an absent exit code, not 0, which help and version use.
    ASSERT_FALSE(r.exit.has_value()) << r.err;
    EXPECT_EQ(r.options.output, "sphere.glb");
    EXPECT_EQ(r.options.format, ExportFormat::GLB);
    EXPECT_EQ(r.options.level, 3);
    EXPECT_FALSE(r.options.smooth);
    EXPECT_EQ(r.options.radius, 1.0f);
    EXPECT_FALSE(r.options.ascii);
    EXPECT_EQ(r.options.texture, "");
    EXPECT_EQ(r.options.textureSize, 1024);
    // Joining the two streams checks in one step that both are silent.
    EXPECT_EQ(r.out + r.err, "");
}

TEST(ExportOptions, GoodValuesAreTaken)
{
    struct Case {
        std::vector<std::string> args;
        // Looks just at the fields the case is about; the defaults have their own test above.
        std::function<bool(const ExportOptions&)> holds;
    };
    // The extension is matched without regard to case and taken from the file name, so the dot in
    // "dir.v2" does not matter. An explicit --format wins over it: "a.glb" with ply gives PLY.
    // Values may follow a space or an equals sign, and the ends of the ranges, such as levels 0
    // and 10, are accepted.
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
        {{"--output", "a.glb", "--flat"}, [](const ExportOptions& o) { return !o.smooth; }},
        {{"--output", "a.glb", "--radius", "2.5"}, [](const ExportOptions& o) { return o.radius == 2.5f; }},
        {{"--output", "a.glb", "--radius", "1e-3"}, [](const ExportOptions& o) { return o.radius == 1e-3f; }},
        {{"--output", "a.glb", "--radius", "1e6"}, [](const ExportOptions& o) { return o.radius == 1e6f; }},
        {{"--output", "a.glb", "--texture", "photo.jpg"}, [](const ExportOptions& o) { return o.texture == "photo.jpg"; }},
        {{"--output", "a.glb", "--texture-size", "2"}, [](const ExportOptions& o) { return o.textureSize == 2; }},
        {{"--output", "a.glb", "--texture-size", "16384"}, [](const ExportOptions& o) { return o.textureSize == 16384; }},
        {{"--output", "a.ply", "--ascii", "--level", "5", "--smooth"},
         [](const ExportOptions& o) { return o.ascii && o.level == 5 && o.smooth; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        Parsed r = parse(c.args);
        ASSERT_FALSE(r.exit.has_value()) << r.err;
        EXPECT_TRUE(c.holds(r.options));
        EXPECT_EQ(r.out + r.err, "");
    }
}

TEST(ExportOptions, BadOptionsValuesAndCombinationsExit2WithOneLineNamingThem)
{
    struct Case {
        std::vector<std::string> args;
        const char* named;   // what the line must contain
    };
    // Most refusals sit one step outside a limit or break a rule between options. In "v1.0/sphere"
    // the dot belongs to the folder, so no format can be told. "-" has no extension either and
    // needs --format. 1e39 is a valid number but exceeds the largest float, about 3.4e38. --ascii
    // is refused for both glb and obj, and giving --level twice is an error instead of the last
    // value winning.
    const Case cases[] = {
        {{}, "--output"},
        {{"--level", "2"}, "--output"},
        {{"--output"}, "--output"},
        {{"--output", ""}, "--output"},
        {{"--output", "sphere"}, "--output: cannot tell the format of 'sphere'; name it .obj, .ply or .glb"},
        {{"--output", "sphere.stl"}, "--output"},
        {{"--output", "v1.0/sphere"}, "--output"},
        {{"--output", "-"}, "--output"},
        {{"--output", "-", "--format", "obj"}, "--output: standard output cannot take obj"},
        {{"--output", "x.mtl", "--format", "obj"}, "--output: 'x.mtl' is the name of a file written beside the obj file"},
        {{"--output", "x.png", "--format", "obj"}, "--output"},
        {{"--output", "a.glb", "--format", "stl"}, "--format: \"stl\" is not obj, ply or glb"},
        {{"--output", "a.glb", "--level", "11"}, "--level: \"11\" is not a subdivision level from 0 to 10"},
        {{"--output", "a.glb", "--level", "-1"}, "--level"},
        {{"--output", "a.glb", "--level", "2.5"}, "--level: \"2.5\""},
        {{"--output", "a.glb", "--level"}, "--level"},
        {{"--output", "a.glb", "--radius", "0"}, "--radius: \"0\" is not a positive finite number"},
        {{"--output", "a.glb", "--radius", "-1"}, "--radius"},
        {{"--output", "a.glb", "--radius", "1e39"}, "--radius: \"1e39\""},
        {{"--output", "a.glb", "--radius=inf"}, "--radius"},
        {{"--output", "a.glb", "--radius", "nan"}, "--radius"},
        {{"--output", "a.glb", "--texture", ""}, "--texture"},
        {{"--output", "a.glb", "--texture-size", "1"}, "--texture-size: \"1\" is not a net width from 2 to 16384"},
        {{"--output", "a.glb", "--texture-size", "16385"}, "--texture-size"},
        {{"--output", "a.glb", "--ascii"}, "--ascii"},
        {{"--output", "a.obj", "--ascii"}, "--ascii"},
        {{"--output", "a.glb", "--flat", "--smooth"}, "--flat"},
        {{"--output", "a.glb", "--colour", "red"}, "--colour"},
        {{"--output", "a.glb", "sphere"}, "sphere"},
        {{"--output", "a.glb", "--level", "3", "--level", "4"}, "--level"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        Parsed r = parse(c.args);
        // Has to be an assertion, because the next line dereferences the optional.
        ASSERT_TRUE(r.exit.has_value());
        EXPECT_EQ(*r.exit, 2);
        EXPECT_EQ(r.out, "");
        // Without this an empty message would pass the one-line check: find returns npos, and
        // size() - 1 wraps round to that same value.
        ASSERT_FALSE(r.err.empty());
        // The first newline being the last character proves there is exactly one line and that it
        // is ended.
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
        EXPECT_EQ(r.err.rfind("icosphere-export: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("(see icosphere-export --help)"), std::string::npos) << r.err;
    }
}

TEST(ExportOptions, HelpListsEveryOptionWithItsLimitsAndVersionPrintsIt)
{
    for (const char* flag : {"--help", "-h"}) {
        Parsed r = parse({flag});
        ASSERT_TRUE(r.exit.has_value());
        EXPECT_EQ(*r.exit, 0);
        EXPECT_EQ(r.err, "");
        for (const char* option : {"--output", "--format", "--level", "--flat", "--smooth", "--radius", "--ascii",
                                   "--texture", "--texture-size", "--help", "--version"})
            EXPECT_NE(r.out.find(option), std::string::npos) << option;
        // Built from the parser's own constants, so the help text has to follow when a limit
        // changes. The refusal cases above spell out 10 and 16384 and would need editing by hand.
        for (const std::string& limit : {"0 to " + std::to_string(ExportOptions::MAX_LEVEL),
                                         std::to_string(ExportOptions::MIN_TEXTURE_SIZE) + " to " +
                                             std::to_string(ExportOptions::MAX_TEXTURE_SIZE)})
            EXPECT_NE(r.out.find(limit), std::string::npos) << limit;
    }
    // Accepted without --output, which an ordinary run must have.
    Parsed v = parse({"--version"});
    ASSERT_TRUE(v.exit.has_value());
    EXPECT_EQ(*v.exit, 0);
    // Full equality, so nothing but the name, the version and one newline may be printed.
    EXPECT_EQ(v.out, std::string("icosphere-export ") + EXPORT_VERSION + "\n");
}

}  // namespace
