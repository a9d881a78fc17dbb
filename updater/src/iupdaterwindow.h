#pragma once

namespace Velmora::Updater
{
// What the application needs of its window: start the update once, and tell at
// shut-down whether the product ended installed.
class IUpdaterWindow
{
public:
    virtual ~IUpdaterWindow() = default;
    virtual void StartUpdate() = 0;
    virtual bool IsRelaunchRequested() const = 0;
};
} // namespace Velmora::Updater
