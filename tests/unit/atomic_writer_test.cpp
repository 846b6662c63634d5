// Whole files or none: the atomic writer and the two savers built on it never lose an existing
// file, on a full disk, a failed rename or a signal; links, devices and FIFOs get what they name.
#include "files/AtomicWriter.h"
#include "image/Bmp.h"
#include "image/Picture.h"

#include "tests/support/FileBytes.h"
#include "tests/support/Process.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TempDir.h"
#include "tests/unit/TestFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

// The commit's renames, as the test sees them: this program's renameat stands in for the C
// library's, and calls afterRename (when set) after each.
namespace {
// Drives AtomicWriter and the two picture savers against real files, then checks what the target
// and its folder hold. Most tests make a TempDir, run the add, write, commit sequence directly or
// through writeWhole, and compare filesIn with the exact list of names, so a leftover temporary
// fails them too. Cases that end the process or drop its privileges run in a forked child, whose
// exit code or signal the parent reads. The hook declared here is shared by the whole program: it
// stays null except in the child that sets it, and renameat reads it at every call.
std::atomic<void (*)()> afterRename{nullptr};
}
extern "C" int renameat(int fromFolder, const char* from, int toFolder, const char* to)
{
    // Goes straight to the kernel, because calling renameat here would come back into this
    // function. Flags of 0 make renameat2 act as a plain renameat that may replace an existing
    // target.
    const int result = int(syscall(SYS_renameat2, fromFolder, from, toFolder, to, 0));
    // The pointer is loaded once, so the value tested is the value called. The hook runs after a
    // failed rename as well, before the caller sees the result.
    if (void (*hook)() = afterRename.load()) hook();
    return result;
}

namespace {

using icosphere::AtomicWriter;
using testsupport::fileBytes;
using testsupport::TempDir;
using testfiles::filesIn;
using testfiles::writeFile;

// The whole of `bytes` to `target` through one writer.
bool writeWhole(const std::string& target, const std::string& bytes, std::string* error = nullptr)
{
    AtomicWriter writer;
    const int index = writer.add(target);
    // A refused add gives a negative index, and the chain then skips write and commit, so the
    // error read next belongs to the first step that failed.
    const bool ok = index >= 0 && writer.write(index, bytes.data(), bytes.size()) && writer.commit();
    if (error) *error = writer.error();
    return ok;
}

// Six RGB pixels, 18 bytes: enough for the 3 by 2 pictures saved below.
const unsigned char RGB[] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9, 1, 2, 3, 4, 5, 6};

// Each way to save a file, as a user of the library calls it.
struct Saver {
    const char* name;
    std::function<bool(const std::string&)> save;
};
// All three share one signature, path in and success out, so the next two tests can hold every
// saver to the same promises.
const Saver SAVERS[] = {
    {"AtomicWriter", [](const std::string& path) { return writeWhole(path, std::string(100000, 'n')); }},
    {"Bmp::save", [](const std::string& path) { return icosphere::Image::Bmp().save(path.c_str(), 3, -2, 3, RGB); }},
    {"Picture::savePng",
     [](const std::string& path) {
         // The picture is built from its own vector of the 18 bytes, 3 wide, 2 high and 3
         // channels.
         icosphere::Image::Picture picture(3, 2, 3, std::vector<unsigned char>(std::begin(RGB), std::end(RGB)));
         return picture.savePng(path.c_str());
     }},
};

TEST(AtomicWriter, EverySaverReplacesAFileKeepingItsPermissionsAndLeavesNoTemporary)
{
    for (const Saver& s : SAVERS) {
        SCOPED_TRACE(s.name);
        TempDir dir;
        const std::string path = dir.path("picture");
        writeFile(path, "old");
        // With a usual umask a new file gets 0644 or 0600, not 0604, so the check below passes
        // only if the mode was carried over from the old file.
        ASSERT_EQ(chmod(path.c_str(), 0604), 0);
        ASSERT_TRUE(s.save(path));
        EXPECT_NE(fileBytes(path), "old");
        struct stat info;
        ASSERT_EQ(stat(path.c_str(), &info), 0);
        // The mask keeps the permission, setuid, setgid and sticky bits and drops the file type,
        // which st_mode holds too.
        EXPECT_EQ(info.st_mode & 07777, 0604u);
        EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"picture"});
    }
}

