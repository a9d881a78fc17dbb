/*
 * Turns image names into files and keeps the loaded pictures for reuse. A name has its
 * placeholders replaced, is looked up as a file or in the resource folders, and is then loaded
 * through JUCE's image cache, or taken from a prefetch that is keyed by the same full path. Named
 * images and strips are stored under the name with its placeholders still in it, so a change of
 * skin or size can resolve them again. While a FileMemo lives on the thread, file tests, folder
 * searches and size probes are answered from it after the first time.
 */
#include "jucevelmoralib/src/velmoraimagemanager.h"

#include "basictools/cexception.h"
#include "basictools/clog.h"
#include "basictools/resources.h"
#include "jucevelmoralib/src/dirovirarizov/jucestring.h"

#include <algorithm>
#include <chrono>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace Velmora::JuceVelmoraLib {

namespace {

constexpr const char* kSkinPlaceholder = "__SKIN__";
constexpr const char* kSizePlaceholder = "__SIZE__";
constexpr const char* kCaseCheckLocation = "Velmora::JuceVelmoraLib::VelmoraImageManager::CheckPathCase";

bool IsAbsolute(const std::string& path)
{
    // Both separators and drive letters count on every platform: "C:/a.png" passes by its second
    // character.
    return !path.empty() && (path[0] == '/' || path[0] == '\\' || (path.size() > 1 && path[1] == ':'));
}

bool HasPlaceholder(const std::string& name)
{
    return name.find(kSkinPlaceholder) != std::string::npos || name.find(kSizePlaceholder) != std::string::npos;
}

std::string WorkingFolder()
{
    std::error_code error;
    // The error_code overload gives an empty path on failure where the other one would throw.
    return std::filesystem::current_path(error).string();
}

std::string MakeAbsolute(const std::string& path)
{
    return IsAbsolute(path) ? path : WorkingFolder() + "/" + path;
}

void ReplaceAll(std::string& text, const std::string& key, const std::string& value)
{
    // The search goes on behind the inserted value, so a value that itself contains the key cannot
    // loop forever. The key must not be empty.
    for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
        text.replace(at, key.size(), value);
}

std::string Lower(std::string text)
{
    // The parameter is unsigned char because std::tolower is undefined for negative values, which
    // a plain char above 127 may have.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Bounded reads of a file whose size is known.
class ProbeFile
{
public:
    explicit ProbeFile(const std::string& path) : mStream(path, std::ios::binary)
    {
        if (!mStream.is_open())
            return;
        mStream.seekg(0, std::ios::end);
        const std::streamoff end = mStream.tellg();
        // tellg gives -1 on failure; that becomes size 0, and Read then refuses every non-empty
        // request.
        mSize = end > 0 ? static_cast<std::uint64_t>(end) : 0;
        mStream.seekg(0, std::ios::beg);
    }
    bool IsOpen() const { return mStream.is_open(); }
    std::uint64_t Size() const { return mSize; }
    bool Read(std::uint64_t offset, unsigned char* out, std::size_t count)
    {
        // Compared by subtraction so that offset + count cannot overflow. With size 30, offset 28
        // and count 12, the 12 exceeds the remaining 2 and the read is refused.
        if (offset > mSize || count > mSize - offset)
            return false;
        // A short read leaves the stream in a failed state, in which seekg would do nothing.
        mStream.clear();
        mStream.seekg(static_cast<std::streamoff>(offset), std::ios::beg);
        mStream.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(count));
        return mStream.gcount() == static_cast<std::streamsize>(count);
    }

private:
    std::ifstream mStream;
    std::uint64_t mSize = 0;
};

std::uint32_t BigEndian16(const unsigned char* p)
{
    // The first byte is the high one: 0x01 0x40 gives 320.
    return (static_cast<std::uint32_t>(p[0]) << 8) | p[1];
}
std::uint32_t BigEndian32(const unsigned char* p)
{
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16)
           | (static_cast<std::uint32_t>(p[2]) << 8) | p[3];
}

bool StoreSize(std::uint32_t w, std::uint32_t h, int& width, int& height)
{
    // Sizes beyond what an int holds are a crafted header, not an image.
    if (w == 0 || h == 0 || w > 0x7fffffffu || h > 0x7fffffffu)
        return false;
    // The outputs are written only on success, so a caller's values survive a refused size.
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

} // namespace

