#pragma once

#include "data/repositories/GuideRepository.h"
#include "state/core/AsyncState.h"

#include <QObject>

#include <memory>

class ActiveSourceNotifier;
class CatalogueStates;

using GuideAsyncState = AsyncState<GuideRepository::Guide>;

// The full programme guide of the account in use. One state for the whole program, made on first
// watch and then kept, so that screens coming and going never read it again; it recomputes when
// the account changes and downloads again when the account's content is synced.
class GuideStates : public QObject {
    Q_OBJECT

public:
    GuideStates(ActiveSourceNotifier &activeSource, GuideRepository &guides, QObject *parent = nullptr);

    std::shared_ptr<GuideAsyncState> guide();
    // Downloads the guide again, even when the kept one is young.
    void refresh();
    // UTC seconds, from the repository's clock.
    qint64 now() const { return m_guides.now(); }

private:
    ActiveSourceNotifier &m_activeSource;
    GuideRepository &m_guides;
    std::shared_ptr<GuideAsyncState> m_guide;
    bool m_forceNext = false;
};
