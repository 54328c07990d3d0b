#include "sim/persist.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "sim/faults.h"

namespace sim {
namespace {

constexpr const char* kTempMark = ".tmp.";

// Held by every write of this process and by the boot's sweep: while the
// sweep runs, no temporary of this process is pending, so one it finds was
// left by an earlier write that failed.
std::mutex& writeMutex() {
    static std::mutex* m = new std::mutex;
    return *m;
}

std::string temporaryOf(const std::string& path) { return path + kTempMark + std::to_string(::getpid()); }

// The writer's process id in a temporary's name, 0 when the name has none.
pid_t writerOf(const char* name) {
    const char* mark = nullptr;
    for (const char* p = std::strstr(name, kTempMark); p; p = std::strstr(p + 1, kTempMark)) mark = p;
    if (!mark) return 0;
    const char* digits = mark + std::strlen(kTempMark);
    if (*digits < '1' || *digits > '9') return 0;
    char* end = nullptr;
    long pid = std::strtol(digits, &end, 10);
    return *end == '\0' && pid > 0 && pid <= INT32_MAX ? pid_t(pid) : 0;
}

bool writerGone(pid_t pid) { return pid == ::getpid() || (::kill(pid, 0) != 0 && errno == ESRCH); }

// The temporary, created exclusively, owner-only and never through a link.
// Under the name there can only be a leftover of an earlier failed write of
// this process (its pid is in the name, and no write of it is pending) or
// something planted: it is removed (a link itself, not what it points to)
// and the file created once more.
int createTemporary(const std::string& temp) {
    constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::open(temp.c_str(), kFlags, 0600);
    if (fd < 0 && errno == EEXIST && ::unlink(temp.c_str()) == 0) fd = ::open(temp.c_str(), kFlags, 0600);
    return fd;
}

bool writeAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

void complain(const std::string& what, const std::string& path) {
    fprintf(stderr, "nicprobe machine: cannot %s %s: %s\n", what.c_str(), path.c_str(), strerror(errno));
}

}  // namespace

std::string statePath(const std::string& dir, const std::string& name) { return dir + "/" + name; }

bool makeStateDir(const std::string& dir) {
    if (dir.empty()) return false;
    std::string cur;
    for (size_t i = 0; i <= dir.size(); ++i) {
        if (i == dir.size() || (dir[i] == '/' && i > 0)) {
            cur = dir.substr(0, i);
            if (::mkdir(cur.c_str(), 0700) != 0 && errno != EEXIST) {
                complain("create the state directory", cur);
                return false;
            }
        }
    }
    return true;
}

std::string stateDirProblem(const std::string& dir) {
    struct stat st;
    if (::stat(dir.c_str(), &st) != 0) return errno == ENOENT ? "" : std::string("cannot be examined: ") + strerror(errno);
    if (!S_ISDIR(st.st_mode)) return "is not a directory";
    if (st.st_uid != ::geteuid()) return "belongs to another user";
    if (st.st_mode & (S_IWGRP | S_IWOTH)) return "can be written by its group or by others";
    return "";
}

void removeStaleTemporaries(const std::string& dir) {
    std::lock_guard<std::mutex> lock(writeMutex());
    DIR* d = ::opendir(dir.c_str());
    if (!d) return;
    while (dirent* e = ::readdir(d)) {
        pid_t writer = writerOf(e->d_name);
        if (writer != 0 && writerGone(writer)) ::unlink(statePath(dir, e->d_name).c_str());
    }
    ::closedir(d);
}

bool writeStateFile(const std::string& path, const std::string& bytes) {
    std::lock_guard<std::mutex> lock(writeMutex());
    std::string temp = temporaryOf(path);
    int fd = createTemporary(temp);
    if (fd < 0) {
        complain("write", temp);
        return false;
    }
    bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        complain("write", temp);
        ::unlink(temp.c_str());
        return false;
    }
    // A crash here leaves the temporary file and the old contents.
    if (takeCountedFault("state.crash-before-rename")) return false;
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        complain("replace", path);
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

bool readStateFile(const std::string& path, std::string* bytes) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    bytes->clear();
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes->append(buf, n);
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

}  // namespace sim