std::string ImageNameExtension(const std::string& name)
{
    const std::size_t dot = name.find_last_of('.');
    const std::size_t separator = name.find_last_of("/\\");
    // A dot in a folder name is no extension: "skin.v2/knob" gives an empty one,
    // "skin.v2/knob.png" gives ".png".
    if (dot == std::string::npos || (separator != std::string::npos && dot < separator))
        return {};
    return name.substr(dot);
}

std::string ImageNameBase(const std::string& name)
{
    return name.substr(0, name.size() - ImageNameExtension(name).size());
}

bool IsSvgPath(const std::string& name)
{
    return ImageNameExtension(name) == ".svg";
}

bool IsImageTransparent(const juce::Image& image)
{
    if (!image.isValid())
        return true;
    const juce::Image::BitmapData data(image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < data.height; ++y)
        for (int x = 0; x < data.width; ++x)
            if (data.getPixelColour(x, y).getAlpha() != 0)
                return false;
    return true;
}

VelmoraImageManager::VelmoraImageManager()
{
    LoadPredefinedImages();
}

VelmoraImageManager::~VelmoraImageManager()
{
    mDrawables.clear();
    mVerifiedPaths.clear();
}

void VelmoraImageManager::LoadPredefinedImages()
{
    // The ids have a gap at 10, so lookups must handle a missing id. None of these paths carries a
    // placeholder.
    mPredefinedPaths = {
        {0, "bitmap/predefined/CrossBtn_Pressed.png"},  {1, "bitmap/predefined/CrossBtn_Hover.png"},
        {2, "bitmap/predefined/CrossBtn_Inactive.png"}, {3, "bitmap/predefined/Export.svg"},
        {4, "bitmap/predefined/Import.svg"},            {5, "bitmap/predefined/Infos.svg"},
        {6, "bitmap/predefined/Save.svg"},              {7, "bitmap/predefined/SaveAs.svg"},
        {8, "bitmap/predefined/Settings.svg"},          {9, "bitmap/predefined/Zoom.svg"},
        {11, "bitmap/predefined/Choice.svg"},           {12, "bitmap/predefined/Firmware.svg"},
        {13, "bitmap/predefined/PenCursor.png"},        {14, "bitmap/predefined/EraserCursor.png"},
    };
}

std::string VelmoraImageManager::Substitute(const std::string& name) const
{
    // The skin goes first, so a size placeholder inside the skin's value is replaced as well.
    std::string result = name;
    ReplaceAll(result, kSkinPlaceholder, mSkin);
    ReplaceAll(result, kSizePlaceholder, mSize);
    return result;
}

std::string VelmoraImageManager::GetImageFullPath(const std::string& name) const
{
    const std::string s = Substitute(name);
    std::string candidate;
    // An existing file at the name as written, relative to the working folder if need be, wins
    // over the resource folders.
    if (IsFile(s))
        candidate = s;
    else
    {
        std::string folder;
        if (!FindResource(s, folder, true))
            return s;
        // The folder is joined without a separator, so it has to bring its own trailing one.
        candidate = folder + s;
    }
    return MakeAbsolute(candidate);
}

bool VelmoraImageManager::FindImagePath(const std::string& name, std::string& fullName, bool numbered, int warn)
{
    const std::string s = Substitute(name);
    std::string folder;
    if (numbered)
    {
        // For "knob.png" the file looked for is "knob1.png", but fullName still ends in
        // "knob.png", the name of the series. If there is no such first frame, the plain name is
        // tried below.
        const std::string first = ImageNameBase(s) + "1" + ImageNameExtension(s);
        if (FindResource(first, folder, warn != 0))
        {
            folder = MakeAbsolute(folder);
            fullName = folder + name;
            // The check throws on a mismatch, so a caller can get an exception here although the
            // file was found and fullName is already set.
            if (mCaseCheckEnabled)
                CheckPathCase(folder + first);
            return true;
        }
    }
    if (FindResource(s, folder, warn != 0))
    {
        folder = MakeAbsolute(folder);
        fullName = folder + name;
        if (mCaseCheckEnabled)
            CheckPathCase(folder + s);
        return true;
    }
    return false;
}

bool VelmoraImageManager::GetImageFromPath(const std::string& path, std::string& resolved, bool strip, bool warn)
{
    if (path.empty())
        return false;
    const std::string s = Substitute(path);
    // For a strip the first frame stands for the whole series: "/a/knob.png" is accepted when
    // "/a/knob1.png" is a file. The resolved name stays the one passed in, placeholders included.
    if (IsAbsolute(s) && IsFile(strip ? NumberedPath(s, 1) : s))
    {
        if (mCaseCheckEnabled)
            CheckPathCase(strip ? NumberedPath(s, 1) : s);
        resolved = path;
        return true;
    }
    // An absolute path that is no file ends here; the resource folders are searched only for
    // relative names.
    if (IsAbsolute(s))
    {
        if (warn)
            VLOG("gui", kLogWarning, "Image ", path, " not found");
        return false;
    }
    return FindImagePath(path, resolved, strip, warn ? 1 : 0);
}

