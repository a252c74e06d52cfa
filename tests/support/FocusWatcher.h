#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>

class QQuickItem;
class QQuickWindow;

// Watches where keyboard focus rests in the test's windows and fails the test when, once events
// have settled, the active focus item is invisible, disabled, fully transparent somewhere up its
// chain, on a page that is not the top of its StackView, or under an open modal layer that is not
// its own. Modal layers are the open modal popups and, below them, the visible items that say
// `property bool modalLayer: true` (the player's switcher and error view), the last painted on
// top.
//
// Settled means: no StackView is in a transition, no popup is opening or closing, and the same
// item has kept the same fault across two polls with at least two frames drawn in between (or,
// in a window with nothing to draw, across half a second without a frame). A state a focus
// hand-off passes through on its way (a frame, a queued call) is therefore never reported,
// however fast or slow the machine: a slower one only takes longer to confirm.
class FocusWatcher : public QObject {
    Q_OBJECT

public:
    // Called once per fault (an item keeping one reason), with a message naming the item and its page.
    using Reporter = std::function<void(const QString &message)>;

    explicit FocusWatcher(Reporter reporter, QObject *parent = nullptr);
    ~FocusWatcher() override;

    // Watches every Qt Quick window the application shows, now and later.
    void watchAllWindows();
    void watch(QQuickWindow *window);

    // What is wrong with where focus rests now (empty when nothing is), and whether the window
    // is between two states (a page or popup transition), when the answer does not count yet.
    static QString problemWith(QQuickWindow *window, bool *transitioning = nullptr);
    // Waits until the window has settled (as above), then answers problemWith. For helpers that
    // check after each step; an empty result means focus rests on a shown, reachable item.
    static QString settledProblem(QQuickWindow *window, int timeoutMs = 10000);
    // The item's objectName (or type) and the page it lies on, for messages.
    static QString describe(QQuickItem *item);

    // The messages reported so far.
    QStringList reported() const { return m_reported; }

private:
    struct Candidate {
        QPointer<QQuickItem> item;
        QString problem;
        quint64 focusSerial = 0;
        quint64 frames = 0;
        int polls = 0;
        bool reported = false;
    };
    struct Watched {
        QPointer<QQuickWindow> window;
        quint64 focusSerial = 0;
        quint64 frames = 0;
        Candidate candidate;
    };

    void poll();
    void pollWindow(Watched &watched);

    Reporter m_reporter;
    QTimer m_timer;
    bool m_allWindows = false;
    QList<Watched *> m_windows;
    QStringList m_reported;
};
