// What icosphere-export does to the user's files, run as a user runs it: a failed export changes
// no file, checked by content hash before and after; links, FIFOs, devices and standard output
// get what they name; signals, races, full disks and killed runs leave nothing behind. And the
// same failure exits with the same code in both programs.
#include "tests/export/ExportProcess.h"
#include "tests/support/SmallDisk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace exporttest;

const std::string PICTURE = TEST_DATA_DIR "/pictures/rgb.png";

void copyPicture(const std::string& path)
{
    writeFile(path, fileBytes(PICTURE));
}

// The files of an OBJ export's older run, each with its own bytes.
void oldObjSet(const TempDir& dir, const std::string& stem)
{
    for (const char* ext : {".obj", ".mtl", ".png"}) writeFile(dir.path(stem + ext), "the user's " + stem + ext);
}

// The command as an unprivileged user (by default "nobody") when run by root, whom no permission
// stops.
Args asUser(Args args, const std::string& id = "65534")
{
    if (geteuid() == 0) args.insert(args.begin(), {"setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups"});
    return args;
}

bool isTemporary(const std::string& name) { return name.find(".icosphere-") != std::string::npos; }

size_t temporariesIn(const std::string& dir)
{
    size_t n = 0;
    for (const std::string& name : filesIn(dir)) n += isTemporary(name);
    return n;
}

