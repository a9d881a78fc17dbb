#pragma once

// Set-up shared by the tests that link the edit controller in: a user's data folder of the test
// process, a contents file with an engine instance of its own, and work run on JUCE's message
// thread from the test's thread.

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include <unistd.h>

namespace ControllerTest {

// A fresh folder under the temporary folder (prefix and the process id), made the process's user
// data folder; call it before anything reads that folder (the resources singleton reads it once).
inline std::filesystem::path MakeUserDataFolder(const std::string& prefix)
{
    const std::filesystem::path path = std::filesystem::temp_directory_path() / (prefix + std::to_string(::getpid()));
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
    ::setenv("VELMORA_PROGRAMDATA_DIR", path.c_str(), 1);
    return path;
}

// The text of a contents file with its engine instance "halcyonxProcessor" renamed to prefix and
// a count: engine instances are process-wide, so each controller of the process names its own.
inline std::string ContentsWithOwnInstance(const std::string& path, const std::string& prefix)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    std::string s = text.str();
    static int files = 0;
    const std::string instance = "instance=\"halcyonxProcessor\"";
    s.replace(s.find(instance), instance.size(), "instance=\"" + prefix + std::to_string(++files) + "\"");
    return s;
}

// Runs work on JUCE's message thread and waits for it (a test fails after 10 s); everything
// posted before runs first. On the message thread itself it runs at once.
inline void OnMessageThread(const std::function<void()>& work)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        work();
        return;
    }
    juce::WaitableEvent done;
    juce::MessageManager::callAsync([&] {
        work();
        done.signal();
    });
    ASSERT_TRUE(done.wait(10000));
}

// Returns when the message thread has run what was posted before.
inline void Drain()
{
    OnMessageThread([] {});
}

} // namespace ControllerTest
