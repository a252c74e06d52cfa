/*
 * Drives the built program as a separate process under X, the way a person at a keyboard would:
 * xdotool sends the keys, and the lines the program prints (ROUTE, PAGE, FOCUS, SHOWN,
 * FOCUS_FAULT) are the only view of what happened. App starts that process, collects its lines and
 * waits on them. The one test runs three programs in turn on the same home folder and keyring
 * name, so each start finds what the one before left behind. The first signs in and walks the
 * sections, the second must restore the session, and the third must open the player on a stored
 * channel. Each must have ended before the next begins.
 */
#include "support/DemoServerProcess.h"
#include "data/services/SettingsKeys.h"
#include "data/services/StorageService.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Runs a command to its end and gives its standard output.
QString run(const QString &program, const QStringList &arguments, int timeoutMs = 10000)
{
    // A command that cannot start, or that outlives the timeout, gives an empty string, the same
    // as one that prints nothing. The exit code is not looked at, so callers judge by the output
    // or by what the program reports afterwards.
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(2000);
        return {};
    }
    return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}

// The program's start-up and QML in a process of its own, in its own home folder, followed
// through the lines it reports.
class App {
public:
    App(const QString &home, const QString &keyring)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // A home folder of its own keeps the settings of whoever runs the test out of it, and lets
        // a later App with the same folder find what this one stored.
        env.insert(QStringLiteral("HOME"), home);
        // The XDG variables win over HOME when they are set, so leaving them in could send files
        // outside the temporary home.
        env.remove(QStringLiteral("XDG_CONFIG_HOME"));
        env.remove(QStringLiteral("XDG_CACHE_HOME"));
        env.remove(QStringLiteral("XDG_DOCUMENTS_DIR"));
        // xdotool can only reach an X11 window, so the platform is fixed even on a Wayland desktop
        // or where offscreen is the default.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        m_process.setProcessEnvironment(env);
        // Error output stays apart, so that a warning can never land in the middle of a reported
        // line and break an exact match.
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.setReadChannel(QProcess::StandardOutput);
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] {
            // Only whole lines are taken. A line that has arrived in part stays in the process's
            // buffer until its end comes, so "ROUTE /ho" is never stored as a route.
            while (m_process.canReadLine())
                m_lines << QString::fromUtf8(m_process.readLine()).trimmed();
        });
        QObject::connect(&m_process, &QProcess::readyReadStandardError, [this] {
            m_errors += QString::fromLocal8Bit(m_process.readAllStandardError());
        });
        m_process.start(QStringLiteral(TELVORA_PROBE_BINARY), {keyring});
    }

    // The process is stopped in the destructor's body, while the lists its two handlers write to
    // still exist. It also covers a check that fails and returns early, which would otherwise
    // leave the program running.
    ~App() { stop(); }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        // Asks first, and kills only after ten seconds without an end. Both waits block, so on a
        // normal return the process is gone and the home folder is free for the next start.
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    bool started() { return m_process.waitForStarted(10000); }
    qint64 pid() const { return m_process.processId(); }
    const QStringList &lines() const { return m_lines; }
    QString errors() const { return m_errors; }
    // What the focus watcher caught so far.
    QStringList focusFaults() const { return m_lines.filter(QRegularExpression(QStringLiteral("^FOCUS_FAULT "))); }
    QString transcript() const { return m_lines.join(QLatin1Char('\n')) + QStringLiteral("\n--- stderr:\n") + m_errors; }

    // Waits until a line equal to `line` has been reported (at any time so far).
    bool waitFor(const QString &line, int timeoutMs)
    {
        // Looks through the whole history, so a line that came before the call counts too. For a
        // state that can come back, such as a second visit to /home, use last() inside waitUntil()
        // instead.
        return waitUntil([&] { return m_lines.contains(line); }, timeoutMs);
    }
    // The last line with this prefix, without the prefix.
    QString last(const QString &prefix) const
    {
        // Searched from the end, so this is the current state: after "ROUTE /home", "ROUTE /live"
        // the prefix "ROUTE " gives "/live". Nothing reported yet gives an empty string.
        for (qsizetype i = m_lines.size() - 1; i >= 0; --i) {
            if (m_lines[i].startsWith(prefix))
                return m_lines[i].mid(prefix.size());
        }
        return {};
    }
    bool waitUntil(const std::function<bool()> &done, int timeoutMs)
    {
        // The condition is tested before any waiting, so one that already holds costs no time. A
        // program that has ended stops the wait early instead of using up the whole timeout.
        QElapsedTimer clock;
        clock.start();
        while (!done()) {
            // Asked once more on the way out, because the last lines may have arrived during the
            // final wait.
            if (clock.elapsed() > timeoutMs || m_process.state() == QProcess::NotRunning)
                return done();
            // qWait runs the event loop, which is what delivers the process's output to m_lines. A
            // plain sleep would leave the list unchanged, and the condition would never come true.
            QTest::qWait(50);
        }
        return true;
    }