// Polls the condition until it holds or ten seconds have passed.
bool waitUntil(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// The bytes of an export of `options` written to a plain new file.
std::string referenceBytes(const std::string& name, const Args& options)
{
    TempDir dir;
    Args args = {"--output", dir.path(name)};
    args.insert(args.end(), options.begin(), options.end());
    const Result r = exportSphere(args);
    EXPECT_EQ(r.code, 0) << r.err;
    return fileBytes(dir.path(name));
}

void expectOneLineFailure(const Result& r, const std::string& says)
{
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_EQ(lineCount(r.err), 1u) << r.err;
    EXPECT_EQ(r.err.rfind("icosphere-export: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(says), std::string::npos) << r.err;
}

// A run in a folder of its own, made ready by setUp.
struct FolderCase {
    const char* name;
    std::function<void(const TempDir&)> setUp;
    Args options;   // file names (with a dot) in the case's folder
};

// Runs each case and checks how it ended, then that its folder is as it was before the run.
void changingNothing(const std::vector<FolderCase>& cases, const std::function<void(const Result&)>& check)
{
    for (const FolderCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        c.setUp(dir);
        const Snapshot before = snapshot(dir.path());
        Args options = c.options;
        for (std::string& o : options)
            if (o.find('.') != std::string::npos) o = dir.path(o);
        check(exportSphere(options));
        EXPECT_EQ(snapshot(dir.path()), before);
    }
}

TEST(ExportFiles, NeverWritesOverTheTextureItReads)
{
    const std::vector<FolderCase> cases = {
        {"the texture named as the obj's png", [](const TempDir& d) { copyPicture(d.path("photo.png")); },
         {"--output", "photo.obj", "--texture", "photo.png"}},
        {"a hard link of the texture in the png's place",
         [](const TempDir& d) {
             copyPicture(d.path("photo.png"));
             ASSERT_EQ(link(d.path("photo.png").c_str(), d.path("s.png").c_str()), 0);
         },
         {"--output", "s.obj", "--texture", "photo.png"}},
        {"a link to the texture as the glb",
         [](const TempDir& d) {
             copyPicture(d.path("photo.png"));
             ASSERT_EQ(symlink("photo.png", d.path("out.glb").c_str()), 0);
         },
         {"--output", "out.glb", "--texture", "photo.png"}},
        {"the texture through a link to the png",
         [](const TempDir& d) {
             copyPicture(d.path("s.png"));
             ASSERT_EQ(symlink("s.png", d.path("tex.png").c_str()), 0);
         },
         {"--output", "s.obj", "--texture", "tex.png"}},
    };
    changingNothing(cases, [](const Result& r) { expectOneLineFailure(r, "texture"); });
}

TEST(ExportFiles, AFailedObjExportChangesNoneOfTheOlderFiles)
{
    struct Case {
        const char* name;
        std::function<void(const TempDir&)> setUp;   // after the older set is in place
        Args extra;
        bool asNobody;
        const char* says;
    };
    const Case cases[] = {
        {"the obj is a folder",
         [](const TempDir& d) {
             std::filesystem::remove(d.path("s.obj"));
             std::filesystem::create_directory(d.path("s.obj"));
         },
         {}, false, "Is a directory"},
        {"the material library is a folder",
         [](const TempDir& d) {
             std::filesystem::remove(d.path("s.mtl"));
             std::filesystem::create_directory(d.path("s.mtl"));
         },
         {}, false, "Is a directory"},
        {"the obj may not be replaced", [](const TempDir& d) { chmod(d.path("s.obj").c_str(), 0444); }, {}, true,
         "cannot replace"},
        {"the texture is not a picture", [](const TempDir& d) { writeFile(d.path("bad.png"), "not a picture"); },
         {"--texture", "bad.png"}, false, "cannot read the texture"},
        {"the texture is missing", [](const TempDir&) {}, {"--texture", "missing.png"}, false,
         "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
        oldObjSet(dir, "s");
        for (const char* ext : {".obj", ".mtl", ".png"}) chmod(dir.path(std::string("s") + ext).c_str(), 0644);
        c.setUp(dir);
        const Snapshot before = snapshot(dir.path());
        Args args = exportCommand({"--output", dir.path("s.obj")});
        for (const std::string& e : c.extra) args.push_back(e.find('.') != std::string::npos ? dir.path(e) : e);
        expectOneLineFailure(run(c.asNobody ? asUser(args) : args), c.says);
        EXPECT_EQ(snapshot(dir.path()), before);
    }
}

TEST(ExportFiles, AReadOnlyTargetIsRefusedWithItsReason)
{
    for (const char* name : {"sphere.glb", "sphere.ply"}) {
        SCOPED_TRACE(name);
        TempDir dir;
        ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
        writeFile(dir.path(name), "keep me");
        ASSERT_EQ(chmod(dir.path(name).c_str(), 0444), 0);
        const Snapshot before = snapshot(dir.path());
        expectOneLineFailure(run(asUser(exportCommand({"--output", dir.path(name)}))),
                             "cannot replace '" + dir.path(name) + "': Permission denied");
        EXPECT_EQ(snapshot(dir.path()), before);
    }
}

TEST(ExportFiles, ConcurrentExportsToOneNameEndAsOneRunsWholeSet)
{
    TempDir dir;
    const std::string obj = dir.path("o.obj");
    // Told apart by the texture's size and the number of faces.
    const Args first = exportCommand({"--output", obj, "--level", "1", "--texture-size", "64"});
    const Args second = exportCommand({"--output", obj, "--level", "2", "--texture-size", "128"});
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Process a(first), b(second);
        const Result ra = a.wait(), rb = b.wait();
        ASSERT_EQ(ra.code, 0) << ra.err;
        ASSERT_EQ(rb.code, 0) << rb.err;
        ASSERT_EQ(filesIn(dir.path()), (std::vector<std::string>{"o.mtl", "o.obj", "o.png"}));
        size_t faces = 0;
        const std::string objText = fileBytes(obj);
        for (size_t at = objText.find("\nf "); at != std::string::npos; at = objText.find("\nf ", at + 1)) ++faces;
        const std::string png = fileBytes(dir.path("o.png"));
        ASSERT_GE(png.size(), 24u);
        const int width = (unsigned char)png[18] << 8 | (unsigned char)png[19];   // from the header, big-endian
        ASSERT_EQ(faces, width == 64 ? 80u : 320u) << "the obj of one run with the texture of the other";
        ASSERT_EQ(temporariesIn(dir.path()), 0u);
    }
}

TEST(ExportFiles, OutputThroughALinkWritesTheFileItNamesAndKeepsTheLink)
{
    const std::string reference = referenceBytes("r.glb", {"--level", "1"});
    struct Case {
        const char* name;
        const char* pointsTo;   // relative to the link's folder
        const char* written;
        bool existing;
    };
    const Case cases[] = {
        {"a link to an older file", "other/real.glb", "other/real.glb", true},
        {"a dangling link", "other/new.glb", "other/new.glb", false},
        {"a link to a link", "chain.glb", "other/real.glb", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::filesystem::create_directory(dir.path("other"));
        writeFile(dir.path("other/real.glb"), "older");
        ASSERT_EQ(symlink("other/real.glb", dir.path("chain.glb").c_str()), 0);
        ASSERT_EQ(symlink(c.pointsTo, dir.path("link.glb").c_str()), 0);
        const Result r = exportSphere({"--output", dir.path("link.glb"), "--level", "1"});
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(std::filesystem::read_symlink(dir.path("link.glb")), c.pointsTo);
        EXPECT_EQ(fileBytes(dir.path(c.written)), reference);
        EXPECT_EQ(temporariesIn(dir.path()) + temporariesIn(dir.path("other")), 0u);
    }
}

TEST(ExportFiles, DevicesFifosAndStandardOutputAreWrittenDirectly)
{
    TempDir dir;
    const std::string fifo = dir.path("fifo.glb");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string read;
    std::thread reader([&] { read = fileBytes(fifo); });
    const Result toFifo = exportSphere({"--output", fifo, "--level", "2"});
    reader.join();
    EXPECT_EQ(toFifo.code, 0) << toFifo.err;
    EXPECT_EQ(read, referenceBytes("r.glb", {"--level", "2"}));
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"fifo.glb"});

    EXPECT_EQ(exportSphere({"--output", "/dev/null", "--format", "ply"}).code, 0);
    expectOneLineFailure(exportSphere({"--output", "/dev/full", "--format", "glb"}), "No space left on device");

    // At level 8 the progress line goes to standard error, away from the mesh.
    const Args formats[] = {{"--format", "glb", "--level", "8"}, {"--format", "ply", "--level", "3"},
                            {"--format", "ply", "--level", "3", "--ascii"}};
    for (const Args& format : formats) {
        SCOPED_TRACE(testing::PrintToString(format));
        Args options = {"--output", "-"};
        options.insert(options.end(), format.begin(), format.end());
        const Result r = exportSphere(options);
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_TRUE(r.out == referenceBytes("r.bin", format)) << "standard output differs from the file";
        EXPECT_EQ(r.err.rfind("Level 8: building", 0) == 0, format[3] == "8") << r.err;
    }
}

TEST(ExportFiles, TemporaryNamesFitAnyLegalTargetName)
{
    for (const std::string& name : {std::string(245, 'g') + ".glb", std::string(251, 'o') + ".obj"}) {
        SCOPED_TRACE(name.size());
        TempDir dir;
        const Result r = exportSphere({"--output", dir.path(name), "--level", "0"});
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(filesIn(dir.path()).size(), name.back() == 'j' ? 3u : 1u);
        EXPECT_EQ(temporariesIn(dir.path()), 0u);
    }
}

// An OBJ export that waits, with its texture, material library and .obj made under temporary
// names, to write its progress line into a full pipe that nobody reads: a run caught in the
// middle, whatever the machine's speed.
struct CaughtExport {
    explicit CaughtExport(const TempDir& dir)
    {
        for (const char* name : {"s.png", "s.mtl", "s.obj"}) writeFile(dir.path(name), std::string("the user's ") + name);
        before = snapshot(dir.path());
        if (pipe(ends) != 0) return;
        // Filled without waiting, then handed over waiting again: the first write blocks.
        const int flags = fcntl(ends[1], F_GETFL);
        fcntl(ends[1], F_SETFL, flags | O_NONBLOCK);
        const std::string block(4096, 'x');
        while (write(ends[1], block.data(), block.size()) > 0) {
        }
        fcntl(ends[1], F_SETFL, flags);
        process = std::make_unique<Process>(exportCommand({"--output", dir.path("s.obj"), "--level", "8"}), ends[1]);
        caught = waitUntil([&] { return temporariesIn(dir.path()) == 3; });
    }
    ~CaughtExport()
    {
        process.reset();
        for (int fd : ends)
            if (fd >= 0) close(fd);
    }
    Snapshot before;
    int ends[2] = {-1, -1};
    std::unique_ptr<Process> process;
    bool caught = false;
};

TEST(ExportFiles, TerminatingSignalsRemoveTheTemporaryFilesAndKeepTheOldOnes)
{
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        SCOPED_TRACE(strsignal(sig));
        TempDir dir;
        CaughtExport run(dir);
        ASSERT_TRUE(run.caught) << filesIn(dir.path()).size();
        run.process->kill(sig);
        EXPECT_EQ(run.process->wait().signal, sig);
        EXPECT_EQ(snapshot(dir.path()), run.before);
    }

    // A reader that has gone: the progress line on a closed pipe ends the run as SIGPIPE does.
    TempDir dir;
    writeFile(dir.path("p.ply"), "the user's p.ply");
    const Snapshot before = snapshot(dir.path());
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);
    Process piped(exportCommand({"--output", dir.path("p.ply"), "--level", "8"}), ends[1]);
    close(ends[1]);
    EXPECT_EQ(piped.wait().signal, SIGPIPE);
    EXPECT_EQ(snapshot(dir.path()), before);
}

