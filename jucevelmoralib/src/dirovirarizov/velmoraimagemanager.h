#pragma once

// The GUI's image cache as the components use it: image paths resolved against the resource
// folders, decoded images and SVG drawables kept by path, the current skin name.

#include "basictools/csingleton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>
#include <string>

namespace Velmora::JuceVelmoraLib {

class VelmoraImageManager : public CSingleton<VelmoraImageManager>
{
    friend class CSingleton<VelmoraImageManager>;

public:
    // Changes the current skin; cached images are reloaded when it changed.
    void SetSkin(const std::string& skin);
    const std::string& GetSkin() const { return mSkin; }

    // The path of an existing image file: as given when it exists, else found in the resource
    // folders. For a strip the first file (stem + "1" + extension) must exist.
    bool GetImageFromPath(const std::string& path, std::string& resolved, bool strip, bool warn);
    // The resolved path when the file exists, else "".
    std::string GetImageFullPath(const std::string& resolved) const;

    // The cached image (null image when it cannot be decoded).
    juce::Image GetImage(const std::string& path);
    bool HasImage(const std::string& path) const { return mImages.find(path) != mImages.end(); }
    void ReloadImage(const std::string& path);
    // The image number index of a strip (stem + index + extension).
    juce::Image GetImageFromStrip(const std::string& path, int index);
    // The cached drawable of an SVG file, or null.
    juce::Drawable* GetDrawable(const std::string& path);

    // Size from the PNG or JPEG header (other formats are decoded).
    static bool ReadImageFileSize(const std::string& path, int& width, int& height);
    static std::string NumberedPath(const std::string& path, int index);

private:
    VelmoraImageManager() = default;

    std::string mSkin;
    std::map<std::string, juce::Image> mImages;
    std::map<std::string, std::unique_ptr<juce::Drawable>> mDrawables;
};

} // namespace Velmora::JuceVelmoraLib
