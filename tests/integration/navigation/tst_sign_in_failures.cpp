/*
 * Runs the real navigator and container in the test's own process and makes sign-ins fail against
 * the demo server in several ways. Each data row sets a server fault if it needs one, fills both
 * forms of the login screen, submits one with Return and waits for the login screen that replaces
 * it. That new screen must hold the same text, tab and focus, and the expected message must show.
 * Window, container and server are shared by all rows, so each row clears the server's faults
 * first and starts on the screen the row before ended on.
 */
#include "support/DemoServerProcess.h"
#include "support/FocusWatcher.h"

#include "app/AppContainer.h"
#include "core/router/Router.h"
#include "data/services/StorageService.h"
#include "state/local/ActiveSourceNotifier.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

#include <memory>

// The QML module is linked in statically, and nothing in the C++ code refers to its plugin.
// Without this line the linker may drop it, and "import Telvora" would fail.
Q_IMPORT_QML_PLUGIN(TelvoraPlugin)

namespace {

// The fields of the login screen a failure must leave as typed.
const QStringList kFields = {"xtreamName", "xtreamServer", "xtreamUsername", "xtreamPassword",
                             "m3uName",    "m3uUrl",       "m3uEpg"};

} // namespace

// A failed sign-in inside the real navigator and router: the attempt replaces the login screen
// with the splash, so the screen that comes back must still hold what was typed and show why.
class TestSignInFailures : public QObject {
    Q_OBJECT

private:
    DemoServerProcess m_demo;
    QTemporaryDir m_home;
    // The container is given a bare pointer to the storage, so the storage is declared before it
    // and outlives it.
    std::unique_ptr<StorageService> m_storage;
    std::unique_ptr<AppContainer> m_container;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow *m_window = nullptr;
    QNetworkAccessManager m_network;
    std::unique_ptr<FocusWatcher> m_focus;

