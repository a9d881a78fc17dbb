#include "updater/src/commandline.h"

#include <atomic>
#include <mutex>

namespace Velmora::Updater
{
namespace
{
std::mutex gRelaunchMutex;
std::vector<std::string> gRelaunchArguments;
std::atomic<bool> gRelaunchRequested{false};
} // namespace

std::string QuoteArgument(const std::string& arg)
{
    std::string quoted;
    if (arg.empty() || arg.front() != '"')
        quoted.push_back('"');
    quoted += arg;
    if (arg.empty() || arg.back() != '"')
        quoted.push_back('"');
    return quoted;
}

CommandLine ParseCommandLine(const std::vector<std::string>& args)
{
    CommandLine result;
    bool afterSeparator = false;
    bool expectSku = false;
    bool expectServer = false;

    for (const std::string& arg : args)
    {
        if (afterSeparator)
            result.mRelaunchArguments.push_back(QuoteArgument(arg));
        else if (expectSku)
        {
            result.mSku = arg;
            expectSku = false;
        }
        else if (expectServer)
        {
            result.mServer = arg;
            expectServer = false;
        }
        else if (arg == "--product-sku")
            expectSku = true;
        else if (arg == "--server")
            expectServer = true;
        else if (arg == "--")
            afterSeparator = true;
    }

    result.mUsageNeeded = expectSku || result.mSku.empty();
    return result;
}

void WriteUsage(std::ostream& out)
{
    out << "Usage: updater --product-sku SKU [-- RELAUNCH_ARG [RELAUNCH_ARG ...]]\n"
        << "Example: updater --product-sku myproduct -- \"/Application/Velmora/My Product.app\" myarg1 myarg2\n";
    out.flush();
}

std::vector<std::string> GetRelaunchArguments()
{
    std::lock_guard<std::mutex> lock(gRelaunchMutex);
    return gRelaunchArguments;
}

void SetRelaunchArguments(std::vector<std::string> args)
{
    std::lock_guard<std::mutex> lock(gRelaunchMutex);
    gRelaunchArguments = std::move(args);
}

bool IsRelaunchRequested()
{
    return gRelaunchRequested.load();
}

void SetRelaunchRequested(bool requested)
{
    gRelaunchRequested = requested;
}
} // namespace Velmora::Updater
