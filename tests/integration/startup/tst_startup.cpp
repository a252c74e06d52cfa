/*
 * Checks start-up at two levels: one test builds the state container inside the test process
 * without a store, the other runs the built program as a child process under a temporary home
 * folder. The second test goes in a fixed order: store files first, then a titled window of that
 * process, and then a second start on the same folder. That last step needs the first program
 * still running, because the refusal it expects comes from a store that is in use.
 */
#include "app/AppContainer.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

// Starts the real program in a fresh home folder, as a user would.
class TestStartup : public QObject {
    Q_OBJECT

private:
    // Starts from the caller's environment, so DISPLAY and the library paths carry over, and
    // replaces what would tie the program to the real user.
    static QProcessEnvironment environmentWithHome(const QString &home)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home);
        // Without this variable the configuration folder falls back to .config under HOME, so no
        // setting of the real user can move the Documents folder the test looks in.
        env.remove(QStringLiteral("XDG_CONFIG_HOME"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime"));
        QDir(home).mkpath(QStringLiteral("runtime"));
        // A runtime folder is expected to be open to its owner alone, while mkpath leaves the
        // permissions to the umask.
        QFile::setPermissions(home + QStringLiteral("/runtime"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // xdotool finds X11 windows only, so a Wayland session must not be picked up.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        return env;
    }

    // The pattern is anchored at both ends, so a longer title that merely contains the text does
    // not count. Both the exit code and a printed window id are required.
    static bool windowTitled(const QString &title, qint64 pid)
    {
        QProcess search;
        search.start(QStringLiteral("xdotool"),
                     {QStringLiteral("search"), QStringLiteral("--pid"), QString::number(pid), QStringLiteral("--name"),
                      QStringLiteral("^%1$").arg(title)});
        search.waitForFinished(5000);
        return search.exitCode() == 0 && !search.readAllStandardOutput().trimmed().isEmpty();
    }

private Q_SLOTS:
    void registryWithoutTheOpenedStoreFailsClearly()
    {
        AppContainer container(nullptr, false);
        QCOMPARE(container.isAndroidTv(), false);
        QCOMPARE(container.formFactor(), DeviceFormFactor::Desktop);
        QCOMPARE(DeviceFormFactors::text(container.formFactor()), QStringLiteral("DeviceFormFactor.desktop"));
        // QFAIL is reached only when nothing was thrown; an exception of another type leaves the
        // test function and fails it too.
        try {
            container.storageService();
            QFAIL("reading the store of a container built without it must fail");
        } catch (const std::logic_error &e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("storageServiceProvider must be overridden in main()"));
        }
    }

    void firstStartCreatesTheBoxesAndShowsTheWindow()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QFAIL("this test needs an X server (CTest starts an Xvfb for each test)");
        // Declared before the processes, so it is destroyed after them: when a check fails early,
        // the QProcess destructors end the programs before their folder is deleted.
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QProcess app;
        app.setProcessEnvironment(environmentWithHome(home.path()));
        app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        app.start(QStringLiteral(TELVORA_APP_BINARY), QStringList());
        QVERIFY2(app.waitForStarted(10000), qPrintable(app.errorString()));

        const QDir documents(home.path() + QStringLiteral("/Documents"));
        for (const char *box : {"profiles_box", "favorites_box", "settings_box", "continue_watching_box"})
            QTRY_VERIFY2_WITH_TIMEOUT(documents.exists(QString::fromLatin1(box) + QStringLiteral(".box")), box, 20000);
        // Seen once is enough: a later search can fail on a window that closes while xdotool walks
        // the window tree.
        bool windowSeen = false;
        QTRY_VERIFY_WITH_TIMEOUT(windowSeen = windowSeen || windowTitled(QStringLiteral("Telvora"), app.processId()), 20000);
        QCOMPARE(app.state(), QProcess::Running);

        // A second Telvora on the same documents folder is refused with a clear message.
        QProcess second;
        // The same home gives the same documents folder, which is what makes the two programs
        // collide. Error output stays on its own channel here because the test reads it.
        second.setProcessEnvironment(environmentWithHome(home.path()));
        second.start(QStringLiteral(TELVORA_APP_BINARY), QStringList());
        QVERIFY(second.waitForFinished(20000));
        QVERIFY(second.exitCode() != 0);
        const QString errors = QString::fromLocal8Bit(second.readAllStandardError());
        QVERIFY2(errors.contains(QStringLiteral("local store cannot be opened")), qPrintable(errors));
        QVERIFY2(errors.contains(QStringLiteral("already open in another process")), qPrintable(errors));

        app.terminate();
        if (!app.waitForFinished(10000))
            app.kill();
    }
};

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
