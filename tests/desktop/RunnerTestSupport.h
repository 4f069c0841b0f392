// Runs the desktop settings tool as a user would start it, in a private home, with a dialog script
// playing the user, and reads the record it prints.
#pragma once

#include "ovtOptionsSealed.h"
#include "ovtTestEnv.h"
#include "ovtTestFiles.h"
#include "ovtTestProbe.h"
#include "ovtTestProcess.h"
#include "wxCodecInfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>
#include <vector>

namespace runnertest {

using namespace ovttest;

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
    RunResult RunRunner(const std::string& script, const std::vector<std::string>& args = {})
    {
        const std::string scriptPath = tempHome.path() + "/user.txt";
        WriteFile(scriptPath, script);
        return RunRunnerWithScriptAt(scriptPath, args);
    }

    // The same with OVELTA_DIALOG_SCRIPT naming `scriptPath` as it is.
    RunResult RunRunnerWithScriptAt(const std::string& scriptPath,
                                    const std::vector<std::string>& args = {})
    {
        std::vector<std::string> argv = {BinDir() + "/ovelta-runner"};
        argv.insert(argv.end(), args.begin(), args.end());
        return RunProgram(argv,
                          {"HOME=" + tempHome.path(), "XDG_CONFIG_HOME=" + tempHome.configHome(),
                           "OVELTA_SITE_BASE=http://127.0.0.1:9",
                           "OVELTA_DIALOG_SCRIPT=" + scriptPath, "NO_AT_BRIDGE=1"});
    }
};

}  // namespace runnertest
