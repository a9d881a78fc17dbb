#include "jucevelmoralib/src/store/screens/soundstore.h"

#include "basictools/clog.h"

namespace Velmora::JuceVelmoraLib {

SoundStore::SoundStore(const std::string& name, SoundStoreController* controller, PackInfoView* details)
    : SmartComponent(name)
    , mController(controller)
{
    if (mController != nullptr && !mController->mPanelAttached)
    {
        mController->mPanelAttached = true;
        mController->SetViews(this, details);
    }
}

SoundStore::~SoundStore()
{
    if (mController != nullptr)
        mController->SetViews(nullptr, nullptr);
}

void SoundStore::SoundStoreOpened(int value)
{
    try
    {
        mController->SetStoreOpened(value != 0);
    }
    catch (const std::exception& error)
    {
        VLOG("gui", kLogError, "Opening the sound store failed : ", error.what());
    }
}

void SoundStore::UpdateResultPurchasable(int value)
{
    try
    {
        mController->PurchasablePackSelected(value != 0);
    }
    catch (const std::exception& error)
    {
        VLOG("gui", kLogError, "Selecting a pack failed : ", error.what());
    }
}

void SoundStore::PackDownloading(int value)
{
    mDownloading = value != 0;
    repaint();
}

} // namespace Velmora::JuceVelmoraLib
