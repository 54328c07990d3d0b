// Shared sections in POSIX shared memory. Layout: a header (magic, ready flag,
// the creator's process id, robust process-shared mutex) and then the data.
// The creator makes the object with O_EXCL, so exactly one process
// initialises it; the others wait until it publishes `ready`. The object is
// created owner-only, and an existing object that another user owns or that
// others may read is refused: its contents (claims, counters) steer what this
// process does.
//
// A creator can die before it publishes `ready`. The object it leaves would
// make every later open fail, so an opener that finds the creator gone (its
// recorded process no longer exists, or it never got as far as recording
// itself within the wait) removes the name and creates the section afresh.
#include "platform/section.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <new>

#include "platform/winerr.h"

namespace plat {
namespace {

constexpr uint32_t kSectionMagic = 0x4E505348;  // "NPSH"
constexpr int kReadyWaitSteps = 3000;           // x 1 ms: how long an opener waits for the creator
constexpr useconds_t kReadyWaitStepUs = 1000;

struct SectionHeader {
    uint32_t magic;
    std::atomic<uint32_t> ready;
    uint64_t dataSize;
    std::atomic<uint32_t> creatorPid;  // set first thing after sizing
    pthread_mutex_t mutex;
};
static_assert(std::atomic<uint32_t>::is_always_lock_free, "the ready flag is shared between processes");

constexpr size_t kDataOffset = (sizeof(SectionHeader) + 63) & ~size_t(63);

void setErr(uint32_t* err, uint32_t code) {
    if (err) *err = code;
}

uint32_t errnoToErr(int e) {
    switch (e) {
    case EACCES:
    case EPERM: return kErrAccessDenied;
    case ENOENT: return kErrFileNotFound;
    case ENOMEM:
    case ENOSPC: return kErrNotEnoughMemory;
    case EINVAL:
    case ENAMETOOLONG: return kErrInvalidParameter;
    default: return kErrGenFailure;
    }
}

bool initMutex(pthread_mutex_t* m) {
    pthread_mutexattr_t attr;
    if (pthread_mutexattr_init(&attr) != 0) return false;
    bool ok = pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED) == 0 &&
              pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST) == 0 && pthread_mutex_init(m, &attr) == 0;
    pthread_mutexattr_destroy(&attr);
    return ok;
}

// Only an object of our own that nobody else may open is trusted.
bool ownerOnly(const struct stat& st) { return st.st_uid == geteuid() && (st.st_mode & 077) == 0; }

struct ObjectId {
    dev_t dev;
    ino_t ino;
};

bool objectIdOf(int fd, ObjectId* id) {
    struct stat st;
    if (fstat(fd, &st) != 0) return false;
    *id = ObjectId{st.st_dev, st.st_ino};
    return true;
}

// Removes the name only while it still leads to the object `id`: another
// process may already have removed it and made a new section under it.
void removeNameOf(const std::string& objName, const ObjectId& id) {
    int fd = shm_open(objName.c_str(), O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0) return;
    ObjectId now{};
    bool same = objectIdOf(fd, &now) && now.dev == id.dev && now.ino == id.ino;
    close(fd);
    if (same) shm_unlink(objName.c_str());
}

// Removes the name of an object whose creator died before it was ready.
// Several openers may find it so at once; the file lock on the dead object
// lets one of them remove the name, and the others then see that the name no
// longer leads to it (so none removes the fresh section another one made).
void removeAbandoned(int fd, const std::string& objName) {
    ObjectId id{};
    if (!objectIdOf(fd, &id) || flock(fd, LOCK_EX) != 0) return;
    removeNameOf(objName, id);
    flock(fd, LOCK_UN);
}

enum class Attach { Ready, Abandoned, Failed };

}  // namespace

struct Section {
    std::string objectName;
    void* base;
    size_t mapSize;
    SectionHeader* header;
    ObjectId id;
};

// Read once, when the process first names a shared object, so that all its
// sections carry one prefix: a program that loads libhwaccess opens the
// library's section while it loads, before its main runs, and a prefix set
// later (in main) would otherwise reach only the sections opened after it.
static const std::string& sectionPrefix() {
    static const std::string* prefix = [] {
        const char* p = std::getenv("NICPROBE_SHM_PREFIX");
        return new std::string(p && *p ? p : "nicprobe");
    }();
    return *prefix;
}

