#pragma once

#include "data/models/Profile.h"
#include "state/core/RecordRoles.h"

#include <QObject>

#include <memory>
#include <vector>

class AuthRepository;

// The saved accounts, newest first.
class ProfilesNotifier : public QObject {
    Q_OBJECT
    Q_PROPERTY(ProfileListModel *model READ model CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)

public:
    explicit ProfilesNotifier(AuthRepository &auth, QObject *parent = nullptr);

    const std::vector<Profile> &value() const { return *m_items; }
    ProfileListModel *model() { return &m_model; }
    int count() const { return int(m_items->size()); }
    QString error() const { return m_error; }
    const Profile *find(const QString &id) const;

    // Reads the list again from the store.
    Q_INVOKABLE void refresh();
    Q_INVOKABLE QVariantMap profile(const QString &id) const;

Q_SIGNALS:
    void changed();

private:
    AuthRepository &m_auth;
    std::shared_ptr<const std::vector<Profile>> m_items;
    ProfileListModel m_model;
    QString m_error;
};

// Whether a sign-in or an account switch has just happened; the router sends the user through
// the media sync screen while it is true.
class JustSignedInNotifier : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool value READ value WRITE setValue NOTIFY changed)

public:
    using QObject::QObject;
    bool value() const { return m_value; }
    void setValue(bool value)
    {
        if (value == m_value)
            return;
        m_value = value;
        Q_EMIT changed();
    }

Q_SIGNALS:
    void changed();

private:
    bool m_value = false;
};
