/*
 * Starts one private dbus-daemon for the whole run and launches the probe as a separate process
 * for each case, because the bus it talks to is chosen by its environment. initTestCase leaves the
 * daemon's address in m_busAddress, and the two cases that need a live bus hand it to runProbe,
 * which turns the probe's exit code and printed lines into a ProbeResult. Qt Test runs the slots
 * in the order declared, so the case that needs a bus without a secret service comes before the
 * one that puts a silent service on it.
 */
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

// A keyring that is missing or hangs must fail with a clear error, and never fall back to
// anything else. Each case runs the probe in a D-Bus session of its own: none at all, a private
// bus with no Secret Service on it, and one whose Secret Service never answers.
namespace {

// %1 becomes the temporary directory, where the daemon creates its socket under a name of its own
// choosing; the address is therefore known only once the daemon prints it. The policy lets a
// client own any name, which the silent service needs.
const char kBusConfig[] =
    "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
    " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
    "<busconfig>\n"
    "  <type>session</type>\n"
    "  <listen>unix:dir=%1</listen>\n"
    "  <auth>EXTERNAL</auth>\n"
    "  <policy context=\"default\">\n"
    "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
    "    <allow eavesdrop=\"true\"/>\n"
    "    <allow own=\"*\"/>\n"
    "  </policy>\n"
    "</busconfig>\n";

} // namespace

class TestKeyringUnavailable : public QObject {
    Q_OBJECT

private:
    // Declared before m_bus and so destroyed after it: a daemon still running is killed before its
    // directory is removed.
    QTemporaryDir m_dir;
    QProcess m_bus;
    QString m_busAddress;

    // The -1 defaults differ from the probe's own exit codes 0, 1 and 2, so a probe that never
    // finished cannot pass for one that did.
    struct ProbeResult {
        int exitCode = -1;
        QString line;
        qint64 elapsedMs = -1;
    };

    ProbeResult runProbe(const QString &busAddress, int timeoutMs)
    {
        QProcess probe;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
        probe.setProcessEnvironment(env);
        probe.start(QStringLiteral(KEYRING_PROBE), {QString::number(timeoutMs)});
        ProbeResult result;
        // Waits longer than the probe's own guard of timeoutMs + 20000. With 500 the probe gives
        // up at 20500 ms and this wait at 60500, so a hang normally comes back as "HUNG" with exit
        // code 2 and not as the defaults.
        if (!probe.waitForFinished(timeoutMs + 60000)) {
            probe.kill();
            probe.waitForFinished();
            return result;
        }
        const QStringList lines = QString::fromUtf8(probe.readAllStandardOutput()).split(QLatin1Char('\n'));
        result.exitCode = probe.exitCode();
        result.line = lines.value(0);
        for (const QString &line : lines) {
            if (line.startsWith(QLatin1String("ELAPSED ")))
                result.elapsedMs = line.mid(8).toLongLong();
        }
        return result;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // A bus with no service files, so nothing can be started on demand.
        QFile config(m_dir.filePath(QStringLiteral("bus.conf")));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write(QString::fromLatin1(kBusConfig).arg(m_dir.path()).toUtf8());
        config.close();

        // --nofork keeps the daemon the direct child that cleanupTestCase terminates;
        // --print-address=1 sends the address to standard output, where it is read below.
        m_bus.start(QStringLiteral("dbus-daemon"),
                    {QStringLiteral("--config-file=") + config.fileName(), QStringLiteral("--nofork"),
                     QStringLiteral("--print-address=1")});
        QVERIFY2(m_bus.waitForStarted(), "dbus-daemon is needed (package dbus)");
        QTRY_VERIFY_WITH_TIMEOUT(m_bus.canReadLine(), 10000);
        m_busAddress = QString::fromUtf8(m_bus.readLine()).trimmed();
        QVERIFY(m_busAddress.startsWith(QLatin1String("unix:")));
    }

    void cleanupTestCase()
    {
        m_bus.terminate();
        m_bus.waitForFinished();
    }

    void noSessionBus()
    {
        const ProbeResult r = runProbe(QStringLiteral("unix:path=") + m_dir.filePath(QStringLiteral("no-bus")), 20000);
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.line.startsWith(QLatin1String("ERROR: The system keyring is not available: ")), qPrintable(r.line));
        // A failure of its own, reported at once: not the time-out.
        QVERIFY2(!r.line.contains(QLatin1String("did not answer")), qPrintable(r.line));
    }

    void noSecretServiceOnTheBus()
    {
        const ProbeResult r = runProbe(m_busAddress, 20000);
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.line.startsWith(QLatin1String("ERROR: The system keyring is not available: ")), qPrintable(r.line));
        QVERIFY2(r.line.contains(QLatin1String("org.freedesktop.secrets")), qPrintable(r.line));
    }

    void secretServiceThatNeverAnswers()
    {
        QProcess silent;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_busAddress);
        silent.setProcessEnvironment(env);
        silent.start(QStringLiteral(SILENT_SECRET_SERVICE));
        QVERIFY(silent.waitForStarted());
        // The probe must not start before the name is owned, or it would meet the previous case's
        // error instead of a time-out.
        QTRY_VERIFY_WITH_TIMEOUT(silent.canReadLine(), 10000);
        QCOMPARE(QString::fromUtf8(silent.readLine()).trimmed(), QStringLiteral("READY"));

        const ProbeResult r = runProbe(m_busAddress, 500);
        silent.kill();
        silent.waitForFinished();

        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.line, QStringLiteral("ERROR: The system keyring is not available: it did not answer within "
                                        "0.5 seconds; it may be locked."));
        // Shows that the error came from waiting and not from an early failure. A missing ELAPSED
        // line leaves -1 and fails here too.
        QVERIFY2(r.elapsedMs >= 490, qPrintable(QString::number(r.elapsedMs)));
    }
};

QTEST_GUILESS_MAIN(TestKeyringUnavailable)
#include "tst_keyring_unavailable.moc"
