#pragma once

#include "app/AppContainer.h"

#include <QObject>
#include <QQmlEngine>

// The state container behind the `App` singleton of the engine that made `object`; null for an
// object made outside QML.
inline AppContainer *qmlContainer(const QObject *object)
{
    QQmlEngine *engine = qmlEngine(object);
    if (!engine)
        return nullptr;
    const int typeId = qmlTypeId("Telvora", 1, 0, "App");
    return typeId < 0 ? nullptr : qobject_cast<AppContainer *>(engine->singletonInstance<QObject *>(typeId));
}
