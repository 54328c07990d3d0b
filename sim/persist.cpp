#include "sim/persist.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "sim/faults.h"

namespace sim {
namespace {

constexpr const char* kTempMark = ".tmp.";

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

void removeStaleTemporaries(const std::string& dir) {
    DIR* d = ::opendir(dir.c_str());
    if (!d) return;
    while (dirent* e = ::readdir(d))
        if (std::strstr(e->d_name, kTempMark)) ::unlink(statePath(dir, e->d_name).c_str());
    ::closedir(d);
}

bool writeStateFile(const std::string& path, const std::string& bytes) {
    std::string temp = path + kTempMark + std::to_string(::getpid());
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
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
