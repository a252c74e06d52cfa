/*
 * Stores account list replies through KeptCatalogue in a temporary folder and checks what comes
 * back: the same bytes, charset and time, or nothing when the settings fingerprint differs or the
 * file on disk is damaged. A case builds its own KeptCatalogue over root(), calls keep() or
 * keepPending(), then asks read() or looks at the files directly. Replies are made by hand with
 * fixed fetch times, so no server or clock takes part. The folder is the one state the cases
 * share, and cleanup() deletes it after each of them, so none depends on another's files.
 */
#include "data/repositories/KeptCatalogue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

Q_DECLARE_METATYPE(BodyCharset)

namespace {

const QString kAccount = QStringLiteral("account-1");
const QByteArray kFingerprint = QByteArrayLiteral("settings-A");

// A list reply as panels send it: repetitive JSON that compresses well.
QByteArray bigReply(int items)
{
    QByteArray json = "[";
    for (int i = 0; i < items; ++i) {
        if (i)
            json += ',';
        json += R"({"stream_id":")" + QByteArray::number(i) + R"(","name":"Movie )" + QByteArray::number(i)
                + R"(","category_id":"7","stream_icon":"http://img.example/)" + QByteArray::number(i) + R"(.jpg"})";
    }
    return json + "]";
}

// Bytes that do not compress: a keyed walk through all byte values.
QByteArray noise(int size)
{
    QByteArray out(size, Qt::Uninitialized);
    // The seed is fixed, so each run gets the same bytes. It must not be zero: shifting and xoring
    // zero gives zero again, and the whole array would be one repeated byte that compresses very
    // well.
    quint32 x = 2463534242u;
    for (char &c : out) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = char(x);
    }
    return out;
}

using Mutation = std::function<void(QByteArray &)>;

} // namespace

// QTest carries column values in a QVariant, which needs the type declared. This stands below the
// unnamed namespace because the macro needs global scope, and above the class because
// addColumn<Mutation>() uses it.
Q_DECLARE_METATYPE(Mutation)

class TestKeptCatalogue : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // A folder below the temporary one, not made by the test: KeptCatalogue creates it, which lets
    // filesArePrivate() check the rights it gets, and cleanup() can delete it while m_dir stays.
    QString root() const { return m_dir.path() + QStringLiteral("/catalogues"); }

