// The files one export writes: temporary names in the target folder, renamed into place at the end.
#pragma once

#include <fstream>
#include <string>
#include <vector>

namespace icosphere {

std::string folderOf(const std::string& path);
std::string baseNameOf(const std::string& path);

// Each file under a temporary name in its target folder, renamed into place by commit(), the
// last one given renamed last. Temporary files are removed on failure, on destruction and on a
// terminating signal.
class OutputFiles {
public:
    ~OutputFiles();

    // Claims a fresh temporary name beside target; false with the reason in error().
    bool add(const std::string& target);

    // Writes the i-th file through `write`, which returns false when its stream failed.
    template <typename Write> bool write(int i, Write write)
    {
        std::ofstream out;
        open(i, out);
        const bool written = out && write(out);
        return finish(i, out, written);
    }

    bool commit();

    const std::string& error() const { return reason; }

private:
    void open(int i, std::ofstream& out);
    bool finish(int i, std::ofstream& out, bool written);

    std::vector<std::string> targets;
    std::vector<bool> existed;   // whether each target was there before this run
    std::string reason;
};

// Removes the temporary files on SIGINT, SIGTERM and SIGHUP, then ends as the signal would.
void removeOutputFilesOnSignals();

}  // namespace icosphere
