/*
 * Turns the stored data and the saved passwords into one JSON text, and restores them from such a
 * text. Both directions first do their parsing or box reading in one go, then walk the passwords
 * one at a time: each finished keyring call starts the next from its callback, and the lambdas
 * keep the shared state and promise alive. Import writes the passwords first and the boxes last,
 * and on a failure it undoes its password writes before the future fails. Both storage services
 * are captured by reference, so they have to outlive a running chain.
 */
#include "data/services/BackupService.h"

#include "core/json/JsonVariant.h"
#include "core/utils/Futures.h"
#include "core/utils/IsoDateTime.h"
#include "data/models/MediaRef.h"
#include "data/models/Profile.h"
#include "data/services/SecureStorageService.h"
#include "data/services/StorageService.h"

#include <QDateTime>
#include <QFutureWatcher>
#include <QPromise>
#include <QVariantList>
#include <QVariantMap>
#include <QtDebug>

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

// Export and import share these strings, so renaming a section makes import miss it in backups
// already written.
const QString kVersion = QStringLiteral("version");
const QString kExportedAt = QStringLiteral("exportedAt");
const QString kProfiles = QStringLiteral("profiles");
const QString kFavorites = QStringLiteral("favorites");
const QString kSettings = QStringLiteral("settings");
const QString kCredentials = QStringLiteral("credentials");
const QString kContainsSecrets = QStringLiteral("containsSecrets");

// setException() alone does not finish the future; without finish() a caller waiting for the end
// would not be told.
template <typename T>
void failWith(QPromise<T> &promise, std::exception_ptr error)
{
    promise.setException(error);
    promise.finish();
}

// Held by a shared_ptr because the later callbacks can run after exportToJsonString() has
// returned. credentialOrder is needed beside credentials because a QVariantMap sorts its keys.
struct ExportState {
    QVariantMap root;
    std::vector<QString> xtreamIds; // in the order of the saved-accounts list
    size_t next = 0;
    QVariantMap credentials;
    QStringList credentialOrder;
};

// Handles one id per call and calls itself again when the read is done. An id without a password
// is skipped: with A, B and C, where B has none, credentials ends up with A and C. With no ids at
// all the text is built straight away, and containsSecrets is set in that case too.
void readNextPassword(SecureStorageService &secure, QObject *context, std::shared_ptr<ExportState> state,
                      std::shared_ptr<QPromise<QString>> promise)
{
    if (state->next == state->xtreamIds.size()) {
        state->root.insert(kCredentials, state->credentials);
        state->root.insert(kContainsSecrets, true);
        try {
            promise->addResult(JsonWriter::toText(state->root, BackupService::keyOrder(state->credentialOrder), 2));
            promise->finish();
        } catch (...) {
            failWith(*promise, std::current_exception());
        }
        return;
    }
    const QString id = state->xtreamIds[state->next++];
    Futures::whenFinished(secure.getPassword(id), context,
                 [&secure, context, state, promise, id](QFuture<std::optional<QString>> read) {
                     try {
                         if (const std::optional<QString> password = read.result()) {
                             state->credentials.insert(id, *password);
                             state->credentialOrder.append(id);
                         }
                     } catch (...) {
                         // One failed read ends the whole export, rather than producing a backup
                         // that silently lacks a password.
                         return failWith(*promise, std::current_exception());
                     }
                     readNextPassword(secure, context, state, promise);
                 });
}

struct ImportState {
    StorageService::ImportPlan plan;
    std::vector<std::pair<QString, QString>> credentials;
    size_t next = 0;
    int restored = 0;
    // What each password entry held before this import wrote it (none: there was none).
    std::vector<std::pair<QString, std::optional<QString>>> replaced;
    // Held through the undo, so that the future reports the error that stopped the import and not
    // one met while putting passwords back.
    std::exception_ptr failure;
};

// Puts back, newest first, every password entry the import wrote, then fails with its error:
// a failed import leaves the keyring as it was.
void putBackPasswords(SecureStorageService &secure, QObject *context, std::shared_ptr<ImportState> state,
                      std::shared_ptr<QPromise<int>> promise)
{
    // Reached at once when the import failed before recording any entry, otherwise after the last
    // recorded one has been handled.
    if (state->replaced.empty())
        return failWith(*promise, state->failure);
    // Moved out first, because pop_back() destroys the element.
    const auto [id, previous] = std::move(state->replaced.back());
    state->replaced.pop_back();
    // No previous value means that there was no entry before the import, so undoing the write is
    // deleting it.
    QFuture<void> undo = previous ? secure.savePassword(id, *previous) : secure.deletePassword(id);
    Futures::whenFinished(undo, context, [&secure, context, state, promise](QFuture<void> undone) {
        try {
            // The future has already finished; this call is here to rethrow its exception. A
            // failed undo is logged and the remaining entries still get their turn.
            undone.waitForFinished();
        } catch (const std::exception &e) {
            qWarning().noquote() << "Telvora: a password written by a failed backup import could not be put back:"
                                 << e.what();
        }
        putBackPasswords(secure, context, state, promise);
    });
}

void failImport(SecureStorageService &secure, QObject *context, std::shared_ptr<ImportState> state,
                std::shared_ptr<QPromise<int>> promise, std::exception_ptr error)
{
    state->failure = error;
    putBackPasswords(secure, context, std::move(state), std::move(promise));
}

