// icosphere-export: writes an icosphere to an OBJ (with its .mtl and texture), PLY, STL or glb file.
// Option errors exit 2, failures to read or write exit 1, each with one line on standard error;
// no existing file is changed unless the whole export succeeded.
#include "app/cli/CommandLine.h"
#include "app/export/ExportOptions.h"
#include "app/export/ExportRun.h"

#include <cstdio>
#include <iostream>

using namespace icosphere;

int main(int argc, char** argv)
{
    ExportOptions options;
    if (std::optional<int> exitCode = parseExportOptions(argc, argv, options, std::cout, std::cerr)) return *exitCode;
    // The progress line goes to standard output, or to standard error while the mesh goes out on
    // standard output.
    std::FILE* progress = options.output == ExportOptions::STANDARD_OUTPUT ? stderr : stdout;
    const ExportResult result = runExport(options, progress);
    if (result.ok) return 0;
    std::fprintf(stderr, "%s: %s\n", EXPORT_PROGRAM, cli::printable(result.error).c_str());
    return 1;
}
