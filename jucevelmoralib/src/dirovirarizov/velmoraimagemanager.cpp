/*
 * Resolves image names to files and caches the loaded bitmaps and SVG drawables by path. A caller
 * normally resolves a name first, then passes the resulting path to the getters, which load on
 * first use and answer from the cache afterwards. Strips are sets of numbered files sharing one
 * base path, and the number is inserted only when a file is accessed.
 */
#include "jucevelmoralib/src/dirovirarizov/velmoraimagemanager.h"

#include "basictools/clog.h"
#include "basictools/resources.h"

#include <filesystem>
#include <fstream>

namespace Velmora::JuceVelmoraLib {

namespace {
bool IsFile(const std::string& path)
{
    // With an error code, an unreadable path counts as no file instead of throwing.
    std::error_code error;
    return !path.empty() && std::filesystem::is_regular_file(path, error);
}
} // namespace

// The index goes before the extension: "a/knob.png" with 1 gives "a/knob1.png". A dot inside a
// folder name is not an extension, so "a.b/knob" gives "a.b/knob1".
std::string VelmoraImageManager::NumberedPath(const std::string& path, int index)
{
    const std::size_t dot = path.find_last_of('.');
    const std::size_t slash = path.find_last_of("/\\");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return path + std::to_string(index);
    return path.substr(0, dot) + std::to_string(index) + path.substr(dot);
}

void VelmoraImageManager::SetSkin(const std::string& skin)
{
    if (skin == mSkin)
        return;
    mSkin = skin;
    // Images handed out earlier are shared handles to the old pixels, so their holders must fetch
    // them again.
    for (auto& [path, image] : mImages)
        image = juce::ImageFileFormat::loadFrom(juce::File(juce::String(path)));
}

bool VelmoraImageManager::GetImageFromPath(const std::string& path, std::string& resolved, bool strip, bool warn)
{
    // A strip is found through its first file, yet the path returned stays unnumbered so that
    // GetImageFromStrip can add any index. On failure, resolved is left untouched.
    const std::string probe = strip ? NumberedPath(path, 1) : path;
    if (IsFile(probe))
    {
        resolved = path;
        return true;
    }
    std::string folder;
    if (!path.empty() && path[0] != '/' && Resources::GetInstance()->FindFile(probe, folder, false))
    {
        // Joined without a separator, so the folder has to end with one.
        resolved = folder + path;
        return true;
    }
    if (warn)
        CLog::GetInstance()->Log("gui", kLogWarning, "Image ", path, " not found");
    return false;
}

std::string VelmoraImageManager::GetImageFullPath(const std::string& resolved) const
{
    return IsFile(resolved) ? resolved : std::string();
}

juce::Image VelmoraImageManager::GetImage(const std::string& path)
{
    const auto it = mImages.find(path);
    if (it != mImages.end())
        return it->second;
    juce::Image image = juce::ImageFileFormat::loadFrom(juce::File(juce::String(path)));
    // A failed load is cached too, as an invalid image; the file is tried again only by
    // ReloadImage or a skin change.
    mImages.emplace(path, image);
    return image;
}

void VelmoraImageManager::ReloadImage(const std::string& path)
{
    mImages[path] = juce::ImageFileFormat::loadFrom(juce::File(juce::String(path)));
}

juce::Image VelmoraImageManager::GetImageFromStrip(const std::string& path, int index)
{
    return GetImage(NumberedPath(path, index));
}

juce::Drawable* VelmoraImageManager::GetDrawable(const std::string& path)
{
    const auto it = mDrawables.find(path);
    if (it != mDrawables.end())
        return it->second.get();
    std::unique_ptr<juce::Drawable> drawable;
    if (IsFile(path))
        drawable = juce::Drawable::createFromSVGFile(juce::File(juce::String(path)));
    // Taken before the move empties the pointer. The cache keeps ownership, and a null result is
    // remembered as well.
    juce::Drawable* result = drawable.get();
    mDrawables.emplace(path, std::move(drawable));
    return result;
}

bool VelmoraImageManager::ReadImageFileSize(const std::string& path, int& width, int& height)
{
    std::ifstream file(path, std::ios::binary);
    if (!file.is_open())
        return false;
    unsigned char header[24] = {};
    file.read(reinterpret_cast<char*>(header), sizeof(header));
    if (file.gcount() == 24 && header[0] == 0x89 && header[1] == 'P' && header[2] == 'N' && header[3] == 'G')
    {
        // A PNG stores width and height big-endian at bytes 16 and 20, so the size is known
        // without decoding the pixels: bytes 0, 0, 1, 44 give 300. Other formats are decoded in
        // full below.
        width = (header[16] << 24) | (header[17] << 16) | (header[18] << 8) | header[19];
        height = (header[20] << 24) | (header[21] << 16) | (header[22] << 8) | header[23];
        return width > 0 && height > 0;
    }
    const juce::Image image = juce::ImageFileFormat::loadFrom(juce::File(juce::String(path)));
    if (!image.isValid())
        return false;
    width = image.getWidth();
    height = image.getHeight();
    return true;
}

} // namespace Velmora::JuceVelmoraLib