    void setFault(const QString &query)
    {
        // The demo server takes its faults over HTTP. The call waits for the reply, so the fault
        // is in force before the sign-in that should meet it.
        std::unique_ptr<QNetworkReply> reply(
            m_network.get(QNetworkRequest(QUrl(m_demo.url() + QStringLiteral("/demo/faults?") + query))));
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 10000);
        QCOMPARE(reply->error(), QNetworkReply::NoError);
    }

    QQuickItem *loginScreen() const
    {
        // Looked up afresh on each call, since every attempt replaces the page. Null while another
        // page, such as the splash, is current, which lets the waits use it as a condition.
        auto *navigator = m_window->findChild<QQuickItem *>(QStringLiteral("appNavigator"));
        auto *page = navigator ? navigator->property("currentPage").value<QQuickItem *>() : nullptr;
        return page && page->objectName() == QLatin1String("loginScreen") ? page : nullptr;
    }

    static QString textOf(QQuickItem *screen, const QString &field)
    {
        auto *item = screen->findChild<QQuickItem *>(field);
        // A missing field gives a text no row types, so the comparison fails and names the field
        // instead of passing as empty.
        return item ? item->property("text").toString() : QStringLiteral("<no field %1>").arg(field);
    }

    QString messageShown() const
    {
        auto *host = m_window->findChild<QQuickItem *>(QStringLiteral("messages"));
        return host && host->property("showing").toBool() ? host->property("currentText").toString() : QString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_demo.start(QStringLiteral(TELVORA_SOURCE_DIR), QStringLiteral(TELVORA_DEMO_CACHE_DIR), &error),
                 qPrintable(error));
        QVERIFY(m_home.isValid());
        m_storage = std::make_unique<StorageService>(m_home.path());
        m_storage->init();
        AppContainer::Options options;
        // A random name keeps the secrets of this run apart from those of other runs and of an
        // installed program.
        options.keyringService = QStringLiteral("TelvoraSignInFailures-%1").arg(QRandomGenerator::global()->generate());
        m_container = std::make_unique<AppContainer>(m_storage.get(), false, options);

        // Qt Quick Controls takes its style when the first control is loaded, so this has to come
        // before the engine loads any QML.
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        m_engine = std::make_unique<QQmlApplicationEngine>();
        m_engine->addImportPath(QStringLiteral("qrc:/"));
        // The QML below uses what the container registers, so this comes before loadData().
        m_container->registerWithQml();
        m_engine->loadData(R"(
            import Telvora
            import QtQuick
            import QtQuick.Window
            Window {
                width: 1280; height: 800; visible: true
                AppNavigator { anchors.fill: parent; focus: true }
                TransientMessageHost { objectName: "messages" }
            })");
        QVERIFY(!m_engine->rootObjects().isEmpty());
        m_window = qobject_cast<QQuickWindow *>(m_engine->rootObjects().constFirst());
        QVERIFY(m_window);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        // The watcher reports through a callback, outside any check in the test body, so the
        // callback records the failure itself.
        m_focus = std::make_unique<FocusWatcher>(
            [](const QString &message) { QTest::qFail(qPrintable(message), __FILE__, __LINE__); });
        m_focus->watch(m_window);
        QTRY_COMPARE_WITH_TIMEOUT(m_container->router().location(), QStringLiteral("/login"), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(loginScreen(), 10000);
    }

    void cleanupTestCase()
    {
        // Taken down from the outside in: the watcher before the window it watches, the QML before
        // the container whose objects it uses, and the server last.
        m_focus.reset();
        m_engine.reset();
        m_container.reset();
        m_demo.stop();
    }

    void failureKeepsTheFormAndSaysWhy_data()
    {
        // tab picks the form that is submitted: 0 for the server account, 1 for the playlist. An
        // empty fault leaves the server working normally, so the failure then comes from the typed
        // values alone.
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("server"); // "demo" for the demo server
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("playlistPath");
        QTest::addColumn<QString>("message");

        QTest::newRow("wrong password") << 0 << QString() << "demo" << "wrong" << QString()
                                        << "Invalid server URL, username, or password.";
        // Nothing is expected to listen on port 1 of this machine, so the connection is refused at
        // once, without waiting for a timeout.
        QTest::newRow("refused connection") << 0 << QString() << "http://127.0.0.1:1" << "demo" << QString()
                                            << "Couldn't reach the server. Check the address and your connection.";
        QTest::newRow("expired account") << 0 << "expired" << "demo" << "demo" << QString()
                                         << "Account status: Expired";
        QTest::newRow("reply is not JSON") << 0 << "invalid-json@login" << "demo" << "demo" << QString()
                                           << "The server returned data in an unexpected format.";
        QTest::newRow("playlist that fails") << 1 << "error=500@get.php" << "demo" << "demo"
                                             << "/get.php?username=demo&password=demo&type=m3u_plus&output=ts"
                                             << "Server responded with status 500.";
    }

    void failureKeepsTheFormAndSaysWhy()
    {
        QFETCH(int, tab);
        QFETCH(QString, fault);
        QFETCH(QString, server);
        QFETCH(QString, password);
        QFETCH(QString, playlistPath);
        QFETCH(QString, message);

        // Cleared even when the row sets nothing: a fault from an earlier row would otherwise
        // still answer, and give the wrong message.
        setFault(QStringLiteral("clear=1"));
        if (!fault.isEmpty())
            setFault(QStringLiteral("set=") + fault);

        QQuickItem *first = loginScreen();
        QVERIFY(first);
        const QString serverUrl = server == QLatin1String("demo") ? m_demo.url() : server;
        // The row's name is part of the typed names, so text left over from an earlier row cannot
        // pass for this row's. Both forms are filled, because the one not submitted must survive
        // as well.
        const QVariantMap typed = {
            {"xtreamName", QStringLiteral("Evening %1").arg(QTest::currentDataTag())},
            {"xtreamServer", serverUrl},
            {"xtreamUsername", m_demo.username()},
            {"xtreamPassword", password},
            {"m3uName", QStringLiteral("Lists %1").arg(QTest::currentDataTag())},
            {"m3uUrl", playlistPath.isEmpty() ? QStringLiteral("http://127.0.0.1:1/none.m3u") : m_demo.url() + playlistPath},
            {"m3uEpg", QStringLiteral("http://127.0.0.1:1/guide.xml")},
        };
        first->setProperty("tabIndex", tab);
        for (const QString &name : kFields) {
            auto *field = first->findChild<QQuickItem *>(name);
            QVERIFY2(field, qPrintable(name));
            field->setProperty("text", typed.value(name));
        }

        // Submitted with the keyboard from the last field of the chosen form.
        const QString lastName = tab == 0 ? QStringLiteral("xtreamPassword") : QStringLiteral("m3uEpg");
        auto *last = first->findChild<QQuickItem *>(lastName);
        QVERIFY(last);
        // Return submits only from the form's last field, so focus must really be there before the
        // key is sent.
        last->forceActiveFocus();
        QTRY_VERIFY(last->hasActiveFocus());
        // Becomes null when the screen is destroyed. That is the proof that the login screen found
        // later is a new one and not the old one still standing.
        QPointer<QQuickItem> submittedFrom = first;
        QTest::keyClick(m_window, Qt::Key_Return);

        // The attempt replaces the screen (through the splash) and ends on a new login screen,
        // still signed out.
        QTRY_VERIFY_WITH_TIMEOUT(submittedFrom.isNull(), 20000);
        // All four must hold at the same moment. The route alone could already be right while the
        // attempt is still running or before its error is set.
        QTRY_VERIFY_WITH_TIMEOUT(m_container->router().location() == QLatin1String("/login") && loginScreen() &&
                                     !m_container->activeSource().loading() &&
                                     m_container->activeSource().state().hasError(),
                                 20000);
        QTRY_COMPARE_WITH_TIMEOUT(messageShown(), message, 10000);
        QQuickItem *shown = loginScreen();
        QVERIFY(shown);
        QCOMPARE(shown->property("tabIndex").toInt(), tab);
        for (const QString &name : kFields)
            QCOMPARE(textOf(shown, name), typed.value(name).toString());
        // The keys are where they were: Return tries again at once.
        auto *refocused = shown->findChild<QQuickItem *>(lastName);
        QVERIFY(refocused);
        QTRY_VERIFY(refocused->hasActiveFocus());
        // The field having focus is not enough: the watcher must also find no problem with the
        // window's focus once it has settled.
        QCOMPARE(FocusWatcher::settledProblem(m_window), QString());
        QVERIFY(!m_container->activeSource().signedIn());
    }
};

QTEST_MAIN(TestSignInFailures)
#include "tst_sign_in_failures.moc"
