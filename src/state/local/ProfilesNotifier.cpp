/*
 * Keeps a list of the saved accounts that refresh replaces as a whole and shares with the model;
 * find and profile search it.
 */
#include "state/local/ProfilesNotifier.h"

#include "data/repositories/AuthRepository.h"
#include "state/core/ErrorText.h"

ProfilesNotifier::ProfilesNotifier(AuthRepository &auth, QObject *parent)
    : QObject(parent), m_auth(auth), m_items(std::make_shared<const std::vector<Profile>>())
{
    refresh();
}

void ProfilesNotifier::refresh()
{
    std::vector<Profile> list;
    // A read that fails leaves the new list empty, so the earlier accounts go too.
    m_error = attempt([&] { list = m_auth.savedProfiles(); });
    m_items = std::make_shared<const std::vector<Profile>>(std::move(list));
    m_model.setItems(m_items);
    Q_EMIT changed();
}

// The pointer leads into the current list; don't keep it across refresh, which replaces that list.
const Profile *ProfilesNotifier::find(const QString &id) const
{
    for (const Profile &p : *m_items) {
        if (p.id == id)
            return &p;
    }
    return nullptr;
}

QVariantMap ProfilesNotifier::profile(const QString &id) const
{
    const Profile *p = find(id);
    return p ? toVariantMap(*p) : QVariantMap();
}
