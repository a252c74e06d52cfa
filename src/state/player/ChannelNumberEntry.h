#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

// A channel number typed on the digit keys: the box shows the digits so far ("12_"), each digit
// starts the wait again, and the number ends when the wait is over, on Enter, or at the fifth
// digit; Back drops it.
//
//   ChannelNumberEntry { id: entry; onEntered: (number) => tuneTo(number) }
//   Keys.onPressed: (event) => event.accepted = entry.handleKey(event.key, event.isAutoRepeat)
class ChannelNumberEntry : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(bool active READ active NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(int timeoutMs READ timeoutMs WRITE setTimeoutMs NOTIFY timeoutMsChanged)
    Q_PROPERTY(bool waiting READ waiting NOTIFY changed)

public:
    static constexpr int kMaxDigits = 5;
    static constexpr int kDefaultTimeoutMs = 1500;

    explicit ChannelNumberEntry(QObject *parent = nullptr);

    bool active() const { return !m_digits.isEmpty(); }
    // The digits so far and the place of the next ("1_"); empty while nothing is typed.
    QString text() const { return active() ? m_digits + QLatin1Char('_') : QString(); }
    int timeoutMs() const { return m_timer.interval(); }
    void setTimeoutMs(int ms);
    bool waiting() const { return m_timer.isActive(); }

    // 0..9 for a digit key (main row, keypad and a remote's number keys alike), else -1.
    Q_INVOKABLE static int digitOfKey(int key);
    static bool isSelectKey(int key);
    static bool isBackKey(int key);

    // A digit starts or continues the number; false for anything but 0..9.
    Q_INVOKABLE bool pressDigit(int digit);
    // Ends the number now (Enter); false while nothing is typed.
    Q_INVOKABLE bool finish();
    // Drops the number (Back); false while nothing is typed.
    Q_INVOKABLE bool cancel();
    // The wait is over now (tests use this instead of waiting).
    Q_INVOKABLE void expire();
    // Digits, and while a number is typed Enter and Back: true when the key was the entry's.
    Q_INVOKABLE bool handleKey(int key, bool autoRepeat);

Q_SIGNALS:
    void changed();
    void timeoutMsChanged();
    // The typed number ended.
    void entered(int number);

private:
    QString m_digits;
    QTimer m_timer;
};
