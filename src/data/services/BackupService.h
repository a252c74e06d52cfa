#pragma once

#include "core/json/JsonWriter.h"

#include <QFuture>
#include <QObject>
#include <QString>

class StorageService;
class SecureStorageService;

// The backup file: accounts with their passwords, favorites and settings as one JSON object
// (two-space indentation), and the import that merges such a file into the stores. Playback
// progress and the parental PIN are never part of it. The text holds passwords in the clear:
// write it with SecureFileWriter.
class BackupService : public QObject {
public:
    static inline const QString notABackupMessage = QStringLiteral("This doesn't look like a Telvora backup file.");
    static inline const QString defaultFileName = QStringLiteral("telvora-backup.json");

    BackupService(StorageService &storage, SecureStorageService &secureStorage, QObject *parent = nullptr);

    // Fails only when a store read fails.
    QFuture<QString> exportToJsonString();

    // Yields the number of passwords restored. The whole file is read and checked before
    // anything is written: text that is not JSON, or JSON that is not an object or has none of
    // the backup's sections (another program's file), fails with
    // JsonFormatException, and a favorite that cannot be read with RecordFormatException, with
    // nothing changed. Accounts that cannot be read are skipped. Then the passwords are stored
    // and the boxes written; a failing write ends the import and puts back every password it
    // had written, so the keyring holds what it held before.
    QFuture<int> importFromJsonString(const QString &text);

    // Member order of the file: the top level, every account and every favorite.
    static JsonWriter::KeyOrder keyOrder(const QStringList &credentialOrder = {});

private:
    StorageService &m_storage;
    SecureStorageService &m_secureStorage;
};
