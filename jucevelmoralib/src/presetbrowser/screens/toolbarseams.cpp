/*
 * Supplies the popup menu and file chooser calls as replaceable function objects, with JUCE's
 * asynchronous versions as the default. Both return at once and deliver their answer later through
 * the callback.
 */
#include "jucevelmoralib/src/presetbrowser/screens/toolbarseams.h"

#include "jucevelmoralib/src/dirovirarizov/jucestring.h"

namespace Velmora::JuceVelmoraLib {

PresetScreenSeams& PresetScreenSeams::Get()
{
    // Built on first use and returned by reference, so a function replaced here stays replaced for
    // all callers until it is assigned again.
    static PresetScreenSeams seams = Defaults();
    return seams;
}

PresetScreenSeams PresetScreenSeams::Defaults()
{
    PresetScreenSeams seams;
    seams.showMenu = [](const juce::PopupMenu& menu, juce::Component* target, MenuDone done) {
        juce::PopupMenu::Options options;
        if (target != nullptr)
            options = options.withTargetComponent(target).withMinimumWidth(target->getWidth());
        // showMenuAsync is not const, so it is called on a copy of the caller's menu.
        juce::PopupMenu copy(menu);
        copy.showMenuAsync(options, [done = std::move(done)](int result) {
            if (done)
                done(result);
        });
    };
    seams.chooseFile = [](const FileRequest& request, std::unique_ptr<juce::FileChooser>& holder, FileDone done) {
        // Assigning the holder destroys a chooser it still held, so each holder serves one open
        // dialog at a time.
        holder = std::make_unique<juce::FileChooser>(ToJuceString(request.title), juce::File(ToJuceString(request.start)),
                                                     ToJuceString(request.filter), true);
        const int flags = request.save ? juce::FileBrowserComponent::saveMode
                                             | juce::FileBrowserComponent::canSelectFiles
                                             | juce::FileBrowserComponent::warnAboutOverwriting
                                       : juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
        holder->launchAsync(flags, [done = std::move(done)](const juce::FileChooser& chooser) {
            // A cancelled dialog yields a default File, which is passed on as an empty string.
            if (done)
                done(chooser.getResult() == juce::File() ? std::string()
                                                         : chooser.getResult().getFullPathName().toStdString());
        });
    };
    return seams;
}

} // namespace Velmora::JuceVelmoraLib
