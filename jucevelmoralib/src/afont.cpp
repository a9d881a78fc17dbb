#include "jucevelmoralib/src/afont.h"
#include "jucevelmoralib/src/afontfallback.h"

#include "basictools/cexception.h"
#include "basictools/clog.h"
#include "basictools/resources.h"
#include "jucevelmoralib/src/dirovirarizov/jucestring.h"

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace Velmora::JuceVelmoraLib {

namespace {
// TrueType, OpenType, Apple TrueType and collection signatures.
bool IsFontData(const std::vector<char>& data)
{
    if (data.size() < 12)
        return false;
    const std::string tag(data.data(), 4);
    return tag == std::string("\0\1\0\0", 4) || tag == "OTTO" || tag == "true" || tag == "ttcf" || tag == "typ1";
}

// The system scan's state. Never destroyed: the exit handler and a thread still scanning at exit
// use it while static destructors run.
struct SystemScan
{
    std::mutex mMutex;
    std::condition_variable mEnded;
    // Changed under the mutex; read without it for the common case of no scan running.
    std::atomic<bool> mRunning{false};
    bool mExitHookRegistered = false;
};

SystemScan& Scan()
{
    static SystemScan& scan = *new SystemScan;
    return scan;
}

// The scanning thread runs code of this library: the process (or the library's unloading) waits
// for it.
void AwaitScanAtExit()
{
    AFont::AwaitSystemScan();
}

// Families with the Chinese, Japanese and Korean characters the bundled fonts lack, in the order
// they are asked (the Debian packages fonts-droid-fallback and fonts-nanum first).
constexpr const char* kFallbackFamilies[] = {
    "Droid Sans Fallback", "NanumGothic", "Noto Sans CJK SC", "Noto Sans CJK JP", "Source Han Sans SC",
    "IPAGothic", "IPAPGothic", "VL Gothic", "UnDotum", "Unifont",
};

// Called once the system's list is read, before anything else asks for a typeface.
void ChooseFallbackFamilies(const juce::StringArray& systemNames)
{
    juce::StringArray families;
    for (const char* family : kFallbackFamilies)
        if (systemNames.contains(family, true))
            families.add(family);
    AFontFallback::SetFamilies(families);
}
} // namespace

AFont::AFont()
    : mSystemTypefaceNames((AwaitSystemScan(), juce::Font::findAllTypefaceNames()))
{
    // The scan chooses them; a process that never started one chooses here.
    if (AFontFallback::GetFamilies().isEmpty())
        ChooseFallbackFamilies(mSystemTypefaceNames);
}

void AFont::StartSystemScan()
{
    SystemScan& scan = Scan();
    std::lock_guard<std::mutex> lock(scan.mMutex);
    if (scan.mRunning)
        return;
    if (!scan.mExitHookRegistered)
        scan.mExitHookRegistered = std::atexit(AwaitScanAtExit) == 0;
    scan.mRunning = true;
    try
    {
        std::thread([&scan] {
            try
            {
                ChooseFallbackFamilies(juce::Font::findAllTypefaceNames());
            }
            catch (...)
            {
                CLog::GetInstance()->Log("gui", kLogError, "The system font scan failed");
            }
            std::lock_guard<std::mutex> ended(scan.mMutex);
            scan.mRunning = false;
            scan.mEnded.notify_all();
        }).detach();
    }
    catch (const std::system_error&)
    {
        // No thread: JUCE scans at the first typeface use instead.
        scan.mRunning = false;
    }
}

void AFont::AwaitSystemScan()
{
    SystemScan& scan = Scan();
    if (!scan.mRunning.load(std::memory_order_acquire))
        return;
    std::unique_lock<std::mutex> lock(scan.mMutex);
    scan.mEnded.wait(lock, [&scan] { return !scan.mRunning.load(); });
}

const std::vector<std::string>& AFont::PackageFontFolders()
{
    static const std::vector<std::string> folders = {
        "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/",
        "/usr/share/fonts/truetype/roboto/unhinted/",
        "/usr/share/fonts/truetype/font-awesome/",
        "/usr/share/fonts/opentype/font-awesome/",
    };
    return folders;
}

juce::Font AFont::LoadFont(const std::string& name)
{
    if (const auto cached = mFonts.find(name); cached != mFonts.end())
        return cached->second;

    juce::Font font;
    if (mSystemTypefaceNames.contains(ToJuceString(name), false))
    {
        font.setTypefaceName(ToJuceString(name));
    }
    else
    {
        CLog::GetInstance()->Log("gui", kLogInfo, "Font ", name, " not available on the system");
        std::string folder;
        std::string path;
        if (Resources::GetInstance()->FindFile("fonts/" + name, folder, false))
        {
            path = folder + "fonts/" + name;
        }
        else if (name.find('/') == std::string::npos && name.find("..") == std::string::npos)
        {
            for (const std::string& packageFolder : PackageFontFolders())
            {
                std::error_code error;
                if (std::filesystem::is_regular_file(packageFolder + name, error))
                {
                    path = packageFolder + name;
                    break;
                }
            }
        }
        if (path.empty())
            throw CException("Font " + name + " not existing on folder fonts/", "Velmora::JuceVelmoraLib::AFont::LoadFont", 91);
        std::ifstream file(path, std::ios::binary);
        if (!file.is_open())
            throw CException("Failed to open file " + path, "Velmora::JuceVelmoraLib::AFont::LoadFont", 96);
        std::vector<char> data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        // JUCE's font engine does not survive data that is no font: check the file signature.
        if (!IsFontData(data))
            throw CException("Failed to open file " + path, "Velmora::JuceVelmoraLib::AFont::LoadFont", 96);
        AwaitSystemScan();
        juce::Typeface::Ptr typeface = juce::Typeface::createSystemTypefaceFor(data.data(), data.size());
        // Data that is no font gives a typeface without family.
        if (typeface == nullptr || typeface->getName().isEmpty())
            throw CException("Failed to open file " + path, "Velmora::JuceVelmoraLib::AFont::LoadFont", 96);
        font = juce::Font(AFontFallback::Wrap(typeface));
    }
    mFonts.emplace(name, font);
    return font;
}

} // namespace Velmora::JuceVelmoraLib