TEST(ExportFiles, TheNextRunRemovesWhatAKilledRunLeft)
{
    TempDir dir;
    CaughtExport killed(dir);
    ASSERT_TRUE(killed.caught);
    killed.process->kill(SIGKILL);
    EXPECT_EQ(killed.process->wait().signal, SIGKILL);
    ASSERT_EQ(temporariesIn(dir.path()), 3u) << "SIGKILL leaves the partial files";

    const Result next = exportSphere({"--output", dir.path("next.ply"), "--level", "0"});
    ASSERT_EQ(next.code, 0) << next.err;
    Snapshot expected = killed.before;
    expected["next.ply"] = snapshot(dir.path())["next.ply"];
    EXPECT_EQ(snapshot(dir.path()), expected);
}

TEST(ExportFiles, AFullDiskFailsEveryFormatAndKeepsTheOldFiles)
{
    testsupport::SmallDisk disk(512);
    if (!disk.ready()) GTEST_SKIP() << "no private mount namespace can be made here";
    const Args formats[] = {{"s.obj"}, {"s.ply"}, {"s.ply", "--ascii"}, {"s.glb"}, {"s.stl"}, {"s.stl", "--ascii"}};
    int n = 0;
    for (const Args& format : formats) {
        SCOPED_TRACE(format[0] + (format.size() > 1 ? " ascii" : ""));
        const std::string folder = disk.path(std::to_string(n++));
        std::filesystem::create_directory(folder);
        for (const char* ext : {".obj", ".mtl", ".png", ".ply", ".glb", ".stl"}) writeFile(folder + "/s" + ext, std::string("old") + ext);
        const Snapshot before = snapshot(folder);
        Args options = {"--output", folder + "/" + format[0], "--level", "6"};
        options.insert(options.end(), format.begin() + 1, format.end());
        expectOneLineFailure(exportSphere(options), "No space left on device");
        EXPECT_EQ(snapshot(folder), before);
    }
}

