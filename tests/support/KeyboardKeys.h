#pragma once

#include <QProcess>
#include <QStringList>
#include <QTest>

// Keys pressed on the X server, as a keyboard would (xdotool through XTEST), each followed by a
// moment for the app to handle it. False when xdotool fails.
inline bool pressKeys(const QStringList &keys, int settleMs = 150)
{
    for (const QString &key : keys) {
        QProcess xdotool;
        xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("key"), key});
        if (!xdotool.waitForFinished(10000) || xdotool.exitCode() != 0)
            return false;
        QTest::qWait(settleMs);
    }
    return true;
}

inline bool pressKey(const char *key)
{
    return pressKeys({QString::fromLatin1(key)});
}
