/*
 * Builds the addresses that replay past programmes, and decides by plain time arithmetic whether a
 * programme is within an archive's reach. playlistAddress picks one route per archive mode: a
 * template filled in by expandPlaceholders, a rewritten last path segment, or the live address
 * taken apart by parseXtreamLiveAddress and put together again by xtreamTimeshiftPath. The current
 * time is passed in by the caller, and nothing is kept between calls except one constant compiled
 * pattern. An empty optional means that no address can be built from the input.
 */
#include "data/services/CatchupAddress.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QUrl>

#include <cmath>

namespace CatchupAddress {

namespace {

constexpr qint64 secondsPerDay = 24 * 60 * 60;

QString twoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// Whole minutes that cover the programme; panels refuse a length of zero.
qint64 lengthInMinutes(qint64 start, qint64 end)
{
    const qint64 seconds = std::max<qint64>(end - start, 0);
    // Rounds up so the last part of a minute is not cut off: 3600 seconds give 60, 3601 give 61,
    // and 0 is raised to 1.
    return std::max<qint64>((seconds + 59) / 60, 1);
}

QString panelTime(const XtreamArchiveAccount &account, qint64 start)
{
    // The same instant reads differently in each zone: start 0 is "1970-01-01:00-00" in UTC but
    // "1970-01-01:02-00" for a panel at UTC+2.
    const QTimeZone zone = account.panelZone.isValid() ? account.panelZone : QTimeZone::utc();
    return QDateTime::fromSecsSinceEpoch(start, zone).toString(QStringLiteral("yyyy-MM-dd:HH-mm"));
}

QString withoutTrailingSlash(QString url)
{
    // Takes off every trailing slash, not just one, because the callers append a path that begins
    // with its own.
    while (url.endsWith(QLatin1Char('/')))
        url.chop(1);
    return url;
}

// The value of one placeholder, or nothing when the name is not one Telvora knows.
std::optional<QString> placeholderValue(bool dollar, const QString &name, std::optional<qint64> divisor, qint64 start,
                                        qint64 end, qint64 now, double correctionHours)
{
    // The divisor comes from the pattern text, so "{duration:0}" must be turned away before the
    // divisions below.
    if (divisor && *divisor == 0)
        return std::nullopt;
    const qint64 by = divisor.value_or(1);
    // The dollar forms are a separate set of names without divisors: "${start}" is filled in,
    // while "{start}" matches nothing further down.
    if (dollar) {
        if (divisor)
            return std::nullopt;
        if (name == QLatin1String("start"))
            return QString::number(start);
        if (name == QLatin1String("end"))
            return QString::number(end);
        if (name == QLatin1String("now") || name == QLatin1String("timestamp"))
            return QString::number(now);
        return std::nullopt;
    }
    // Integer division drops the remainder: for a programme of 5430 seconds "{duration:60}" gives
    // 90, where lengthInMinutes would give 91.
    if (name == QLatin1String("duration"))
        return QString::number((end - start) / by);
    if (name == QLatin1String("offset"))
        return QString::number((now - start) / by);
    // Only the two lengths above can be divided; "{utc:60}" counts as unknown.
    if (divisor)
        return std::nullopt;
    if (name == QLatin1String("utc"))
        return QString::number(start);
    if (name == QLatin1String("utcend"))
        return QString::number(end);
    if (name == QLatin1String("lutc"))
        return QString::number(now);

    // The correction moves the calendar fields below and none of the Unix times above; 1.5 hours
    // add 5400 seconds.
    const QDateTime at =
        QDateTime::fromSecsSinceEpoch(start + qint64(std::llround(correctionHours * 3600)), QTimeZone::utc());
    if (name == QLatin1String("Y"))
        return QStringLiteral("%1").arg(at.date().year(), 4, 10, QLatin1Char('0'));
    if (name == QLatin1String("m"))
        return twoDigits(at.date().month());
    if (name == QLatin1String("d"))
        return twoDigits(at.date().day());
    if (name == QLatin1String("H"))
        return twoDigits(at.time().hour());
    // Case matters in these names: "M" is the minute, "m" the month.
    if (name == QLatin1String("M"))
        return twoDigits(at.time().minute());
    if (name == QLatin1String("S"))
        return twoDigits(at.time().second());
    return std::nullopt;
}

} // namespace

bool isPlayable(int archiveDays, qint64 start, qint64 end, qint64 now, bool fromBeginning)
{
    if (archiveDays <= 0 || end <= start || start > now)
        return false;
    // Only the start is measured: with 7 days it may lie at most 604800 seconds back, so a
    // programme that began earlier is refused even if it ended within reach.
    if (start < now - qint64(archiveDays) * secondsPerDay)
        return false;
    return fromBeginning || end <= now;
}

QString expandPlaceholders(const QString &pattern, qint64 start, qint64 end, qint64 now, double correctionHours)
{
    // Group 1 is the dollar sign, 2 the name, 3 the divisor, whose limit of nine digits keeps the
    // conversion to a number from overflowing.
    static const QRegularExpression placeholder(QStringLiteral("(\\$?)\\{([A-Za-z]+)(?::([0-9]{1,9}))?\\}"));
    QString out;
    out.reserve(pattern.size() + 16);
    qsizetype copied = 0;
    auto it = placeholder.globalMatch(pattern);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        const bool dollar = !match.capturedView(1).isEmpty();
        std::optional<qint64> divisor;
        if (match.hasCaptured(3))
            divisor = match.captured(3).toLongLong();
        const std::optional<QString> value =
            placeholderValue(dollar, match.captured(2), divisor, start, end, now, correctionHours);
        // Leaving `copied` where it is lets the next copy carry the unknown placeholder along: in
        // "a{x}b{utc}" the text "a{x}b" is copied in one piece when "{utc}" is reached.
        if (!value)
            continue;
        out += QStringView(pattern).mid(copied, match.capturedStart() - copied);
        out += *value;
        copied = match.capturedEnd();
    }
    out += QStringView(pattern).mid(copied);
    return out;
}

