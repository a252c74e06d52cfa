/*
 * Holds the pages on show as stacks: a root stack, and one stack per branch that lives while a
 * shell page is in the root. go() and push() hand a location to navigate(), which runs the
 * redirect rule against the inputs in m_built, matches the route, checks its record and then
 * rearranges the root or a branch. Taking pages off or switching branch asks the rule again
 * through redirectIfNeeded(). finish() comes last, once the stacks are settled, and announces the
 * result. When the inputs come to differ from m_built, build() empties the stacks and starts over.
 */
#include "core/router/Router.h"

#include <QJSValue>
#include <QLoggingCategory>
#include <QMetaProperty>
#include <QVariantMap>

#include <algorithm>

// Where the program is, for following it from outside (QT_LOGGING_RULES="telvora.router.debug=true");
// records are never written out.
Q_LOGGING_CATEGORY(lcRouter, "telvora.router", QtInfoMsg)

namespace {

// Records from QML arrive as script values; the router keeps plain maps.
QVariant plainValue(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<QJSValue>())
        return value.value<QJSValue>().toVariant();
    return value;
}

// A record is a plain map, or a value type (such as the player's request) that publishes the
// route's key as a property; either travels on unchanged.
bool extraFits(const Routes::Route &route, const QVariant &extra)
{
    // A key that is missing or has empty text counts as no record: {"id": ""} fails for the key
    // "id", while a number 0 reads as "0" and passes.
    QVariant key;
    if (extra.metaType() == QMetaType::fromType<QVariantMap>()) {
        key = extra.toMap().value(route.extraKey);
    } else if (const QMetaObject *gadget = extra.metaType().metaObject();
               gadget && !(extra.metaType().flags() & QMetaType::PointerToQObject)) {
        // readOnGadget() needs the address of the value itself. For a pointer to a QObject,
        // constData() would give the address of the pointer, which is why the condition keeps such
        // types out.
        const int index = gadget->indexOfProperty(route.extraKey.toLatin1().constData());
        if (index >= 0)
            key = gadget->property(index).readOnGadget(extra.constData());
    }
    return key.isValid() && !key.toString().isEmpty();
}

QString kindName(Router::Page::Kind kind)
{
    switch (kind) {
    case Router::Page::Kind::Route:
        return QStringLiteral("route");
    case Router::Page::Kind::Shell:
        return QStringLiteral("shell");
    case Router::Page::Kind::Screen:
        return QStringLiteral("screen");
    case Router::Page::Kind::Error:
        return QStringLiteral("error");
    }
    return {};
}

QVariantMap toVariant(const Router::Page &page)
{
    // The key goes out as text, the form popPage() parses back into a number.
    return {
        {QStringLiteral("key"), QString::number(page.key)},
        {QStringLiteral("kind"), kindName(page.kind)},
        {QStringLiteral("location"), page.location},
        {QStringLiteral("path"), page.path},
        {QStringLiteral("extra"), page.extra},
        {QStringLiteral("screen"), page.screen},
        {QStringLiteral("message"), page.message},
    };
}

QVariantList toVariantList(const std::vector<Router::Page> &stack)
{
    QVariantList list;
    list.reserve(qsizetype(stack.size()));
    for (const auto &page : stack)
        list.append(toVariant(page));
    return list;
}

} // namespace

Router::Router(InputReader readInputs, QObject *parent)
    : QObject(parent), m_read(std::move(readInputs)), m_redirect(&Routes::redirect)
{
    // Must be read before build(), whose navigation is judged by m_built. Without a reader the
    // defaults mean signed out and not loading, which the standard rule answers with "/login".
    m_built = m_read ? m_read() : RoutingInputs();
    build();
}

const std::vector<Router::Page> &Router::branchStack(int branch) const
{
    // The result is a reference, so an index out of range needs an empty stack that outlives the
    // call.
    static const std::vector<Page> none;
    return branch >= 0 && branch < Routes::kBranchCount ? m_branches[size_t(branch)] : none;
}

