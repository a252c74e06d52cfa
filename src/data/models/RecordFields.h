#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>
#include <stdexcept>

// A stored record that lacks a required field or holds one of the wrong type.
class RecordFormatException : public std::runtime_error {
public:
    explicit RecordFormatException(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

// Strict readers for records read back from the local store (not for server data, which is
// read tolerantly): a required field of the wrong type is an error, never a guess.
namespace RecordFields {

bool isInteger(const QVariant &value);
bool isNumber(const QVariant &value);
bool isAbsent(const QVariant &value); // missing or null

QString requiredText(const QVariantMap &map, const QString &key, const char *record);
qint64 requiredInteger(const QVariantMap &map, const QString &key, const char *record);
QDateTime requiredDateTime(const QVariantMap &map, const QString &key, const char *record);

// Absent or null yields none; a value of another type is an error.
std::optional<QString> optionalText(const QVariantMap &map, const QString &key, const char *record);
std::optional<qint64> optionalInteger(const QVariantMap &map, const QString &key, const char *record);
std::optional<double> optionalNumber(const QVariantMap &map, const QString &key, const char *record);
std::optional<QDateTime> optionalDateTime(const QVariantMap &map, const QString &key, const char *record);

// Writers: none becomes null.
QVariant textOrNull(const std::optional<QString> &value);
QVariant integerOrNull(const std::optional<qint64> &value);
QVariant dateTimeOrNull(const std::optional<QDateTime> &value);

} // namespace RecordFields
