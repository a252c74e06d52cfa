#pragma once

#include "data/models/EpgProgram.h"
#include "state/core/AsyncState.h"
#include "state/core/Family.h"

#include <QObject>

#include <memory>
#include <vector>

class ActiveSourceNotifier;
class EpgRepository;

using ShortEpgAsyncState = AsyncState<std::vector<EpgProgram>>;

// The short guide of each channel whose card is on screen, one state per stream id.
class EpgStates : public QObject {
    Q_OBJECT

public:
    EpgStates(ActiveSourceNotifier &activeSource, EpgRepository &epg, QObject *parent = nullptr);

    std::shared_ptr<ShortEpgAsyncState> shortEpg(const QString &streamId);
    size_t liveInstanceCount() const { return m_shortEpg.size(); }

private:
    ActiveSourceNotifier &m_activeSource;
    EpgRepository &m_epg;
    Family<QString, ShortEpgAsyncState> m_shortEpg;
};