TEST(AtomicWriter, EverySaverOnAFullDiskFailsAndLeavesTheOldFile)
{
    // The old picture is written while there is still room; fill then takes up the rest, so that
    // the save fails for lack of space and not for another reason.
    testsupport::SmallDisk disk(64);
    // Where the small disk cannot be set up the test is skipped, not failed, since nothing about
    // the savers has been tried yet.
    if (!disk.ready()) GTEST_SKIP() << "no private mount namespace can be made here";
    for (const Saver& s : SAVERS) {
        SCOPED_TRACE(s.name);
        const std::string path = disk.path("picture");
        writeFile(path, "the user's picture");
        disk.fill();
        EXPECT_FALSE(s.save(path));
        EXPECT_EQ(fileBytes(path), "the user's picture");
        EXPECT_EQ(filesIn(disk.path()), (std::vector<std::string>{"filler", "picture"}));
        // Gives the space back. Without this the next round, or the check after the loop, could
        // not write its own old file.
        std::filesystem::remove(disk.path("filler"));
    }
    std::string error;
    writeFile(disk.path("old"), "old");
    disk.fill();
    // The loop sees only true or false from the savers; this last save checks that the system's
    // own reason reaches the error text.
    EXPECT_FALSE(writeWhole(disk.path("old"), std::string(10000, 'x'), &error));
    EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
}

TEST(AtomicWriter, NothingChangesUntilCommitAndNothingIsLeftWithoutIt)
{
    TempDir dir;
    writeFile(dir.path("kept"), "old");
    {
        // The inner block ends the writer's life without a commit, so its destructor has to clear
        // away what add and write left in the folder.
        AtomicWriter writer;
        const int kept = writer.add(dir.path("kept")), fresh = writer.add(dir.path("fresh"));
        ASSERT_GE(kept, 0);
        ASSERT_GE(fresh, 0);
        ASSERT_TRUE(writer.write(kept, "new", 3));
        // The write succeeded, yet the bytes are not in the target: "kept" still reads as before,
        // and "fresh" has no entry although add accepted it.
        EXPECT_EQ(fileBytes(dir.path("kept")), "old");
        EXPECT_FALSE(std::filesystem::exists(dir.path("fresh")));
    }
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"kept"});
    EXPECT_EQ(fileBytes(dir.path("kept")), "old");
}

// "a" is new while "b" and "c" exist, so undoing the set takes two forms: a new file must vanish
// again, and a replaced one must get its old bytes back.
TEST(AtomicWriter, AFailedRenameGivesBackEveryFileAlreadyReplaced)
{
    TempDir dir;
    writeFile(dir.path("b"), "old b");
    writeFile(dir.path("c"), "old c");
    AtomicWriter writer;
    for (const char* name : {"a", "b", "c"}) {
        const int i = writer.add(dir.path(name));
        ASSERT_GE(i, 0) << writer.error();
        ASSERT_TRUE(writer.write(i, "new", 3));
    }
    // The last target turns into a folder with a file in it: no rename can pass over that.
    ASSERT_TRUE(std::filesystem::remove(dir.path("c")));
    // The swap comes after add and write have succeeded, so the obstacle is first met inside
    // commit.
    ASSERT_TRUE(std::filesystem::create_directory(dir.path("c")));
    writeFile(dir.path("c/inside"), "");
    EXPECT_FALSE(writer.commit());
    EXPECT_NE(writer.error().find("cannot replace '" + dir.path("c") + "'"), std::string::npos) << writer.error();
    // "a" is absent because it did not exist before, and "c" is the folder made above. No
    // temporary or backup name may remain either.
    EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(fileBytes(dir.path("b")), "old b");
}

