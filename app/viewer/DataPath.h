// Where the viewer finds its data files: the working folder first, then the install's share folder.
#pragma once

#include <string>

// Returns fileName when it names a file from the working folder. Otherwise returns the copy in the
// install's data folder, found from the running executable (<bin>/../share/icosphere/fileName for
// the usual layout) when that file exists; otherwise fileName itself, so that a failed read still
// names what the user knows.
std::string findDataFile(const std::string& fileName);
// As findDataFile, with the executable's path given (an empty one skips the data folder).
std::string findDataFile(const std::string& fileName, const std::string& executable);
