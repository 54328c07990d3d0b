// Shared sections in POSIX shared memory. Layout: a header (magic, ready flag,
// robust process-shared mutex) and then the data. The creator makes the object
// with O_EXCL, so exactly one process initialises it; the others wait until it
// publishes `ready`. The object is created owner-only, and an existing object
// that another user owns or that others may read is refused: its contents
// (claims, counters) steer what this process does.
#include "platform/section.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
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

}  // namespace

struct Section {
    std::string objectName;
    void* base;
    size_t mapSize;
    SectionHeader* header;
};

std::string sectionObjectName(const char* name) {
    const char* prefix = std::getenv("NICPROBE_SHM_PREFIX");
    if (!prefix || !*prefix) prefix = "nicprobe";
    std::string tail = std::string(prefix) + "-" + (name ? name : "");
    // A shared-memory name is one path component: no slashes, and we keep it
    // to characters that survive every shell and file listing.
    for (char& c : tail)
        if (c == '/' || c == ' ' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '_';
    return "/" + tail;
}

static Section* mapSection(int fd, const std::string& objName, size_t mapSize, uint32_t* err) {
    void* base = mmap(nullptr, mapSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (base == MAP_FAILED) {
        setErr(err, errnoToErr(errno));
        return nullptr;
    }
    return new Section{objName, base, mapSize, static_cast<SectionHeader*>(base)};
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
    h->magic = kSectionMagic;
    h->dataSize = dataSize;
    if (!initMutex(&h->mutex)) {
        munmap(s->base, s->mapSize);
        delete s;
        setErr(err, kErrGenFailure);
        return nullptr;
    }
    if (init) init(static_cast<char*>(s->base) + kDataOffset);
    h->ready.store(1, std::memory_order_release);
    return s;
}

static Section* attachSection(int fd, const std::string& objName, size_t dataSize, uint32_t* err) {
    size_t mapSize = kDataOffset + dataSize;
    struct stat st;
    if (fstat(fd, &st) != 0) {
        setErr(err, errnoToErr(errno));
        return nullptr;
    }
    if (!ownerOnly(st)) {
        setErr(err, kErrAccessDenied);
        return nullptr;
    }
    // The creator may not have sized the object yet; then wait for it.
    int step = 0;
    for (; size_t(st.st_size) < kDataOffset && step < kReadyWaitSteps; ++step) {
        usleep(kReadyWaitStepUs);
        if (fstat(fd, &st) != 0) break;
    }
    if (size_t(st.st_size) != mapSize) {
        setErr(err, size_t(st.st_size) < kDataOffset ? kErrGenFailure : kErrInvalidData);
        return nullptr;
    }
    Section* s = mapSection(fd, objName, mapSize, err);
    if (!s) return nullptr;
    for (; s->header->ready.load(std::memory_order_acquire) == 0 && step < kReadyWaitSteps; ++step)
        usleep(kReadyWaitStepUs);
    if (s->header->ready.load(std::memory_order_acquire) == 0 || s->header->magic != kSectionMagic ||
        s->header->dataSize != dataSize) {
        setErr(err, s->header->ready.load() == 0 ? kErrGenFailure : kErrInvalidData);
        munmap(s->base, s->mapSize);
        delete s;
        return nullptr;
    }
    return s;
}

Section* sectionOpen(const char* name, size_t dataSize, void (*init)(void* data), uint32_t* err) {
    setErr(err, kErrSuccess);
    if (!name || !*name || dataSize == 0 || dataSize > (size_t(1) << 30)) {
        setErr(err, kErrInvalidParameter);
        return nullptr;
    }
    std::string objName = sectionObjectName(name);
    // Between our failed exclusive create and the plain open, the creator may
    // have removed the name again; then try to create it once more.
    for (int attempt = 0; attempt < 8; ++attempt) {
        int fd = shm_open(objName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            Section* s = createSection(fd, objName, dataSize, init, err);
            close(fd);
            if (!s) shm_unlink(objName.c_str());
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
        Section* s = attachSection(fd, objName, dataSize, err);
        close(fd);
        return s;
    }
    setErr(err, kErrGenFailure);
    return nullptr;
}

void* sectionData(Section* s) { return s ? static_cast<char*>(s->base) + kDataOffset : nullptr; }

void sectionClose(Section* s, bool remove) {
    if (!s) return;
    munmap(s->base, s->mapSize);
    if (remove) shm_unlink(s->objectName.c_str());
    delete s;
}

void sectionRemoveName(Section* s) {
    if (s) shm_unlink(s->objectName.c_str());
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
