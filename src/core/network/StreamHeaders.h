#pragma once

#include <QString>
#include <QStringView>
#include <QStringList>
#include <QVariantMap>

#include <array>
#include <memory>
#include <optional>

// The HTTP headers a stream is to be opened with, as a playlist names them for a channel (its
// server may refuse the stream without that referrer or user agent). Only these four headers are
// ever carried, and never a value with a control character: a line break in a value would start
// a header of its own. Immutable and shared, so the many streams without headers hold a null.
// The values can be credentials (a cookie): they are never logged.
class StreamHeaders {
public:
    enum Field { UserAgent, Referer, Origin, Cookie };
    static constexpr int kFieldCount = 4;

    // The field of a header name ("User-Agent", "Referer", "Origin", "Cookie"), without regard to
    // case; none for every other header.
    static std::optional<Field> fieldNamed(QStringView name);
    static QString nameOf(Field field);
    // Non-empty and free of control characters (C0, DEL and C1).
    static bool isAcceptableValue(QStringView value);

    bool isEmpty() const { return !m_values; }
    // Empty when the field is not set.
    QString value(Field field) const;
    bool has(Field field) const { return !value(field).isEmpty(); }
    // A copy with `field` set to `value`; an unacceptable value leaves the copy unchanged.
    StreamHeaders with(Field field, const QString &value) const;
    // The values that are set, for masking them in log lines.
    QStringList values() const;

    // {"User-Agent": "...", "Referer": "..."}: the stored form (favorites, continue watching) and
    // the form screens pass records in.
    QVariantMap toMap() const;
    // Unknown names and unacceptable or non-text values are left out.
    static StreamHeaders fromMap(const QVariantMap &map);
    // The values by field (empty: not set); unacceptable ones are left out.
    static StreamHeaders fromValues(const std::array<QString, kFieldCount> &values);

    bool operator==(const StreamHeaders &other) const;

private:
    using Values = std::array<QString, kFieldCount>;
    std::shared_ptr<const Values> m_values;
};
