/*
 * Collects digit keys into a channel number. handleKey sorts the keys into pressDigit, finish and
 * cancel; the single-shot timer, restarted by each digit that leaves room for more, also ends in
 * finish. The number counts as active as long as m_digits isn't empty.
 */
#include "state/player/ChannelNumberEntry.h"

ChannelNumberEntry::ChannelNumberEntry(QObject *parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(kDefaultTimeoutMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { finish(); });
}

void ChannelNumberEntry::setTimeoutMs(int ms)
{
    if (ms == m_timer.interval() || ms <= 0)
        return;
    m_timer.setInterval(ms);
    Q_EMIT timeoutMsChanged();
}

int ChannelNumberEntry::digitOfKey(int key)
{
    return key >= Qt::Key_0 && key <= Qt::Key_9 ? key - Qt::Key_0 : -1;
}

bool ChannelNumberEntry::isSelectKey(int key)
{
    return key == Qt::Key_Select || key == Qt::Key_Return || key == Qt::Key_Enter;
}

bool ChannelNumberEntry::isBackKey(int key)
{
    return key == Qt::Key_Escape || key == Qt::Key_Back || key == Qt::Key_Exit;
}

bool ChannelNumberEntry::pressDigit(int digit)
{
    if (digit < 0 || digit > 9)
        return false;
    m_digits += QChar(u'0' + digit);
    // The last possible digit ends the number without a wait, and changed goes out once, from
    // finish.
    if (m_digits.size() >= kMaxDigits) {
        finish();
        return true;
    }
    m_timer.start();
    Q_EMIT changed();
    return true;
}

bool ChannelNumberEntry::finish()
{
    if (!active())
        return false;
    // Five digits at most fit an int, and leading zeros fall away: "007" enters 7.
    const int number = m_digits.toInt();
    // Cleared before the signals, so a handler of entered finds the entry idle.
    m_digits.clear();
    m_timer.stop();
    Q_EMIT changed();
    Q_EMIT entered(number);
    return true;
}

bool ChannelNumberEntry::cancel()
{
    if (!active())
        return false;
    m_digits.clear();
    m_timer.stop();
    Q_EMIT changed();
    return true;
}

void ChannelNumberEntry::expire()
{
    if (m_timer.isActive()) {
        m_timer.stop();
        finish();
    }
}

bool ChannelNumberEntry::handleKey(int key, bool autoRepeat)
{
    // A held digit key counts once; its repeats are left unclaimed.
    if (const int digit = digitOfKey(key); digit >= 0)
        return !autoRepeat && pressDigit(digit);
    if (!active())
        return false;
    // Repeats of Enter or Back are claimed but do nothing while a number is typed, so a held key
    // neither ends nor drops it.
    if (isSelectKey(key))
        return autoRepeat || finish();
    if (isBackKey(key))
        return autoRepeat || cancel();
    return false;
}
