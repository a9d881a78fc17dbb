#pragma once

// The GUI's image cache: image names of the GUI description resolved to files of the resource
// folders, with the "__SKIN__" and "__SIZE__" placeholders standing for the current skin and
// resolution folders; named images, numbered image series and drawables kept for every widget;
// the library's predefined images; a header probe for image sizes and an optional letter-case
// check of image paths.
//
// Named images are handed out as shared handles: a skin or size switch loads the new picture
// into the same holder, and clearing the cache leaves the holders of their users alive, so no
// widget ever keeps a pointer to a freed image.

#include "basictools/csingleton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace Velmora::JuceVelmoraLib {

// True when the name's extension is exactly ".svg".
bool IsSvgPath(const std::string& name);
// True when no pixel has a non-zero alpha (also for an empty image).
bool IsImageTransparent(const juce::Image& image);

// The extension of a name: the text from its last dot when that dot follows the last
// separator ('/' or '\\'), else empty; the base is the rest.
std::string ImageNameExtension(const std::string& name);
std::string ImageNameBase(const std::string& name);

class VelmoraImageManager : public CSingleton<VelmoraImageManager>
{
    friend class CSingleton<VelmoraImageManager>;

public:
    using ImageHandle = std::shared_ptr<const juce::Image>;

    struct NamedImage
    {
        std::string mName;
        std::shared_ptr<juce::Image> mHolder;
    };
    struct Strip
    {
        std::string mName;
        std::string mResolved;
    };

    // Predefined image ids.
    enum PredefinedId : int
    {
        kCrossButtonPressed = 0,
        kCrossButtonHover = 1,
        kCrossButtonInactive = 2,
    };

    ~VelmoraImageManager() override;

    // The name with "__SKIN__" and "__SIZE__" replaced by their current values.
    std::string Substitute(const std::string& name) const;

    // The file path of an image name: as written when that file exists, else found in the
    // resource folders (made absolute); the substituted name itself when found nowhere.
    std::string GetImageFullPath(const std::string& name) const;
    // True when the file was found; fullName = folder + the name with its placeholders kept.
    // numbered: the first file of a series (base + "1" + extension) is tried first.
    bool FindImagePath(const std::string& name, std::string& fullName, bool numbered, int warn);

    juce::Image LoadImageFromFile(const std::string& name);
    // Starts decoding the file of the name (placeholders as now) on a thread of its own, for a
    // large picture the first paint needs; LoadImageFromFile of that file then takes it.
    void PrefetchImage(const std::string& name);
    // Waits for the decodes under way; their pictures wait in JUCE's image cache.
    void FinishPrefetches();
    // Loads the image of the name into the entry of that exact name (appended when new).
    void ReloadImage(const std::string& name);
    // The holder of the entry of that exact name, or null.
    ImageHandle FindNamedImage(const std::string& name) const;
    // A predefined image, or null.
    ImageHandle GetImage(int id);
    std::string GetPredefinedImagePath(int id) const;

    // The cached drawable of the name (image or SVG file), or null; not owned by the caller.
    juce::Drawable* GetDrawable(const std::string& name);

    void ReloadImageStrip(const std::string& seriesName);
    // Frame n of a series: base + n + extension of the resolved name.
    juce::Image GetImageFromStrip(const std::string& seriesName, std::uint32_t n);

    void SetSkin(const std::string& skin);
    void SetSize(const std::string& size);
    const std::string& GetSkin() const { return mSkin; }
    const std::string& GetSize() const { return mSize; }
    // Reloads every named image and series whose name carries a placeholder.
    void ReloadAllImages();

    void EnableCaseCheck(bool enabled);
    bool IsCaseCheckEnabled() const { return mCaseCheckEnabled; }
    // Throws CException when a component of the path is missing or differs in letter case.
    void CheckPathCase(const std::string& path);

    // Width and height from a PNG, GIF or JPEG header, without decoding. Every read is
    // bounded by the file's size: a truncated or crafted header gives false.
    static bool ReadImageFileSize(const std::string& path, int& width, int& height);

    // While one lives on a thread, what the image calls learn of the files on that thread is
    // learnt once: each picture's size, whether a path is a file, where a name is found in the
    // resource folders. A GUI build asks those of a few dozen pictures thousands of times, and
    // its files do not change meanwhile. Nested ones share the outermost.
    class FileMemo
    {
    public:
        FileMemo();
        ~FileMemo();
        FileMemo(const FileMemo&) = delete;
        FileMemo& operator=(const FileMemo&) = delete;

    private:
        friend class VelmoraImageManager;
        struct Size
        {
            bool mRead = false;
            int mWidth = 0;
            int mHeight = 0;
        };
        struct Found
        {
            bool mFound = false;
            std::string mFolder;
        };
        std::map<std::string, Size> mSizes;
        std::map<std::string, bool> mFiles;
        std::map<std::string, Found> mFinds;
        std::uint64_t mFindsResources = 0; // the resource folders' change count of mFinds
        bool mOwner = false;
    };

    // The named images and series (the edit controller empties them when a view goes away).
    const std::vector<NamedImage>& GetNamedImages() const { return mNamedImages; }
    const std::vector<Strip>& GetStrips() const { return mStrips; }
    void ClearNamedImagesAndStrips();
    std::int32_t GetTotalLoadTimeUs() const { return mTotalLoadTimeUs; }

    // ---- the path-keyed calls of the components ----
    // FindImagePath, also accepting an existing file given by its full path.
    bool GetImageFromPath(const std::string& path, std::string& resolved, bool strip, bool warn);
    // The image of a found full name, loaded into the cache on first use.
    juce::Image GetImage(const std::string& fullName);
    bool HasImage(const std::string& fullName) const { return FindNamedImage(fullName) != nullptr; }
    juce::Image GetImageFromStrip(const std::string& fullName, int index)
    {
        return GetImageFromStrip(fullName, static_cast<std::uint32_t>(index));
    }
    static std::string NumberedPath(const std::string& path, int index);

private:
    VelmoraImageManager();
    static bool ProbeImageFileSize(const std::string& path, int& width, int& height);
    static FileMemo* CurrentFileMemo();
    // A regular file, and Resources::FindFile, through the thread's memo when there is one.
    static bool IsFile(const std::string& path);
    static bool FindResource(const std::string& name, std::string& folder, bool warn);
    void LoadPredefinedImages();
    NamedImage* FindEntry(const std::string& name);
    Strip* FindStrip(const std::string& name);

    std::int32_t mTotalLoadTimeUs = 0;
    std::map<std::string, std::unique_ptr<juce::Drawable>> mDrawables;
    std::vector<NamedImage> mNamedImages;
    std::vector<Strip> mStrips;
    std::map<std::int32_t, std::string> mPredefinedPaths;
    std::string mSkin;
    std::string mSize;
    bool mCaseCheckEnabled = false;
    std::unordered_set<std::string> mVerifiedPaths;
    // Decodes under way, by full path (their destruction waits for them).
    std::map<std::string, std::future<juce::Image>> mPrefetches;
};

} // namespace Velmora::JuceVelmoraLib
