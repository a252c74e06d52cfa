#pragma once

#include "data/services/SecureStorageService.h"

#include <qt6keychain/keychain.h>

#include <QTimer>

#include <memory>

// Job starters for SecureStorageService::setJobStarter that make a keyring refuse some of its
// jobs, as a locked keyring whose unlock prompt was cancelled does; every other job runs on the
// real keyring. A refused job answers a moment later, never at once, as a real one would.
namespace KeyringFaults {

inline void refuse(QKeychain::Job *job)
{
    QTimer::singleShot(0, job, [job] { job->emitFinishedWithError(QKeychain::AccessDeniedByUser, QString()); });
}

// The first `count` jobs of any kind are refused; the later ones run.
inline SecureStorageService::JobStarter refuseFirstJobs(int count)
{
    auto seen = std::make_shared<int>(0);
    return [seen, count](QKeychain::Job *job) {
        if ((*seen)++ < count)
            return refuse(job);
        job->start();
    };
}

// The `nth` write job (1 for the first) is refused; reads, deletes and other writes run. A call
// that changes an entry reads it first, so only write jobs are counted.
inline SecureStorageService::JobStarter refuseWrite(int nth)
{
    auto writes = std::make_shared<int>(0);
    return [writes, nth](QKeychain::Job *job) {
        if (qobject_cast<QKeychain::WritePasswordJob *>(job) && ++*writes == nth)
            return refuse(job);
        job->start();
    };
}

} // namespace KeyringFaults