juce::Image VelmoraImageManager::LoadImageFromFile(const std::string& name)
{
    VLOG("gui", kLogInfo, "[VelmoraImageManager] Load image from file ", name);
    const std::string path = GetImageFullPath(name);
    if (path.empty())
        return {};
    const auto start = std::chrono::steady_clock::now();
    const juce::File file(ToJuceString(path));
    juce::Image image;
    if (const auto prefetch = mPrefetches.find(path); prefetch != mPrefetches.end())
    {
        // Waits if the decode is still running. A future gives its result only once, so the entry
        // is erased right after.
        image = prefetch->second.get();
        mPrefetches.erase(prefetch);
        // hashCode64 of the file is also the key that ImageCache::getFromFile uses, so later loads
        // of this file find the picture in the cache.
        if (image.isValid())
            juce::ImageCache::addImageToCache(image, file.hashCode64());
    }
    // Also reached when a prefetch gave no valid image, so the file gets a second try.
    if (!image.isValid())
        image = juce::ImageCache::getFromFile(file);
    const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    // Counts the wait for a prefetch as well as the decoding, but not the path lookup, which comes
    // before the start time.
    mTotalLoadTimeUs += static_cast<std::int32_t>(elapsed.count());
    return image;
}

void VelmoraImageManager::PrefetchImage(const std::string& name)
{
    if (name.empty() || FindNamedImage(name) != nullptr)
        return;
    const std::string path = GetImageFullPath(name);
    const juce::File file(ToJuceString(path));
    // The key must be the path that LoadImageFromFile will compute. If the skin or size changes in
    // between, that path differs and the decode stays in the map until FinishPrefetches or
    // ClearNamedImagesAndStrips removes it.
    if (mPrefetches.count(path) != 0 || !IsFile(path) || juce::ImageCache::getFromHashCode(file.hashCode64()).isValid())
        return;
    // The decoder needs no message thread; the cache is filled when the image is taken. Without
    // a thread the first paint decodes it.
    try
    {
        // The file is captured by value because the decode goes on after this method has returned.
        // If the thread cannot be started, std::async throws and nothing is added to the map.
        mPrefetches.emplace(path, std::async(std::launch::async, [file] { return juce::ImageFileFormat::loadFrom(file); }));
    }
    catch (const std::system_error&)
    {
    }
}

void VelmoraImageManager::FinishPrefetches()
{
    for (auto& [path, prefetch] : mPrefetches)
    {
        const juce::Image image = prefetch.get();
        // Invalid pictures are kept out of the cache, so a later load reads the file again.
        if (image.isValid())
            juce::ImageCache::addImageToCache(image, juce::File(ToJuceString(path)).hashCode64());
    }
    mPrefetches.clear();
}

// The pointer leads into the vector, so it is valid only until an entry is added or the vector is
// cleared.
VelmoraImageManager::NamedImage* VelmoraImageManager::FindEntry(const std::string& name)
{
    for (NamedImage& entry : mNamedImages)
        if (entry.mName == name)
            return &entry;
    return nullptr;
}

VelmoraImageManager::Strip* VelmoraImageManager::FindStrip(const std::string& name)
{
    for (Strip& entry : mStrips)
        if (entry.mName == name)
            return &entry;
    return nullptr;
}

void VelmoraImageManager::ReloadImage(const std::string& name)
{
    if (name.empty())
        return;
    const std::string s = Substitute(name);
    try
    {
        // Loaded before the entry is touched, so an exception leaves the old picture in place. A
        // file that cannot be decoded need not throw: the invalid image is stored and the entry
        // exists all the same.
        juce::Image image = LoadImageFromFile(s);
        if (NamedImage* entry = FindEntry(name))
            *entry->mHolder = std::move(image); // same holder: handles of the users stay valid
        else
            mNamedImages.push_back({name, std::make_shared<juce::Image>(std::move(image))});
    }
    catch (const std::exception& error)
    {
        VLOG_LOC("gui", kLogError, "image was not found : ", s, "(", name, ")", VLOG_VAR(std::string(error.what())));
    }
}