TEST(AtomicWriter, RefusesWhatItCannotWriteWithItsReason)
{
    TempDir dir;
    writeFile(dir.path("a"), "a");
    ASSERT_EQ(symlink("a", dir.path("link-to-a").c_str()), 0);
    // This link names itself, so following it never reaches a file.
    ASSERT_EQ(symlink("loop", dir.path("loop").c_str()), 0);
    struct Case {
        std::vector<std::string> targets;   // added in order; the last one is refused
        const char* reason;
    };
    // The 256-byte name is one byte over the usual Linux limit of 255. The "link-to-a" row shows
    // that duplicates are found by the file reached, not by the spelling of the path.
    const Case cases[] = {
        {{dir.path()}, "Is a directory"},
        {{dir.path("missing/file")}, "No such file or directory"},
        {{dir.path("a/file")}, "Not a directory"},
        {{dir.path("loop")}, "Too many levels of symbolic links"},
        {{dir.path(std::string(256, 'n'))}, "File name too long"},
        {{dir.path("a"), dir.path("a")}, "names a file written already"},
        {{dir.path("a"), dir.path("link-to-a")}, "names a file written already"},
        {{"/dev/null", "/dev/null"}, "names a file written already"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.targets.back());
        AtomicWriter writer;
        // Stops before the last target, which is the one to be refused; the earlier ones must be
        // accepted for the duplicate rows to mean anything.
        for (size_t i = 0; i + 1 < c.targets.size(); ++i) ASSERT_GE(writer.add(c.targets[i]), 0) << writer.error();
        EXPECT_EQ(writer.add(c.targets.back()), -1);
        EXPECT_NE(writer.error().find(c.reason), std::string::npos) << writer.error();
    }
    // Several writers accepted "a" and were destroyed without a commit, so this also shows that
    // they left nothing behind and did not touch its content.
    EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"a", "link-to-a", "loop"}));
    EXPECT_EQ(fileBytes(dir.path("a")), "a");
}

TEST(AtomicWriter, RefusesAReadOnlyFile)
{
    TempDir dir;
    // Lets any user create and rename entries in the folder, so the refusal comes from the file's
    // own mode 0444 and not from the folder.
    ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
    writeFile(dir.path("read-only"), "keep");
    ASSERT_EQ(chmod(dir.path("read-only").c_str(), 0444), 0);
    // Root may write any file: the save then runs in a child as the unprivileged user "nobody".
    const subprocess::Result child = subprocess::runForked([&] {
        // The order matters: supplementary groups and group ids go first, because once the user id
        // is no longer 0 the process may not change them. Real, effective and saved ids are all
        // set, so root cannot be taken back.
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 ||
                               setresuid(65534, 65534, 65534) != 0))
            return 3;
        std::string error;
        if (writeWhole(dir.path("read-only"), "new", &error)) return 1;
        // Compares the whole message, path and reason included; each outcome has its own exit
        // code, as the parent cannot see the child's strings.
        return error == "cannot replace '" + dir.path("read-only") + "': Permission denied" ? 0 : 2;
    });
    ASSERT_NE(child.code, -1) << "the child ran and ended";
    ASSERT_EQ(child.signal, 0) << "it exited";
    EXPECT_EQ(child.code, 0) << "1: written; 2: another reason; 3: no other user";
    EXPECT_EQ(fileBytes(dir.path("read-only")), "keep");
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"read-only"});
}

TEST(AtomicWriter, LinksKeepTheirPlaceAndTheFileTheyNameIsWritten)
{
    TempDir dir, other;
    writeFile(other.path("real"), "old");
    struct Case {
        const char* link;
        std::string pointsTo;
        std::string written;   // the file that must hold the new bytes
    };
    // The order of the rows matters: "chain" points at the link "absolute" made two rounds
    // earlier. A relative target counts from the link's own folder, so "sub/real" is found under
    // dir whatever the working directory is.
    const Case cases[] = {
        {"absolute", other.path("real"), other.path("real")},
        {"relative", "sub/real", dir.path("sub/real")},
        {"chain", "absolute", other.path("real")},
        {"dangling", "sub/new", dir.path("sub/new")},
    };
    std::filesystem::create_directory(dir.path("sub"));
    writeFile(dir.path("sub/real"), "old");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        ASSERT_EQ(symlink(c.pointsTo.c_str(), dir.path(c.link).c_str()), 0);
        // Writes the link's own name as content. "absolute" and "chain" reach the same file, and
        // the differing bytes prove that each round wrote it anew.
        ASSERT_TRUE(writeWhole(dir.path(c.link), c.link));
        EXPECT_TRUE(std::filesystem::is_symlink(dir.path(c.link)));
        EXPECT_EQ(std::filesystem::read_symlink(dir.path(c.link)), c.pointsTo);
        EXPECT_EQ(fileBytes(c.written), c.link);
    }
    // "new" was created through the dangling link. The two lists also show that no temporary stays
    // in the folder of the real file.
    EXPECT_EQ(filesIn(dir.path("sub")), (std::vector<std::string>{"new", "real"}));
    EXPECT_EQ(filesIn(other.path()), std::vector<std::string>{"real"});
}

