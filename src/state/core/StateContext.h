#pragma once

struct ActiveSource;
class ActiveSourceNotifier;
class CatalogueStates;
class EpgStates;
class FavoritesNotifier;
class GuideStates;
class SearchStates;

// Where the QML watch elements find the state they watch: set by the state container for the
// life of the program (and by tests for theirs).
struct StateContext {
    ActiveSourceNotifier *activeSource = nullptr;
    CatalogueStates *catalogue = nullptr;
    EpgStates *epg = nullptr;
    GuideStates *guide = nullptr;
    SearchStates *search = nullptr;
    FavoritesNotifier *favorites = nullptr;

    static StateContext *current();
    // The signed-in source of the current context; null without one.
    static const ActiveSource *currentSource();
    static void setCurrent(StateContext *context);
};
