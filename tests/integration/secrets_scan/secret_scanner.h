#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Looks for a secret in files as it could have been written: as UTF-8, percent-encoded, as
// UTF-16 either way round, hex, or inside base64 at any alignment.
class SecretScanner {
public:
    struct Hit {
        QString file;
        QString form;
    };

    explicit SecretScanner(const QString &secret);

    // The first form of the secret that `bytes` hold, or an empty text.
    QString formIn(const QByteArray &bytes) const;
    // Every file under `folder` (hidden ones included, symbolic links not followed) that holds a
    // form of the secret.
    QList<Hit> scanFolder(const QString &folder) const;

private:
    struct Form {
        QString name;
        QByteArray bytes;
    };
    QList<Form> m_forms;
};
