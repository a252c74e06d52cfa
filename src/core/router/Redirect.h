#pragma once

#include <QString>

#include <optional>

// What the router is built from: the (signed in, loading) pair of the active source and the
// just-signed-in flag.
struct RoutingInputs {
    bool isAuthed = false;
    bool isLoading = false;
    bool justSignedIn = false;

    friend bool operator==(const RoutingInputs &, const RoutingInputs &) = default;

    // The pair from an active source state (any LoadState of an optional source). A state in
    // error keeps its last value and is read through it; one that never held a value reads
    // as signed out and not loading.
    template <typename State>
    static RoutingInputs of(const State &activeSource, bool justSignedIn)
    {
        RoutingInputs inputs;
        inputs.isLoading = activeSource.isLoading();
        inputs.isAuthed = activeSource.hasValue() && bool(activeSource.value());
        inputs.justSignedIn = justSignedIn;
        return inputs;
    }
};

namespace Routes {

// Where a navigation to `path` (a matched path, no query) is sent instead; nullopt when it
// stays. Keeps signed-out users on "/login", holds everything on "/splash" while the saved
// sign-in loads, and sends a signed-in user from "/login" and "/splash" into the program.
std::optional<QString> redirect(const RoutingInputs &inputs, const QString &path);

} // namespace Routes
