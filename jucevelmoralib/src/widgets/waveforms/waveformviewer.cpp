/*
 * Shows the audio files behind one path as a row of Waveform children. A path change clears the
 * row and queues a job on mOpener; the job runs OpenFiles and posts the readers to the message
 * thread, where AddOpenedFiles builds the children and resizedChildren shares out the width.
 * mGeneration ties a job to the path change that started it, so only the newest result is used.
 * The job itself touches no waveform list; it works on its own copy of the path and on
 * mFormatManager.
 */
#include "jucevelmoralib/src/widgets/waveforms/waveformviewer.h"

#include "basictools/clog.h"
#include "jucevelmoralib/src/widgets/waveforms/waveform.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace Velmora::JuceVelmoraLib {

namespace fs = std::filesystem;

WaveformViewer::WaveformViewer(const std::string& name)
    : SmartComponent(name)
{
    // Jobs on the opener thread use this manager, so the formats are in place before the slot can
    // start one.
    mFormatManager.registerBasicFormats();
    RegisterSlotString("FileChanged", [this](const std::string& path) { FileChanged(path); });
    RegisterSignalInt("SelectWaveform", &mSelectWaveform);
}

WaveformViewer::~WaveformViewer()
{
    // A running job holds a raw pointer to mFormatManager. The wait has no time limit (-1), so no
    // job is left when the members go; a result already posted finds its SafePointer null.
    mOpener.removeAllJobs(true, -1);
    RemoveWaveforms();
}

std::unique_ptr<SmartComponent> WaveformViewer::Create(const XmlNode* /*node*/, const std::string& name,
                                                       DirovirarizOV::UIBuilderContext& /*context*/)
{
    return std::make_unique<WaveformViewer>(name);
}

// Detaches the children first, then drops the raw pointers and last the owners, so that neither
// the component tree nor mWaveforms holds a deleted Waveform.
void WaveformViewer::RemoveWaveforms()
{
    removeAllChildren();
    mWaveforms.clear();
    mOwned.clear();
}

std::vector<WaveformViewer::OpenedFile> WaveformViewer::OpenFiles(const std::string& path,
                                                                  juce::AudioFormatManager& formats)
{
    std::vector<std::string> candidates;
    std::error_code error;
    // A path that does not exist also gives false here; it goes on as a single candidate and is
    // dropped by the tests below.
    if (fs::is_directory(path, error))
    {
        fs::directory_iterator it(path, error);
        for (; !error && it != fs::directory_iterator(); it.increment(error))
        {
            std::error_code kind;
            if (!it->is_directory(kind))
                candidates.push_back(it->path().string());
        }
        // The names found before the error are kept and still opened.
        if (error)
            VLOG_LOC("gui", kLogError, "an error occured while trying to iter through the path: ", path);
        // Directory iteration has no fixed order. The sort compares bytes, so "B.wav" comes before
        // "a.wav".
        std::sort(candidates.begin(), candidates.end());
    }
    else
    {
        candidates.push_back(path);
    }

    std::vector<OpenedFile> opened;
    for (const std::string& candidate : candidates)
    {
        const juce::File file(juce::String::fromUTF8(candidate.c_str()));
        if (formats.findFormatForFileExtension(file.getFileExtension()) == nullptr)
            continue;
        // Only regular files are opened: a pipe or a device would never finish.
        std::error_code kind;
        if (!fs::is_regular_file(candidate, kind))
        {
            VLOG("gui", kLogWarning, "WaveformViewer: not a readable file: ", candidate);
            continue;
        }
        std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(file));
        // The negated comparison also rejects a NaN rate. Empty files are left out, so each entry
        // has a duration.
        if (reader == nullptr || reader->lengthInSamples <= 0 || !(reader->sampleRate > 0.0))
        {
            VLOG("gui", kLogWarning, "WaveformViewer: unreadable audio file skipped: ", candidate);
            continue;
        }
        // Mixes path, modification time and size, so a file changed in place normally gets a
        // different hash.
        const juce::int64 hash =
            file.hashCode64() ^ file.getLastModificationTime().toMilliseconds() ^ file.getSize();
        opened.push_back({candidate, std::move(reader), hash});
    }
    return opened;
}

