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
    // A power cut cannot be staged here, so the order of what reaches the disk is checked
    // instead: the compacted file is synced before the rename makes it the box, and the folder
    // right after, or a crash can bring back a renamed but empty box.
    void compactionSyncsTheNewFileBeforeItsRenameAndTheFolderAfter()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString folder = QFileInfo(dir.path()).canonicalFilePath();
        const QString log = dir.filePath(QStringLiteral("sync.log"));
        QProcess writer;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(SYNC_RECORDER));
        env.insert(QStringLiteral("SYNC_RECORD_FILE"), log);
        writer.setProcessEnvironment(env);
        // 40 writes of three keys, two of them overwritten each time: one compaction at least.
        writer.start(QStringLiteral(BOX_CRASH_WRITER), {folder, QStringLiteral("40")});
        QVERIFY2(writer.waitForFinished(30000), qPrintable(writer.errorString()));
        QCOMPARE(writer.exitCode(), 0);

        QFile file(log);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QStringList calls;
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (line.contains(QFile::encodeName(folder)))
                calls << QString::fromLocal8Bit(line);
        }
        const QString box = folder + QLatin1Char('/') + box::Box::boxFileName(QStringLiteral("crash_box"));
        const QString temp = folder + QLatin1Char('/') + box::Box::compactionFileName(QStringLiteral("crash_box"));
        const QString rename = QStringLiteral("rename %1 %2").arg(temp, box);
        QVERIFY2(calls.contains(rename), qPrintable(calls.join(QLatin1Char('\n'))));
        for (qsizetype i = 0; i < calls.size(); ++i) {
            if (calls[i] != rename)
                continue;
            QVERIFY2(i > 0 && calls[i - 1] == QStringLiteral("fsync ") + temp, qPrintable(calls.join(QLatin1Char('\n'))));
            QVERIFY2(i + 1 < calls.size() && calls[i + 1] == QStringLiteral("fsync ") + folder,
                     qPrintable(calls.join(QLatin1Char('\n'))));
        }

        // The byte format is unchanged: the compacted box reads back whole.
        const auto b = box::Box::open(folder, QStringLiteral("crash_box"));
        QCOMPARE(b->get(QStringLiteral("count")).toLongLong(), qint64(40));
        QCOMPARE(b->get(QStringLiteral("hot")), QVariant(QStringLiteral("value 40")));
        QCOMPARE(b->size(), qsizetype(42));
    }
};

QTEST_GUILESS_MAIN(TestBoxCrash)
#include "tst_box_crash.moc"
