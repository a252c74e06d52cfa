/*
 * Finds keyboard focus resting where a user could not see or reach it, by polling windows and
 * reading their item trees. problemWith judges one moment, using helpers that map popups, stack
 * pages and modal layers to the focused item. Two callers filter out passing states: the timer
 * path (poll, then pollWindow) keeps a candidate fault per window and reports it once it has
 * lasted, while settledProblem blocks until two rounds agree. Both rely on frame counts as well as
 * time, so a slow renderer delays an answer but does not turn a passing state into a fault.
 */
#include "support/FocusWatcher.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <algorithm>

namespace {

constexpr int kPollMs = 100;
// Polls and frames a fault must outlast before it counts. A window with nothing to draw renders
// no frame even when asked: then the fault counts after kIdlePolls polls without one.
constexpr int kConfirmPolls = 2;
constexpr quint64 kConfirmFrames = 2;
// With polls 100 ms apart this is half a second.
constexpr int kIdlePolls = 5;
// Used by settledProblem only: the longest one round waits for its two frames.
constexpr int kIdleFrameWaitMs = 500;

// Matched by class name because Qt Quick Controls declares this type, like the popup and overlay
// ones below, in private headers.
bool isStackView(const QObject *object)
{
    return object && object->inherits("QQuickStackView");
}

bool isPopup(const QObject *object)
{
    return object && object->inherits("QQuickPopup");
}

// The popup's own item (the one in the window's overlay): its content item's parent.
QQuickItem *popupItemOf(QObject *popup)
{
    // Either part will do, since both are children of the popup's item. A popup with neither part
    // placed yet gives null, which callers must skip.
    for (const char *name : {"contentItem", "background"}) {
        auto *part = popup->property(name).value<QQuickItem *>();
        if (part && part->parentItem())
            return part->parentItem();
    }
    return nullptr;
}

// Still true while the popup animates in or out, so anyTransition can compare it with `opened`.
bool popupOpen(QObject *popup)
{
    return popup->property("visible").toBool();
}

// Every popup declared by an item of the window (popups are QObject children of the item that
// declares them, while their items live in the overlay).
QList<QObject *> popupsOf(QQuickWindow *window)
{
    QList<QObject *> popups;
    // The walk follows visual children from the content item. The overlay is among them, so a
    // popup declared inside another popup's content is found while that content is shown there.
    QList<QQuickItem *> pending{window->contentItem()};
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeLast();
        if (!item)
            continue;
        for (QObject *child : item->children()) {
            if (isPopup(child) && !popups.contains(child))
                popups.append(child);
        }
        pending.append(item->childItems());
    }
    return popups;
}

bool contains(const QQuickItem *ancestor, const QQuickItem *item)
{
    // Starts at the item itself, so an item contains itself: focus on a modal layer's own root
    // counts as inside the layer.
    for (const QQuickItem *at = item; at; at = at->parentItem()) {
        if (at == ancestor)
            return true;
    }
    return false;
}

QString nameOf(const QObject *object)
{
    if (!object)
        return QStringLiteral("<none>");
    if (!object->objectName().isEmpty())
        return object->objectName();
    // A QML type's class is named like AppButton_QMLTYPE_42.
    QString type = QString::fromLatin1(object->metaObject()->className());
    // Cutting only at a position above 0 keeps a class name that starts with the marker whole,
    // instead of returning an empty name.
    const qsizetype cut = type.indexOf(QLatin1String("_QML"));
    return cut > 0 ? type.left(cut) : type;
}

// The popup whose item holds `item`, if any.
QObject *popupHolding(const QList<QObject *> &popups, const QQuickItem *item)
{
    for (QObject *popup : popups) {
        QQuickItem *popupItem = popupItemOf(popup);
        if (popupItem && contains(popupItem, item))
            return popup;
    }
    return nullptr;
}

