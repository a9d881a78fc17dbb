/*
 * Makes the folder, deletes the old file, since a FileOutputStream would append to it, then
 * encodes the PNG.
 */
#include "pngwriter.h"

namespace ImageGen {

bool WritePng(const juce::File& file, const juce::Image& image)
{
    if (!file.getParentDirectory().createDirectory())
        return false;
    file.deleteFile();
    juce::FileOutputStream stream(file);
    juce::PNGImageFormat png;
    return stream.openedOk() && png.writeImageToStream(image, stream);
}

} // namespace ImageGen
