#pragma once

#include "features/player/PlayerSession.h"
#include "player/MpvEngine.h"

// Engines for player sessions under test: libmpv with no audio device and, when `untimed`,
// decoding as fast as it can instead of in real time.
inline PlayerSession::EngineFactory headlessEngines(bool untimed)
{
    return [untimed](qint64 bufferBytes, QObject *parent) {
        auto *engine = new MpvEngine(bufferBytes, false, parent);
        engine->setProperty(QStringLiteral("ao"), QStringLiteral("null"));
        if (untimed) {
            engine->setProperty(QStringLiteral("untimed"), QStringLiteral("yes"));
            engine->setProperty(QStringLiteral("ao-null-untimed"), QStringLiteral("yes"));
        }
        return engine;
    };
}