// Where an item belongs for the page rule: a popup's item counts as the item that declared it.
QQuickItem *anchorFor(const QList<QObject *> &popups, QQuickItem *item)
{
    QQuickItem *at = item;
    // Each round leaves one popup. For a menu declared in a dialog that a page declares, the first
    // round goes from the menu to the dialog's content, the second to the page, and the third
    // finds no popup and returns. The limit of 8 keeps odd ownership from looping forever.
    for (int guard = 0; guard < 8; ++guard) {
        QObject *popup = popupHolding(popups, at);
        if (!popup)
            return at;
        // A popup's QObject parent need not be an item, so climb to the nearest one that is.
        // Without any, the item reached so far is the answer.
        QObject *owner = popup->parent();
        while (owner && !qobject_cast<QQuickItem *>(owner))
            owner = owner->parent();
        auto *ownerItem = qobject_cast<QQuickItem *>(owner);
        if (!ownerItem)
            return at;
        at = ownerItem;
    }
    return at;
}

// The pages `item` lies on, outermost first (the home shell, then its branch's screen).
QList<QQuickItem *> pagesOf(QQuickItem *item)
{
    QList<QQuickItem *> pages;
    for (QQuickItem *at = item; at; at = at->parentItem()) {
        // A StackView holds its pages as direct child items, so an ancestor whose parent is a
        // StackView is a page.
        if (isStackView(at->parentItem()))
            pages.prepend(at);
    }
    return pages;
}

// Items that mark themselves a modal layer, in paint order (children by z, then in order).
void collectLayers(QQuickItem *item, const QQuickItem *skip, QList<QQuickItem *> *layers)
{
    // A hidden item ends the descent, as its children are hidden with it. `skip` is the overlay,
    // whose popups topModalLayer ranks separately.
    if (!item || item == skip || !item->isVisible())
        return;
    if (item->property("modalLayer").toBool())
        layers->append(item);
    QList<QQuickItem *> children = item->childItems();
    // The sort must be stable: siblings with equal z paint in child order, and the last entry
    // collected is taken as the top layer.
    std::stable_sort(children.begin(), children.end(),
                     [](const QQuickItem *a, const QQuickItem *b) { return a->z() < b->z(); });
    for (QQuickItem *child : children)
        collectLayers(child, skip, layers);
}

// The topmost open modal layer: a modal popup above anything else, else the last painted item
// marked as a layer.
QQuickItem *topModalLayer(QQuickWindow *window, const QList<QObject *> &popups, QString *name)
{
    QQuickItem *top = nullptr;
    QObject *topPopup = nullptr;
    for (QObject *popup : popups) {
        if (!popupOpen(popup) || !popup->property("modal").toBool())
            continue;
        QQuickItem *popupItem = popupItemOf(popup);
        if (!popupItem)
            continue;
        if (!top) {
            top = popupItem;
            topPopup = popup;
            continue;
        }
        // Higher z wins; with equal z, the later child of the same overlay does. Of two dialogs at
        // z 0 with child indexes 1 and 2, the second is on top, whatever order `popups` lists them
        // in.
        const QQuickItem *overlay = popupItem->parentItem();
        const bool above = popupItem->z() > top->z() ||
                           (popupItem->z() == top->z() && overlay && overlay == top->parentItem() &&
                            overlay->childItems().indexOf(popupItem) > overlay->childItems().indexOf(top));
        if (above) {
            top = popupItem;
            topPopup = popup;
        }
    }
    if (top) {
        *name = nameOf(topPopup);
        return top;
    }
    // No modal popup is open, so look for marked items in the rest of the window. `name` is
    // written only when a layer is found.
    QQuickItem *overlay = nullptr;
    for (QQuickItem *child : window->contentItem()->childItems()) {
        if (child->inherits("QQuickOverlay"))
            overlay = child;
    }
    QList<QQuickItem *> layers;
    collectLayers(window->contentItem(), overlay, &layers);
    if (layers.isEmpty())
        return nullptr;
    *name = nameOf(layers.constLast());
    return layers.constLast();
}