VelmoraImageManager::ImageHandle VelmoraImageManager::FindNamedImage(const std::string& name) const
{
    for (const NamedImage& entry : mNamedImages)
        if (entry.mName == name)
            return entry.mHolder;
    return nullptr;
}

std::string VelmoraImageManager::GetPredefinedImagePath(int id) const
{
    const auto it = mPredefinedPaths.find(id);
    return it != mPredefinedPaths.end() ? it->second : std::string();
}

VelmoraImageManager::ImageHandle VelmoraImageManager::GetImage(int id)
{
    const auto it = mPredefinedPaths.find(id);
    if (it == mPredefinedPaths.end())
    {
        VLOG_LOC("gui", kLogError, "Predefined image path not found : ", id);
        return nullptr;
    }
    try
    {
        std::string fullName;
        // Inside the try block because the case check within this call can throw.
        if (!FindImagePath(it->second, fullName, false, 1))
            return nullptr;
        // Asks for a valid picture, not just an entry, so a predefined image that failed to load
        // is tried again on the next call.
        if (ImageHandle found = FindNamedImage(fullName); found != nullptr && found->isValid())
            return found;
        ReloadImage(fullName);
        return FindNamedImage(fullName);
    }
    catch (const std::exception& error)
    {
        VLOG_LOC("gui", kLogError, "image was not found : ", it->second, VLOG_VAR(std::string(error.what())));
        return nullptr;
    }
}

juce::Image VelmoraImageManager::GetImage(const std::string& fullName)
{
    // An entry is returned even if its image is invalid, so a failed load is not repeated here on
    // each call; ReloadImage has to be called for that. Copying a juce::Image shares its pixels.
    if (ImageHandle found = FindNamedImage(fullName))
        return *found;
    ReloadImage(fullName);
    // Looked up again because ReloadImage returns nothing and adds no entry when the name is empty
    // or the load throws.
    if (ImageHandle found = FindNamedImage(fullName))
        return *found;
    return {};
}

juce::Drawable* VelmoraImageManager::GetDrawable(const std::string& name)
{
    if (const auto it = mDrawables.find(name); it != mDrawables.end())
        return it->second.get();
    try
    {
        const std::string path = GetImageFullPath(name);
        if (path.empty())
            return nullptr;
        juce::MemoryBlock data;
        juce::File(ToJuceString(path)).loadFileAsData(data);
        std::unique_ptr<juce::Drawable> drawable;
        if (data.getSize() > 0)
            drawable = juce::Drawable::createFromImageData(data.getData(), data.getSize());
        // Taken before the move. The drawable itself stays where it is on the heap, so the pointer
        // is good for as long as the map keeps the entry.
        juce::Drawable* result = drawable.get();
        // Null is stored too when the file was empty or not understood, so later calls return null
        // without reading it again.
        mDrawables[name] = std::move(drawable);
        return result;
    }
    catch (const std::exception&)
    {
        VLOG_LOC("gui", kLogError, "drawable image was not found : ", name);
        return nullptr;
    }
}

void VelmoraImageManager::ReloadImageStrip(const std::string& seriesName)
{
    const std::string s = Substitute(seriesName);
    try
    {
        // Only the resolved name is stored; no frame is loaded until GetImageFromStrip asks for
        // it.
        if (Strip* entry = FindStrip(seriesName))
            entry->mResolved = s;
        else
            mStrips.push_back({seriesName, s});
    }
    catch (const std::exception&)
    {
        VLOG_LOC("gui", kLogError, "image was not found : ", s, "(", seriesName, ")");
    }
}

juce::Image VelmoraImageManager::GetImageFromStrip(const std::string& seriesName, std::uint32_t n)
{
    Strip* entry = FindStrip(seriesName);
    if (entry == nullptr)
    {
        ReloadImageStrip(seriesName);
        entry = FindStrip(seriesName);
        if (entry == nullptr)
            return {};
    }
    // n is put in as it is, with no offset or padding: frame 3 of "knob.png" is "knob3.png".
    // Frames get no named entry and rely on JUCE's image cache for reuse.
    const std::string file = ImageNameBase(entry->mResolved) + std::to_string(n) + ImageNameExtension(entry->mResolved);
    return LoadImageFromFile(file);
}

std::string VelmoraImageManager::NumberedPath(const std::string& path, int index)
{
    return ImageNameBase(path) + std::to_string(index) + ImageNameExtension(path);
}

