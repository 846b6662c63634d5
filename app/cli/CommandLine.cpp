// Options built from their limits and one way to end with help, version or an error, with CLI11
// (the numbers' spelling is in Numbers.cpp, which the page uses without CLI11).
#include "app/cli/CommandLine.h"

#include <CLI/CLI.hpp>

#include <ostream>

namespace icosphere {

namespace cli {

// Builds checked options on a CLI11 app and runs the parse. Each add function registers a callback
// that reads the text, calls reject if it does not fit, and otherwise stores it in the caller's
// variable; reject's exception is turned into a message and an exit status by parseCommandLine.
// The caller's variables must therefore live until the parse is over.
void reject(const std::string& option, const std::string& value, const std::string& expected)
{
    throw CLI::ValidationError(option, "\"" + value + "\" is not " + expected);
}

CLI::Option* addWholeOption(CLI::App& app, const std::string& name, int low, int high, int& target,
                            const std::string& what)
{
    // Everything but target is copied, since the callback runs during the parse, after this
    // function has returned.
    return app.add_option_function<std::string>(name, [=, &target](const std::string& v) {
        int n = 0;
        if (!parseWholeNumber(v, n) || n < low || n > high) reject(name, v, what + " from " + rangeText(low, high));
        target = n;
    });
}

CLI::Option* addPositiveOption(CLI::App& app, const std::string& name, float high, float& target,
                               const std::string& what)
{
    return app.add_option_function<std::string>(name, [=, &target](const std::string& v) {
        float r = 0;
        // The limit itself is accepted, 0 is not, and !(r > 0) also refuses a NaN.
        if (!parseRealNumber(v, r) || !(r > 0) || r > high) reject(name, v, what);
        target = r;
    });
}

CLI::Option* addTextOption(CLI::App& app, const std::string& name, std::string& target, const std::string& what)
{
    return app.add_option_function<std::string>(name, [=, &target](const std::string& v) {
        if (v.empty()) reject(name, v, what);
        target = v;
    });
}

CLI::Option* addMappingOption(CLI::App& app, TextureMapping& target)
{
    return app
        .add_option_function<std::string>("--mapping", [&target](const std::string& v) {
            if (v == "net") target = TextureMapping::Net;
            else if (v == "equirect") target = TextureMapping::Equirect;
            else reject("--mapping", v, "net or equirect");
        })
        ->type_name("net|equirect");
}

void addLevelAndFrequencyOptions(CLI::App& app, int maxLevel, int maxFrequency, int& level, int& frequency,
                                 const std::string& levelHelp)
{
    // The help text takes the default from the caller's variable, so level must already hold it
    // when this function is called.
    const int defaultLevel = level;
    CLI::Option* byLevel = addWholeOption(app, "--level", 0, maxLevel, level, "a subdivision level")
        ->type_name("N")
        ->description(levelHelp + ", " + rangeText(0, maxLevel) + " (default " + std::to_string(defaultLevel) + ")");
    // The exclusion makes CLI11 refuse a command line that gives both options, so the two never
    // compete.
    addWholeOption(app, "--frequency", 1, maxFrequency, frequency, "a frequency")
        ->type_name("N")
        ->description("in place of --level: each edge of the icosahedron in N equal arcs,\neach face in N^2 triangles, " +
                      rangeText(1, maxFrequency))
        ->excludes(byLevel);
}

// An empty result means go on; otherwise the number is the exit status. Values are stored as the
// callbacks run, so after an error some targets may already have changed.
std::optional<int> parseCommandLine(CLI::App& app, const char* program, int argc, const char* const* argv,
                                    std::ostream& out, std::ostream& err)
{
    // Help and version are ParseErrors too in CLI11, so their handlers must stand before the
    // general one to return 0.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        out << app.help() << std::flush;
        return 0;
    } catch (const CLI::CallForVersion& e) {
        out << e.what() << std::endl;
        return 0;
    } catch (const CLI::ParseError& e) {
        err << program << ": " << printable(e.what()) << " (see " << program << " --help)" << std::endl;
        return 2;
    }
    return std::nullopt;
}

}  // namespace cli

}  // namespace icosphere
