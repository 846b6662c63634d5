// Looks data files up in the working folder, then beside the installed executable.
#include "app/viewer/DataPath.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

std::string findDataFile(const std::string& fileName)
{
    std::error_code error;
    fs::path executable = fs::read_symlink("/proc/self/exe", error);
    return findDataFile(fileName, error ? std::string() : executable.string());
}

std::string findDataFile(const std::string& fileName, const std::string& executable)
{
    std::error_code error;
    if (fs::is_regular_file(fileName, error) || executable.empty()) return fileName;
    // ICOSPHERE_DATA_FROM_BIN is the data folder relative to the program folder of the install.
    fs::path installed = fs::path(executable).parent_path() / ICOSPHERE_DATA_FROM_BIN / fileName;
    return fs::is_regular_file(installed, error) ? installed.string() : fileName;
}
