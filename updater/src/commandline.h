#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace Velmora::Updater
{
struct CommandLine
{
    std::string mSku;
    std::string mServer;
    std::vector<std::string> mRelaunchArguments; // each enclosed in double quotes
    bool mUsageNeeded = false;                   // SKU missing or empty
};

// Parses the arguments that follow the program name.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

// Encloses a relaunch argument in double quotes, keeping quotes already there.
std::string QuoteArgument(const std::string& arg);

void WriteUsage(std::ostream& out);

// Process-wide relaunch state, written at start-up and shut-down, read after the
// message loop has ended.
std::vector<std::string> GetRelaunchArguments();
void SetRelaunchArguments(std::vector<std::string> args);
bool IsRelaunchRequested();
void SetRelaunchRequested(bool requested);
} // namespace Velmora::Updater
