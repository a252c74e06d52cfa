/*
 * Gives QML a singleton of formatting functions; they are static and keep nothing in the object,
 * so a call needs no setup.
 */
#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The shared formatters for screens: `TextFormats.clock12(new Date())`.
class TextFormats : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit TextFormats(QObject *parent = nullptr) : QObject(parent) {}

    // Both date functions convert to local time before formatting, so callers may pass UTC.
    Q_INVOKABLE static QString clock12(const QDateTime &dateTime);
    Q_INVOKABLE static QString calendarDate(const QDateTime &dateTime);
    // "0:59", "2:05", "1:00:00"
    Q_INVOKABLE static QString duration(qint64 seconds);
    // An empty plural adds "s".
    Q_INVOKABLE static QString pluralize(qint64 count, const QString &singular, const QString &plural = QString());
};
