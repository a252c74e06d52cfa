/*
 * Carries a backup from the service to a file and back, reporting each outcome by signal. An
 * export takes two steps that share m_text: prepareExport() fills it, then writeExport() saves it
 * or discardExport() drops it. An import is one call that does not touch m_text. Errors travel as
 * exceptions as far as the nearest catch, which turns them into a message, so none of them reaches
 * QML as an exception.
 */
#include "features/settings/BackupRestore.h"

#include "core/utils/Futures.h"
#include "core/utils/SecureFileWriter.h"
#include "data/services/BackupService.h"
#include "app/QmlContainer.h"
#include "state/core/ErrorText.h"
#include "state/local/CatalogueRefreshNotifier.h"
#include "state/local/FavoritesNotifier.h"
#include "state/local/ProfilesNotifier.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <stdexcept>

namespace {

QString localPath(const QUrl &file)
{
    // A URL that is not a local file is treated like no choice at all. The throw is meant for the
    // try blocks of writeExport() and importFile(), so call this only inside one.
    const QString path = file.isLocalFile() ? file.toLocalFile() : QString();
    if (path.isEmpty())
        throw std::runtime_error("No file was chosen.");
    return path;
}

} // namespace

BackupRestore::BackupRestore(QObject *parent) : QObject(parent) {}

QString BackupRestore::suggestedFileName()
{
    return BackupService::defaultFileName;
}

namespace {

// The documents folder, or the home folder where there is none yet.
QString startPath()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QDir(documents).exists() ? documents : QDir::homePath();
}

} // namespace

QUrl BackupRestore::startFolder()
{
    return QUrl::fromLocalFile(startPath());
}

QUrl BackupRestore::suggestedFile()
{
    return QUrl::fromLocalFile(QDir(startPath()).filePath(suggestedFileName()));
}

QString BackupRestore::restoredMessage(int passwords)
{
    // Only exactly 1 drops the "s": 1 gives "1 account", while 0 and 3 give "0 accounts" and "3
    // accounts".
    return QStringLiteral("Restored %1 account%2 and your favorites.")
        .arg(passwords)
        .arg(passwords == 1 ? QString() : QStringLiteral("s"));
}

void BackupRestore::failExport(const std::exception_ptr &error)
{
    // A failed write also drops the text, so the passwords in it do not linger; another attempt
    // has to start with prepareExport() again.
    m_text.clear();
    Q_EMIT exportFinished(QStringLiteral("Export failed: ") + errorText(error), true);
}

void BackupRestore::failImport(const std::exception_ptr &error)
{
    Q_EMIT importFinished(QStringLiteral("Import failed: ") + errorText(error), true);
}

void BackupRestore::prepareExport()
{
    // Drops the text of an earlier export first, so that a write before the new one is ready fails
    // instead of saving the old backup.
    m_text.clear();
    AppContainer *app = qmlContainer(this);
    QFuture<QString> made;
    try {
        if (!app)
            throw std::logic_error("The backup is not available here.");
        made = app->backupService().exportToJsonString();
    } catch (...) {
        // An error thrown before there is a future becomes a failed future, so the handler below
        // reports both kinds through exportPrepared.
        made = Futures::failed<QString>(std::current_exception());
    }
    Futures::whenFinished(made, this, [this](QFuture<QString> done) {
        try {
            m_text = Futures::takeResult(done);
        } catch (...) {
            const std::exception_ptr error = std::current_exception();
            Q_EMIT exportPrepared(QStringLiteral("Export failed: ") + errorText(error));
            return;
        }
        Q_EMIT exportPrepared(QString());
    });
}

void BackupRestore::writeExport(const QUrl &file)
{
    try {
        // Empty means not prepared, still being made, failed, discarded or already written; none
        // of these may replace the chosen file with an empty one.
        if (m_text.isEmpty())
            throw std::logic_error("The backup was not made.");
        const QString path = localPath(file);
        SecureFileWriter::write(path, m_text.toUtf8());
        m_text.clear();
        Q_EMIT exportFinished(QStringLiteral("Backup saved to ") + path, false);
    } catch (...) {
        failExport(std::current_exception());
    }
}

void BackupRestore::discardExport()
{
    m_text.clear();
}

void BackupRestore::importFile(const QUrl &file)
{
    AppContainer *app = qmlContainer(this);
    QFuture<int> imported;
    try {
        if (!app)
            throw std::logic_error("The backup is not available here.");
        const QString path = localPath(file);
        QFile in(path);
        if (!in.open(QIODevice::ReadOnly))
            throw std::runtime_error(QStringLiteral("Couldn't read %1: %2").arg(path, in.errorString()).toStdString());
        const QByteArray bytes = in.readAll();
        // readAll() returns whatever it got before an error, so without this check a partly read
        // file would go on to the import.
        if (in.error() != QFileDevice::NoError)
            throw std::runtime_error(QStringLiteral("Couldn't read %1: %2").arg(path, in.errorString()).toStdString());
        imported = app->backupService().importFromJsonString(QString::fromUtf8(bytes));
    } catch (...) {
        failImport(std::current_exception());
        // Nothing was started, so there is no future to wait for and no store to read again.
        return;
    }
    Futures::whenFinished(imported, this, [this](QFuture<int> done) {
        int passwords = 0;
        try {
            passwords = Futures::takeResult(done);
        } catch (...) {
            // A write that failed part way may have stored some of it: show what is there now.
            if (AppContainer *app = qmlContainer(this)) {
                app->profiles().refresh();
                app->favorites().reload();
            }
            failImport(std::current_exception());
            return;
        }
        // The container is looked up again because the reply comes later than the call. The stores
        // are told to reload before the signal goes out; without a container only the message is
        // sent.
        if (AppContainer *app = qmlContainer(this)) {
            app->profiles().refresh();
            app->favorites().reload();
            // Done only after a complete import; the failure path above leaves the catalogue
            // alone.
            app->catalogueRefresh().reload();
        }
        Q_EMIT importFinished(restoredMessage(passwords), false);
    });
}
