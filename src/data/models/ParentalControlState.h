#pragma once

#include <QSet>
#include <QString>

#include <optional>

struct ParentalControlState {
    bool enabled = false;
    // Kept while the feature is off, so switching it on again restores the same locks.
    QSet<QString> lockedCategoryIds;
    // Says only whether a PIN is set; the PIN itself is not held here.
    bool hasPin = false;

    // Hidden only while the feature is on; the PIN plays no part.
    bool isCategoryHidden(const QString &categoryId) const { return enabled && lockedCategoryIds.contains(categoryId); }
    // The categories hidden now: the locked ones while the feature is on, else none.
    QSet<QString> hiddenCategoryIds() const { return enabled ? lockedCategoryIds : QSet<QString>(); }

    ParentalControlState copyWith(std::optional<bool> newEnabled = std::nullopt, std::optional<bool> newHasPin = std::nullopt,
                                  std::optional<QSet<QString>> newLocked = std::nullopt) const
    {
        // An argument left out keeps the current value. False and an empty set are real values:
        // passing an empty set removes all locks.
        ParentalControlState copy = *this;
        if (newEnabled)
            copy.enabled = *newEnabled;
        if (newHasPin)
            copy.hasPin = *newHasPin;
        if (newLocked)
            copy.lockedCategoryIds = *newLocked;
        return copy;
    }

    bool operator==(const ParentalControlState &) const = default;
};