private:
    QProcess m_process;
    QStringList m_lines;
    QString m_errors;
};

} // namespace

class TestNavigationEndToEnd : public QObject {
    Q_OBJECT

private:
    DemoServerProcess m_demo;
    QString m_url;
    QString m_user;
    QString m_password;

    QString windowOf(const App &app)
    {
        // The search is limited to this process's id as well as the exact title, so another window
        // named Telvora on the same display is not picked up.
        const QString ids = run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--pid"),
                                                            QString::number(app.pid()), QStringLiteral("--name"),
                                                            QStringLiteral("^Telvora$")});
        // Several matches come one to a line and the first is used. With no match, value(0) gives
        // an empty string, which the callers check before they send any key.
        return ids.split(QLatin1Char('\n'), Qt::SkipEmptyParts).value(0);
    }

    static void key(const QString &name)
    {
        // No window is named, so the key goes to whichever window has the X focus. The caller must
        // have given it to the program with windowfocus first.
        run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("60"), name});
    }
    static void type(const QString &text)
    {
        run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("25"), text});
    }

    // Moves focus to the field with this label: the form's own action key first, Tab after.
    static bool focusField(App &app, const QString &label, bool tryActionKey)
    {
        // Focus is followed by the label the program reports. The action key gets 1.5 seconds to
        // move it. If it does not, Tab is pressed up to 16 times with half a second for each
        // report, so a field is found without relying on the form's exact order.
        const QString wanted = QStringLiteral("FOCUS ") + label;
        if (tryActionKey) {
            key(QStringLiteral("Return"));
            if (app.waitUntil([&] { return app.lines().constLast() == wanted || app.last(QStringLiteral("FOCUS ")) == label; },
                              1500))
                return true;
        }
        for (int i = 0; i < 16 && app.last(QStringLiteral("FOCUS ")) != label; ++i) {
            key(QStringLiteral("Tab"));
            app.waitUntil([&] { return app.last(QStringLiteral("FOCUS ")) == label; }, 500);
        }
        return app.last(QStringLiteral("FOCUS ")) == label;
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QFAIL("this test needs an X server (CTest starts an Xvfb for each test)");
        // Checked before anything starts: run() hides a missing program behind an empty string,
        // and the test would otherwise fail much later with focus that never moves.
        QVERIFY2(!run(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("command -v xdotool")}).isEmpty(),
                 "xdotool is needed (scripts/setup installs it)");
        QString error;
        QVERIFY2(m_demo.start(QStringLiteral(TELVORA_SOURCE_DIR), QStringLiteral(TELVORA_DEMO_CACHE_DIR), &error),
                 qPrintable(error));
        m_url = m_demo.url();
        m_user = m_demo.username();
        m_password = m_demo.password();
    }

    void cleanupTestCase()
    {
        m_demo.stop();
    }

    void signInByKeyboardThenRestoreOnTheNextStart()
    {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        // Process id and random number make the name unique, so parallel or repeated runs do not
        // share stored secrets. All three starts use this same name, because the second has to
        // find what the first saved.
        const QString keyring = QStringLiteral("TelvoraNavigationE2E-%1-%2")
                                    .arg(QCoreApplication::applicationPid())
                                    .arg(QRandomGenerator::global()->generate());

        {
            App app(home.path(), keyring);
            QVERIFY(app.started());
            QVERIFY2(app.waitFor(QStringLiteral("SHOWN"), 30000), qPrintable(app.transcript()));
            QVERIFY2(app.waitFor(QStringLiteral("ROUTE /login"), 30000), qPrintable(app.transcript()));
            QVERIFY2(app.waitUntil([&] { return app.last(QStringLiteral("PAGE ")) != QLatin1String("none"); }, 10000),
                     qPrintable(app.transcript()));

            const QString window = windowOf(app);
            QVERIFY2(!window.isEmpty(), qPrintable(app.transcript()));
            // Gives the window the X focus explicitly, and the short wait lets the program take it
            // in before the first key. Keys sent earlier could be lost.
            run(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), window});
            QTest::qWait(300);

            // The keyboard alone: to the server field, then from field to field with the action key.
            QVERIFY2(focusField(app, QStringLiteral("Server URL"), false), qPrintable(app.transcript()));
            type(m_url);
            QVERIFY2(focusField(app, QStringLiteral("Username"), true), qPrintable(app.transcript()));
            type(m_user);
            QVERIFY2(focusField(app, QStringLiteral("Password"), true), qPrintable(app.transcript()));
            type(m_password);
            key(QStringLiteral("Return"));

            // Sign-in and sync talk to the demo server and load its catalogue, hence the long
            // limits. waitFor() is enough here, since neither route has been visited before.
            QVERIFY2(app.waitFor(QStringLiteral("ROUTE /media-sync"), 60000), qPrintable(app.transcript()));
            QVERIFY2(app.waitFor(QStringLiteral("ROUTE /home"), 120000), qPrintable(app.transcript()));
            QVERIFY2(app.waitUntil([&] { return app.last(QStringLiteral("PAGE ")) == QLatin1String("homeShell"); }, 20000),
                     qPrintable(app.transcript()));

            // In that order: sign-in, loading, sync, home.
            const QStringList routes = app.lines().filter(QRegularExpression(QStringLiteral("^ROUTE ")));
            // The last visit to the login must come before the first to the sync. A fall back to
            // the login in between would still pass, but one after the sync began would not.
            const qsizetype login = routes.lastIndexOf(QStringLiteral("ROUTE /login"));
            const qsizetype sync = routes.indexOf(QStringLiteral("ROUTE /media-sync"));
            QVERIFY2(login >= 0 && sync > login, qPrintable(routes.join(QLatin1Char(' '))));
            QCOMPARE(routes.constLast(), QStringLiteral("ROUTE /home"));

            // Every section by the keyboard alone: down the rail, Enter, Right into the section,
            // Back to Home, where focus is on Home's entry again.
            const QStringList sections = {"/live", "/vod", "/series", "/search", "/favorites", "/settings"};
            for (qsizetype i = 0; i < sections.size(); ++i) {
                // The Down presses are counted from Home's entry, so focus must be back there
                // before each round. For /series, i is 2 and the loop presses Down three times:
                // /live, /vod, /series.
                QVERIFY2(app.waitUntil([&] { return app.last(QStringLiteral("FOCUS ")) == QLatin1String("Home"); }, 10000),
                         qPrintable(app.transcript()));
                for (qsizetype step = 0; step <= i; ++step)
                    key(QStringLiteral("Down"));
                key(QStringLiteral("Return"));
                QVERIFY2(app.waitUntil([&] { return app.last(QStringLiteral("ROUTE ")) == sections[i]; }, 10000),
                         qPrintable(app.transcript()));
                key(QStringLiteral("Right"));
                QTest::qWait(800);
                // A field takes the first Escape for itself.
                for (int tries = 0; tries < 3 && app.last(QStringLiteral("ROUTE ")) != QLatin1String("/home"); ++tries) {
                    // Stops as soon as /home is reported. A further Escape on Home would no longer
                    // be about leaving the section.
                    key(QStringLiteral("Escape"));
                    app.waitUntil([&] { return app.last(QStringLiteral("ROUTE ")) == QLatin1String("/home"); }, 2000);
                }
                QVERIFY2(app.last(QStringLiteral("ROUTE ")) == QLatin1String("/home"), qPrintable(app.transcript()));
            }
            // Gives the focus watcher time to report a fault from the last move before the list is
            // read.
            QTest::qWait(800);
            QVERIFY2(app.focusFaults().isEmpty(), qPrintable(app.focusFaults().join(QLatin1Char('\n'))));
            // Ended here, before the next block, so that two programs never work on the same home
            // folder at once.
            app.stop();
        }

        {
            App again(home.path(), keyring);
            QVERIFY(again.started());
            QVERIFY2(again.waitFor(QStringLiteral("ROUTE /home"), 30000), qPrintable(again.transcript()));
            QVERIFY2(again.waitUntil([&] { return again.last(QStringLiteral("PAGE ")) == QLatin1String("homeShell"); },
                                     20000),
                     qPrintable(again.transcript()));
            QTest::qWait(500);
            // Restored straight to Home: never the sign-in, never the sync screen.
            const QStringList routes = again.lines().filter(QRegularExpression(QStringLiteral("^ROUTE ")));
            QCOMPARE(routes.constLast(), QStringLiteral("ROUTE /home"));
            // Every route since the start is checked, not just the last, so even a brief pass
            // through the login or the sync fails.
            for (const QString &route : routes)
                QVERIFY2(route == QLatin1String("ROUTE /splash") || route == QLatin1String("ROUTE /home"),
                         qPrintable(routes.join(QLatin1Char(' '))));
            QVERIFY(!again.lines().contains(QStringLiteral("PAGE loginScreen")));
            QVERIFY(!again.lines().contains(QStringLiteral("PAGE mediaSyncScreen")));
            QVERIFY2(again.focusFaults().isEmpty(), qPrintable(again.focusFaults().join(QLatin1Char('\n'))));
            again.stop();
        }

        // "Start with the last channel" on, and a channel watched: the next start opens the
        // player on it over Home, and Back leaves it to Home.
        {
            QString folder;
            // The folder is found by searching for the file, which spares the test from knowing
            // where the program keeps its data under the home folder.
            QDirIterator files(home.path(), {QStringLiteral("settings_box.box")}, QDir::Files, QDirIterator::Subdirectories);
            if (files.hasNext())
                folder = QFileInfo(files.next()).absolutePath();
            QVERIFY2(!folder.isEmpty(), "the settings box of the first start");
            // Written while no program runs, and the store goes out of scope before the third
            // start, so that start reads these values from disk.
            StorageService store(folder);
            store.init();
            // The stored channel names its account, so it is built from the id the first start
            // saved as active. An empty one means the sign-in left no profile, and the rest would
            // prove nothing.
            const QString account = store.getRawSetting(SettingsKeys::activeProfileId).toString();
            QVERIFY(!account.isEmpty());
            store.setSetting(SettingsKeys::playerStartLastChannel, true);
            // The demo's 21st channel (number 101).
            store.setSetting(SettingsKeys::playerLastChannel,
                             QVariantMap{{QStringLiteral("account"), account}, {QStringLiteral("stream"), QStringLiteral("1021")}});
        }
        {
            App third(home.path(), keyring);
            QVERIFY(third.started());
            QVERIFY2(third.waitFor(QStringLiteral("ROUTE /player/live"), 60000), qPrintable(third.transcript()));
            QVERIFY2(third.waitUntil([&] { return third.last(QStringLiteral("PAGE ")) == QLatin1String("playerScreen"); },
                                     20000),
                     qPrintable(third.transcript()));
            const QString window = windowOf(third);
            QVERIFY2(!window.isEmpty(), qPrintable(third.transcript()));
            run(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), window});
            QTest::qWait(300);
            // Home has to lie under the player, although this start went to the player by itself
            // and no key opened it.
            key(QStringLiteral("Escape"));
            QVERIFY2(third.waitUntil([&] { return third.last(QStringLiteral("ROUTE ")) == QLatin1String("/home"); }, 20000),
                     qPrintable(third.transcript()));
            third.stop();
        }
    }
};

// The test itself opens no window; the interface lives in the child process. A plain core
// application is enough for the event loop that the waits need.
QTEST_GUILESS_MAIN(TestNavigationEndToEnd)
#include "tst_navigation_e2e.moc"