TEST(AtomicWriter, DevicesAndFifosAreWrittenDirectly)
{
    TempDir dir;
    EXPECT_TRUE(writeWhole("/dev/null", "gone"));
    std::string error;
    // On Linux every write to /dev/full fails with the error for a full disk, so a failed direct
    // write can be tested without filling anything.
    EXPECT_FALSE(writeWhole("/dev/full", "never", &error));
    EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;

    const std::string fifo = dir.path("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(symlink("fifo", dir.path("to-fifo").c_str()), 0);
    for (const char* name : {"fifo", "to-fifo"}) {
        SCOPED_TRACE(name);
        std::string read;
        // The reader must run beside the writer: opening a FIFO for writing normally waits for a
        // reader, and a pipe that is full blocks until someone drains it.
        std::thread reader([&] { read = fileBytes(fifo); });
        const std::string bytes(300000, 'f');   // more than a pipe holds
        EXPECT_TRUE(writeWhole(dir.path(name), bytes));
        // The join must come before the comparison, since the other thread fills the string.
        reader.join();
        EXPECT_EQ(read, bytes);
    }
    EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"fifo", "to-fifo"}));
}

TEST(AtomicWriter, TemporaryNamesFitAnyLegalName)
{
    TempDir dir;
    // 255 bytes is the longest name Linux file systems usually allow. A temporary name adds a
    // prefix and a suffix, so for the longest ones it must shorten the original.
    for (size_t length : {1, 40, 249, 255}) {
        SCOPED_TRACE(length);
        const std::string name(length, 'n');
        writeFile(dir.path(name), "old");
        ASSERT_TRUE(writeWhole(dir.path(name), "new"));
        EXPECT_EQ(fileBytes(dir.path(name)), "new");
        std::filesystem::remove(dir.path(name));
    }
    // Multi-byte characters are never cut in the temporary name.
    const std::string wide = std::string(39, 'n') + "\xC3\xA9" + std::string(100, 'n');
    EXPECT_TRUE(writeWhole(dir.path(wide), "new"));
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{wide});
}

TEST(AtomicWriter, RemovesOnlyTheStaleTemporariesOfDeadWriters)
{
    TempDir dir;
    struct Case {
        const char* name;
        bool locked;      // held by a living writer
        bool removed;
    };
    // The first two rows have the full form: leading dot, the program's mark, two decimal numbers
    // and ".tmp" at the end. The third has it too but is locked. Each later row breaks one part: a
    // letter for a number, no dot, a longer ending, another mark.
    const Case cases[] = {
        {".sphere.glb.icosphere-4242-0.tmp", false, true},
        {".x.icosphere-1-17.tmp", false, true},
        {".sphere.glb.icosphere-4242-1.tmp", true, false},
        {".x.icosphere-1-a.tmp", false, false},
        {"x.icosphere-1-1.tmp", false, false},
        {".x.icosphere-1-1.tmp.old", false, false},
        {".x.other-1-1.tmp", false, false},
    };
    std::vector<int> held;
    for (const Case& c : cases) {
        writeFile(dir.path(c.name), "partial");
        if (!c.locked) continue;
        // A flock lock belongs to the open file, not to the process, so the writer below meets it
        // as a conflict even though both run in this process.
        held.push_back(open(dir.path(c.name).c_str(), O_RDONLY | O_CLOEXEC));
        ASSERT_EQ(flock(held.back(), LOCK_EX), 0);
    }
    // Saving an unrelated file is enough to start the clean-up of its folder.
    ASSERT_TRUE(writeWhole(dir.path("new"), "new"));
    for (const Case& c : cases) EXPECT_EQ(std::filesystem::exists(dir.path(c.name)), !c.removed) << c.name;
    // Closing releases the locks, so it waits until the checks are done.
    for (int fd : held) close(fd);
}

