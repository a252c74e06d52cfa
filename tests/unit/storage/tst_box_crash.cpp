#include "data/services/box/Box.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

// A writer killed at random moments never leaves a box that fails to open or that lost a write
// it had acknowledged: every reopen holds a prefix of the written frames, at least up to the
// last acknowledged write.
class TestBoxCrash : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void killedWriterLeavesAPrefixOfItsWrites()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QRandomGenerator random(20261215);
        qint64 previousCount = 0;
        int compactionsSeen = 0;
        for (int round = 0; round < 40; ++round) {
            QProcess writer;
            writer.setProgram(QStringLiteral(BOX_CRASH_WRITER));
            writer.setArguments({dir.path()});
            writer.start();
            QVERIFY2(writer.waitForStarted(), qPrintable(writer.errorString()));
            QVERIFY(writer.waitForReadyRead(10000));
            QTest::qWait(int(random.bounded(1, 60)));
            ::kill(pid_t(writer.processId()), SIGKILL);
            QVERIFY(writer.waitForFinished(10000));

            qint64 lastAck = 0;
            const QList<QByteArray> lines = writer.readAllStandardOutput().split('\n');
            for (const QByteArray &line : lines) {
                if (line.startsWith("ack "))
                    lastAck = line.mid(4).toLongLong();
            }
            QVERIFY(lastAck > 0);

            std::unique_ptr<box::Box> b;
            try {
                b = box::Box::open(dir.path(), QStringLiteral("crash_box"));
            } catch (const box::BoxException &e) {
                QFAIL(qPrintable(QStringLiteral("round %1: reopen failed: %2").arg(round).arg(e.message())));
            }
            const qint64 count = b->get(QStringLiteral("count")).toLongLong();
            QVERIFY2(count >= lastAck && count <= lastAck + 1,
                     qPrintable(QStringLiteral("round %1: count %2, last ack %3").arg(round).arg(count).arg(lastAck)));
            QVERIFY(count >= previousCount);
            // A write appends its frames in order (item, hot, count); a kill inside it keeps a
            // prefix of those frames, so the next write's item and hot may already be there.
            const QString hot = b->get(QStringLiteral("hot")).toString();
            const bool nextStarted = b->contains(QStringLiteral("item%1").arg(count));
            const bool nextHot = hot == QStringLiteral("value %1").arg(count + 1);
            QVERIFY2(hot == QStringLiteral("value %1").arg(count) || (nextHot && nextStarted),
                     qPrintable(QStringLiteral("round %1: count %2, hot %3").arg(round).arg(count).arg(hot)));
            QCOMPARE(b->size(), count + 2 + (nextStarted ? 1 : 0));
            for (qint64 i = 0; i < count; ++i)
                QCOMPARE(b->get(QStringLiteral("item%1").arg(i)), QVariant(i));
            if (b->deadEntries() < 2 * (count - previousCount))
                ++compactionsSeen;
            previousCount = count;
        }
        // The writer compacts often; make sure kills landed while that was going on too.
        QVERIFY(compactionsSeen > 0);
    }
};

QTEST_GUILESS_MAIN(TestBoxCrash)
#include "tst_box_crash.moc"
