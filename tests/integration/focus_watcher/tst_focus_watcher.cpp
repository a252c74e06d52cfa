/*
 * Runs one QML scene in a real window and checks what FocusWatcher says about the item that holds
 * focus there. The scene is loaded once and shared, so each case opens or shows what it needs,
 * forces focus, and leaves cleanup to close it again. One test asks for a verdict directly, row by
 * row; the other lets a live watcher run on the event loop and counts its reports.
 */
#include "support/FocusWatcher.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtTest>

#include <memory>

namespace {

// Two pages in a StackView (the second on top), a modal popup and an item that marks itself a
// modal layer, all closed or hidden until a case opens them.
const char *kScene = R"(
import QtQuick
import QtQuick.Controls.Basic
Window {
    width: 640; height: 480; visible: true
    property alias stack: stack
    property alias popup: popup
    StackView {
        id: stack
        anchors.fill: parent
        initialItem: Item { objectName: "lowerPage"
            Rectangle { objectName: "lowerButton"; width: 40; height: 40; activeFocusOnTab: true } }
        Component.onCompleted: stack.push(topPage, {}, StackView.Immediate)
    }
    Component {
        id: topPage
        Item { objectName: "topPage"
            Rectangle { objectName: "topButton"; width: 40; height: 40; activeFocusOnTab: true }
            Rectangle { objectName: "hiddenButton"; visible: false; width: 40; height: 40 }
            Item { objectName: "fadedRow"; opacity: 0
                Rectangle { objectName: "fadedButton"; width: 40; height: 40 } }
        }
    }
    Item { objectName: "plain"; anchors.fill: parent
        Rectangle { objectName: "plainButton"; width: 40; height: 40 } }
    Rectangle { objectName: "errorLayer"; visible: false; anchors.fill: parent
        readonly property bool modalLayer: true
        Rectangle { objectName: "layerButton"; width: 40; height: 40 } }
    Popup { id: popup; objectName: "sheet"; modal: true; width: 200; height: 200
        Rectangle { objectName: "sheetRow"; width: 40; height: 40 } }
}
)";

} // namespace

class TestFocusWatcher : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    // Owned by the engine as its root object, so it is valid only while m_engine lives.
    QQuickWindow *m_window = nullptr;

    // Walks the visual tree breadth first from the content item and returns the first match, or
    // null. Visibility is not checked, so hidden items are found too. A popup is not an item, so
    // "sheet" can't be found this way.
    QQuickItem *item(const QString &name) const
    {
        QList<QQuickItem *> pending{m_window->contentItem()};
        while (!pending.isEmpty()) {
            QQuickItem *at = pending.takeFirst();
            if (at->objectName() == name)
                return at;
            pending.append(at->childItems());
        }
        return nullptr;
    }

    QObject *popup() const { return m_window->property("popup").value<QObject *>(); }