TEST(AtomicWriter, ATerminatingSignalRemovesTheTemporaryFiles)
{
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        SCOPED_TRACE(strsignal(sig));
        TempDir dir;
        writeFile(dir.path("old"), "old");
        const subprocess::Result child = subprocess::runForked([&] {
            AtomicWriter writer;
            const int a = writer.add(dir.path("old")), b = writer.add(dir.path("new"));
            if (a < 0 || b < 0 || !writer.write(a, "x", 1)) return 3;
            // The target "old" has a pending write and "new" only an add, so both kinds of
            // temporary exist now. The line after this is reached only if the process survives the
            // signal.
            raise(sig);
            return 4;
        });
        ASSERT_NE(child.code, -1) << "the child ran and ended";
        ASSERT_NE(child.signal, 0) << "exit " << child.code;
        // The child must die of the very signal it got, not exit with a code, so that its parent
        // can tell the cause.
        EXPECT_EQ(child.signal, sig);
        EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"old"});
        EXPECT_EQ(fileBytes(dir.path("old")), "old");
    }
}

// The test's second thread sends SIGTERM to the process when told to, and says when it is sent.
std::atomic<bool> sendSignal{false}, signalSent{false};

// Runs as the afterRename hook inside commit. After the first rename it holds the commit until the
// signal is sent; at later renames signalSent is already true and it returns at once.
void signalFromTheOtherThreadAndWait()
{
    sendSignal = true;
    // A limit of ten seconds turns a signal that is never sent into exit code 5 instead of a
    // hanging test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!signalSent)
        if (std::chrono::steady_clock::now() > deadline) _exit(5);
}

TEST(AtomicWriter, ASignalInAnotherThreadDuringACommitEndsTheProcessOnceTheSetIsWhole)
{
    TempDir dir;
    for (const char* name : {"a", "b"}) writeFile(dir.path(name), std::string("old ") + name);
    const subprocess::Result child = subprocess::runForked([&] {
        // Delivered to this thread, the only one not blocking it while the first file is renamed.
        std::thread other([] {
            while (!sendSignal) std::this_thread::yield();
            // Aimed at the process, so the kernel picks a thread that does not block the signal.
            // When that is this thread, delivery comes before kill returns, and signalSent is set
            // only afterwards.
            kill(getpid(), SIGTERM);
            signalSent = true;
        });
        // Detached because destroying a joinable std::thread on return would call std::terminate
        // and hide the exit code.
        other.detach();
        AtomicWriter writer;
        for (const char* name : {"a", "b"}) {
            const int i = writer.add(dir.path(name));
            if (i < 0 || !writer.write(i, "new", 3)) return 3;
        }
        // Set in the forked child only, so the parent's pointer stays null, and set after the
        // writes so that it acts on the commit's renames.
        afterRename = signalFromTheOtherThreadAndWait;
        // The result is not read: the process should end before the child can return 4.
        writer.commit();
        return 4;
    });
    ASSERT_NE(child.code, -1) << "the child ran and ended";
    ASSERT_EQ(child.signal, SIGTERM) << "exit " << child.code;
    EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"a", "b"}));
    // The signal came when only one file had been renamed. Both hold the new bytes, so the commit
    // finished the set before the process ended.
    EXPECT_EQ(fileBytes(dir.path("a")), "new");
    EXPECT_EQ(fileBytes(dir.path("b")), "new");
}

// A null new action makes sigaction a pure query. The SA_SIGINFO flag is tested first because
// sa_handler is meaningful only without it; a failed query counts as not default.
bool defaultAction(int sig)
{
    struct sigaction current;
    return sigaction(sig, nullptr, &current) == 0 && !(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_DFL;
}

TEST(AtomicWriter, TakesOverOnlyDefaultSignalsAndOnlyWhileItsFilesExist)
{
    TempDir dir;
    ASSERT_TRUE(defaultAction(SIGTERM));
    // Ignored before the writer exists, because add is the step that takes signals over.
    // Dispositions belong to the whole process, so the last line of the test restores the default.
    signal(SIGPIPE, SIG_IGN);
    {
        AtomicWriter writer;
        ASSERT_GE(writer.add(dir.path("file")), 0);
        EXPECT_FALSE(defaultAction(SIGTERM));
        struct sigaction pipe;
        sigaction(SIGPIPE, nullptr, &pipe);
        EXPECT_EQ(pipe.sa_handler, SIG_IGN) << "an ignored signal stays ignored";
    }
    // The writer is gone after the block, and SIGTERM has its default action again without a
    // commit ever being made.
    EXPECT_TRUE(defaultAction(SIGTERM));
    signal(SIGPIPE, SIG_DFL);
}

}  // namespace
