#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// What the about page tells: the version and build number, the support address, and the
// libraries Telvora uses with their versions and licence texts (embedded at build time from the
// installed packages' copyright files).
class OpenSourceLicenses : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString version READ version CONSTANT)
    Q_PROPERTY(QString buildNumber READ buildNumber CONSTANT)
    Q_PROPERTY(QString supportEmail READ supportEmail CONSTANT)
    // Maps with key, name, version and license (the licence's short name), in display order.
    Q_PROPERTY(QVariantList libraries READ libraries CONSTANT)
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit OpenSourceLicenses(QObject *parent = nullptr);

    static QString version();
    static QString buildNumber();
    static QString supportEmail();
    QVariantList libraries() const { return m_libraries; }

    // The full licence text of one library; empty for an unknown key.
    Q_INVOKABLE QString text(const QString &key) const;

private:
    QVariantList m_libraries;
};
