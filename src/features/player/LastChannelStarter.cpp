/*
 * Creates the start object from the container's parts once QML has completed the element; without
 * a container nothing is created, and a second call keeps the first object.
 */
#include "features/player/LastChannelStarter.h"

#include "app/QmlContainer.h"
#include "state/player/LastChannelStart.h"

LastChannelStarter::LastChannelStarter(QObject *parent) : QObject(parent) {}

// Defined here, where LastChannelStart can be a complete type, as deleting through the unique_ptr
// needs.
LastChannelStarter::~LastChannelStarter() = default;

void LastChannelStarter::componentComplete()
{
    AppContainer *app = qmlContainer(this);
    if (!app || m_start)
        return;
    m_start = std::make_unique<LastChannelStart>(app->activeSource(), app->playerSettings(), app->parentalControl(),
                                                 app->catalogue(), app->router());
}