QString Router::location() const
{
    // Pages without a location of their own (pushed screens) keep the one below them.
    QString current;
    // Walks from bottom to top, each page with a location replacing the one before. With a shell
    // under a pushed screen, the shell's current branch gives the answer.
    for (const Page &page : m_root) {
        switch (page.kind) {
        case Page::Kind::Route:
        case Page::Kind::Error:
            current = page.location;
            break;
        case Page::Kind::Shell:
            for (const Page &inBranch : m_branches[size_t(m_currentBranch)]) {
                if (inBranch.kind == Page::Kind::Route)
                    current = inBranch.location;
            }
            break;
        case Page::Kind::Screen:
            break;
        }
    }
    return current;
}

QVariantList Router::pages() const
{
    return toVariantList(m_root);
}

QVariantList Router::branches() const
{
    QVariantList list;
    for (const auto &stack : m_branches)
        list.append(QVariant(toVariantList(stack)));
    return list;
}

void Router::setRedirectRule(RedirectRule rule)
{
    // Only stored: the pages on show are not judged again until the next navigation, pop or branch
    // switch. An empty rule turns redirects off.
    m_redirect = std::move(rule);
}

void Router::build()
{
    // Page keys go on counting across a rebuild, so a new page never takes the key of a discarded
    // one. navigate() has already emitted navigated() by the time rebuilt() is sent.
    ++m_generation;
    m_root.clear();
    for (auto &stack : m_branches)
        stack.clear();
    m_currentBranch = Routes::kHomeBranch;
    navigate(Routes::startLocation(), QVariant(), Mode::Go);
    Q_EMIT rebuilt();
}

void Router::go(const QString &location, const QVariant &extra)
{
    navigate(location, plainValue(extra), Mode::Go);
}

void Router::push(const QString &location, const QVariant &extra)
{
    navigate(location, plainValue(extra), Mode::Push);
}

void Router::pushScreen(const QString &screen, const QVariant &properties)
{
    Page page = newPage(Page::Kind::Screen);
    page.screen = screen;
    page.extra = plainValue(properties);
    // A screen has no location, so neither the redirect rule nor the route table is asked.
    if (shellShown())
        m_branches[size_t(m_currentBranch)].push_back(std::move(page));
    else
        m_root.push_back(std::move(page));
    finish();
}

bool Router::pop()
{
    if (m_root.empty())
        return false;
    if (!shellShown()) {
        // The last root page stays, as there must be something to show; the same holds for the
        // first page of a branch below.
        if (m_root.size() < 2)
            return false;
        m_root.pop_back();
        if (std::none_of(m_root.begin(), m_root.end(), [](const Page &p) { return p.kind == Page::Kind::Shell; })) {
            for (auto &stack : m_branches)
                stack.clear();
        }
    } else {
        auto &stack = m_branches[size_t(m_currentBranch)];
        if (stack.size() < 2)
            return false;
        stack.pop_back();
    }
    redirectIfNeeded();
    finish();
    return true;
}

bool Router::popPage(const QString &key)
{
    bool ok = false;
    const quint64 wanted = key.toULongLong(&ok);
    if (!ok)
        return false;
    // Removes the page and everything above it: with keys 5, 8, 9, dropping 8 leaves only 5.
    auto drop = [wanted](std::vector<Page> &stack) {
        const auto it = std::find_if(stack.begin(), stack.end(), [wanted](const Page &p) { return p.key == wanted; });
        // The first page of a stack is never removed: there must be something to show.
        if (it == stack.end() || it == stack.begin())
            return false;
        stack.erase(it, stack.end());
        return true;
    };
    bool dropped = drop(m_root);
    if (!dropped && shellShown())
        dropped = drop(m_branches[size_t(m_currentBranch)]);
    if (!dropped)
        return false;
    if (std::none_of(m_root.begin(), m_root.end(), [](const Page &p) { return p.kind == Page::Kind::Shell; })) {
        for (auto &stack : m_branches)
            stack.clear();
    }
    redirectIfNeeded();
    finish();
    return true;
}

