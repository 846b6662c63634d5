// The page's options, read with the number spelling both programs share.
#include "app/web/PageOptions.h"

#include <cstdio>
#include <functional>

namespace {

using icosphere::cli::parseWholeNumber;
using icosphere::cli::rangeText;

// "%g" drops trailing zeros, so a radius of 2.5 reads "2.5" in a sentence where std::to_string
// would write "2.500000".
std::string numberText(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", double(value));
    return text;
}

// One option: how it reads its value into the options (false: refused), what it expects, and
// what is used when it is refused.
struct PageOption {
    const char* name;
    // May have written to its options before it returns false, so the caller hands it a copy and
    // drops that copy on a refusal.
    std::function<bool(const std::string&, PageOptions&)> read;
    // This and the fallback complete one sentence, "<given> is not <expected>; <fallback>.", so
    // both are worded to fit there without a full stop.
    std::string expected;
    std::string fallback;
};

// The order of the rows matters: readPageOptions reads and reports the options in it, and takes
// row 0 to be level.
std::vector<PageOption> pageOptionTable()
{
    const ViewerOptions defaults;
    // Makes a reader for a whole number from low to high, both included, stored in the given
    // field. The inner lambda captures by copy because it outlives this call.
    const auto whole = [](int low, int high, int ViewerOptions::*field) {
        return [=](const std::string& v, PageOptions& o) {
            int n = 0;
            if (!parseWholeNumber(v, n) || n < low || n > high) return false;
            o.viewer.*field = n;
            return true;
        };
    };
    return {
        {"level", whole(0, ViewerOptions::MAX_LEVEL, &ViewerOptions::level), rangeText(0, ViewerOptions::MAX_LEVEL),
         "level " + std::to_string(defaults.level) + " is used"},
        {"frequency", whole(1, ViewerOptions::MAX_FREQUENCY, &ViewerOptions::frequency),
         rangeText(1, ViewerOptions::MAX_FREQUENCY), "the level is used"},
        {"smooth",
         [](const std::string& v, PageOptions& o) {
             // Any value refuses the option, so "smooth=1" leaves the shading flat, and so does
             // "smooth=0".
             o.viewer.smooth = v.empty();
             return v.empty();
         },
         "given alone (smooth, without a value)", "flat shading is used"},
        {"radius",
         [](const std::string& v, PageOptions& o) { return parseViewerRadius(v, o.viewer.radius); },
         "a number from " + numberText(ViewerOptions::MIN_RADIUS) + " to " + numberText(ViewerOptions::MAX_RADIUS),
         "radius " + numberText(defaults.radius) + " is used"},
        {"mapping",
         [](const std::string& v, PageOptions& o) {
             if (v != "net" && v != "equirect") return false;
             o.viewer.mapping = v == "net" ? TextureMapping::Net : TextureMapping::Equirect;
             return true;
         },
         "net or equirect", "mapping net is used"},
        {"size",
         [](const std::string& v, PageOptions& o) {
             o.sizeGiven = parseViewerSize(v, o.viewer.width, o.viewer.height);
             return o.sizeGiven;
         },
         "WIDTHxHEIGHT with sides from " + rangeText(1, ViewerOptions::MAX_SIDE), "the canvas follows the page"},
        {"msaa", whole(0, ViewerOptions::MAX_MSAA, &ViewerOptions::msaa), rangeText(0, ViewerOptions::MAX_MSAA),
         "msaa 0 (off) is used"},
    };
}

// The desktop's options that mean nothing in a page, and what the page has instead.
const struct {
    const char* name;
    // Ends the sentence "<name> is not an option of the page: ..."; null puts the program's name
    // and version there.
    const char* instead;
} NOT_IN_PAGE[] = {
    {"texture", "choose a picture or drop it on the sphere"},
    {"screenshot", "press S or the Screenshot button to download a PNG"},
    {"frames", "the page draws as long as it is open"},
    {"help", "the Help button and H show what to do"},
    {"version", nullptr},   // the page says which version it is instead
};

}  // namespace

// Works in two passes: the first sorts the query's entries by name and reports those the page does
// not take, the second reads the last value of each option. Sentences about unknown names
// therefore come before those about bad values, whatever the address's order.
PageOptions readPageOptions(const std::vector<std::pair<std::string, std::string>>& query)
{
    const std::vector<PageOption> table = pageOptionTable();
    PageOptions result;
    std::vector<std::string> said;
    const auto say = [&](const std::string& sentence) { said.push_back(sentence + "."); };
    // Parallel to the table: the last entry of each option, null when it was not given. The
    // pointers go into `query`, which stays unchanged during the call.
    std::vector<const std::pair<std::string, std::string>*> last(table.size(), nullptr);
    std::vector<int> count(table.size(), 0);

    for (const auto& entry : query) {
        const std::string& name = entry.first;
        if (name.empty()) {
            say("an option without a name (=" + entry.second + ") is ignored");
            continue;
        }
        size_t i = 0;
        while (i < table.size() && name != table[i].name) ++i;
        // An index equal to the table's size means that no row has the name.
        if (i < table.size()) {
            last[i] = &entry;
            ++count[i];
            continue;
        }
        bool known = false;
        for (const auto& option : NOT_IN_PAGE) {
            if (name != option.name) continue;
            known = true;
            say(name + " is not an option of the page: " +
                (option.instead ? option.instead : std::string("this is ") + VIEWER_PROGRAM + " " + VIEWER_VERSION));
        }
        if (known) continue;
        std::string names;
        for (const PageOption& option : table) names += std::string(names.empty() ? "" : ", ") + option.name;
        say(name + " is not an option of the page, which takes " + names + "; it is ignored");
    }
    // In the table's order, each option once: the last of its name counts.
    for (size_t i = 0; i < table.size(); ++i) {
        if (!last[i]) continue;
        const std::string& value = last[i]->second;
        const std::string given = value.empty() ? table[i].name : std::string(table[i].name) + "=" + value;
        if (count[i] > 1) say(std::string(table[i].name) + " is given " + std::to_string(count[i]) + " times; the last, " + given + ", counts");
        // Only the last value is tried: "level=4&level=9" refuses the 9 and ends at the default
        // level, not at 4. The copy keeps what a refused reader wrote out of the result.
        PageOptions probe = result;
        if (table[i].read(value, probe)) {
            result = probe;
            continue;
        }
        say(given + " is not " + table[i].expected + "; " + table[i].fallback);
    }
    // As on the desktop, a frequency asks for the mesh in place of a level.
    if (last[0] && result.viewer.frequency > 0) {
        say("level and frequency both ask for the mesh; frequency " + std::to_string(result.viewer.frequency) + " is used");
        // With "level=5&frequency=12" the 5 was already stored by its reader; it goes back to the
        // default so that only the frequency departs from it.
        result.viewer.level = ViewerOptions().level;
    }
    for (const std::string& sentence : said) result.message += (result.message.empty() ? "" : " ") + sentence;
    return result;
}
