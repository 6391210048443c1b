#pragma once
// Real file-system trouble for store tests: a small tmpfs that can be filled or made
// read-only (root with mount rights), a file-size limit for a child process otherwise, and
// snapshots of a directory's bytes to prove a save was kept byte for byte.
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>

#include "support/temp_dir.h"

namespace pa::test {

namespace fs = std::filesystem;


inline std::string fileBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every file under dir (by name) with its bytes. SQLite's -shm is left out: it is shared
// memory that any reader may refresh, never saved data.
inline std::map<std::string, std::string> snapshot(const fs::path& dir) {
    std::map<std::string, std::string> out;
    std::error_code ec;
    for (auto& e : fs::recursive_directory_iterator(dir, ec)) {
        const std::string name = fs::relative(e.path(), dir).string();
        if (name.size() > 4 && name.compare(name.size() - 4, 4, "-shm") == 0) continue;
        out[name] = e.is_regular_file() ? fileBytes(e.path()) : "<dir>";
    }
    return out;
}

// The names whose bytes differ between two snapshots ("" when none), short enough to print.
inline std::string changes(const std::map<std::string, std::string>& a, const std::map<std::string, std::string>& b) {
    std::string out;
    for (auto& [k, v] : a)
        if (!b.count(k)) out += " removed " + k;
        else if (b.at(k) != v) out += " changed " + k;
    for (auto& [k, v] : b)
        if (!a.count(k)) out += " added " + k;
    return out;
}

// A tmpfs of a few hundred KiB, unmounted when it goes.
class SmallTmpfs {
public:
    static std::unique_ptr<SmallTmpfs> mount(size_t bytes, std::string* why) {
        if (std::getenv("PA_TEST_NO_MOUNT")) {  // to try the fallbacks where mounting works
            if (why) *why = "mounting is turned off by PA_TEST_NO_MOUNT";
            return nullptr;
        }
        auto t = std::unique_ptr<SmallTmpfs>(new SmallTmpfs());
        const std::string opts = "size=" + std::to_string(bytes) + ",mode=0755";
        if (::mount("tmpfs", t->dir_.path.c_str(), "tmpfs", 0, opts.c_str()) != 0) {
            if (why) *why = std::string("cannot mount a tmpfs here: ") + std::strerror(errno);
            return nullptr;
        }
        t->mounted_ = true;
        return t;
    }
    ~SmallTmpfs() {
        if (mounted_) ::umount2(dir_.path.c_str(), MNT_DETACH);
    }
    const fs::path& path() const { return dir_.path; }
    // Takes every free byte, so the next write that needs space fails with ENOSPC.
    void fill() {
        std::ofstream f(dir_.path / "filler", std::ios::binary);
        const std::string block(4096, 'f');
        while (f.write(block.data(), long(block.size())) && f.flush()) {
        }
        f.close();
        // the last partial block
        std::ofstream g(dir_.path / "filler2", std::ios::binary);
        while (g.put('f') && g.flush()) {
        }
    }
    void unfill() {
        std::error_code ec;
        fs::remove(dir_.path / "filler", ec);
        fs::remove(dir_.path / "filler2", ec);
    }
    bool setReadOnly(bool ro) {
        return ::mount("tmpfs", dir_.path.c_str(), "tmpfs", MS_REMOUNT | (ro ? MS_RDONLY : 0), nullptr) == 0;
    }

private:
    SmallTmpfs() : dir_("pa-tmpfs") {}
    TempDir dir_;
    bool mounted_ = false;
};

// Runs f in a child process and returns what it returned ("" for all well). setup runs in
// the child first (to lower limits or drop privileges).
inline std::string inChild(const std::function<std::string()>& f, const std::function<void()>& setup = nullptr) {
    int fds[2];
    if (pipe(fds) != 0) return "no pipe";
    const pid_t pid = fork();
    if (pid < 0) return "no fork";
    if (pid == 0) {
        close(fds[0]);
        if (setup) setup();
        const std::string r = f();
        const char* p = r.data();
        size_t left = r.size();
        while (left > 0) {
            const ssize_t n = write(fds[1], p, left);
            if (n <= 0) break;
            p += n;
            left -= size_t(n);
        }
        _exit(0);
    }
    close(fds[1]);
    std::string out;
    char buf[512];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, size_t(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status)) return "child died: " + out;
    return out;
}

// In a child: files may not grow past their present size, as on a full disk.
inline void limitFileGrowth() {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit r{0, 0};
    setrlimit(RLIMIT_FSIZE, &r);
}

}  // namespace pa::test
