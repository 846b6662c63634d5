// The number spelling both programs accept: whole numbers read with from_chars, which takes no
// plus sign, space or hex prefix of its own, so the whole text being read is the only check left.
#include "app/cli/CommandLine.h"

#include <CLI/CLI.hpp>

#include <locale.h>
#include <stdlib.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ostream>

namespace icosphere {

namespace cli {

bool parseWholeNumber(const std::string& text, int& value)
{
    int v = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, v, 10);
    if (text.empty() || error != std::errc() || stop != end) return false;
    value = v;
    return true;
}

bool parseRealNumber(const std::string& text, float& value)
{
    // strtof_l in the C locale, since not every C++ library reads floats with from_chars
    // (emscripten's does not), and plain strtof reads the point of the program's locale.
    // What strtof takes beyond the spelling above is refused before it reads: a leading space or
    // plus sign, and hexadecimal.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    const auto digitOrPoint = [](char c) { return c == '.' || (c >= '0' && c <= '9'); };
    const size_t first = !text.empty() && text[0] == '-' ? 1 : 0;
    if (!cLocale || first >= text.size() || !digitOrPoint(text[first]) || text.find_first_of("xX") != std::string::npos)
        return false;
    char* stop = nullptr;
    errno = 0;
    const float v = strtof_l(text.c_str(), &stop, cLocale);
    // ERANGE also comes with a subnormal result, which is kept; what overflows or rounds to 0 is
    // refused as from_chars refuses it. "inf" and "nan" cannot start with a digit or a point.
    const bool outOfRange = errno == ERANGE && (v == 0 || !std::isfinite(v));
    if (stop != text.c_str() + text.size() || outOfRange || !std::isfinite(v)) return false;
    value = v;
    return true;
}

std::string printable(const std::string& text)
{
    std::string shown;
    for (const char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u != 0x7F) shown += c;
        else if (c == '\n') shown += "\\n";
        else if (c == '\t') shown += "\\t";
        else if (c == '\r') shown += "\\r";
        else {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02X", u);
            shown += escape;
        }
    }
    return shown;
}

std::string rangeText(long low, long high)
{
    return std::to_string(low) + " to " + std::to_string(high);
}

void reject(const std::string& option, const std::string& value, const std::string& expected)
{
    throw CLI::ValidationError(option, "\"" + value + "\" is not " + expected);
}

CLI::Option* addWholeOption(CLI::App& app, const std::string& name, int low, int high, int& target,
                            const std::string& what)
{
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
    const int defaultLevel = level;
    CLI::Option* byLevel = addWholeOption(app, "--level", 0, maxLevel, level, "a subdivision level")
        ->type_name("N")
        ->description(levelHelp + ", " + rangeText(0, maxLevel) + " (default " + std::to_string(defaultLevel) + ")");
    addWholeOption(app, "--frequency", 1, maxFrequency, frequency, "a frequency")
        ->type_name("N")
        ->description("in place of --level: each edge of the icosahedron in N equal arcs,\neach face in N^2 triangles, " +
                      rangeText(1, maxFrequency))
        ->excludes(byLevel);
}

std::optional<int> parseCommandLine(CLI::App& app, const char* program, int argc, const char* const* argv,
                                    std::ostream& out, std::ostream& err)
{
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
