#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <exception>

// The C++ side of the backup screen: makes the backup text, writes it to the chosen file with
// owner-only permissions, and reads a chosen file back into the stores. The backup text holds
// passwords in the clear, so it stays here and never passes through QML. One per screen; a
// reply that arrives after the screen has gone is dropped with it.
class BackupRestore : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString suggestedFileName READ suggestedFileName CONSTANT)
    // Where the save dialog starts: "telvora-backup.json" in the user's documents folder (the
    // home folder where there is none).
    Q_PROPERTY(QUrl suggestedFile READ suggestedFile CONSTANT)
    Q_PROPERTY(QUrl startFolder READ startFolder CONSTANT)
    QML_ELEMENT

public:
    explicit BackupRestore(QObject *parent = nullptr);

    static QString suggestedFileName();
    static QUrl suggestedFile();
    static QUrl startFolder();
    // "Restored N account(s) and your favorites." for N passwords restored.
    static QString restoredMessage(int passwords);

    // Makes the backup text and keeps it for writeExport(); `exportPrepared` brings an empty
    // text when it is ready, or the message to show.
    Q_INVOKABLE void prepareExport();
    // Writes the prepared text to `file` (0600, replacing any file there at once) and drops it;
    // `exportFinished` brings the message to show.
    Q_INVOKABLE void writeExport(const QUrl &file);
    // Drops the prepared text (the save dialog was cancelled).
    Q_INVOKABLE void discardExport();
    // Reads `file` as UTF-8 and imports it; the saved accounts and favorites are read again
    // afterwards. `importFinished` brings the message to show.
    Q_INVOKABLE void importFile(const QUrl &file);

Q_SIGNALS:
    void exportPrepared(const QString &error);
    void exportFinished(const QString &message, bool failed);
    void importFinished(const QString &message, bool failed);

private:
    void failExport(const std::exception_ptr &error);
    void failImport(const std::exception_ptr &error);

    QString m_text;
};
