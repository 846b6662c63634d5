// findDataFile on a fake install: a program folder beside share/icosphere, and a working folder.
#include "app/viewer/DataPath.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Builds a small install tree in a temporary folder, moves into a working folder beside it, and
// checks which path findDataFile returns for this name. The table covers a file in both places, in
// the data folder alone, and in neither.
const char* NAME = "icosahedron_template1.bmp";

void touch(const fs::path& file)
{
    // An ofstream does not create missing folders, so the parents come first.
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "x";
}

// Runs the test from another folder and goes back to the first one afterwards.
class InFolder {
public:
    // The old folder is saved before the switch, as members are initialised ahead of the
    // constructor's body.
    explicit InFolder(const fs::path& folder) : previous(fs::current_path()) { fs::current_path(folder); }
    ~InFolder() { fs::current_path(previous); }

private:
    fs::path previous;
};

struct LookupCase {
    const char* name;
    bool inWorkingFolder;
    bool inDataFolder;
    bool dataFolderExpected;
};

TEST(DataPath, WorkingFolderFirstThenTheInstallsDataFolder)
{
    const LookupCase cases[] = {
        {"both: the working folder's copy", true, true, false},
        {"only installed: the data folder's copy", false, true, true},
        {"nowhere: the plain name", false, false, false},
    };
    for (const LookupCase& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir root;
        fs::path work = root.path("work");
        fs::path executable = root.path("prefix/bin/icosphere");
        fs::path installed = root.path("prefix/share/icosphere") + "/" + NAME;
        fs::create_directories(work);
        touch(executable);
        if (c.inWorkingFolder) touch(work / NAME);
        if (c.inDataFolder) touch(installed);

        // Declared after root, so it is destroyed first and the process has left the temporary
        // tree before root goes.
        InFolder inWork(work);
        std::string found = findDataFile(NAME, executable.string());
        if (c.dataFolderExpected) {
            // Compares the files themselves, so another spelling of the same path passes.
            EXPECT_TRUE(fs::equivalent(found, installed)) << found;
        } else {
            EXPECT_EQ(found, NAME);
        }
    }
}

}  // namespace
