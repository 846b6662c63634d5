// Temporary files beside their targets, renamed over them together. Folders are reached through
// descriptors and names within them (the *at calls), so that long paths and a signal handler work
// alike; the handler reads a fixed table of (folder, name) pairs written before it can need them.
#include "files/AtomicWriter.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

namespace icosphere {

namespace {

const char* const MARK = ".icosphere-";
const char* const SUFFIX = ".tmp";
// Enough of the target's name to tell whose file it is; the rest of a temporary name is at most
// 1 + 11 + 10 + 1 + 10 + 4 bytes, so any legal target name gives a legal temporary name.
const size_t NAME_START_BYTES = 40;
const size_t NAME_BYTES = 96;
// Symbolic links followed from a target before giving up, as the kernel's own limit.
const int MAX_LINKS = 40;

// --- The table the signal handler reads ---------------------------------------------------

// Enough for every writer a program keeps at once; files beyond it work without the handler.
const int SLOTS = 64;
struct Slot {
    std::atomic<int> folder{-1};   // set last, once `name` is complete; -1 while free
    char name[NAME_BYTES];
};
Slot slots[SLOTS];
bool claimed[SLOTS];
int claimedCount = 0;
std::mutex slotsMutex;
// The process that made the files: a child forked meanwhile removes none of them.
std::atomic<pid_t> slotsOwner{0};

const int TERMINATING[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// Threads now changing files (SignalsHeld), and a terminating signal that came meanwhile in a
// thread that does not hold them: the last holder raises it again once the change is whole.
std::atomic<int> holders{0};
std::atomic<int> deferredSignal{0};

// static: a C function is global even in an unnamed namespace, and no library of ours defines a
// global name that a program could define too.
extern "C" {
static void removeTemporariesAndEnd(int signalNumber)
{
    // A forked child's signal removes none, and waits for no holder of its parent's.
    if (slotsOwner.load(std::memory_order_acquire) == getpid()) {
        deferredSignal.store(signalNumber);
        if (holders.load() > 0) return;   // errno is untouched so far
        for (Slot& s : slots) {
            const int folder = s.folder.load(std::memory_order_acquire);
            if (folder >= 0) unlinkat(folder, s.name, 0);
        }
    }
    // Blocked while this handler runs: delivered with the default action on return.
    signal(signalNumber, SIG_DFL);
    raise(signalNumber);
}
}

// Takes over the signals whose action is the default (ending the process) while temporary files
// exist; a program's own handlers and ignored signals stay as they are.
void handleTerminatingSignals()
{
    static_assert(std::atomic<int>::is_always_lock_free, "the handler reads the table without a lock");
    for (int sig : TERMINATING) {
        struct sigaction current;
        if (sigaction(sig, nullptr, &current) != 0) continue;
        if ((current.sa_flags & SA_SIGINFO) || current.sa_handler != SIG_DFL) continue;
        struct sigaction ours = {};
        ours.sa_handler = removeTemporariesAndEnd;
        sigemptyset(&ours.sa_mask);
        for (int other : TERMINATING) sigaddset(&ours.sa_mask, other);
        sigaction(sig, &ours, nullptr);
    }
}

// Gives the signals taken over back their default action.
void restoreTerminatingSignals()
{
    for (int sig : TERMINATING) {
        struct sigaction current;
        if (sigaction(sig, nullptr, &current) == 0 && !(current.sa_flags & SA_SIGINFO) &&
            current.sa_handler == removeTemporariesAndEnd)
            signal(sig, SIG_DFL);
    }
}

int claimSlot(int folder, const std::string& name)
{
    if (name.size() >= NAME_BYTES) return -1;
    std::lock_guard<std::mutex> lock(slotsMutex);
    if (claimedCount == 0) handleTerminatingSignals();
    slotsOwner.store(getpid(), std::memory_order_release);
    for (int i = 0; i < SLOTS; ++i) {
        if (claimed[i]) continue;
        claimed[i] = true;
        ++claimedCount;
        std::memcpy(slots[i].name, name.c_str(), name.size() + 1);
        slots[i].folder.store(folder, std::memory_order_release);
        return i;
    }
    return -1;
}

void releaseSlot(int& slot)
{
    if (slot < 0) return;
    std::lock_guard<std::mutex> lock(slotsMutex);
    slots[slot].folder.store(-1, std::memory_order_release);
    claimed[slot] = false;
    slot = -1;
    if (--claimedCount == 0) restoreTerminatingSignals();
}

// Holds the terminating signals back, in the whole process, while files come into being or
// change names, so that a handler never sees a half-done set: blocked in this thread, and left
// for later by the handler in any other.
class SignalsHeld {
public:
    SignalsHeld()
    {
        sigset_t held;
        sigemptyset(&held);
        for (int sig : TERMINATING) sigaddset(&held, sig);
        pthread_sigmask(SIG_BLOCK, &held, &before);
        holders.fetch_add(1);
    }
    ~SignalsHeld()
    {
        // Raised while still blocked here, the signal is delivered as the mask comes back.
        if (holders.fetch_sub(1) == 1)
            if (const int sig = deferredSignal.exchange(0)) raise(sig);
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
    }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t before;
};

// --- Names ----------------------------------------------------------------------------------

std::string folderPart(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string basePart(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string temporaryName(const std::string& base, unsigned long n)
{
    size_t cut = std::min(base.size(), NAME_START_BYTES);
    while (cut > 0 && cut < base.size() && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80) --cut;  // whole UTF-8 characters
    return "." + base.substr(0, cut) + MARK + std::to_string(long(getpid())) + "-" + std::to_string(n) + SUFFIX;
}

bool allDigits(const char* begin, const char* end)
{
    if (begin == end) return false;
    for (const char* p = begin; p != end; ++p)
        if (*p < '0' || *p > '9') return false;
    return true;
}

// Whether `name` is one of ours: ".<anything>.icosphere-<digits>-<digits>.tmp".
bool isTemporaryName(const char* name)
{
    const size_t length = std::strlen(name), suffix = std::strlen(SUFFIX);
    if (name[0] != '.' || length < suffix + 1 || std::strcmp(name + length - suffix, SUFFIX) != 0) return false;
    const std::string s(name, length - suffix);
    const size_t mark = s.rfind(MARK);
    if (mark == std::string::npos) return false;
    const size_t dash = s.find('-', mark + std::strlen(MARK));
    if (dash == std::string::npos) return false;
    const char* digits = s.c_str() + mark + std::strlen(MARK);
    return allDigits(digits, s.c_str() + dash) && allDigits(s.c_str() + dash + 1, s.c_str() + s.size());
}

std::atomic<unsigned long> nameCounter{0};

// --- Targets --------------------------------------------------------------------------------

enum class Kind { MISSING, REGULAR, OTHER };

// Follows symbolic links from `path` to the name a write lands on; `info` describes what is
// there (for MISSING, nothing). False with errno's value in `number`.
bool resolve(std::string& path, Kind& kind, struct stat& info, int& number)
{
    for (int hop = 0; hop <= MAX_LINKS; ++hop) {
        if (lstat(path.c_str(), &info) != 0) {
            if (errno != ENOENT) return number = errno, false;
            kind = Kind::MISSING;
            return true;
        }
        if (S_ISDIR(info.st_mode)) return number = EISDIR, false;
        if (!S_ISLNK(info.st_mode)) {
            kind = S_ISREG(info.st_mode) ? Kind::REGULAR : Kind::OTHER;
            return true;
        }
        // A link to a device, a FIFO or an open descriptor of /proc is opened through the link.
        struct stat followed;
        if (stat(path.c_str(), &followed) == 0 && !S_ISREG(followed.st_mode) && !S_ISDIR(followed.st_mode)) {
            info = followed;
            kind = Kind::OTHER;
            return true;
        }
        std::string link(size_t(info.st_size > 0 ? info.st_size : 255) + 1, '\0');
        const ssize_t n = readlink(path.c_str(), link.data(), link.size());
        if (n < 0) return number = errno, false;
        if (size_t(n) == link.size()) return number = ENAMETOOLONG, false;   // the link grew meanwhile
        link.resize(size_t(n));
        path = link[0] == '/' ? link : folderPart(path) + "/" + link;
    }
    return number = ELOOP, false;
}

void lockFolder(int fd)
{
    while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
}

void unlockFolder(int fd)
{
    flock(fd, LOCK_UN);
}

// Removes our temporary files that no living writer holds. Run under the folder's lock: writers
// create and lock their files under it, so an unlocked one is a dead process's.
void removeStale(int folder)
{
    const int listed = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0) return;
    DIR* dir = fdopendir(listed);
    if (!dir) {
        close(listed);
        return;
    }
    while (const dirent* entry = readdir(dir)) {
        if (!isTemporaryName(entry->d_name)) continue;
        const int fd = openat(folder, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat info;
        if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0)
            unlinkat(folder, entry->d_name, 0);
        close(fd);
    }
    closedir(dir);
}

}  // namespace

// --- The writer -----------------------------------------------------------------------------

AtomicWriter::~AtomicWriter()
{
    if (!finished) discard();
    release();
}

bool AtomicWriter::fail(const std::string& what, const std::string& name, int number)
{
    return failWith(what + " '" + name + "'" + (number ? std::string(": ") + std::strerror(number) : std::string()), number);
}

bool AtomicWriter::failWith(const std::string& message, int number)
{
    if (reason.empty()) {
        reason = message;
        reasonNumber = number;
    }
    return false;
}

int AtomicWriter::folderOf(const std::string& path, int& number)
{
    bool lockable = true;
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 && errno == EACCES) {
        // A folder we may write in but not list: no lock and no stale-file scan there.
        fd = open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        lockable = false;
    }
    struct stat info;
    if (fd < 0 || fstat(fd, &info) != 0) {
        number = errno;
        if (fd >= 0) close(fd);
        return -1;
    }
    for (size_t i = 0; i < folders.size(); ++i) {
        if (folders[i].device == info.st_dev && folders[i].inode == info.st_ino) {
            close(fd);
            return int(i);
        }
    }
    Folder f;
    f.device = info.st_dev;
    f.inode = info.st_ino;
    f.fd = fd;
    f.lockable = lockable;
    folders.push_back(f);
    return int(folders.size() - 1);
}

bool AtomicWriter::createTemporary(File& file, const struct stat* replaced)
{
    const Folder& folder = folders[size_t(file.folder)];
    SignalsHeld held;   // the file and its entry in the handler's table come into being together
    if (folder.lockable) {
        lockFolder(folder.fd);
        removeStale(folder.fd);
    }
    int number = 0;
    for (int attempt = 0; attempt < 1000 && file.fd < 0; ++attempt) {
        file.temporary = temporaryName(file.base, nameCounter++);
        file.fd = openat(folder.fd, file.temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
        number = errno;
        if (file.fd < 0 && number != EEXIST) break;
    }
    if (file.fd >= 0) {
        flock(file.fd, LOCK_EX | LOCK_NB);   // ours since it was made; held until it is closed
        file.slot = claimSlot(folder.fd, file.temporary);
    }
    if (folder.lockable) unlockFolder(folder.fd);
    if (file.fd < 0) return fail("cannot create a file beside", file.name, number);

    if (replaced) {
        // The new file takes the old one's owner where that may be given (root) and its read and
        // write permissions; set-user-ID and the like are not carried over to new content.
        if ((replaced->st_uid != geteuid() || replaced->st_gid != getegid()) &&
            fchown(file.fd, replaced->st_uid, replaced->st_gid) != 0) {
            // Not ours to give: the file stays ours.
        }
        fchmod(file.fd, replaced->st_mode & 0777);
    }
    return true;
}

int AtomicWriter::add(const std::string& target)
{
    if (finished) return fail("cannot add", target, EINVAL), -1;
    if (!reason.empty()) return -1;
    if (target.empty()) return fail("cannot write", target, ENOENT), -1;
    std::string path = target;
    Kind kind;
    struct stat info;
    int number = 0;
    if (!resolve(path, kind, info, number)) return fail("cannot write", target, number), -1;

    File file;
    file.name = target;
    if (kind == Kind::OTHER) {
        // Devices and FIFOs are written as they are: there is nothing to rename over them.
        file.fd = open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (file.fd < 0) return fail("cannot write", target, errno), -1;
        fstat(file.fd, &info);
    } else {
        file.base = basePart(path);
        if (file.base.empty() || file.base == "." || file.base == "..") return fail("cannot write", target, EISDIR), -1;
        file.folder = folderOf(folderPart(path), number);
        if (file.folder < 0) return fail("cannot write", target, number), -1;
        // Replaced only where it could be written in place: a rename would pass over a
        // read-only file, and the user's own permissions say no.
        if (kind == Kind::REGULAR &&
            faccessat(folders[size_t(file.folder)].fd, file.base.c_str(), W_OK, AT_EACCESS) != 0)
            return fail("cannot replace", target, errno), -1;
        file.replaces = kind == Kind::REGULAR;
    }
    if (kind != Kind::MISSING) {
        file.device = info.st_dev;
        file.inode = info.st_ino;
    }
    bool twice = kind != Kind::MISSING && writesOver(info);
    for (const File& other : files) twice = twice || (file.folder >= 0 && other.folder == file.folder && other.base == file.base);
    if (twice) {
        if (file.folder < 0) close(file.fd);
        return failWith("'" + target + "' names a file written already", 0), -1;
    }
    if (file.folder >= 0 && !createTemporary(file, kind == Kind::REGULAR ? &info : nullptr)) return -1;
    files.push_back(file);
    return int(files.size() - 1);
}

int AtomicWriter::addDescriptor(int fd, const std::string& name)
{
    if (finished) return fail("cannot add", name, EINVAL), -1;
    if (!reason.empty()) return -1;
    File file;
    file.name = name;
    file.fd = fd;
    file.ownsFd = false;
    struct stat info;
    if (fstat(fd, &info) != 0) return fail("cannot write", name, errno), -1;
    file.device = info.st_dev;
    file.inode = info.st_ino;
    files.push_back(file);
    return int(files.size() - 1);
}

bool AtomicWriter::writesOver(const struct stat& file) const
{
    for (const File& f : files)
        if ((f.replaces || f.folder < 0) && f.device == file.st_dev && f.inode == file.st_ino) return true;
    return false;
}

bool AtomicWriter::write(int index, const void* bytes, std::size_t size)
{
    if (index < 0 || size_t(index) >= files.size() || finished) return false;
    File& file = files[size_t(index)];
    if (file.failed || !reason.empty()) return false;
    const char* p = static_cast<const char*>(bytes);
    while (size > 0) {
        const ssize_t n = ::write(file.fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            file.failed = true;
            return fail("cannot write", file.name, n < 0 ? errno : EIO);
        }
        p += n;
        size -= size_t(n);
    }
    return true;
}

bool AtomicWriter::commit()
{
    if (finished) return failWith("the files were committed or discarded already", EINVAL);
    for (File& file : files) {
        if (file.folder >= 0) continue;
        if (file.ownsFd && close(file.fd) != 0) fail("cannot write", file.name, errno);
        file.fd = -1;
    }
    if (!reason.empty()) {
        discard();
        return false;
    }

    std::vector<size_t> locked;
    for (const File& file : files)
        if (file.folder >= 0 && folders[size_t(file.folder)].lockable &&
            std::find(locked.begin(), locked.end(), size_t(file.folder)) == locked.end())
            locked.push_back(size_t(file.folder));
    // One order for every writer, so that two writers of two folders cannot wait on each other.
    std::sort(locked.begin(), locked.end(), [&](size_t a, size_t b) {
        return std::make_pair(folders[a].device, folders[a].inode) < std::make_pair(folders[b].device, folders[b].inode);
    });
    SignalsHeld held;
    for (size_t f : locked) lockFolder(folders[f].fd);

    // What is there now decides, not what was there when the file was added: another writer may
    // have committed meanwhile. A file replacing one reaches the disk before the rename, so that
    // a crash cannot leave an empty file in place of the old one.
    struct Step {
        size_t file;
        bool replacing = false;
        std::string keptName;   // the old file's second name until the end; "" when none
        bool moved = false;     // the old file was renamed away, not linked
        bool renamed = false;
    };
    std::vector<Step> steps;
    for (size_t i = 0; i < files.size(); ++i) {
        File& file = files[i];
        if (file.folder < 0) continue;
        const int dir = folders[size_t(file.folder)].fd;
        Step step;
        step.file = i;
        struct stat there;
        if (fstatat(dir, file.base.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0) {
            if (!S_ISREG(there.st_mode)) fail("cannot replace", file.name, S_ISDIR(there.st_mode) ? EISDIR : EEXIST);
            step.replacing = true;
        } else if (errno != ENOENT) {
            fail("cannot replace", file.name, errno);
        }
        if (step.replacing && fdatasync(file.fd) != 0 && errno != EINVAL && errno != ENOSYS)
            fail("cannot write", file.name, errno);
        if (close(file.fd) != 0) fail("cannot write", file.name, errno);
        file.fd = -1;
        steps.push_back(step);
    }

    // The old files keep a second name until every new one is in place: a failed rename puts
    // back what was there.
    for (Step& step : steps) {
        if (!reason.empty()) break;
        const File& file = files[step.file];
        const int dir = folders[size_t(file.folder)].fd;
        for (int attempt = 0; step.replacing && attempt < 1000; ++attempt) {
            const std::string kept = temporaryName(file.base, nameCounter++);
            if (linkat(dir, file.base.c_str(), dir, kept.c_str(), 0) == 0) {
                step.keptName = kept;
                break;
            }
            if (errno == EEXIST) continue;
            // Without hard links (some file systems) the old file moves aside instead.
            if (renameat(dir, file.base.c_str(), dir, kept.c_str()) == 0) step.keptName = kept, step.moved = true;
            else fail("cannot replace", file.name, errno);
            break;
        }
        if (!reason.empty()) break;
        if (renameat(dir, file.temporary.c_str(), dir, file.base.c_str()) == 0) step.renamed = true;
        else fail("cannot replace", file.name, errno);
    }

    const bool ok = reason.empty();
    for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
        const File& file = files[step->file];
        const int dir = folders[size_t(file.folder)].fd;
        if (ok) {
            if (!step->keptName.empty()) unlinkat(dir, step->keptName.c_str(), 0);
            continue;
        }
        if (!step->renamed) unlinkat(dir, file.temporary.c_str(), 0);
        if (step->renamed || step->moved) {
            if (!step->keptName.empty()) renameat(dir, step->keptName.c_str(), dir, file.base.c_str());
            else unlinkat(dir, file.base.c_str(), 0);   // new in this run: nothing was there
        } else if (!step->keptName.empty()) {
            unlinkat(dir, step->keptName.c_str(), 0);
        }
    }

    for (size_t f : locked) unlockFolder(folders[f].fd);
    for (File& file : files) releaseSlot(file.slot);
    finished = true;
    return ok;
}

void AtomicWriter::discard()
{
    SignalsHeld held;
    for (File& file : files) {
        if (file.fd >= 0 && file.ownsFd) close(file.fd);
        file.fd = -1;
        if (file.folder >= 0 && !file.temporary.empty()) unlinkat(folders[size_t(file.folder)].fd, file.temporary.c_str(), 0);
        releaseSlot(file.slot);
    }
    finished = true;
}

void AtomicWriter::release()
{
    for (Folder& folder : folders) {
        if (folder.fd >= 0) close(folder.fd);
        folder.fd = -1;
    }
}

}  // namespace icosphere
