// Time-stamped names for screenshots, on the desktop and in the page alike.
#include "app/viewer/Screenshot.h"

#include <ctime>
#include <filesystem>

std::string timestampedScreenshotName()
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string base = std::string("icosphere-") + stamp;
    std::string name = base + ".png";
    std::error_code ignored;
    for (int n = 2; std::filesystem::exists(name, ignored); ++n) name = base + "-" + std::to_string(n) + ".png";
    return name;
}
