#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// A programme played from a channel's archive instead of the live stream.
struct CatchupProgramme {
    qint64 start = 0; // the programme as the guide shows it, UTC Unix seconds
    qint64 end = 0;
    QString title;
    // Where in the programme the stream's address begins, in seconds: an archive stream is
    // rarely seekable by itself, so a seek opens a new address from the new moment.
    qint64 offsetSeconds = 0;
    // An Xtream archive's other address form, tried once when the panel refuses the first.
    std::optional<QString> alternateUrl;
    // Whether the request's own address is the panel's query form (alternateUrl the path form).
    bool queryForm = false;

    qint64 lengthSeconds() const { return end - start; }
    bool operator==(const CatchupProgramme &) const = default;
};
