#pragma once

#include "core/network/ApiClient.h"

#include <QByteArray>
#include <QException>
#include <QString>

#include <optional>

// The last good catalogue replies of each account, kept on disk so that a start shows them before
// the network answers, or without it. Each account has a folder named by a hash of its id (0700),
// with one file per list (0600), replaced whole and synced. A file that is cut short, damaged or
// of another format is deleted when read and counts as missing. Reads and writes block: run them
// on a worker.
class KeptCatalogue {
public:
    enum class List { LiveCategories, VodCategories, SeriesCategories, LiveStreams, VodStreams, Series, Playlist };

    struct Reply {
        HttpBody body;
        // Which account settings the reply belongs to (server and user, or the playlist's
        // address without its password); a reply of other settings is never shown.
        QByteArray sourceFingerprint;
        qint64 fetchedAtUtc = 0;
    };

    // A list that has no usable kept copy: the caller asks the network instead. A QException,
    // so that it comes out of QtConcurrent as itself.
    class Missing : public QException {
    public:
        const char *what() const noexcept override { return "no kept catalogue"; }
        void raise() const override { throw *this; }
        Missing *clone() const override { return new Missing(*this); }
    };

    // `folder` empty: "catalogues" in the user's cache folder.
    explicit KeptCatalogue(QString folder = QString());

    QString folder() const { return m_folder; }
    QString accountFolder(const QString &accountId) const;
    QString filePath(const QString &accountId, List list) const;

    // Logs and answers false when the file could not be written; an older copy then stays whole.
    bool keep(const QString &accountId, List list, const Reply &reply) const;
    // The kept reply of `fingerprint`; one of other settings is left alone but not returned.
    std::optional<Reply> read(const QString &accountId, List list, const QByteArray &fingerprint) const;
    // When the kept reply of `fingerprint` was fetched, from the file's header alone.
    std::optional<qint64> fetchedAt(const QString &accountId, List list, const QByteArray &fingerprint) const;
    // Deletes the account's folder.
    void remove(const QString &accountId) const;

    // A playlist downloaded by an account check, before the account exists: kept aside, then
    // made the account's playlist once the account is added. One at a time.
    bool keepPending(const Reply &reply) const;
    // Moves the pending playlist to the account when it is of `fingerprint`; removes it either way.
    bool adoptPending(const QString &accountId, const QByteArray &fingerprint) const;
    // Removes a pending playlist that no account took (a check whose sign-in then failed).
    void dropPending() const;

    // Bodies that shrink to less than this share of their size are stored compressed.
    static constexpr double kCompressWhenBelow = 0.8;
    static QByteArray encode(const Reply &reply);
    // Nothing for bytes that are cut short, damaged or of another format.
    static std::optional<Reply> decode(const QByteArray &bytes);

private:
    QString m_folder;
};