std::string sectionObjectName(const char* name) {
    std::string tail = sectionPrefix() + "-" + (name ? name : "");
    // A shared-memory name is one path component: no slashes, and we keep it
    // to characters that survive every shell and file listing.
    for (char& c : tail)
        if (c == '/' || c == ' ' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '_';
    return "/" + tail;
}

static Section* mapSection(int fd, const std::string& objName, size_t mapSize, uint32_t* err) {
    ObjectId id{};
    if (!objectIdOf(fd, &id)) {
        setErr(err, errnoToErr(errno));
        return nullptr;
    }
    void* base = mmap(nullptr, mapSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (base == MAP_FAILED) {
        setErr(err, errnoToErr(errno));
        return nullptr;
    }
    return new Section{objName, base, mapSize, static_cast<SectionHeader*>(base), id};
}

static void unmapSection(Section* s) {
    munmap(s->base, s->mapSize);
    delete s;
}

static Section* createSection(int fd, const std::string& objName, size_t dataSize, void (*init)(void*),
                              uint32_t* err) {
    size_t mapSize = kDataOffset + dataSize;
    // The mode given to shm_open is reduced by the umask; make it exact.
    if (fchmod(fd, 0600) != 0 || ftruncate(fd, off_t(mapSize)) != 0) {
        setErr(err, errnoToErr(errno));
        return nullptr;
    }
    Section* s = mapSection(fd, objName, mapSize, err);
    if (!s) return nullptr;
    // ftruncate gave zero-filled memory.
    SectionHeader* h = s->header;
    h->creatorPid.store(currentProcessId(), std::memory_order_release);
    h->magic = kSectionMagic;
    h->dataSize = dataSize;
    if (!initMutex(&h->mutex)) {
        unmapSection(s);
        setErr(err, kErrGenFailure);
        return nullptr;
    }
    if (init) init(static_cast<char*>(s->base) + kDataOffset);
    h->ready.store(1, std::memory_order_release);
    return s;
}

// Waits until the creator has published the section. Abandoned: the creator
// is gone and the section never will be ready.
static Attach attachSection(int fd, const std::string& objName, size_t dataSize, Section** out, uint32_t* err) {
    size_t mapSize = kDataOffset + dataSize;
    struct stat st;
    if (fstat(fd, &st) != 0) {
        setErr(err, errnoToErr(errno));
        return Attach::Failed;
    }
    if (!ownerOnly(st)) {
        setErr(err, kErrAccessDenied);
        return Attach::Failed;
    }
    Section* s = nullptr;
    for (int step = 0;; ++step) {
        // The creator may not have sized the object yet.
        if (!s && fstat(fd, &st) == 0 && size_t(st.st_size) >= kDataOffset) {
            if (size_t(st.st_size) != mapSize) {
                setErr(err, kErrInvalidData);
                return Attach::Failed;
            }
            s = mapSection(fd, objName, mapSize, err);
            if (!s) return Attach::Failed;
        }
        if (s && s->header->ready.load(std::memory_order_acquire)) break;
        uint32_t creator = s ? s->header->creatorPid.load(std::memory_order_acquire) : 0;
        if (creator != 0 && !processAlive(creator)) break;
        if (step >= kReadyWaitSteps) break;
        usleep(kReadyWaitStepUs);
    }
    if (!s || !s->header->ready.load(std::memory_order_acquire)) {
        // A creator records itself moments after making the object: one that
        // is gone, or that never did so within the wait, will not finish. A
        // live creator that is slow is waited for and then reported.
        uint32_t creator = s ? s->header->creatorPid.load(std::memory_order_acquire) : 0;
        if (s) unmapSection(s);
        if (creator == 0 || !processAlive(creator)) return Attach::Abandoned;
        setErr(err, kErrGenFailure);
        return Attach::Failed;
    }
    if (s->header->magic != kSectionMagic || s->header->dataSize != dataSize) {
        setErr(err, kErrInvalidData);
        unmapSection(s);
        return Attach::Failed;
    }
    *out = s;
    return Attach::Ready;
}

Section* sectionOpen(const char* name, size_t dataSize, void (*init)(void* data), uint32_t* err) {
    setErr(err, kErrSuccess);
    if (!name || !*name || dataSize == 0 || dataSize > (size_t(1) << 30)) {
        setErr(err, kErrInvalidParameter);
        return nullptr;
    }
    std::string objName = sectionObjectName(name);
    // Between our failed exclusive create and the plain open, the creator may
    // have removed the name again, or we removed an abandoned object's name;
    // then try to create it once more.
    for (int attempt = 0; attempt < 8; ++attempt) {
        int fd = shm_open(objName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            Section* s = createSection(fd, objName, dataSize, init, err);
            ObjectId id{};
            if (!s && objectIdOf(fd, &id)) removeNameOf(objName, id);
            close(fd);
            return s;
        }
        if (errno != EEXIST) {
            setErr(err, errnoToErr(errno));
            return nullptr;
        }
        fd = shm_open(objName.c_str(), O_RDWR | O_CLOEXEC, 0);
        if (fd < 0) {
            if (errno == ENOENT) continue;
            setErr(err, errnoToErr(errno));
            return nullptr;
        }
        Section* s = nullptr;
        Attach a = attachSection(fd, objName, dataSize, &s, err);
        if (a == Attach::Abandoned) removeAbandoned(fd, objName);
        close(fd);
        if (a != Attach::Abandoned) return s;
    }
    setErr(err, kErrGenFailure);
    return nullptr;
}

void* sectionData(Section* s) { return s ? static_cast<char*>(s->base) + kDataOffset : nullptr; }

void sectionClose(Section* s, bool remove) {
    if (!s) return;
    if (remove) removeNameOf(s->objectName, s->id);
    unmapSection(s);
}

void sectionRemoveName(Section* s) {
    if (s) removeNameOf(s->objectName, s->id);
}

bool sectionLock(Section* s) {
    if (!s) return false;
    int rc = pthread_mutex_lock(&s->header->mutex);
    if (rc == EOWNERDEAD) {
        // The owner died inside its critical section: take over the lock and
        // tell the caller to check the data.
        pthread_mutex_consistent(&s->header->mutex);
        return true;
    }
    return false;
}

void sectionUnlock(Section* s) {
    if (s) pthread_mutex_unlock(&s->header->mutex);
}

bool processAlive(uint32_t pid) {
    // 0 and values beyond pid_t would address process groups or nothing.
    if (pid == 0 || pid > uint32_t(INT_MAX)) return false;
    if (kill(pid_t(pid), 0) == 0) return true;
    return errno == EPERM;  // exists, but belongs to somebody else
}

uint32_t currentProcessId() { return uint32_t(getpid()); }

}  // namespace plat
