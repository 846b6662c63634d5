// What the export tests share: icosphere-export (or any program) run as a process
// (tests/support/Process.h), test folders and their files, and a folder's files by content hash,
// to tell what a run changed.
#pragma once

#include "tests/support/FileBytes.h"
#include "tests/support/Process.h"
#include "tests/unit/TestFiles.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace exporttest {

using subprocess::Args;
using subprocess::Process;
using subprocess::Result;
using subprocess::run;
using testfiles::filesIn;
using testfiles::writeFile;
using testsupport::fileBytes;
using testsupport::TempDir;

inline Args exportCommand(const Args& options)
{
    Args args = {ICOSPHERE_EXPORT};
    args.insert(args.end(), options.begin(), options.end());
    return args;
}

inline Result exportSphere(const Args& options) { return run(exportCommand(options)); }

inline size_t lineCount(const std::string& text) { return size_t(std::count(text.begin(), text.end(), '\n')); }

// Every entry of a folder by name: the hash of a regular file's bytes, or what else it is.
using Snapshot = std::map<std::string, std::string>;
inline Snapshot snapshot(const std::string& dir)
{
    Snapshot s;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename();
        if (entry.is_symlink()) s[name] = "link to " + std::filesystem::read_symlink(entry.path()).string();
        else if (entry.is_regular_file()) s[name] = std::to_string(std::hash<std::string>()(fileBytes(entry.path())));
        else s[name] = "not a regular file";
    }
    return s;
}

}  // namespace exporttest
