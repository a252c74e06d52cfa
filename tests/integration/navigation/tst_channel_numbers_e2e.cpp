// Channel numbers typed on the keyboard in the real program (X keys through xdotool), signed in
// to the demo server: on Live TV a number opens its channel's category with its card focused,
// in the player it tunes within the whole account and takes that category as the list, 0 goes
// back to the channel before (also from a later player), and a missing or locked number only
// says "No channel N".
#include "app/AppContainer.h"
#include "core/router/Router.h"
#include "data/repositories/ContentRepository.h"
#include "state/local/ActiveSourceNotifier.h"
#include "state/local/ParentalControlNotifier.h"
#include "support/DemoServerProcess.h"
#include "support/DemoSignIn.h"
#include "support/KeyboardKeys.h"
#include "support/RealAppWindow.h"
#include "support/TestFutures.h"

#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

Q_IMPORT_QML_PLUGIN(TelvoraPlugin)

class TestChannelNumbersE2e : public QObject {
    Q_OBJECT

private:
    DemoServerProcess m_demo;
    QTemporaryDir m_home;
    RealAppWindow m_app;
    std::vector<LiveChannel> m_whole;

    // The digits of a number as keys of the main row.
    static QStringList digitKeys(int number)
    {
        QStringList keys;
        const QString digits = QString::number(number);
        for (qsizetype i = 0; i < digits.size(); ++i)
            keys << QString(digits[i]);
        return keys;
    }

    // A remote's key as Qt delivers it (no keyboard key types it).
    void remoteKey(int key) const
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QCoreApplication::sendEvent(m_app.window(), &press);
        QCoreApplication::sendEvent(m_app.window(), &release);
    }

    const LiveChannel *channelNumbered(int number) const
    {
        for (const LiveChannel &c : m_whole) {
            if (c.number == number)
                return &c;
        }
        return nullptr;
    }

    int countIn(const QString &categoryId) const
    {
        return int(std::count_if(m_whole.begin(), m_whole.end(),
                                 [&](const LiveChannel &c) { return c.categoryId == categoryId; }));
    }

    QString message() const
    {
        QQuickItem *host = m_app.findVisibleItem(QStringLiteral("transientMessageHost"));
        return host && host->property("showing").toBool() ? host->property("currentText").toString() : QString();
    }

    QObject *session() const
    {
        QQuickItem *player = m_app.currentPage(QStringLiteral("playerScreen"));
        return player ? player->property("session").value<QObject *>() : nullptr;
    }

    // The stream id of the Live TV card with focus, empty when no card has it.
    QString focusedCard() const
    {
        QQuickItem *grid = m_app.findVisibleItem(QStringLiteral("channelGrid"));
        QQuickItem *list = m_app.findVisibleItem(QStringLiteral("channelList"));
        if (!grid || !list || !grid->hasActiveFocus())
            return {};
        QObject *channels = list->property("channels").value<QObject *>();
        QVariantMap row;
        QMetaObject::invokeMethod(channels, "get", Q_RETURN_ARG(QVariantMap, row),
                                  Q_ARG(int, grid->property("currentIndex").toInt()));
        return row.value(QStringLiteral("streamId")).toString();
    }