private Q_SLOTS:
    void initTestCase()
    {
        // The style has to be chosen before any QML that uses Controls is loaded.
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        m_engine = std::make_unique<QQmlApplicationEngine>();
        m_engine->loadData(kScene);
        QVERIFY(!m_engine->rootObjects().isEmpty());
        m_window = qobject_cast<QQuickWindow *>(m_engine->rootObjects().constFirst());
        QVERIFY(m_window && QTest::qWaitForWindowExposed(m_window));
    }

    // Runs after each data row as well as each test, so a row that stops at a failed check still
    // leaves the next one a closed popup, a hidden layer and a hidden lower page.
    void cleanup()
    {
        QMetaObject::invokeMethod(popup(), "close");
        // Closing may run on past the call, so this polls until the popup is really gone.
        QTRY_VERIFY(!popup()->property("visible").toBool());
        item(QStringLiteral("errorLayer"))->setVisible(false);
        item(QStringLiteral("lowerPage"))->setVisible(false);
    }

    void judgesWhereFocusRests_data()
    {
        QTest::addColumn<QString>("focusOn");
        QTest::addColumn<QString>("open"); // "popup", "layer" or nothing
        QTest::addColumn<QString>("problem"); // a part of the message; empty: no fault

        QTest::newRow("shown, on the top page") << "topButton" << "" << "";
        QTest::newRow("hidden") << "hiddenButton" << "" << "is not visible";
        // The button itself is visible with full opacity; the fault lies in its parent, so the
        // check has to look at the ancestors.
        QTest::newRow("transparent row above it") << "fadedButton" << "" << "'fadedRow' above it has zero opacity";
        QTest::newRow("on the page under the top") << "lowerButton" << "" << "page 'lowerPage' is not the top page";
        // Same target as the first row, which passes; only the open popup makes the difference.
        QTest::newRow("under an open modal popup") << "topButton" << "popup" << "under the open modal layer 'sheet'";
        QTest::newRow("inside the open modal popup") << "sheetRow" << "popup" << "";
        QTest::newRow("under a layer item") << "plainButton" << "layer" << "under the open modal layer 'errorLayer'";
        QTest::newRow("inside the layer item") << "layerButton" << "layer" << "";
    }

    void judgesWhereFocusRests()
    {
        QFETCH(QString, focusOn);
        QFETCH(QString, open);
        QFETCH(QString, problem);
        if (open == QLatin1String("popup")) {
            QMetaObject::invokeMethod(popup(), "open");
            QTRY_VERIFY(popup()->property("opened").toBool());
        } else if (open == QLatin1String("layer")) {
            item(QStringLiteral("errorLayer"))->setVisible(true);
        }
        // Looked up after the popup opens, because the popup's content joins the window's item
        // tree only when it is shown.
        QQuickItem *target = item(focusOn);
        QVERIFY2(target, qPrintable(focusOn));
        // A hidden item refuses focus: it gets it first and hides after.
        if (focusOn == QLatin1String("hiddenButton"))
            target->setVisible(true);
        // The page under the top one, still shown (as while a page animation runs).
        if (focusOn == QLatin1String("lowerButton"))
            item(QStringLiteral("lowerPage"))->setVisible(true);
        target->forceActiveFocus();
        // Without this, a refused focus change would have the verdict below judge some other item.
        QCOMPARE(m_window->activeFocusItem(), target);
        if (focusOn == QLatin1String("hiddenButton"))
            target->setVisible(false);
        const QString found = FocusWatcher::settledProblem(m_window);
        if (problem.isEmpty()) {
            QCOMPARE(found, QString());
        } else {
            QVERIFY2(found.contains(problem), qPrintable(found));
            QVERIFY2(FocusWatcher::describe(target).contains(QLatin1Char('\'') + focusOn + QLatin1Char('\'')),
                     qPrintable(FocusWatcher::describe(target)));
        }
    }

    // A hand-off that passes through a hidden item for a moment is no fault; one that stays
    // there is reported once, naming the item and its page.
    void reportsOnlyWhatStays()
    {
        // Declared before the watcher, so it is destroyed after it: the callback holds a reference
        // to this list.
        QStringList reported;
        FocusWatcher watcher([&reported](const QString &message) { reported.append(message); });
        watcher.watch(m_window);
        QQuickItem *top = item(QStringLiteral("topButton"));
        QQuickItem *hidden = item(QStringLiteral("hiddenButton"));
        top->forceActiveFocus();
        for (int i = 0; i < 5; ++i) {
            hidden->setVisible(true);
            hidden->forceActiveFocus();
            hidden->setVisible(false);
            // Queued, so the hidden item still holds focus when control returns to the event loop;
            // the wait below then delivers the call that moves focus back to the top button.
            QMetaObject::invokeMethod(top, [top] { top->forceActiveFocus(); }, Qt::QueuedConnection);
            QTest::qWait(60);
        }
        // Leaves time for a late report from any of the five hand-offs before the list is checked.
        QTest::qWait(1200);
        QVERIFY2(reported.isEmpty(), qPrintable(reported.join(QLatin1Char('\n'))));

        hidden->setVisible(true);
        hidden->forceActiveFocus();
        hidden->setVisible(false);
        QTRY_COMPARE_WITH_TIMEOUT(reported.size(), 1, 10000);
        QVERIFY2(reported.constFirst().contains(QStringLiteral("'hiddenButton' on page 'topPage'")),
                 qPrintable(reported.constFirst()));
        // Focus still rests on the hidden item here, so a watcher that repeated itself would push
        // the count past 1.
        QTest::qWait(1200);
        QCOMPARE(reported.size(), 1);
        top->forceActiveFocus();
    }
};

QTEST_MAIN(TestFocusWatcher)
#include "tst_focus_watcher.moc"