// The passwords go first: a keyring that fails then leaves the boxes untouched, rather than
// accounts restored without their passwords. Each entry is read before it is written, so that
// a failure later on can put it back.
void writeNextPassword(StorageService &storage, SecureStorageService &secure, QObject *context,
                       std::shared_ptr<ImportState> state, std::shared_ptr<QPromise<int>> promise)
{
    // Reached after the last password, or immediately when the backup has none. The boxes are
    // changed only here, and an error from applyImport() still puts back every password written
    // before it.
    if (state->next == state->credentials.size()) {
        try {
            storage.applyImport(state->plan);
        } catch (...) {
            return failImport(secure, context, state, promise, std::current_exception());
        }
        // This counts passwords, not accounts or favourites: a backup without credentials gives 0
        // even though its boxes were restored.
        promise->addResult(state->restored);
        promise->finish();
        return;
    }
    // Named copies, not a structured binding: the lambdas below capture them.
    const QString id = state->credentials[state->next].first;
    const QString password = state->credentials[state->next].second;
    ++state->next;
    Futures::whenFinished(
        secure.getPassword(id), context,
        [&storage, &secure, context, state, promise, id, password](QFuture<std::optional<QString>> read) {
            std::optional<QString> previous;
            try {
                // A failed read stops before this id is recorded. If A was written and B cannot be
                // read, only A is put back; if B is read but its write fails, B is put back and
                // then A.
                previous = Futures::takeResult(read);
            } catch (...) {
                return failImport(secure, context, state, promise, std::current_exception());
            }
            // Recorded before the write: one that fails may still have reached the keyring.
            state->replaced.emplace_back(id, previous);
            Futures::whenFinished(secure.savePassword(id, password), context,
                                  [&storage, &secure, context, state, promise](QFuture<void> write) {
                                      try {
                                          write.waitForFinished();
                                      } catch (...) {
                                          return failImport(secure, context, state, promise,
                                                            std::current_exception());
                                      }
                                      ++state->restored;
                                      writeNextPassword(storage, secure, context, state, promise);
                                  });
        });
}

} // namespace

BackupService::BackupService(StorageService &storage, SecureStorageService &secureStorage, QObject *parent)
    : QObject(parent), m_storage(storage), m_secureStorage(secureStorage)
{
}

// A QVariantMap cannot carry an order of its own, so the wanted one is handed to the writer
// separately. The empty path stands for the top level, and the passwords follow the saved-accounts
// list instead of sorted ids.
JsonWriter::KeyOrder BackupService::keyOrder(const QStringList &credentialOrder)
{
    return {
        {QString(), {kVersion, kExportedAt, kProfiles, kFavorites, kSettings, kCredentials, kContainsSecrets}},
        {kProfiles + QStringLiteral("/*"), Profile::jsonKeys()},
        {kFavorites + QStringLiteral("/*"), MediaRef::jsonKeys()},
        {kCredentials, credentialOrder},
    };
}

QFuture<QString> BackupService::exportToJsonString()
{
    auto promise = std::make_shared<QPromise<QString>>();
    promise->start();
    auto state = std::make_shared<ExportState>();
    try {
        state->root.insert(kVersion, qint64(1));
        state->root.insert(kExportedAt, IsoDateTime::toLocalText(QDateTime::currentDateTime()));
        // The boxes are read before the first keyring call, so changes made while the passwords
        // are being read do not get into this backup.
        const StorageService::Export boxes = m_storage.exportAll();
        state->root.insert(kProfiles, boxes.profiles);
        state->root.insert(kFavorites, boxes.favorites);
        QVariantMap settings;
        for (const auto &[key, value] : boxes.settings)
            settings.insert(key, value);
        state->root.insert(kSettings, settings);
        // Only Xtream accounts are asked for a password, and the order gathered here becomes their
        // order in the text.
        for (const Profile &profile : m_storage.getProfiles()) {
            if (profile.isXtream())
                state->xtreamIds.push_back(profile.id);
        }
    } catch (...) {
        failWith(*promise, std::current_exception());
        return promise->future();
    }
    readNextPassword(m_secureStorage, this, state, promise);
    return promise->future();
}

QFuture<int> BackupService::importFromJsonString(const QString &text)
{
    auto promise = std::make_shared<QPromise<int>>();
    promise->start();
    auto state = std::make_shared<ImportState>();
    try {
        const QVariant parsed = JsonVariant::parse(text);
        // A top-level array or a bare value can be valid JSON but is refused here. Further down, a
        // single known section is enough to be accepted.
        if (parsed.metaType().id() != QMetaType::QVariantMap)
            throw JsonFormatException(notABackupMessage);
        const QVariantMap backup = parsed.toMap();
        // Another program's JSON object holds none of our sections: refuse it rather than
        // report an import of nothing as a restore.
        if (!backup.contains(kProfiles) && !backup.contains(kFavorites) && !backup.contains(kSettings) &&
            !backup.contains(kCredentials))
            throw JsonFormatException(notABackupMessage);
        // Every section is read and checked before the first write.
        state->plan = m_storage.planImport(backup);

        const QVariant credentials = backup.value(kCredentials);
        // A section that is absent or not an object is no error: no password is written and the
        // other sections are still imported.
        if (credentials.metaType().id() == QMetaType::QVariantMap) {
            const QVariantMap map = credentials.toMap();
            for (auto it = map.cbegin(); it != map.cend(); ++it) {
                const QVariant &value = it.value();
                // A value that is not a string is kept as its JSON text.
                const QString password = value.metaType().id() == QMetaType::QString
                                             ? value.toString()
                                             : JsonWriter::toText(value, {}, 0);
                state->credentials.emplace_back(it.key(), password);
            }
        }
    } catch (...) {
        // Nothing has been written yet at this point, so the future can fail directly, without the
        // undo that failImport() runs.
        failWith(*promise, std::current_exception());
        return promise->future();
    }
    writeNextPassword(m_storage, m_secureStorage, this, state, promise);
    return promise->future();
}
