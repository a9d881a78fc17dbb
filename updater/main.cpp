#include "updater/src/updaterapplication.h"
#include "updater/src/updateruifactory.h"

int main(int argc, char* argv[])
{
    return Velmora::Updater::RunUpdater(argc, const_cast<const char**>(argv),
                                        Velmora::Updater::MakeUpdaterUiFactory());
}