void VelmoraImageManager::SetSkin(const std::string& skin)
{
    if (skin == mSkin)
        return;
    // Must be set before the reload, because Substitute reads it.
    mSkin = skin;
    ReloadAllImages();
}

void VelmoraImageManager::SetSize(const std::string& size)
{
    if (size == mSize)
        return;
    mSize = size;
    ReloadAllImages();
}

void VelmoraImageManager::ReloadAllImages()
{
    // The new picture is written into the existing holder, so everyone who holds a handle sees it.
    // Names without a placeholder would resolve as before and are skipped.
    for (NamedImage& entry : mNamedImages)
        if (HasPlaceholder(entry.mName))
            *entry.mHolder = LoadImageFromFile(Substitute(entry.mName));
    for (Strip& entry : mStrips)
        if (HasPlaceholder(entry.mName))
            entry.mResolved = Substitute(entry.mName);
}

void VelmoraImageManager::ClearNamedImagesAndStrips()
{
    mNamedImages.clear();
    mStrips.clear();
    // Unfinished decodes are waited for and their pictures dropped; call FinishPrefetches first to
    // keep them. Drawables are not touched.
    mPrefetches.clear();
}

void VelmoraImageManager::EnableCaseCheck(bool enabled)
{
    mCaseCheckEnabled = enabled;
    // Forgetting the verified paths means that every path is checked afresh once the check is
    // enabled again.
    if (!enabled)
        mVerifiedPaths.clear();
}

void VelmoraImageManager::CheckPathCase(const std::string& path)
{
    if (mVerifiedPaths.count(path) != 0)
        return;
    // Removes "." and ".." by text alone, so each remaining component is a real name that can be
    // compared with a directory listing.
    const std::filesystem::path absolute = std::filesystem::path(MakeAbsolute(path)).lexically_normal();
    std::filesystem::path reached = absolute.root_path();
    // Lists each folder from the root down and compares names, since merely opening the path would
    // also succeed with the wrong case on a file system that ignores case.
    for (const std::filesystem::path& component : absolute.relative_path())
    {
        const std::string wanted = component.string();
        // A trailing separator gives an empty last component, which names nothing on disk.
        if (wanted.empty())
            continue;
        std::error_code error;
        std::string found;
        bool exact = false;
        // An unreadable folder ends the loop through the error code; found then stays empty and
        // the path is reported as missing.
        for (std::filesystem::directory_iterator it(reached, error), end; !error && it != end; it.increment(error))
        {
            const std::string onDisk = it->path().filename().string();
            // An exact match replaces a variant seen earlier, since "Knob.png" and "knob.png" may
            // lie side by side on a case-sensitive file system.
            if (onDisk == wanted)
            {
                exact = true;
                found = onDisk;
                break;
            }
            if (found.empty() && Lower(onDisk) == Lower(wanted))
                found = onDisk;
        }
        if (found.empty())
            throw CException("Internal error: path doesn't exist: " + path, kCaseCheckLocation, __LINE__);
        if (!exact)
            throw CException("Path " + path + " doesn't have the right case: expected " + found, kCaseCheckLocation,
                             __LINE__);
        reached /= found;
    }
    // Reached only when every component matched, so a wrong path throws again at each check.
    mVerifiedPaths.insert(path);
}

namespace {
// One pointer per thread, so a memo is never shared between threads and needs no lock.
thread_local VelmoraImageManager::FileMemo* tFileMemo = nullptr;
} // namespace

// Only the first memo on a thread installs itself. A nested one leaves the pointer alone, so
// lookups keep going to the outermost.
VelmoraImageManager::FileMemo::FileMemo() : mOwner(tFileMemo == nullptr)
{
    if (mOwner)
        tFileMemo = this;
}

// Only the owner clears the pointer. It must be destroyed on the thread that created it, and after
// the memos nested in it.
VelmoraImageManager::FileMemo::~FileMemo()
{
    if (mOwner)
        tFileMemo = nullptr;
}

VelmoraImageManager::FileMemo* VelmoraImageManager::CurrentFileMemo()
{
    return tFileMemo;
}

bool VelmoraImageManager::IsFile(const std::string& path)
{
    if (path.empty())
        return false;
    const auto test = [&path] {
        std::error_code error;
        // With the error code a missing or unreachable path gives false and does not throw.
        return std::filesystem::is_regular_file(path, error);
    };
    FileMemo* memo = CurrentFileMemo();
    if (memo == nullptr)
        return test();
    auto found = memo->mFiles.find(path);
    // A "no" is remembered too: a file created while the memo lives stays unseen on this thread.
    if (found == memo->mFiles.end())
        found = memo->mFiles.emplace(path, test()).first;
    return found->second;
}

