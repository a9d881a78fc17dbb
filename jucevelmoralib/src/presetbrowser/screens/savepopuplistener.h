#pragma once

// What the preset save dialog tells the one who opened it: the identity to save once the
// fields pass their checks, and each closing of the dialog.

#include "jucevelmoralib/src/preset/presetdataid.h"

namespace Velmora::JuceVelmoraLib {

class SavePopupListener
{
public:
    virtual ~SavePopupListener() = default;
    // Writes the preset; false when it could not be written (the dialog then stays open).
    virtual bool PopupSaveOk(const PresetDataId& id) = 0;
    virtual void OnSavePopupClosed() {}
};

} // namespace Velmora::JuceVelmoraLib