bool Router::back()
{
    // On a branch other than home that is down to its first page, pop() refuses and this moves to
    // the home branch. The next call there returns false, leaving the step back to the caller.
    if (pop())
        return true;
    if (shellShown() && m_currentBranch != Routes::kHomeBranch) {
        switchBranch(Routes::kHomeBranch);
        return true;
    }
    return false;
}

void Router::switchBranch(int index)
{
    if (index < 0 || index >= Routes::kBranchCount)
        return;
    const bool hasShell =
        std::any_of(m_root.begin(), m_root.end(), [](const Page &p) { return p.kind == Page::Kind::Shell; });
    if (!hasShell) {
        navigate(Routes::branchRoot(index), QVariant(), Mode::Go);
        return;
    }
    // Pages covering the shell go first, otherwise the chosen branch would stay hidden beneath
    // them.
    enterShell();
    auto &stack = m_branches[size_t(index)];
    // Choosing the branch already current returns it to its first page; choosing another one finds
    // its stack as it was left.
    if (index == m_currentBranch) {
        if (stack.size() > 1)
            stack.resize(1);
    } else {
        m_currentBranch = index;
    }
    // A branch gets its first page only when it is first visited.
    if (stack.empty())
        stack.push_back(routePage(Routes::branchRoot(index), Routes::branchRoot(index)));
    redirectIfNeeded();
    finish();
}

void Router::inputsMayHaveChanged()
{
    if (m_pendingInputs)
        return;
    // Several changes before the event loop runs again lead to one queued check, which reads the
    // inputs as they are by then.
    m_pendingInputs = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the inputs are applied, so a change reported during the rebuild
            // queues another check.
            m_pendingInputs = false;
            applyInputs();
        },
        Qt::QueuedConnection);
}

void Router::applyInputs()
{
    const RoutingInputs now = m_read ? m_read() : RoutingInputs();
    if (now == m_built)
        return;
    // Stored before build(), because the redirect rule is given m_built.
    m_built = now;
    build();
}

void Router::navigate(const QString &location, QVariant extra, Mode mode)
{
    QString target = location.trimmed();
    // The empty location and "/" both mean the start but do not begin with its text, so it is
    // written out here. A start location with a query already begins with it and is kept.
    if (Routes::pathOf(target) == Routes::startLocation() && !target.startsWith(Routes::startLocation()))
        target = Routes::startLocation();
    int redirects = 0;
    for (;;) {
        const QString path = Routes::pathOf(target);
        // The rule is asked again for each new target until it lets one stay. With the standard
        // rule, a signed-out "/home" becomes "/login" on the first turn, and the second turn stops
        // there.
        const std::optional<QString> next = m_redirect ? m_redirect(m_built, path) : std::nullopt;
        if (!next || *next == path)
            break;
        // Exactly kMaxRedirects redirects are allowed; one more ends in an error page, so two
        // rules sending to each other cannot loop forever.
        if (++redirects > kMaxRedirects) {
            showError(location, tr("Too many redirects while opening %1.").arg(location), Mode::Go);
            return;
        }
        // A redirected navigation replaces the location and leaves its record behind.
        target = *next;
        extra = QVariant();
        mode = Mode::Go;
    }

    const Routes::Route *route = Routes::match(target);
    if (!route) {
        showError(target, tr("There is no page at %1.").arg(target), mode);
        return;
    }
    // Checked after the redirects, which clear the record: a redirect to a route that needs one
    // ends in this error page.
    if (route->needsExtra() && !extraFits(*route, extra)) {
        showError(target, tr("%1 can only be opened with the item to show.").arg(route->path), mode);
        return;
    }
    if (!route->needsExtra())
        extra = QVariant();

    if (route->isTop()) {
        // A push lies over the shell and leaves the branches intact for pop(). Going there instead
        // replaces the root, and setRoot() then empties the branches.
        if (mode == Mode::Push) {
            m_root.push_back(routePage(target, route->path, extra));
        } else if (m_root.size() == 1 && m_root.front().kind == Page::Kind::Route &&
                   m_root.front().location == target && !extra.isValid()) {
            // Already the only page: it stays as it is.
        } else {
            setRoot({routePage(target, route->path, extra)});
        }
        finish();
        return;
    }

    enterShell();
    m_currentBranch = route->branch;
    auto &stack = m_branches[size_t(route->branch)];
    if (mode == Mode::Push) {
        // Only an empty branch gets the parent put underneath, so that going back from a child has
        // somewhere to land. On a branch with pages the child goes straight on top.
        if (stack.empty() && !route->parentPath.isEmpty())
            stack.push_back(routePage(route->parentPath, route->parentPath));
        stack.push_back(routePage(target, route->path));
    } else {
        // The stack is rebuilt as the optional parent and the target. If it held "/settings" (key
        // 3) and a child (key 4), going to another child keeps key 3 and gives the new child a new
        // key. Matching stops at the first difference, since pages above it no longer stand on the
        // same ones.
        std::vector<Page> wanted;
        if (!route->parentPath.isEmpty())
            wanted.push_back(routePage(route->parentPath, route->parentPath));
        wanted.push_back(routePage(target, route->path));
        // Pages already shown at the same place stay (with their screen state).
        for (size_t i = 0; i < wanted.size() && i < stack.size(); ++i) {
            if (stack[i].kind != Page::Kind::Route || stack[i].location != wanted[i].location)
                break;
            wanted[i].key = stack[i].key;
        }
        stack = std::move(wanted);
    }
    finish();
}

