/*
 * Keeps one short guide per stream id, built on first request and computed again whenever the
 * active source changes.
 */
#include "state/catalogue/EpgStates.h"

#include "core/utils/Futures.h"
#include "data/repositories/EpgRepository.h"
#include "state/local/ActiveSourceNotifier.h"

EpgStates::EpgStates(ActiveSourceNotifier &activeSource, EpgRepository &epg, QObject *parent)
    : QObject(parent),
      m_activeSource(activeSource),
      m_epg(epg),
      m_shortEpg([this](const QString &streamId) {
          auto *state = new ShortEpgAsyncState([this, streamId] {
              const ActiveSource *source = m_activeSource.current();
              // With no source the result is an empty list, not an error.
              if (!source)
                  return Futures::ready(std::vector<EpgProgram>());
              return m_epg.getShortEpg(*source, streamId);
          });
          // The state is the connection's context object, so the connection ends when the state is
          // deleted.
          connect(&m_activeSource, &ActiveSourceNotifier::sourceChanged, state, [state] { state->refresh(); });
          return state;
      })
{
}

std::shared_ptr<ShortEpgAsyncState> EpgStates::shortEpg(const QString &streamId)
{
    return m_shortEpg.watch(streamId);
}
