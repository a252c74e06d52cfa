// The backup import, whole: BackupService reads the file's text into a fresh store and a keyring
// that accepts every password without keeping it. A file the import accepts must leave a store
// whose accounts and favorites read back.
#include "FuzzSupport.h"

#include "core/json/JsonVariant.h"
#include "data/models/RecordFields.h"
#include "data/services/BackupService.h"
#include "data/services/SecureStorageService.h"
#include "data/services/StorageService.h"

#include <qt6keychain/keychain.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdlib>
#include <exception>

namespace {

// Answers every keyring job at once with success, as an empty, unlocked keyring would.
void answerAtOnce(QKeychain::Job *job)
{
    QMetaObject::invokeMethod(
        job,
        [job] {
            emit job->finished(job);
            job->deleteLater();
        },
        Qt::QueuedConnection);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::silenceQt();
    new QCoreApplication(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QTemporaryDir dir;
    if (!dir.isValid())
        std::abort();
    StorageService storage(dir.path());
    storage.init();
    SecureStorageService secure(QStringLiteral("Telvora-fuzz"));
    secure.setJobStarter(answerAtOnce);
    BackupService backup(storage, secure);

    // The file is read as UTF-8 text, as the restore screen reads it.
    QFuture<int> restored = backup.importFromJsonString(QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size)));
    while (!restored.isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    try {
        restored.waitForFinished();
    } catch (const JsonFormatException &) {
        return 0;
    } catch (const RecordFormatException &) {
        return 0;
    } catch (const box::BoxException &) {
        return 0; // a key or value the store cannot hold: refused before any write
    }
    // Accepted: what was written reads back.
    (void)storage.getProfiles();
    (void)storage.getFavorites();
    (void)storage.getActiveProfileId();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
