// Files replaced whole or not at all: written under temporary names in their targets' folders and
// renamed over the targets together, so that a failure or a signal never costs an existing file.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <string>
#include <vector>

namespace icosphere {

// One writer holds one or more files that are committed together. Temporary files are named
// ".<start of the target's name>.icosphere-<pid>-<n>.tmp" and locked (flock) while their writer
// lives; adding a file removes unlocked ones in that folder, the leftovers of a killed process.
// While temporary files exist, SIGINT, SIGTERM, SIGHUP and SIGPIPE, where their action is the
// default, remove them before the process ends as the signal would end it (a forked child's
// signal removes none); the default comes back with the last temporary file. One that comes, in
// any thread, while a writer makes its files or commits them ends the process once that is done. After a failure a
// writer writes nothing more and commits nothing.
// Not for use by two threads at once; separate writers may run in separate threads.
class AtomicWriter {
public:
    AtomicWriter() = default;
    // Discards whatever was not committed.
    ~AtomicWriter();
    AtomicWriter(const AtomicWriter&) = delete;
    AtomicWriter& operator=(const AtomicWriter&) = delete;

    // Adds the file to write at `target` and returns its number (0, 1, ... in the order added),
    // or -1 with the reason in error(), nothing added. A symbolic link is followed: the file it
    // names is written and the link kept. An existing regular file is replaced by commit(),
    // keeping its permissions, and only if it could be written in place (a read-only file is
    // refused now). A target that is not a regular file (a device, a FIFO) is opened now and
    // written directly, without a rename. Folders and a target already added are refused.
    int add(const std::string& target);
    // Adds an open descriptor (standard output) to be written directly and never closed; `name`
    // stands for it in messages.
    int addDescriptor(int fd, const std::string& name);

    // Whether `file` (as stat describes it) is one this writer writes directly or replaces:
    // a file read for the output must not be one of them.
    bool writesOver(const struct stat& file) const;

    // Appends bytes to file `index`. False at the first failure and at every write after one,
    // with the reason kept; nothing more is written then.
    bool write(int index, const void* bytes, std::size_t size);

    // Completes every file (to the disk, where it replaces an existing file), then renames the
    // temporary files over their targets in the order added, holding their folders' locks, so
    // that writers of the same names at the same time end with one writer's whole set. False
    // with the reason kept if any step failed: every target is then as it was (targets already
    // replaced get their old files back). Once called, the writer is done either way.
    bool commit();
    // Removes the temporary files; the targets stay as they were. Once called, the writer is done.
    void discard();

    // The reason of the first failure, a sentence naming the file; "" while none.
    const std::string& error() const { return reason; }
    // errno of the first failure, 0 while none.
    int errorNumber() const { return reasonNumber; }

private:
    struct Folder {
        dev_t device = 0;
        ino_t inode = 0;
        int fd = -1;
        bool lockable = false;   // opened for reading: flock and the stale-file scan work
    };
    struct File {
        std::string name;        // as given, for messages
        int folder = -1;         // index in folders; -1 for a file written directly
        std::string base;        // the target's name in its folder
        std::string temporary;   // the temporary file's name in the same folder
        int fd = -1;
        bool ownsFd = true;
        bool replaces = false;   // the target existed when added
        dev_t device = 0;        // of the file written: a direct target or the file replaced
        ino_t inode = 0;
        int slot = -1;           // in the table the signal handler reads
        bool failed = false;
    };

    // Keep the first failure only: "<what> '<name>': <errno's text>".
    bool fail(const std::string& what, const std::string& name, int number);
    bool failWith(const std::string& message, int number);
    // The folder's index in `folders`, opened once per writer; -1 with errno's value in `number`.
    int folderOf(const std::string& path, int& number);
    bool createTemporary(File& file, const struct stat* replaced);
    void release();

    std::vector<Folder> folders;
    std::vector<File> files;
    std::string reason;
    int reasonNumber = 0;
    bool finished = false;
};

}  // namespace icosphere
