// What both programs' command lines share: one spelling of numbers, options built from their
// limits, and one way to end with help, version or an error.
#pragma once

#include "geometry/TextureMapping.h"

#include <iosfwd>
#include <optional>
#include <string>

namespace CLI {
class App;
class Option;
}

namespace icosphere {

namespace cli {

// A whole number in decimal: digits with an optional leading minus. No plus sign, space,
// fraction, exponent, hex or trailing text; false outside int.
bool parseWholeNumber(const std::string& text, int& value);
// A real number in decimal: digits with an optional leading minus, fraction and exponent
// ("2.5", "1e-3", "1E+3"), with a point whatever the locale. No plus sign in front, space, hex,
// "inf", "nan" or trailing text; false when the value is beyond a float's finite range or so
// small that it rounds to 0 (a subnormal float is read as it is).
bool parseRealNumber(const std::string& text, float& value);

// The text with every control character written as an escape (\n, \t, \r, \xHH), so that a
// message quoting it stays one line.
std::string printable(const std::string& text);

// "low to high", as messages and --help write a range.
std::string rangeText(long low, long high);

// Ends the parse with the one line "<option>: "<value>" is not <expected>".
[[noreturn]] void reject(const std::string& option, const std::string& value, const std::string& expected);

// An option taking a whole number from low to high into `target`; a value outside is refused as
// "not <what> from <low> to <high>".
CLI::Option* addWholeOption(CLI::App& app, const std::string& name, int low, int high, int& target,
                            const std::string& what);
// An option taking a real number above 0 and at most `high` into `target`.
CLI::Option* addPositiveOption(CLI::App& app, const std::string& name, float high, float& target,
                               const std::string& what);
// An option taking a non-empty text, e.g. a file name.
CLI::Option* addTextOption(CLI::App& app, const std::string& name, std::string& target, const std::string& what);
// --mapping net|equirect into `target`.
CLI::Option* addMappingOption(CLI::App& app, TextureMapping& target);
// The two ways of asking for the sphere: --level N from 0 to maxLevel into `level` (levelHelp
// before its range and default) and, excluding it, --frequency N from 1 to maxFrequency.
void addLevelAndFrequencyOptions(CLI::App& app, int maxLevel, int maxFrequency, int& level, int& frequency,
                                 const std::string& levelHelp);

// Parses the command line with `app`. Returns nothing when the program should run; otherwise
// the exit code: 0 after --help or --version (printed on `out`), 2 after a bad option or value
// (one line on `err`, "<program>: <reason> (see <program> --help)", the reason printable()).
// Throws nothing of CLI11's.
std::optional<int> parseCommandLine(CLI::App& app, const char* program, int argc, const char* const* argv,
                                    std::ostream& out, std::ostream& err);

}  // namespace cli

}  // namespace icosphere
