/*
 * Gets a channel's short guide from XtreamService with the account's server, user name and
 * password (empty when absent); any other account gets an already finished empty list, without a
 * request.
 */
#include "data/repositories/EpgRepository.h"

#include "core/utils/Futures.h"
#include "data/services/XtreamService.h"

EpgRepository::EpgRepository(XtreamService &xtream) : m_xtream(xtream) {}

QFuture<std::vector<EpgProgram>> EpgRepository::getShortEpg(const ActiveSource &source, const QString &streamId) const
{
    if (!source.isXtream())
        return Futures::ready(std::vector<EpgProgram>());
    return m_xtream.getShortEpg(source.profile.serverUrl, source.profile.username,
                                source.password.value_or(QString()), streamId,
                                source.profile.userAgent.value_or(QString()));
}
