// One export as icosphere-export makes it, for the program and for other callers (the Python
// module): the texture, the mesh, the writers and the atomic commit of the set of files.
#pragma once

#include "app/export/ExportOptions.h"

#include <cstdio>
#include <string>

namespace icosphere {

struct ExportResult {
    bool ok = true;
    bool outOfMemory = false;   // the failure was exhausted memory ("out of memory")
    std::string error;          // one line, without the program's name, when !ok
};

// Writes the files the options ask for (parsed and settled by parseExportOptions): all of them,
// or none changed. With `progress`, from level 8 on a line on it says what is being done and how
// long it took, ended by ": failed" on failure. Throws nothing; exhausted memory is a failure.
ExportResult runExport(const ExportOptions& options, std::FILE* progress);

}  // namespace icosphere