TEST(ExportFiles, AThreadThatCannotStartEndsTheRunWithOneLineAndNoFile)
{
    // One process at most for the user: the writers' first thread cannot start. Root is never
    // limited, so root runs it as a user no other process has (the limit counts the user's
    // processes on the whole machine, and other tests run as nobody).
    const std::string own = std::to_string(100000 + getpid());
    const Args formats[] = {{"s.glb"}, {"s.obj"}, {"s.ply", "--ascii"}, {"s.stl"}, {"s.ply", "--smooth"}, {"s.stl", "--smooth"}};
    for (const Args& format : formats) {
        SCOPED_TRACE(testing::PrintToString(format));
        TempDir dir;
        ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
        Args options = {"--output", dir.path(format[0]), "--level", "6"};
        options.insert(options.end(), format.begin() + 1, format.end());
        Args args = asUser(exportCommand(options), own);
        // LeakSanitizer's check at the end needs a thread too.
        args.insert(args.begin(), {"prlimit", "--nproc=1", "env", "ASAN_OPTIONS=detect_leaks=0"});
        expectOneLineFailure(run(args), "cannot start a thread: Resource temporarily unavailable");
        EXPECT_TRUE(filesIn(dir.path()).empty()) << testing::PrintToString(filesIn(dir.path()));
    }
}

