#pragma once

// The ".vel" velocity curve file: an XML document whose "rootnode" holds one
// "velocity-curve-point" element per curve point with normalised "x" and "y" attributes.

#include <string>
#include <utility>
#include <vector>

namespace Velmora::JuceVelmoraLib::VelocityCurveFile {

using CurvePoints = std::vector<std::pair<float, float>>;

inline constexpr const char* kExtension = "vel";

enum class ReadResult
{
    Read,
    // The file cannot be read or parsed, or has no "rootnode".
    NoDocument,
    // A point lacks "x" or "y".
    MissingAttribute,
};

// Reads the points in document order; a value that is not a number throws (std::exception).
ReadResult Read(const std::string& path, CurvePoints& points);

// The document text: declaration, tab indentation, LF line ends, values printed with "%f".
std::string Format(const CurvePoints& points);

// Writes the document byte for byte (an existing file is truncated); false when the file
// cannot be written.
bool Write(const std::string& path, const CurvePoints& points);

} // namespace Velmora::JuceVelmoraLib::VelocityCurveFile
