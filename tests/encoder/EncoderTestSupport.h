// Helpers shared by the encoder tests: temporary folders, fake encoder scripts, running a program
// and counting this process's open descriptors.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <wx/string.h>

extern char** environ;

namespace enctest {

// A folder under the system's temporary folder, removed with its contents at the end.
class TempDir {
public:
    explicit TempDir(const std::string& stem = "ovt-enc")
    {
        const char* base = std::getenv("TMPDIR");
        std::string tmpl =
            std::string(base && *base == '/' ? base : "/tmp") + "/" + stem + "-XXXXXX";
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        if (mkdtemp(buf.data()))
            path_ = buf.data();
    }
    ~TempDir()
    {
        if (!path_.empty())
            RemoveTree(path_);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    bool ok() const { return !path_.empty(); }
    // The folder with its trailing "/".
    std::string folder() const { return path_ + "/"; }
    // A sub-folder (created) with its trailing "/".
    std::string sub(const std::string& name) const
    {
        std::string p = path_ + "/" + name;
        mkdir(p.c_str(), 0755);
        return p + "/";
    }

    static void RemoveTree(const std::string& path)
    {
        if (DIR* d = opendir(path.c_str())) {
            while (dirent* e = readdir(d)) {
                std::string n = e->d_name;
                if (n == "." || n == "..")
                    continue;
                std::string p = path + "/" + n;
                struct stat st;
                if (lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
                    RemoveTree(p);
                else
                    unlink(p.c_str());
            }
            closedir(d);
        }
        rmdir(path.c_str());
    }

private:
    std::string path_;
};

// Writes a /bin/sh script at path with the given body and mode.
inline bool WriteScript(const std::string& path, const std::string& body, mode_t mode = 0755)
{
    {
        std::ofstream f(path, std::ios::binary | std::ios::trunc);
        if (!f)
            return false;
        f << "#!/bin/sh\n" << body;
        if (!f)
            return false;
    }
    return chmod(path.c_str(), mode) == 0;
}

inline std::string ReadFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

inline bool FileExists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Entries of /proc/self/fd (the listing's own descriptor counts once, every time).
inline int CountOpenFds()
{
    int count = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.')
                ++count;
        closedir(d);
    }
    return count;
}

// True when pid is no child of ours any more (reaped, no zombie left).
inline bool Reaped(pid_t pid)
{
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == -1 && errno == ECHILD;
}

struct RunResult {
    int exitCode = -1;   // -1 when it did not exit normally
    std::string output;  // standard output and standard error together
};

// Runs an absolute program with the given arguments (argument 0 included), extra environment
// entries ("NAME=value", overriding) and empty standard input.
inline RunResult RunProgram(const std::vector<std::string>& args,
                            const std::vector<std::string>& extraEnv = {})
{
    RunResult result;
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        bool overridden = false;
        for (const std::string& x : extraEnv)
            if (entry.compare(0, x.find('=') + 1, x, 0, x.find('=') + 1) == 0)
                overridden = true;
        if (!overridden)
            env.push_back(entry);
    }
    for (const std::string& x : extraEnv)
        env.push_back(x);
    std::vector<char*> envp, argv;
    for (std::string& e : env)
        envp.push_back(&e[0]);
    envp.push_back(nullptr);
    std::vector<std::string> argsCopy = args;
    for (std::string& a : argsCopy)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);

    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return result;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 2);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    close(fds[1]);
    if (rc == 0) {
        char buf[4096];
        ssize_t n;
        while ((n = read(fds[0], buf, sizeof buf)) != 0) {
            if (n > 0)
                result.output.append(buf, static_cast<size_t>(n));
            else if (errno != EINTR)
                break;
        }
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (WIFEXITED(status))
            result.exitCode = WEXITSTATUS(status);
    }
    close(fds[0]);
    return result;
}

// Folder of the built programs (the stand-in encoder among them): OVT_TEST_BIN_DIR, else the
// folder of this test program, which the build puts in the same place.
inline std::string BinDir()
{
    const char* d = std::getenv("OVT_TEST_BIN_DIR");
    std::string dir = d ? d : "";
    if (dir.empty()) {
        char exe[4096];
        ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
        if (n > 0) {
            dir.assign(exe, static_cast<size_t>(n));
            dir.erase(dir.rfind('/') + 1);
        }
    }
    if (!dir.empty() && dir.back() != '/')
        dir += '/';
    return dir;
}

inline wxString Wide(const std::string& s) { return wxString::FromUTF8(s.c_str()); }

}  // namespace enctest
