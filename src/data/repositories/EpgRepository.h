#pragma once

#include "data/models/ActiveSource.h"
#include "data/models/EpgProgram.h"

#include <QFuture>
#include <QString>

#include <vector>

class XtreamService;

// The short programme guide of one channel of the account in use. Playlist accounts have none.
class EpgRepository {
public:
    explicit EpgRepository(XtreamService &xtream);

    QFuture<std::vector<EpgProgram>> getShortEpg(const ActiveSource &source, const QString &streamId) const;

private:
    XtreamService &m_xtream;
};
