// Runs the desktop settings tool as a user would start it, in a private home, with a dialog script
// playing the user, and reads the record it prints.
#pragma once

#include "ovtOptionsSealed.h"
#include "ovtTestEnv.h"
#include "wxCodecInfo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace runnertest {

inline std::string BinDir()
{
    const char* bin = std::getenv("OVT_TEST_BIN_DIR");
    return bin && *bin ? bin : "";
}

struct ProgramRun {
    int exitStatus = -1;
    std::string out;
    std::string err;
};

// Starts `argv` (absolute program path first) with the caller's environment plus `overrides`
// ("NAME=value"), and collects both output streams.
inline ProgramRun RunProgram(const std::vector<std::string>& argv,
                             const std::vector<std::string>& overrides)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const std::string& o : overrides)
            replaced = replaced || o.substr(0, o.find('=')) == name;
        if (!replaced)
            env.push_back(entry);
    }
    env.insert(env.end(), overrides.begin(), overrides.end());
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(&e[0]);
    envp.push_back(nullptr);
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    // Both streams go to files: no pipe can fill up while we wait.
    char outName[] = "/tmp/ovt-runner-out-XXXXXX";
    char errName[] = "/tmp/ovt-runner-err-XXXXXX";
    const int outFd = mkstemp(outName);
    const int errFd = mkstemp(errName);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    posix_spawn_file_actions_adddup2(&actions, errFd, 2);
    ProgramRun run;
    pid_t pid = -1;
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data()) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    close(outFd);
    close(errFd);
    auto slurp = [](const char* path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    run.out = slurp(outName);
    run.err = slurp(errName);
    unlink(outName);
    unlink(errName);
    return run;
}

// The record the tool prints last: its Base64 parameters and their description.
struct PrintedRecord {
    bool found = false;
    std::string parameters;
    std::string description;
};

inline PrintedRecord LastRecord(const std::string& err)
{
    static const std::regex record(
        "\\{'encoding_params_id' : '([A-Za-z0-9+/=]*)','encoding_params_description' : "
        "'([^']*)'\\}$");
    std::smatch match;
    PrintedRecord printed;
    if (std::regex_search(err, match, record)) {
        printed.found = true;
        printed.parameters = match[1];
        printed.description = match[2];
    }
    return printed;
}

// The tool in a private home, its site addresses on a closed loopback port.
class RunnerTest : public ovttest::TempHomeTest {
protected:
    ProgramRun RunRunner(const std::string& script, const std::vector<std::string>& args = {})
    {
        const std::string scriptPath = tempHome.path() + "/user.txt";
        std::ofstream(scriptPath) << script;
        std::vector<std::string> argv = {BinDir() + "/ovelta-runner"};
        argv.insert(argv.end(), args.begin(), args.end());
        return RunProgram(argv,
                          {"HOME=" + tempHome.path(), "XDG_CONFIG_HOME=" + tempHome.configHome(),
                           "OVELTA_SITE_BASE=http://127.0.0.1:9",
                           "OVELTA_DIALOG_SCRIPT=" + scriptPath, "NO_AT_BRIDGE=1"});
    }
};

}  // namespace runnertest
