#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Velmora::WrapperLib {

// Values that outlive a host project, stored by parameter name in one XML file per
// installation ("tmp/plugin.pref.xml" beside the resources folder): float and data
// preferences, plus a table of GUI values.
class Preferences
{
public:
    using FloatPref = std::pair<std::string, float>;
    using DataPref = std::pair<std::string, std::vector<std::uint8_t>>;

    Preferences() = default;
    virtual ~Preferences() = default;

    // Clears everything and reads the file; true when it was read to the end. A name that the
    // file holds twice keeps its first entry (the one SetFloat/SetData update).
    bool Load();
    // Writes the whole file (through a temporary file that then replaces it); true when written.
    bool Save();

    void SetFloat(const std::string& name, float value);
    void SetData(const std::string& name, const void* bytes, std::size_t size);

    // Folder that holds the resources folder, then "/tmp/plugin.pref.xml".
    virtual std::string GetFilePath() const;

    const std::vector<FloatPref>& GetFloatPrefs() const { return mFloatPrefs; }
    const std::vector<DataPref>& GetDataPrefs() const { return mDataPrefs; }
    std::map<std::string, float>& GetGuiPrefs() { return mGuiPrefs; }
    const std::map<std::string, float>& GetGuiPrefs() const { return mGuiPrefs; }

    // "%f" text of a value, independent of the C locale.
    static std::string FormatValue(float value);
    // The leading number of a text as atof reads it in the C locale (0 when none).
    static double ParseValue(const std::string& text);

private:
    std::vector<FloatPref> mFloatPrefs;
    std::vector<DataPref> mDataPrefs;
    std::map<std::string, float> mGuiPrefs;
};

} // namespace Velmora::WrapperLib