bool anyTransition(QQuickWindow *window, const QList<QObject *> &popups)
{
    for (QObject *popup : popups) {
        // Opening or closing: shown but not (or no longer) opened.
        if (popupOpen(popup) && !popup->property("opened").toBool())
            return true;
    }
    // Hidden items are walked too, so a busy StackView anywhere in the window counts as a
    // transition.
    QList<QQuickItem *> pending{window->contentItem()};
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeLast();
        if (isStackView(item) && item->property("busy").toBool())
            return true;
        pending.append(item->childItems());
    }
    return false;
}

} // namespace

FocusWatcher::FocusWatcher(Reporter reporter, QObject *parent)
    : QObject(parent), m_reporter(std::move(reporter))
{
    // The timer stays stopped until a window is watched or watchAllWindows is called.
    m_timer.setInterval(kPollMs);
    connect(&m_timer, &QTimer::timeout, this, &FocusWatcher::poll);
}

FocusWatcher::~FocusWatcher()
{
    qDeleteAll(m_windows);
}

void FocusWatcher::watchAllWindows()
{
    m_allWindows = true;
    m_timer.start();
}

void FocusWatcher::watch(QQuickWindow *window)
{
    // A window already watched is left alone, which lets poll pass every top-level window here
    // each time without connecting it twice or losing its candidate.
    for (const Watched *watched : std::as_const(m_windows)) {
        if (watched->window == window)
            return;
    }
    // Allocated on its own because the lambdas below keep its address, which must not change when
    // the list grows.
    auto *watched = new Watched;
    watched->window = window;
    m_windows.append(watched);
    // The serial shows that focus left and came back between two polls, which comparing the item
    // alone would miss.
    connect(window, &QQuickWindow::activeFocusItemChanged, this, [watched] { ++watched->focusSerial; });
    // Emitted on the render thread with the threaded loop: counted here, queued.
    connect(window, &QQuickWindow::frameSwapped, this, [watched] { ++watched->frames; });
    m_timer.start();
}

QString FocusWatcher::describe(QQuickItem *item)
{
    if (!item)
        return QStringLiteral("<nothing>");
    // An item outside any window has no popups to search, so it is described by its parents alone.
    QQuickWindow *window = item->window();
    const QList<QObject *> popups = window ? popupsOf(window) : QList<QObject *>();
    QStringList pageNames;
    for (QQuickItem *page : pagesOf(anchorFor(popups, item)))
        pageNames.append(nameOf(page));
    QString text = QStringLiteral("'%1'").arg(nameOf(item));
    if (QObject *popup = popupHolding(popups, item))
        text += QStringLiteral(" in '%1'").arg(nameOf(popup));
    text += pageNames.isEmpty() ? QStringLiteral(" (on no page)")
                                : QStringLiteral(" on page '%1'").arg(pageNames.join(QStringLiteral(" > ")));
    return text;
}

QString FocusWatcher::problemWith(QQuickWindow *window, bool *transitioning)
{
    // Cleared before the early returns, so the caller never reads a stale value.
    if (transitioning)
        *transitioning = false;
    if (!window || !window->contentItem())
        return {};
    // Focus on nothing, or only on the window's root item, is not a fault.
    QQuickItem *item = window->activeFocusItem();
    if (!item || item == window->contentItem())
        return {};
    const QList<QObject *> popups = popupsOf(window);
    if (transitioning)
        *transitioning = anyTransition(window, popups);

    if (!item->isVisible())
        return QStringLiteral("has focus but is not visible");
    if (!item->isEnabled())
        return QStringLiteral("has focus but is not enabled");
    // Opacity does not affect isVisible(), so the whole chain has to be checked for a zero.
    for (QQuickItem *at = item; at; at = at->parentItem()) {
        if (at->opacity() <= 0)
            return QStringLiteral("has focus but '%1' above it has zero opacity").arg(nameOf(at));
    }
    // Starting from the anchor makes focus in a popup count for the page that declared it, though
    // the popup's item lies outside that page. Nested stacks are checked at each level.
    for (QQuickItem *at = anchorFor(popups, item); at; at = at->parentItem()) {
        QQuickItem *parent = at->parentItem();
        if (isStackView(parent) && parent->property("currentItem").value<QQuickItem *>() != at)
            return QStringLiteral("has focus but its page '%1' is not the top page of its stack").arg(nameOf(at));
    }
    QString layerName;
    if (QQuickItem *layer = topModalLayer(window, popups, &layerName); layer && !contains(layer, item))
        return QStringLiteral("has focus under the open modal layer '%1'").arg(layerName);
    return {};
}

