#include <sstream>

#include <gtest/gtest.h>

#include "updater/src/commandline.h"

using namespace Velmora::Updater;

TEST(CommandLineTest, Table)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> args;
        bool usage;
        std::string sku;
        std::string server;
        std::vector<std::string> relaunch;
    };
    const Case cases[] = {
        {"no arguments", {}, true, "", "", {}},
        {"sku only", {"--product-sku", "halx"}, false, "halx", "", {}},
        {"sku last", {"--server", "http://s", "--product-sku"}, true, "", "http://s", {}},
        {"empty sku", {"--product-sku", ""}, true, "", "", {}},
        {"trailing server", {"--product-sku", "halx", "--server"}, false, "halx", "", {}},
        {"repeated sku", {"--product-sku", "a", "--product-sku", "b"}, false, "b", "", {}},
        {"repeated server", {"--server", "x", "--product-sku", "a", "--server", "y"}, false, "a", "y", {}},
        {"value looks like an option", {"--product-sku", "--server"}, false, "--server", "", {}},
        {"unknown options ignored", {"--verbose", "-x", "--product-sku", "a", "stray"}, false, "a", "", {}},
        {"case-sensitive options", {"--PRODUCT-SKU", "a"}, true, "", "", {}},
        {"separator first", {"--", "--product-sku", "a"}, true, "", "", {"\"--product-sku\"", "\"a\""}},
        {"relaunch arguments",
         {"--product-sku", "a", "--server", "127.0.0.1:8080", "--", "/opt/My Apps/prog", "x", "--"},
         false,
         "a",
         "127.0.0.1:8080",
         {"\"/opt/My Apps/prog\"", "\"x\"", "\"--\""}},
        {"quotes kept", {"--product-sku", "a", "--", "\"quoted arg\"", "\"half", "half\"", ""}, false, "a", "",
         {"\"quoted arg\"", "\"half\"", "\"half\"", "\"\""}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const CommandLine parsed = ParseCommandLine(c.args);
        EXPECT_EQ(parsed.mUsageNeeded, c.usage);
        EXPECT_EQ(parsed.mSku, c.sku);
        EXPECT_EQ(parsed.mServer, c.server);
        EXPECT_EQ(parsed.mRelaunchArguments, c.relaunch);
    }
}

TEST(CommandLineTest, QuoteArgument)
{
    EXPECT_EQ(QuoteArgument("a b"), "\"a b\"");
    EXPECT_EQ(QuoteArgument("\"a b\""), "\"a b\"");
    EXPECT_EQ(QuoteArgument("\""), "\""); // begins and ends with a quote already
    EXPECT_EQ(QuoteArgument(""), "\"\"");
}

TEST(CommandLineTest, UsageLines)
{
    std::ostringstream out;
    WriteUsage(out);
    EXPECT_EQ(out.str(),
              "Usage: updater --product-sku SKU [-- RELAUNCH_ARG [RELAUNCH_ARG ...]]\n"
              "Example: updater --product-sku myproduct -- \"/Application/Velmora/My Product.app\" myarg1 myarg2\n");
}
