#pragma once

#include "core/router/Redirect.h"
#include "core/router/RouteTable.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <array>
#include <functional>
#include <optional>
#include <vector>

// The program's navigation: a root stack of full-window pages, where the home shell is one
// page, and the shell's seven branch stacks. Built from the routing inputs; whenever they change
// it is built anew, which discards every stack and starts again at "/splash". Every navigation
// passes through the redirect rule first.
//
// The QML navigator mirrors `pages` and `branches` in its StackViews: every page has a key
// that stays the same while the page stays, so a view knows what to keep, pop and push.
class Router : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString location READ location NOTIFY navigated)
    Q_PROPERTY(QString path READ path NOTIFY navigated)
    Q_PROPERTY(int currentBranch READ currentBranch NOTIFY navigated)
    Q_PROPERTY(bool shellShown READ shellShown NOTIFY navigated)
    Q_PROPERTY(QVariantList pages READ pages NOTIFY navigated)
    Q_PROPERTY(QVariantList branches READ branches NOTIFY navigated)
    Q_PROPERTY(int generation READ generation NOTIFY rebuilt)
    Q_PROPERTY(QStringList branchLabels READ branchLabels CONSTANT)

public:
    static constexpr int kMaxRedirects = 5;

    struct Page {
        enum class Kind { Route, Shell, Screen, Error };
        quint64 key = 0;
        Kind kind = Kind::Route;
        // Route: the location as navigated to. Error: the location that could not be shown.
        QString location;
        // Route: the matched path.
        QString path;
        // Route: the in-memory record it carries. Screen: the screen's properties.
        QVariant extra;
        // Screen: which screen (a page pushed without a location, such as an account form).
        QString screen;
        // Error: what went wrong, in the program's words.
        QString message;
    };

    using InputReader = std::function<RoutingInputs()>;
    using RedirectRule = std::function<std::optional<QString>(const RoutingInputs &, const QString &path)>;

    // Reads the inputs at once and builds the first router state from them.
    explicit Router(InputReader readInputs, QObject *parent = nullptr);

    QString location() const;
    QString path() const { return Routes::pathOf(location()); }
    int currentBranch() const { return m_currentBranch; }
    bool shellShown() const { return !m_root.empty() && m_root.back().kind == Page::Kind::Shell; }
    int generation() const { return m_generation; }
    QStringList branchLabels() const { return Routes::branchLabels(); }
    const RoutingInputs &builtInputs() const { return m_built; }

    const std::vector<Page> &rootStack() const { return m_root; }
    const std::vector<Page> &branchStack(int branch) const;
    QVariantList pages() const;
    QVariantList branches() const;

    // Replaces the redirect rule (tests).
    void setRedirectRule(RedirectRule rule);

    // Replaces the current location: a top route becomes the only page, a branch route shows
    // the shell on that branch with that location's stack (other branches keep theirs).
    Q_INVOKABLE void go(const QString &location, const QVariant &extra = QVariant());
    // Puts a location above the current one: a top route above everything, a branch route
    // on top of its branch.
    Q_INVOKABLE void push(const QString &location, const QVariant &extra = QVariant());
    // Puts a screen that has no location of its own above the current page (the account
    // forms pushed from the saved accounts); pop removes it.
    Q_INVOKABLE void pushScreen(const QString &screen, const QVariant &properties = QVariant());
    // Removes the top page of the current stack; false when there is nothing to remove.
    Q_INVOKABLE bool pop();
    // Removes the page with this key and everything above it in its stack.
    Q_INVOKABLE bool popPage(const QString &key);
    // The back action: pop; on a secondary branch with nothing to pop, select Home.
    // False when nothing happened (on Home, or a single full-window page).
    Q_INVOKABLE bool back();
    // Shows a branch: its stack as it was left, or, when it is already the current branch,
    // its first location. Anything above the shell goes.
    Q_INVOKABLE void switchBranch(int index);

    // Schedules a read of the inputs after the current event; several changes in one turn
    // (a source set and the flag raised right after) make one rebuild.
    void inputsMayHaveChanged();
    // Reads the inputs now; when they differ from those the router was built from, rebuilds.
    void applyInputs();

Q_SIGNALS:
    void navigated();
    void rebuilt();

private:
    enum class Mode { Go, Push };

    void build();
    void navigate(const QString &location, QVariant extra, Mode mode);
    void showError(const QString &location, const QString &message, Mode mode);
    void enterShell();
    void setRoot(std::vector<Page> root);
    void redirectIfNeeded();
    Page routePage(const QString &location, const QString &path, QVariant extra = QVariant());
    Page newPage(Page::Kind kind);
    void finish();

    InputReader m_read;
    RedirectRule m_redirect;
    RoutingInputs m_built;
    bool m_pendingInputs = false;
    int m_generation = 0;
    quint64 m_nextKey = 1;
    std::vector<Page> m_root;
    std::array<std::vector<Page>, Routes::kBranchCount> m_branches;
    int m_currentBranch = Routes::kHomeBranch;
};
