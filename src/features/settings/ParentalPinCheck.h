#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// Checks an entered parental PIN against the hash in the keyring. The PIN goes straight to the
// keyring service and is never kept, logged or handed back.
class ParentalPinCheck : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    QML_ELEMENT

public:
    explicit ParentalPinCheck(QObject *parent = nullptr);

    bool busy() const { return m_busy; }

    // `checked` brings whether the PIN matches; a keyring that cannot answer gives `unanswered`,
    // which is no match and no mismatch either.
    Q_INVOKABLE void verify(const QString &pin);

Q_SIGNALS:
    void checked(bool matches);
    void unanswered();
    void busyChanged();

private:
    void setBusy(bool busy);

    bool m_busy = false;
};
