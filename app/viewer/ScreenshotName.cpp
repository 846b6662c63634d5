// Time-stamped names for screenshots, on the desktop and in the page alike.
#include "app/viewer/Screenshot.h"

#include <ctime>

std::string screenshotStamp()
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    return std::string("icosphere-") + stamp;
}

std::string screenshotName(const std::string& stamp, int n)
{
    return n <= 1 ? stamp + ".png" : stamp + "-" + std::to_string(n) + ".png";
}