TEST(ExportFiles, FilesBesideOnlyBesideARegularFile)
{
    const std::vector<FolderCase> cases = {
        {"an obj to a FIFO", [](const TempDir& d) { ASSERT_EQ(mkfifo(d.path("s.obj").c_str(), 0600), 0); },
         {"--output", "s.obj"}},
        {"an obj through a link to a device",
         [](const TempDir& d) { ASSERT_EQ(symlink("/dev/null", d.path("s.obj").c_str()), 0); }, {"--output", "s.obj"}},
        {"a ply with a texture to a device",
         [](const TempDir& d) { ASSERT_EQ(symlink("/dev/null", d.path("s.ply").c_str()), 0); },
         {"--output", "s.ply", "--texture-size", "64"}},
    };
    changingNothing(cases, [](const Result& r) {
        EXPECT_EQ(r.code, 2) << r.err;
        EXPECT_EQ(lineCount(r.err), 1u) << r.err;
        EXPECT_NE(r.err.find("is not a regular file"), std::string::npos) << r.err;
    });
}

TEST(ExportFiles, FilesBesideANameWithSpacesOrNewlinesAreNamedSoThatTheReferencesHold)
{
    struct Case {
        const char* output;
        Args extra;
        const char* reference;   // the line of the file (or of its .mtl) that names the texture
        std::vector<std::string> files;
    };
    const Case cases[] = {
        {"my globe.obj", {}, "map_Kd my_globe.png", {"my globe.obj", "my_globe.mtl", "my_globe.png"}},
        {"two\nlines.obj", {}, "map_Kd two_lines.png", {"two\nlines.obj", "two_lines.mtl", "two_lines.png"}},
        {"my globe.ply", {"--texture-size", "64"}, "comment TextureFile my_globe.png", {"my globe.ply", "my_globe.png"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        TempDir dir;
        Args options = {"--output", dir.path(c.output), "--level", "1"};
        options.insert(options.end(), c.extra.begin(), c.extra.end());
        const Result r = exportSphere(options);
        ASSERT_EQ(r.code, 0) << r.err;
        std::vector<std::string> expected = c.files;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(filesIn(dir.path()), expected);
        const bool obj = std::string(c.output).find(".obj") != std::string::npos;
        const std::string text = fileBytes(dir.path(c.output));
        if (obj) {
            EXPECT_NE(text.find("\nmtllib " + c.files[1] + "\n"), std::string::npos);
        }
        const std::string referring = obj ? fileBytes(dir.path(c.files[1])) : text;
        EXPECT_NE(referring.find("\n" + std::string(c.reference) + "\n"), std::string::npos) << referring.substr(0, 300);
    }
}

TEST(ExitCodes, TheSameFailureExitsAlikeInBothPrograms)
{
    TempDir dir;
    struct Case {
        const char* name;
        Args options;   // for both programs; the exporter also gets --output
        int code;       // 2: a bad option or value; 1: a failure while running
    };
    const Case cases[] = {
        {"a missing texture", {"--texture", dir.path("missing.png")}, 1},
        {"a folder as the texture", {"--texture", dir.path()}, 1},
        {"a plus sign", {"--level", "+3"}, 2},
        {"a hex radius", {"--radius", "0x1p1"}, 2},
        {"a level with trailing text", {"--level", "3x"}, 2},
        {"an unknown option", {"--bogus"}, 2},
        // A control character in a value or a file name is escaped: the failure stays one line.
        {"a level with a newline", {"--level", "3\n4"}, 2},
        {"a missing texture with a newline in its name", {"--texture", dir.path("two\nlines.png")}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Args exporter = exportCommand({"--output", dir.path("s.glb")});
        exporter.insert(exporter.end(), c.options.begin(), c.options.end());
        std::vector<Args> programs = {exporter};
#ifdef ICOSPHERE_VIEWER   // not in the build without a display
        Args viewer = {ICOSPHERE_VIEWER};
        viewer.insert(viewer.end(), c.options.begin(), c.options.end());
        programs.push_back(viewer);
#endif
        for (const Args& args : programs) {
            SCOPED_TRACE(args[0]);
            const Result r = run(args);
            EXPECT_EQ(r.code, c.code) << r.err;
            EXPECT_EQ(lineCount(r.err), 1u) << r.err;
            // The viewer prints its sphere's summary before it reads the texture.
            if (args[0] == exporter[0]) {
                EXPECT_EQ(r.out, "");
            }
        }
    }
    EXPECT_TRUE(filesIn(dir.path()).empty());
}

}  // namespace