bool VelmoraImageManager::FindResource(const std::string& name, std::string& folder, bool warn)
{
    Resources* resources = Resources::GetInstance();
    FileMemo* memo = CurrentFileMemo();
    if (memo == nullptr)
        return resources->FindFile(name, folder, warn);
    // A changed count means that the folders may now give other answers, so all remembered finds
    // are dropped. File tests and sizes do not depend on the folders and stay.
    if (memo->mFindsResources != resources->GetChangeCount())
    {
        memo->mFinds.clear();
        memo->mFindsResources = resources->GetChangeCount();
    }
    auto found = memo->mFinds.find(name);
    if (found == memo->mFinds.end())
    {
        FileMemo::Found find;
        // The warning flag matters only for this first search; a remembered miss is answered
        // without searching, whatever the flag of the later call.
        find.mFound = resources->FindFile(name, find.mFolder, warn);
        found = memo->mFinds.emplace(name, std::move(find)).first;
    }
    // The caller's folder is left as it was when nothing is found.
    if (found->second.mFound)
        folder = found->second.mFolder;
    return found->second.mFound;
}

bool VelmoraImageManager::ReadImageFileSize(const std::string& path, int& width, int& height)
{
    FileMemo* memo = CurrentFileMemo();
    if (memo == nullptr)
        return ProbeImageFileSize(path, width, height);
    auto found = memo->mSizes.find(path);
    if (found == memo->mSizes.end())
    {
        FileMemo::Size size;
        // A failed probe is remembered as well, so an unreadable picture is opened only once per
        // memo.
        size.mRead = ProbeImageFileSize(path, size.mWidth, size.mHeight);
        found = memo->mSizes.emplace(path, size).first;
    }
    if (!found->second.mRead)
        return false;
    width = found->second.mWidth;
    height = found->second.mHeight;
    return true;
}

bool VelmoraImageManager::ProbeImageFileSize(const std::string& path, int& width, int& height)
{
    ProbeFile file(path);
    // Every format needs at least 24 bytes here, because the PNG height ends at byte 23.
    if (!file.IsOpen() || file.Size() <= 23)
        return false;
    unsigned char header[24];
    if (!file.Read(0, header, sizeof(header)))
        return false;

    if (header[0] == 0xFF && header[1] == 0xD8)
    {
        // Segments start right after the two-byte start marker. The 12-byte window covers the
        // marker at 0, the length at 2, the height at 5 and the width at 7.
        std::uint64_t offset = 2;
        unsigned char window[12];
        if (!file.Read(offset, window, sizeof(window)))
            return false;
        while (window[0] == 0xFF)
        {
            const unsigned char marker = window[1];
            // These are frame headers, which carry the picture's size. 0xC4 holds Huffman tables,
            // so it is left out of the ranges and skipped like other segments.
            if ((marker >= 0xC0 && marker <= 0xC3) || (marker >= 0xC9 && marker <= 0xCB))
                return StoreSize(BigEndian16(window + 7), BigEndian16(window + 5), width, height);
            // The length counts its own two bytes but not the marker's: a segment at 2 with length
            // 16 puts the next one at 20. The offset grows by at least 2 each time, so the loop
            // ends at the file's end at the latest.
            offset += 2 + BigEndian16(window + 2);
            if (offset + sizeof(window) > file.Size() || !file.Read(offset, window, sizeof(window)))
                return false;
        }
        return false;
    }
    if (header[0] == 'G' && header[1] == 'I' && header[2] == 'F')
    {
        // GIF stores the low byte first: 0x40 0x01 gives 320.
        const std::uint32_t w = header[6] | (static_cast<std::uint32_t>(header[7]) << 8);
        const std::uint32_t h = header[8] | (static_cast<std::uint32_t>(header[9]) << 8);
        return StoreSize(w, h, width, height);
    }
    static constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // IHDR has to be the first chunk: after the 8-byte signature come its length at 8, its type at
    // 12, the width at 16 and the height at 20.
    if (std::equal(std::begin(kPngSignature), std::end(kPngSignature), header) && header[12] == 'I'
        && header[13] == 'H' && header[14] == 'D' && header[15] == 'R')
        return StoreSize(BigEndian32(header + 16), BigEndian32(header + 20), width, height);
    return false;
}

} // namespace Velmora::JuceVelmoraLib