private Q_SLOTS:
    // QtTest calls this after each data row as well, also when the row failed, so a file kept by
    // one row is not found by the next.
    void cleanup() { QDir(root()).removeRecursively(); }

    void roundTrip_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<BodyCharset>("charset");
        QTest::addColumn<bool>("shrinks");
        QTest::newRow("big JSON list: stored compressed") << bigReply(5000) << BodyCharset::Utf8 << true;
        QTest::newRow("bytes that do not compress: stored as they are") << noise(20000) << BodyCharset::Utf8OrLatin1
                                                                         << false;
        QTest::newRow("tiny reply, Latin-1") << QByteArray("[{\"name\":\"Caf\xe9\"}]") << BodyCharset::Latin1 << false;
        QTest::newRow("empty list") << QByteArray("[]") << BodyCharset::Utf8 << false;
    }

    void roundTrip()
    {
        QFETCH(QByteArray, body);
        QFETCH(BodyCharset, charset);
        QFETCH(bool, shrinks);
        const KeptCatalogue kept(root());
        QVERIFY(kept.keep(kAccount, KeptCatalogue::List::VodStreams,
                          KeptCatalogue::Reply{HttpBody{body, charset}, kFingerprint, 1765800000}));

        const auto read = kept.read(kAccount, KeptCatalogue::List::VodStreams, kFingerprint);
        QVERIFY(read);
        QCOMPARE(read->body.bytes, body);
        QCOMPARE(read->body.charset, charset);
        QCOMPARE(read->fetchedAtUtc, qint64(1765800000));
        QCOMPARE(kept.fetchedAt(kAccount, KeptCatalogue::List::VodStreams, kFingerprint), qint64(1765800000));
        const qint64 onDisk = QFileInfo(kept.filePath(kAccount, KeptCatalogue::List::VodStreams)).size();
        // A list that compresses must end below a third of its size. Otherwise the file holds the
        // body as it is and cannot be smaller: at least 20000 bytes for the noise row.
        if (shrinks)
            QVERIFY2(onDisk < body.size() / 3, qPrintable(QString::number(onDisk)));
        else
            QVERIFY(onDisk >= body.size());
        // The other lists of the account are not there.
        QVERIFY(!kept.read(kAccount, KeptCatalogue::List::LiveStreams, kFingerprint));
    }

    void otherSettingsAreNotShown()
    {
        const KeptCatalogue kept(root());
        QVERIFY(kept.keep(kAccount, KeptCatalogue::List::Playlist,
                          KeptCatalogue::Reply{HttpBody{"#EXTM3U\n", BodyCharset::Utf8}, kFingerprint, 5}));
        QVERIFY(!kept.read(kAccount, KeptCatalogue::List::Playlist, "settings-B"));
        QVERIFY(!kept.fetchedAt(kAccount, KeptCatalogue::List::Playlist, "settings-B"));
        // Left in place: the account may go back to those settings, and the next fetch replaces it.
        QVERIFY(kept.read(kAccount, KeptCatalogue::List::Playlist, kFingerprint));
    }

    void damagedCopyIsIgnoredAndDeleted_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<Mutation>("damage");
        const QByteArray big = bigReply(3000);
        const QByteArray plain = noise(4000);
        QTest::newRow("empty file") << big << Mutation([](QByteArray &b) { b.clear(); });
        QTest::newRow("cut short, compressed") << big << Mutation([](QByteArray &b) { b.chop(b.size() / 2); });
        QTest::newRow("cut short, plain") << plain << Mutation([](QByteArray &b) { b.chop(10); });
        // One flipped bit leaves the length as it was, so only a check over the content can notice
        // it. The plain row below matters most, since no decompression step can fail there.
        QTest::newRow("a byte changed, compressed") << big << Mutation([](QByteArray &b) { b[b.size() - 40] ^= 0x20; });
        QTest::newRow("a byte changed, plain") << plain << Mutation([](QByteArray &b) { b[b.size() - 40] ^= 0x20; });
        QTest::newRow("bytes added at the end") << plain << Mutation([](QByteArray &b) { b += "tail"; });
        QTest::newRow("another program's file") << big << Mutation([](QByteArray &b) { b[0] = 'X'; });
        // The format number follows the 4-byte magic.
        QTest::newRow("an older format") << big << Mutation([](QByteArray &b) { b[7] = char(0); });
    }

    void damagedCopyIsIgnoredAndDeleted()
    {
        QFETCH(QByteArray, body);
        QFETCH(Mutation, damage);
        const KeptCatalogue kept(root());
        QVERIFY(kept.keep(kAccount, KeptCatalogue::List::LiveStreams,
                          KeptCatalogue::Reply{HttpBody{body, BodyCharset::Utf8}, kFingerprint, 7}));
        const QString path = kept.filePath(kAccount, KeptCatalogue::List::LiveStreams);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray bytes = file.readAll();
        file.close();
        damage(bytes);
        // The old content has to go first, or the shortened rows would keep their old tail on disk
        // and be whole again.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        // Closing writes out the buffered bytes; read() opens the file by itself and must find the
        // damaged version.
        file.close();

        QVERIFY(!kept.read(kAccount, KeptCatalogue::List::LiveStreams, kFingerprint));
        QVERIFY(!QFile::exists(path));
    }

    void filesArePrivate()
    {
        const KeptCatalogue kept(root());
        QVERIFY(kept.keep(kAccount, KeptCatalogue::List::Playlist,
                          KeptCatalogue::Reply{HttpBody{"http://h/u/p/1.ts", BodyCharset::Utf8}, kFingerprint, 1}));
        const auto owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        // The mask covers the owner, user, group and other digits of Qt's permission flags, so a
        // right given to group or others makes the comparison fail. The file must show 0x6600, the
        // folders 0x7700, the extra bit being the one needed to enter a folder.
        const auto everything = QFileDevice::Permissions(0x7777);
        QCOMPARE(QFileInfo(kept.filePath(kAccount, KeptCatalogue::List::Playlist)).permissions() & everything,
                 QFileDevice::Permissions(owner | QFileDevice::ReadUser | QFileDevice::WriteUser));
        const auto folder = owner | QFileDevice::ExeOwner | QFileDevice::ReadUser | QFileDevice::WriteUser
                            | QFileDevice::ExeUser;
        QCOMPARE(QFileInfo(kept.accountFolder(kAccount)).permissions() & everything, QFileDevice::Permissions(folder));
        QCOMPARE(QFileInfo(root()).permissions() & everything, QFileDevice::Permissions(folder));
        // Named by a hash: nothing of the account id shows in the path.
        QVERIFY(!kept.accountFolder(kAccount).contains(kAccount));
    }

    void removalDeletesOnlyThatAccount()
    {
        const KeptCatalogue kept(root());
        const KeptCatalogue::Reply reply{HttpBody{"[]", BodyCharset::Utf8}, kFingerprint, 1};
        QVERIFY(kept.keep(kAccount, KeptCatalogue::List::LiveStreams, reply));
        QVERIFY(kept.keep(kAccount, KeptCatalogue::List::VodStreams, reply));
        QVERIFY(kept.keep(QStringLiteral("account-2"), KeptCatalogue::List::LiveStreams, reply));
        // Two ids must not share a folder, because remove() takes the whole folder of an account
        // away with both of its lists.
        QVERIFY(kept.accountFolder(kAccount) != kept.accountFolder(QStringLiteral("account-2")));

        kept.remove(kAccount);
        QVERIFY(!QFileInfo::exists(kept.accountFolder(kAccount)));
        QVERIFY(kept.read(QStringLiteral("account-2"), KeptCatalogue::List::LiveStreams, kFingerprint));
    }

    void pendingPlaylistGoesToItsAccountOnly()
    {
        const KeptCatalogue kept(root());
        // Must name the file KeptCatalogue uses for a pending reply, else the !pending() checks
        // hold whatever it does.
        const auto pending = [&] { return QFile::exists(root() + QStringLiteral("/pending-playlist.bin")); };
        const KeptCatalogue::Reply reply{HttpBody{"#EXTM3U\n", BodyCharset::Utf8}, kFingerprint, 9};
        // Of other settings than the account's: not adopted, and not left behind either.
        QVERIFY(kept.keepPending(reply));
        QVERIFY(!kept.adoptPending(kAccount, "settings-B"));
        QVERIFY(!pending());
        // Read with the pending reply's own fingerprint: had it been stored despite the refusal,
        // this is where it would show.
        QVERIFY(!kept.read(kAccount, KeptCatalogue::List::Playlist, kFingerprint));

        QVERIFY(kept.keepPending(reply));
        QVERIFY(kept.adoptPending(kAccount, kFingerprint));
        QVERIFY(!pending());
        const auto adopted = kept.read(kAccount, KeptCatalogue::List::Playlist, kFingerprint);
        QVERIFY(adopted);
        // The time is the one kept with the pending reply, not the moment of adoption.
        QCOMPARE(adopted->fetchedAtUtc, qint64(9));

        QVERIFY(kept.keepPending(reply));
        kept.dropPending();
        QVERIFY(!pending());
    }

    void replacingKeepsOneWholeFile()
    {
        const KeptCatalogue kept(root());
        QVERIFY(kept.keep(kAccount, KeptCatalogue::List::Series,
                          KeptCatalogue::Reply{HttpBody{bigReply(2000), BodyCharset::Utf8}, kFingerprint, 1}));
        // Two bytes follow a body of more than 186,000, so anything left of the first file would
        // show in the bytes read.
        QVERIFY(kept.keep(kAccount, KeptCatalogue::List::Series,
                          KeptCatalogue::Reply{HttpBody{"[]", BodyCharset::Utf8}, kFingerprint, 2}));
        const auto read = kept.read(kAccount, KeptCatalogue::List::Series, kFingerprint);
        QVERIFY(read);
        QCOMPARE(read->body.bytes, QByteArray("[]"));
        QCOMPARE(read->fetchedAtUtc, qint64(2));
        // No temporary file is left beside it.
        QCOMPARE(QDir(kept.accountFolder(kAccount)).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestKeptCatalogue)
#include "tst_kept_catalogue.moc"
