#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The status line of a media sync row: the first of failed, loading and done that holds.
class MediaSyncScreenText : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(MediaSyncText)
    QML_SINGLETON

public:
    using QObject::QObject;

    // `count` below 0 means no value yet and counts as 0; `plural` empty: the noun and "s".
    Q_INVOKABLE static QString statusLine(bool failed, bool loading, int count, const QString &noun,
                                          const QString &plural = QString());
};
