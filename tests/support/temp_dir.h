#pragma once
// A fresh directory for one test's store or files, removed with everything in it (even
// after a test made it read-only).
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace pa::test {

struct TempDir {
    std::filesystem::path path;
    explicit TempDir(const char* prefix = "pa-test") {
        namespace fs = std::filesystem;
        std::string tmpl = (fs::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
        path = mkdtemp(tmpl.data()) ? tmpl : "";
        std::error_code ec;
        fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec, ec);
    }
    ~TempDir() {
        namespace fs = std::filesystem;
        std::error_code ec;
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string str() const { return path.string(); }
};

}  // namespace pa::test
