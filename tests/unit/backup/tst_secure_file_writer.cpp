/*
 * Checks on a real file system that SecureFileWriter::write replaces a file whole, leaves it with
 * mode 0600 and throws without harming the old content when it cannot finish. The tests share one
 * temporary folder, so after the first one the search for leftovers is narrowed to names
 * containing the target's. The process-wide settings changed here, umask and the file-size limit,
 * are put back before the results are checked, because a failing QVERIFY or QCOMPARE returns at
 * once.
 */
#include "core/utils/SecureFileWriter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// A file that cannot be opened reads as empty, so callers compare with content that is not empty.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed stat gives 0, which cannot pass for the expected 0600.
mode_t modeOf(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    // The mask drops the file type bits: 0100600 becomes 0600.
    return st.st_mode & 07777;
}

// Everything in `dir` but the expected file: no temporary file may be left behind.
QStringList strayFiles(const QString &dir, const QString &expected)
{
    // Without QDir::Hidden, a temporary file whose name starts with a dot would go unnoticed.
    QStringList names = QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System);
    names.removeAll(expected);
    return names;
}

} // namespace

class TestSecureFileWriter : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

private slots:
    void newFileIsOwnerOnly()
    {
        const mode_t previous = ::umask(0); // the most permissive umask must not matter
        const QString path = m_dir.filePath(QStringLiteral("new.json"));
        const QByteArray bytes = "{\n  \"password\": \"s3cret\"\n}";
        SecureFileWriter::write(path, bytes);
        ::umask(previous);

        QCOMPARE(readAll(path), bytes);
        QCOMPARE(modeOf(path), mode_t(0600));
        QCOMPARE(strayFiles(m_dir.path(), QStringLiteral("new.json")), QStringList());
    }

    void existingFileIsReplacedWholeAndMadePrivate()
    {
        const QString path = m_dir.filePath(QStringLiteral("existing.json"));
        {
            // The inner block closes the file, so all 10000 bytes are on disk before the mode is
            // changed and the writer runs.
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write(QByteArray(10000, 'o')); // longer than the new content
        }
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0644) == 0);
        // A reader holding the old file open keeps seeing the old content: the new one is a
        // different file swapped in by rename, never the old one rewritten in place.
        QFile reader(path);
        QVERIFY(reader.open(QIODevice::ReadOnly));

        SecureFileWriter::write(path, QByteArrayLiteral("new"));

        QCOMPARE(readAll(path), QByteArrayLiteral("new"));
        QCOMPARE(modeOf(path), mode_t(0600));
        QCOMPARE(reader.readAll(), QByteArray(10000, 'o'));
        QCOMPARE(strayFiles(m_dir.path(), QStringLiteral("existing.json")).filter(QStringLiteral("existing")),
                 QStringList());
    }

    void failedWriteKeepsTheOldFile()
    {
        const QString path = m_dir.filePath(QStringLiteral("kept.json"));
        SecureFileWriter::write(path, QByteArrayLiteral("old content"));

        // A file-size limit makes the write fail half-way (as a full disk would).
        std::signal(SIGXFSZ, SIG_IGN);
        // With SIGXFSZ ignored, a write past the limit fails with an error; by default the signal
        // would end the whole test process.
        rlimit saved {};
        QVERIFY(::getrlimit(RLIMIT_FSIZE, &saved) == 0);
        rlimit small = saved;
        // Only the soft limit goes down, so the process may raise it again afterwards. The 65536
        // bytes written below cannot fit in 4096.
        small.rlim_cur = 4096;
        QVERIFY(::setrlimit(RLIMIT_FSIZE, &small) == 0);
        // The outcome is only noted here and checked after the limit is restored; otherwise a
        // failed check would leave the later tests under it.
        bool threw = false;
        QString message;
        try {
            SecureFileWriter::write(path, QByteArray(64 * 1024, 'x'));
        } catch (const SecureFileWriteException &e) {
            threw = true;
            message = e.message();
        }
        QVERIFY(::setrlimit(RLIMIT_FSIZE, &saved) == 0);

        QVERIFY(threw);
        QVERIFY2(message.contains(QStringLiteral("kept.json")), qPrintable(message));
        QCOMPARE(readAll(path), QByteArrayLiteral("old content"));
        QCOMPARE(strayFiles(m_dir.path(), QStringLiteral("kept.json")).filter(QStringLiteral("kept")), QStringList());
    }

    void missingFolderFails()
    {
        const QString path = m_dir.filePath(QStringLiteral("no-such-folder/backup.json"));
        QVERIFY_THROWS_EXCEPTION(SecureFileWriteException, SecureFileWriter::write(path, QByteArrayLiteral("x")));
        QVERIFY(!QFile::exists(path));
    }
};

QTEST_GUILESS_MAIN(TestSecureFileWriter)
#include "tst_secure_file_writer.moc"