void Router::showError(const QString &location, const QString &message, Mode mode)
{
    // A pushed error covers what was there and can be popped. Otherwise it becomes the only page,
    // and the shell and its branch stacks are gone.
    Page page = newPage(Page::Kind::Error);
    page.location = location;
    page.path = Routes::pathOf(location);
    page.message = message;
    if (mode == Mode::Push)
        m_root.push_back(std::move(page));
    else
        setRoot({std::move(page)});
    finish();
}

void Router::enterShell()
{
    const auto shell =
        std::find_if(m_root.begin(), m_root.end(), [](const Page &p) { return p.kind == Page::Kind::Shell; });
    if (shell == m_root.end()) {
        setRoot({newPage(Page::Kind::Shell)});
        return;
    }
    // The shell page itself keeps its key, and the branch stacks are untouched.
    m_root.erase(shell + 1, m_root.end());
}

void Router::setRoot(std::vector<Page> root)
{
    m_root = std::move(root);
    // The branch stacks live as long as the shell does.
    if (std::none_of(m_root.begin(), m_root.end(), [](const Page &p) { return p.kind == Page::Kind::Shell; })) {
        for (auto &stack : m_branches)
            stack.clear();
        m_currentBranch = Routes::kHomeBranch;
    }
}

void Router::redirectIfNeeded()
{
    if (!m_redirect)
        return;
    // Taken after the stacks have changed, so the rule judges the place uncovered, not the one
    // just left.
    const QString here = path();
    const std::optional<QString> next = m_redirect(m_built, here);
    // The comparison prevents a needless navigation when the rule names the place already shown;
    // navigate() would rebuild the stack and drop pushed screens.
    if (next && *next != here)
        navigate(*next, QVariant(), Mode::Go);
}

Router::Page Router::routePage(const QString &location, const QString &path, QVariant extra)
{
    Page page = newPage(Page::Kind::Route);
    page.location = location;
    page.path = path;
    page.extra = std::move(extra);
    return page;
}

Router::Page Router::newPage(Page::Kind kind)
{
    Page page;
    // Every new page takes its number here; only navigate() later overwrites one, to carry over
    // the key of a page that stays.
    page.key = m_nextKey++;
    page.kind = kind;
    return page;
}

void Router::finish()
{
    // Callers reach this only after their changes to the stacks, so listeners of navigated() read
    // the new state.
    qCDebug(lcRouter).noquote() << "route" << path();
    Q_EMIT navigated();
}
