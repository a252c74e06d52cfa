#pragma once

#include "data/models/Profile.h"

#include <QString>

#include <optional>

// The account the catalogue is loaded from, with its password from the keyring: always none
// for a playlist account, and none for an Xtream Codes account whose password was lost.
struct ActiveSource {
    Profile profile;
    std::optional<QString> password;

    bool isXtream() const { return profile.sourceType() == ProfileSourceType::Xtream; }
    bool isM3u() const { return profile.sourceType() == ProfileSourceType::M3u; }

    bool operator==(const ActiveSource &) const = default;
};