QString FocusWatcher::settledProblem(QQuickWindow *window, int timeoutMs)
{
    if (!window)
        return {};
    quint64 frames = 0;
    // Declared after `frames` and so destroyed before it, which ends the connection before the
    // counter the lambda refers to is gone.
    QObject context;
    connect(window, &QQuickWindow::frameSwapped, &context, [&frames] { ++frames; });
    // The same answer across two rounds of frames, with nothing in transition.
    QString previous;
    bool first = true;
    // Tested between rounds only. A round in an idle window takes about 600 ms (500 for frames,
    // 100 for the poll), so a shorter timeout ends there without a second round to confirm the
    // first.
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        const quint64 start = frames;
        window->update();
        // An idle window draws nothing even when asked: the wait then ends without a frame.
        (void)QTest::qWaitFor([&] { return frames >= start + kConfirmFrames; }, kIdleFrameWaitMs);
        QTest::qWait(kPollMs);
        bool transitioning = false;
        const QString now = problemWith(window, &transitioning);
        if (transitioning) {
            // An answer from before a transition must not pair with one from after it, so the
            // comparison starts again.
            first = true;
            continue;
        }
        if (!first && now == previous)
            return now;
        previous = now;
        first = false;
    }
    // Out of time: the answer is the state right now, unconfirmed and perhaps in mid-transition.
    return problemWith(window);
}

void FocusWatcher::poll()
{
    if (m_allWindows) {
        for (QWindow *window : QGuiApplication::topLevelWindows()) {
            if (auto *quick = qobject_cast<QQuickWindow *>(window))
                watch(quick);
        }
    }
    for (auto it = m_windows.begin(); it != m_windows.end();) {
        // The QPointer goes null when the window is destroyed; its record is then dropped before
        // pollWindow could use it.
        if (!(*it)->window) {
            delete *it;
            it = m_windows.erase(it);
            continue;
        }
        pollWindow(**it);
        ++it;
    }
}

void FocusWatcher::pollWindow(Watched &watched)
{
    QQuickWindow *window = watched.window;
    // A window that is not exposed draws no frames to confirm with, so its candidate is left as it
    // is.
    if (!window->isExposed())
        return;
    bool transitioning = false;
    const QString problem = problemWith(window, &transitioning);
    QQuickItem *item = window->activeFocusItem();
    Candidate &candidate = watched.candidate;
    // Any clear or transitional poll forgets the candidate, so a fault has to last without a break
    // to be reported.
    if (problem.isEmpty() || transitioning) {
        candidate = Candidate();
        return;
    }
    // A different item, reason or focus change starts a new count from the present frame number.
    // The update asks for the frames that will confirm it.
    if (candidate.item != item || candidate.problem != problem || candidate.focusSerial != watched.focusSerial) {
        candidate = Candidate{item, problem, watched.focusSerial, watched.frames, 0};
        window->update();
        return;
    }
    ++candidate.polls;
    // A fault first seen at frame 40 is reported at the second later poll if frame 42 has been
    // drawn by then. If the count still stands at 40, it is reported at the fifth.
    const bool framesSeen = watched.frames >= candidate.frames + kConfirmFrames;
    const bool idle = watched.frames == candidate.frames && candidate.polls >= kIdlePolls;
    if (candidate.polls < kConfirmPolls || !(framesSeen || idle)) {
        window->update();
        return;
    }
    // The flag lives in the candidate, so a lasting fault is reported once, but one that clears
    // and returns is reported again.
    if (candidate.reported)
        return;
    candidate.reported = true;
    const QString message = QStringLiteral("Focus watcher: %1 %2").arg(describe(item), problem);
    m_reported.append(message);
    if (m_reporter)
        m_reporter(message);
}