private Q_SLOTS:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_demo.start(QStringLiteral(TELVORA_SOURCE_DIR), QStringLiteral(TELVORA_DEMO_CACHE_DIR), &error),
                 qPrintable(error));
        QVERIFY2(m_demo.waitForMedia(&error), qPrintable(error));
        QVERIFY(m_home.isValid());
        QVERIFY2(m_app.start(m_home.path(), QStringLiteral("TelvoraNumbersE2e"), &error), qPrintable(error));
        QVERIFY2(signInToDemoPanel(m_app.container(), m_demo, &error), qPrintable(error));
        ActiveSourceNotifier &active = m_app.container().activeSource();
        const auto whole = outcome(m_app.container().contentRepository().getLiveChannels(*active.current()));
        QVERIFY(whole && whole->size() > 30);
        m_whole = *whole;
    }

    void aNumberOnLiveTvFocusesItsCard()
    {
        Router &router = m_app.container().router();
        const auto liveShown = [&] {
            if (router.location() != QLatin1String("/live"))
                router.go(QStringLiteral("/live"));
            return m_app.findVisibleItem(QStringLiteral("liveTvScreen")) != nullptr
                   && m_app.findVisibleItem(QStringLiteral("channelGrid")) != nullptr;
        };
        QTRY_VERIFY_WITH_TIMEOUT(liveShown(), 30000);
        QQuickItem *screen = m_app.findVisibleItem(QStringLiteral("liveTvScreen"));
        QTRY_VERIFY_WITH_TIMEOUT(QMetaObject::invokeMethod(screen, "takeFocusFromShell"), 10000);

        // 101 is the 21st channel, in a category that is not the first one shown.
        const LiveChannel *target = channelNumbered(101);
        QVERIFY(target);
        QVERIFY(pressKeys(digitKeys(101).mid(0, 2)));
        QQuickItem *box = m_app.findVisibleItem(QStringLiteral("liveTvNumberBox"));
        QVERIFY(box);
        QCOMPARE(box->property("text").toString(), QStringLiteral("10_"));
        QVERIFY(pressKeys({QStringLiteral("1")}));
        // The wait ends the number by itself.
        QTRY_COMPARE_WITH_TIMEOUT(focusedCard(), target->streamId, 15000);
        QCOMPARE(screen->property("selectedId").toString(), target->categoryId);
        QVERIFY(!m_app.findVisibleItem(QStringLiteral("liveTvNumberBox")));

        // A gap in the numbers: a message, and the focus stays.
        QVERIFY(pressKeys({QStringLiteral("8"), QStringLiteral("Return")}));
        QTRY_COMPARE_WITH_TIMEOUT(message(), QStringLiteral("No channel 8"), 5000);
        QCOMPARE(focusedCard(), target->streamId);
        QCOMPARE(router.path(), QStringLiteral("/live"));

        // Back drops a number without leaving Live TV.
        QVERIFY(pressKeys({QStringLiteral("5"), QStringLiteral("Escape")}));
        QTRY_VERIFY_WITH_TIMEOUT(!m_app.findVisibleItem(QStringLiteral("liveTvNumberBox")), 5000);
        QCOMPARE(router.path(), QStringLiteral("/live"));
        QCOMPARE(focusedCard(), target->streamId);
    }

    void aNumberInThePlayerAndThePreviousChannel()
    {
        Router &router = m_app.container().router();
        const LiveChannel *first = channelNumbered(101);
        QVERIFY(first);
        QCOMPARE(focusedCard(), first->streamId);
        QVERIFY(pressKeys({QStringLiteral("Return")}));
        QTRY_VERIFY_WITH_TIMEOUT(session(), 15000);
        QCOMPARE(router.path(), QStringLiteral("/player/live"));
        QTRY_COMPARE_WITH_TIMEOUT(session()->property("channelNumber").toInt(), 101, 10000);

        // A channel of another category, by number: that category becomes the list.
        const LiveChannel *other = nullptr;
        for (const LiveChannel &c : m_whole) {
            if (c.categoryId != first->categoryId && c.number > 100 && channelNumbered(c.number) == &c) {
                other = &c;
                break;
            }
        }
        QVERIFY(other);
        // With the controls up, play/pause has focus once the picture runs.
        QTRY_VERIFY_WITH_TIMEOUT(m_app.findVisibleItem(QStringLiteral("playerPlayPauseButton"))
                                     && m_app.findVisibleItem(QStringLiteral("playerPlayPauseButton"))->hasActiveFocus(),
                                 15000);
        QVERIFY(pressKeys(digitKeys(other->number)));
        QQuickItem *box = m_app.findVisibleItem(QStringLiteral("playerNumberBox"));
        QVERIFY(box);
        QCOMPARE(box->property("text").toString(), QString::number(other->number) + QLatin1Char('_'));
        QVERIFY(session()->property("controlsVisible").toBool());
        QVERIFY(pressKeys({QStringLiteral("Return")}));
        // Enter ends the number at once (the focused play/pause button does not take it).
        QVERIFY(!m_app.findVisibleItem(QStringLiteral("playerNumberBox")));
        QTRY_COMPARE_WITH_TIMEOUT(session()->property("channelNumber").toInt(), other->number, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(session()->property("playing").toBool(), 10000);
        QCOMPARE(session()->property("currentCategoryId").toString(), other->categoryId);
        QCOMPARE(session()->property("channelCount").toInt(), countIn(other->categoryId));
        QVERIFY(session()->property("hasPreviousChannel").toBool());

        // 0 goes back and forth between the last two.
        QVERIFY(pressKeys({QStringLiteral("0")}));
        QTRY_COMPARE_WITH_TIMEOUT(session()->property("channelNumber").toInt(), 101, 10000);
        QCOMPARE(session()->property("currentCategoryId").toString(), first->categoryId);
        QVERIFY(pressKeys({QStringLiteral("0")}));
        QTRY_COMPARE_WITH_TIMEOUT(session()->property("channelNumber").toInt(), other->number, 10000);

        // No such number: a message, the channel plays on.
        QVERIFY(pressKeys({QStringLiteral("9"), QStringLiteral("9"), QStringLiteral("9"), QStringLiteral("Return")}));
        QTRY_COMPARE_WITH_TIMEOUT(message(), QStringLiteral("No channel 999"), 5000);
        QCOMPARE(session()->property("channelNumber").toInt(), other->number);

        // Leaving the player by a remote's Exit key lands on the card of the channel played last;
        // opening it again, the one before is still known.
        remoteKey(Qt::Key_Exit);
        QTRY_COMPARE_WITH_TIMEOUT(router.path(), QStringLiteral("/live"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(focusedCard(), other->streamId, 10000);
        QVERIFY(pressKeys({QStringLiteral("Return")}));
        QTRY_VERIFY_WITH_TIMEOUT(session() && session()->property("channelNumber").toInt() == other->number, 15000);
        QVERIFY(session()->property("hasPreviousChannel").toBool());
        QVERIFY(pressKeys({QStringLiteral("0")}));
        QTRY_COMPARE_WITH_TIMEOUT(session()->property("channelNumber").toInt(), 101, 10000);
    }

    // The Guide key of a remote in the live player: the guide of the playing channel's category.
    void theGuideKeyFromThePlayer()
    {
        QObject *playing = session();
        QVERIFY(playing);
        const QString category = playing->property("currentCategoryId").toString();
        remoteKey(Qt::Key_Guide);
        Router &router = m_app.container().router();
        QTRY_COMPARE_WITH_TIMEOUT(router.path(), QStringLiteral("/live"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(m_app.findVisibleItem(QStringLiteral("guideView")), 10000);
        QQuickItem *screen = m_app.findVisibleItem(QStringLiteral("liveTvScreen"));
        QCOMPARE(screen->property("selectedId").toString(), category);
        QTRY_VERIFY_WITH_TIMEOUT(m_app.findVisibleItem(QStringLiteral("guideView"))->hasActiveFocus(), 5000);

        // A number typed in the guide focuses its row, in its own category.
        const LiveChannel *first = channelNumbered(101);
        QVERIFY(first);
        QVERIFY(pressKeys(digitKeys(101) << QStringLiteral("Return")));
        QTRY_COMPARE_WITH_TIMEOUT(screen->property("selectedId").toString(), first->categoryId, 5000);
        QQuickItem *guide = m_app.findVisibleItem(QStringLiteral("guideView"));
        QObject *rows = guide->property("channels").value<QObject *>();
        QVariantMap row;
        QTRY_VERIFY_WITH_TIMEOUT((QMetaObject::invokeMethod(rows, "get", Q_RETURN_ARG(QVariantMap, row),
                                                            Q_ARG(int, guide->property("focusRow").toInt())),
                                  row.value(QStringLiteral("streamId")).toString() == first->streamId),
                                 10000);
        QVERIFY(guide->hasActiveFocus());

        // Back to the player on 101 for what follows.
        QVERIFY(pressKeys({QStringLiteral("Return")}));
        QTRY_VERIFY_WITH_TIMEOUT(session() && session()->property("channelNumber").toInt() == 101, 15000);
    }

    // A channel in a locked category cannot be reached by number.
    void aLockedCategoryIsNotReachedByNumber()
    {
        QVERIFY(session());
        const int playing = session()->property("channelNumber").toInt();
        const LiveChannel *seven = channelNumbered(7);
        QVERIFY(seven);
        QVERIFY(seven->categoryId != session()->property("currentCategoryId").toString());
        ParentalControlNotifier &parental = m_app.container().parentalControl();
        QVERIFY(awaitFinished(parental.setPin(QStringLiteral("1234"))));
        QCOMPARE(parental.setLockedCategoryIds({seven->categoryId}), QString());
        QVERIFY(pressKeys({QStringLiteral("7"), QStringLiteral("Return")}));
        QTRY_COMPARE_WITH_TIMEOUT(message(), QStringLiteral("No channel 7"), 5000);
        QCOMPARE(session()->property("channelNumber").toInt(), playing);
        // Unlocked, the same number tunes.
        QCOMPARE(parental.setLockedCategoryIds({}), QString());
        QVERIFY(pressKeys({QStringLiteral("7"), QStringLiteral("Return")}));
        QTRY_COMPARE_WITH_TIMEOUT(session()->property("channelNumber").toInt(), 7, 10000);
    }
};

QTEST_MAIN(TestChannelNumbersE2e)
#include "tst_channel_numbers_e2e.moc"