void WaveformViewer::FileChanged(const std::string& path)
{
    if (path == mCurrentPath)
        return;
    mCurrentPath = path;
    // Outdates jobs still under way, also when the new path is empty. If A was queued as
    // generation 1 and B raises it to 2, A's result arrives with 1 and is ignored.
    ++mGeneration;
    RemoveWaveforms();
    mOpening = false;
    repaint();
    if (path.empty())
        return;

    mOpening = true;
    const std::uint64_t generation = mGeneration;
    juce::Component::SafePointer<WaveformViewer> self(this);
    juce::AudioFormatManager* formats = &mFormatManager;
    mOpener.addJob([self, generation, path, formats] {
        // The readers can only be moved, while callAsync needs a copyable callable, so a shared
        // pointer carries them across.
        auto files = std::make_shared<std::vector<OpenedFile>>(OpenFiles(path, *formats));
        juce::MessageManager::callAsync([self, generation, files] {
            if (WaveformViewer* viewer = self.getComponent(); viewer != nullptr && viewer->mGeneration == generation)
                viewer->AddOpenedFiles(*files);
        });
    });
}

void WaveformViewer::AddOpenedFiles(std::vector<OpenedFile>& files)
{
    mOpening = false;
    for (OpenedFile& file : files)
    {
        // The count before insertion is the position in mWaveforms, which Paint compares with
        // mSelectedIndex.
        const auto index = static_cast<std::int32_t>(mWaveforms.size());
        auto waveform = std::make_unique<Waveform>(file.path, std::move(file.reader), file.hash, mThumbnailCache,
                                                   mFormatManager, *this, index);
        Waveform* raw = waveform.get();
        raw->setVisible(true);
        addChildComponent(raw);
        raw->toFront(false);
        mOwned.push_back(std::move(waveform));
        mWaveforms.push_back(raw);
    }
    if (!mWaveforms.empty())
        resizedChildren();
    repaint();
}

bool WaveformViewer::IsLoaded() const
{
    if (mOpening)
        return false;
    // An empty list gives true, so a viewer without a path or without a readable file counts as
    // loaded.
    return std::all_of(mWaveforms.begin(), mWaveforms.end(), [](const Waveform* w) { return w->IsFullyLoaded(); });
}

// The index is stored before the signal goes out, so a listener that calls GetSelectedIndex gets
// the new value. An index outside the list, such as -1, highlights nothing.
void WaveformViewer::Select(std::int32_t index)
{
    mSelectedIndex = index;
    repaint();
    mSelectWaveform(index);
}

void WaveformViewer::WaveformLoaded(Waveform& /*waveform*/)
{
    repaint();
}

void WaveformViewer::resizedChildren()
{
    if (mWaveforms.empty())
        return;
    double sum = 0.0;
    for (const Waveform* waveform : mWaveforms)
        sum += waveform->GetTotalLength();
    if (!(sum > 0.0))
        return;
    const double width = getWidth();
    const int height = getHeight();
    int x = 0;
    for (Waveform* waveform : mWaveforms)
    {
        // Rounds down: at 100 pixels, three files of equal length get 33 each and one pixel stays
        // free at the right.
        const int w = static_cast<int>(width * waveform->GetTotalLength() / sum);
        if (w > 0)
            waveform->setBounds(x, 0, w, height);
        x += w;
    }
}

void WaveformViewer::Paint(juce::Graphics& graphics)
{
    const int height = getHeight();
    const juce::Colour grey(static_cast<juce::uint8>(128), 128, 128);
    int x = 0;
    for (std::size_t i = 0; i < mWaveforms.size(); ++i)
    {
        const int w = mWaveforms[i]->getWidth();
        if (static_cast<std::int32_t>(i) == mSelectedIndex)
        {
            // The cast picks the overload with a 0 to 255 range; 76 is about 30 percent opacity.
            graphics.setColour(grey.withAlpha(static_cast<juce::uint8>(76)));
            graphics.fillRect(x, 0, w, height);
        }
        x += w;
        if (height > 0)
        {
            graphics.setColour(grey);
            graphics.fillRect(juce::Rectangle<float>(static_cast<float>(x), 0.0f, 1.0f, static_cast<float>(height)));
        }
    }
}

} // namespace Velmora::JuceVelmoraLib