QString xtreamTimeshiftPath(const XtreamArchiveAccount &account, const QString &streamId, qint64 start, qint64 end,
                            bool hls)
{
    return withoutTrailingSlash(account.serverUrl) + QStringLiteral("/timeshift/") + account.username +
           QLatin1Char('/') + account.password + QLatin1Char('/') + QString::number(lengthInMinutes(start, end)) +
           QLatin1Char('/') + panelTime(account, start) + QLatin1Char('/') + streamId +
           (hls ? QStringLiteral(".m3u8") : QStringLiteral(".ts"));
}

QString xtreamTimeshiftQuery(const XtreamArchiveAccount &account, const QString &streamId, qint64 start, qint64 end)
{
    // Without encoding, an "&" in a password would start a new query parameter.
    const auto encoded = [](const QString &value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); };
    return withoutTrailingSlash(account.serverUrl) + QStringLiteral("/streaming/timeshift.php?username=") +
           encoded(account.username) + QStringLiteral("&password=") + encoded(account.password) +
           QStringLiteral("&stream=") + encoded(streamId) + QStringLiteral("&start=") +
           encoded(panelTime(account, start)) + QStringLiteral("&duration=") +
           QString::number(lengthInMinutes(start, end));
}

std::optional<XtreamLiveAddress> parseXtreamLiveAddress(const QString &url)
{
    const QUrl parsed(url);
    if (!parsed.isValid() || parsed.host().isEmpty() ||
        (parsed.scheme() != QLatin1String("http") && parsed.scheme() != QLatin1String("https")))
        return std::nullopt;
    QStringList segments = parsed.path(QUrl::FullyDecoded).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (segments.size() < 3)
        return std::nullopt;

    XtreamLiveAddress address;
    // Segments are taken from the back, so a server may have a path of its own:
    // "/tv/live/u/p/12.m3u8" gives stream 12, password p, username u and leaves "/tv".
    QString last = segments.takeLast();
    const qsizetype dot = last.lastIndexOf(QLatin1Char('.'));
    // A dot in first place does not count as the start of an extension, so the id is never cut to
    // nothing.
    if (dot > 0) {
        address.extension = last.mid(dot + 1);
        last.truncate(dot);
    } else {
        address.extension = QStringLiteral("ts");
    }
    address.streamId = last;
    address.account.password = segments.takeLast();
    address.account.username = segments.takeLast();
    if (!segments.isEmpty() && segments.constLast() == QLatin1String("live"))
        segments.removeLast();
    if (address.streamId.isEmpty())
        return std::nullopt;

    QUrl server;
    server.setScheme(parsed.scheme());
    server.setHost(parsed.host());
    // QUrl reports -1 for an address without a port, and setting -1 leaves the port out again.
    server.setPort(parsed.port());
    server.setPath(segments.isEmpty() ? QString() : QLatin1Char('/') + segments.join(QLatin1Char('/')));
    address.account.serverUrl = server.toString();
    return address;
}

std::optional<QString> playlistAddress(const CatchupArchive &archive, const QString &channelUrl, qint64 start,
                                       qint64 end, qint64 now)
{
    const auto expand = [&](const QString &pattern) {
        return expandPlaceholders(pattern, start, end, now, archive.correctionHours);
    };
    switch (archive.mode) {
    case CatchupMode::None:
        return std::nullopt;
    case CatchupMode::Default:
        if (archive.source.trimmed().isEmpty())
            return std::nullopt;
        return expand(archive.source.trimmed());
    case CatchupMode::Append:
        if (archive.source.trimmed().isEmpty())
            return std::nullopt;
        // Nothing is put between the two, so the source has to bring its own "?" or "&".
        return channelUrl + expand(archive.source.trimmed());
    case CatchupMode::Shift: {
        const QChar joiner = channelUrl.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?');
        return channelUrl + joiner + expand(QStringLiteral("utc={utc}&lutc={lutc}"));
    }
    case CatchupMode::Flussonic: {
        // The archive is named by the last path segment; a query (a token) stays as it was.
        QUrl url(channelUrl);
        QString path = url.path();
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        if (!url.isValid() || slash < 0)
            return std::nullopt;
        const QString segment = path.mid(slash + 1);
        QString replacement;
        if (segment == QLatin1String("index.m3u8") || segment == QLatin1String("video.m3u8"))
            replacement = expand(QStringLiteral("archive-{utc}-{duration}.m3u8"));
        else if (segment == QLatin1String("mpegts"))
            replacement = expand(QStringLiteral("timeshift_abs-{utc}.ts"));
        else
            return std::nullopt;
        // Replaces only what follows the last slash: with start 1000 and end 4600,
        // "/ch/index.m3u8" becomes "/ch/archive-1000-3600.m3u8".
        path.replace(slash + 1, segment.size(), replacement);
        url.setPath(path);
        return url.toString();
    }
    case CatchupMode::Xtream: {
        const std::optional<XtreamLiveAddress> live = parseXtreamLiveAddress(channelUrl);
        if (!live)
            return std::nullopt;
        // Any extension other than m3u8, or none at all, asks for the ".ts" form.
        return xtreamTimeshiftPath(live->account, live->streamId, start, end,
                                   live->extension.compare(QLatin1String("m3u8"), Qt::CaseInsensitive) == 0);
    }
    }
    return std::nullopt;
}

} // namespace CatchupAddress
