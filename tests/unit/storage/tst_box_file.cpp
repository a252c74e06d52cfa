/*
 * Exercises the box file format and its recovery by writing through Box, then inspecting or
 * damaging the bytes on disk and opening the box again. A file is a row of frames, one appended
 * per write, so the tests count frames to see what an operation did and walk the length fields to
 * find where to cut. The tests share one temporary folder and stay apart by taking a fresh box
 * name for each box they create. A box must be closed before the same name is opened again, which
 * is why many of the tests write inside an inner scope or reset the pointer before they reopen.
 */
#include "data/services/box/Box.h"
#include "data/services/box/BoxCodec.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <limits>
#include <cstring>
#include <sys/resource.h>

using box::Box;
using box::BoxException;

namespace {

// A file that cannot be opened gives an empty array, so to the callers a missing file looks the
// same as an empty one.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// Truncate replaces the old content, so shorter bytes leave no old tail behind. A failed QVERIFY
// normally returns from this helper and not from the test that called it: the test is marked as
// failed, but its next lines still run.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Frame boundaries of a box file, read by the length fields alone.
QList<qsizetype> frameOffsets(const QByteArray &bytes)
{
    QList<qsizetype> offsets;
    qsizetype pos = 0;
    // A length counts the whole frame, including its own four bytes and the checksum, so adding it
    // to the frame's start gives the start of the next one. The offset is recorded before the
    // length is applied and is not compared with the file size, so a last frame that was cut short
    // is still listed. Fewer than four bytes at the end cannot hold a length and are ignored.
    while (pos + 4 <= bytes.size()) {
        quint32 length = 0;
        std::memcpy(&length, bytes.constData() + pos, 4); // little-endian host
        offsets.append(pos);
        pos += length;
    }
    return offsets;
}

// The bytes are copied because a value can start at any offset, where reading through a double
// pointer could be misaligned. The caller makes sure that eight bytes are there.
double doubleAt(const QByteArray &bytes, qsizetype offset)
{
    double d = 0;
    std::memcpy(&d, bytes.constData() + offset, 8);
    return d;
}

} // namespace

// Qt Test runs the private slots as tests on one object and feeds a test the rows of the slot with
// the same name plus _data. The helpers sit in the plain private section so that they are not run
// as tests.
class TestBoxFile : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Counts up across all tests and data rows, since they share m_dir; starting again at zero
    // would bring back boxes that an earlier test filled.
    int m_counter = 0;
    QString freshName() { return QStringLiteral("box%1").arg(++m_counter); }
    QString pathOf(const QString &name) { return m_dir.filePath(Box::boxFileName(name)); }

private Q_SLOTS:
    // Runs once before the other tests; when it fails, Qt Test skips them instead of letting them
    // fail one by one for lack of a folder.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void integerIsStoredAsDoubleWithTypeByteOne()
    {
        const QString name = freshName();
        {
            // The box is closed at the end of this scope, before its file is read as plain bytes.
            auto b = Box::open(m_dir.path(), name);
            b->put(QStringLiteral("player_buffer_seconds"), qint64(15));
        }
        const QByteArray bytes = readAll(pathOf(name));
        const QByteArray key("player_buffer_seconds");
        // length(4) keytype(1) keylen(1) key(n) type(1) double(8) crc(4)
        QCOMPARE(bytes.size(), 4 + 1 + 1 + key.size() + 1 + 8 + 4);
        QCOMPARE(quint8(bytes[4]), quint8(1));
        QCOMPARE(quint8(bytes[5]), quint8(key.size()));
        QCOMPARE(bytes.mid(6, key.size()), key);
        // The key has 21 characters, so the type byte is at offset 27, the double at 28 to 35 and
        // the checksum at 36 to 39 of a 40-byte frame.
        const qsizetype valueAt = 6 + key.size();
        QCOMPARE(quint8(bytes[valueAt]), quint8(box::Integer));
        QCOMPARE(doubleAt(bytes, valueAt + 1), 15.0);
        // The checksum covers the frame from its first byte, the length field included, and leaves
        // out just its own four bytes.
        const quint32 crc = box::crc32(bytes.constData(), bytes.size() - 4);
        quint32 stored = 0;
        std::memcpy(&stored, bytes.constData() + bytes.size() - 4, 4);
        QCOMPARE(stored, crc);
    }

    void crcMatchesTheStandardCheckValue()
    {
        // The IEEE 802.3 check value of "123456789".
        QCOMPARE(box::crc32("123456789", 9), 0xCBF43926u);
    }

    // The expected value has its own column because the type can change on the way: an int goes in
    // and a 64-bit integer comes out.
    void valuesRoundTrip_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("null") << QVariant() << QVariant();
        QTest::newRow("integer") << QVariant(qint64(42)) << QVariant(qint64(42));
        QTest::newRow("negative integer") << QVariant(-7) << QVariant(qint64(-7));
        // Integers are stored as doubles, which hold every whole number exactly up to 2^53. Beyond
        // that there are gaps, but the smallest 64-bit integer in the next row is a power of two,
        // -2^63, and so survives exactly as well.
        QTest::newRow("integer 2^53") << QVariant(qint64(1) << 53) << QVariant(qint64(1) << 53);
        QTest::newRow("smallest 64-bit integer") << QVariant(std::numeric_limits<qint64>::min())
                                                 << QVariant(std::numeric_limits<qint64>::min());
        QTest::newRow("double") << QVariant(7.25) << QVariant(7.25);
        // Integers are written as doubles too, so the number alone cannot tell 3.0 from 3; the
        // type stored with it has to.
        QTest::newRow("double with no fraction stays double") << QVariant(3.0) << QVariant(3.0);
        QTest::newRow("true") << QVariant(true) << QVariant(true);
        QTest::newRow("false") << QVariant(false) << QVariant(false);
        QTest::newRow("text") << QVariant(QStringLiteral("Ünïcödé Кино 東京 🎬")) << QVariant(QStringLiteral("Ünïcödé Кино 東京 🎬"));
        QTest::newRow("empty text") << QVariant(QString()) << QVariant(QString());
        QTest::newRow("text list") << QVariant(QStringList{QStringLiteral("1"), QStringLiteral("22")})
                                   << QVariant(QStringList{QStringLiteral("1"), QStringLiteral("22")});
        // With no elements to look at, the stored type alone can bring this back as a text list
        // and not as a list of any values.
        QTest::newRow("empty text list") << QVariant(QStringList()) << QVariant(QStringList());
        const QVariantList mixed{QVariant(), qint64(1), 2.5, true, QStringLiteral("x"),
                                 QVariantList{qint64(3)}, QVariantMap{{QStringLiteral("k"), QStringLiteral("v")}}};
        QTest::newRow("list of any values") << QVariant(mixed) << QVariant(mixed);
        const QVariantMap map{{QStringLiteral("id"), QStringLiteral("a")},
                              {QStringLiteral("n"), QVariant()},
                              {QStringLiteral("nested"), QVariantMap{{QStringLiteral("r"), 7.5}}}};
        QTest::newRow("map") << QVariant(map) << QVariant(map);
    }

    void valuesRoundTrip()
    {
        QFETCH(QVariant, value);
        QFETCH(QVariant, expected);
        const QString name = freshName();
        {
            auto b = Box::open(m_dir.path(), name);
            b->put(QStringLiteral("k"), value);
            // Read once from the open box and again after the reopen below, so an error in memory
            // shows up apart from one in the file format.
            QCOMPARE(b->get(QStringLiteral("k")), expected);
        }
        auto reopened = Box::open(m_dir.path(), name);
        // For the null row the value says little by itself; this shows that the key was stored
        // with a null and not dropped.
        QVERIFY(reopened->contains(QStringLiteral("k")));
        const QVariant read = reopened->get(QStringLiteral("k"));
        QCOMPARE(read, expected);
        // QVariant compares numbers by value across types, so 3.0 equals the integer 3 in the line
        // above. The type needs its own check.
        QCOMPARE(read.metaType(), expected.metaType());
    }

    void keyLongerThan255BytesIsRefused()
    {
        auto b = Box::open(m_dir.path(), freshName());
        // The frame has one byte for the key length, so 255 bytes is the longest key that fits,
        // and it must still be accepted.
        const QString ok(255, QLatin1Char('a'));
        b->put(ok, true);
        // 128 two-byte characters: 256 bytes of UTF-8 although only 128 characters.
        const QString tooLong(128, QChar(0x00E9));
        QVERIFY_THROWS_EXCEPTION(BoxException, b->put(tooLong, true));
        QVERIFY(!b->contains(tooLong));
        // A key shortened to fit would keep 127 whole characters, 254 bytes, so this makes sure
        // the refused key was not stored in a cut form.
        QVERIFY(!b->contains(tooLong.left(127)));
    }

    // Both the overwrite and the delete must be replayed from the file in the order they were
    // made: the later value of "a" wins and "gone" stays away, which leaves a size of 1.
    void overwriteAndDeleteSurviveReopen()
    {
        const QString name = freshName();
        {
            auto b = Box::open(m_dir.path(), name);
            b->put(QStringLiteral("a"), 1);
            b->put(QStringLiteral("a"), 2);
            b->put(QStringLiteral("gone"), QStringLiteral("x"));
            b->remove(QStringLiteral("gone"));
        }
        auto b = Box::open(m_dir.path(), name);
        QCOMPARE(b->get(QStringLiteral("a")), QVariant(qint64(2)));
        QVERIFY(!b->contains(QStringLiteral("gone")));
        QCOMPARE(b->size(), 1);
    }

    // The first three rows spoil the last of three frames, which must then be dropped. The fourth
    // leaves all three whole and adds bytes behind them, so nothing but the addition may go.
    void damagedTailKeepsEarlierEntries_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("cut in the middle of the last frame") << QStringLiteral("cut");
        QTest::newRow("flipped bit in the last checksum") << QStringLiteral("flip-crc");
        QTest::newRow("flipped bit in the last value") << QStringLiteral("flip-value");
        QTest::newRow("garbage length after the last frame") << QStringLiteral("garbage");
    }

    void damagedTailKeepsEarlierEntries()
    {
        QFETCH(QString, damage);
        const QString name = freshName();
        {
            auto b = Box::open(m_dir.path(), name);
            b->put(QStringLiteral("one"), 1);
            b->put(QStringLiteral("two"), QStringLiteral("second"));
            b->put(QStringLiteral("three"), QStringList{QStringLiteral("third")});
        }
        QByteArray bytes = readAll(pathOf(name));
        const auto offsets = frameOffsets(bytes);
        QCOMPARE(offsets.size(), 3);
        const qsizetype lastFrame = offsets.last();
        // The checksum is the last four bytes, so size - 2 lies inside it and size - 6 lies two
        // bytes before it, in the value. The garbage case adds six bytes: a length far larger than
        // the file and two bytes of what would follow.
        if (damage == QLatin1String("cut"))
            bytes.truncate(lastFrame + (bytes.size() - lastFrame) / 2);
        else if (damage == QLatin1String("flip-crc"))
            bytes[bytes.size() - 2] = char(bytes[bytes.size() - 2] ^ 0x10);
        else if (damage == QLatin1String("flip-value"))
            bytes[bytes.size() - 6] = char(bytes[bytes.size() - 6] ^ 0x01);
        else
            bytes.append(QByteArray::fromHex("ffffff7f0102"));
        writeAll(pathOf(name), bytes);

        const bool lastKept = damage == QLatin1String("garbage");
        // Where the box must end after opening: before the six added bytes when the last frame is
        // intact, otherwise at the start of the damaged frame.
        const qsizetype goodEnd = lastKept ? readAll(pathOf(name)).size() - 6 : lastFrame;
        {
            // Opening alone has to cut the file back to goodEnd; the size is checked below before
            // the first put, so that write cannot hide a missing cut.
            auto b = Box::open(m_dir.path(), name);
            QCOMPARE(b->get(QStringLiteral("one")), QVariant(qint64(1)));
            QCOMPARE(b->get(QStringLiteral("two")), QVariant(QStringLiteral("second")));
            QCOMPARE(b->contains(QStringLiteral("three")), lastKept);
            QCOMPARE(QFileInfo(pathOf(name)).size(), goodEnd);
            b->put(QStringLiteral("four"), 4);
        }
        // The next write follows the last good frame, so it survives another reopen.
        const QByteArray after = readAll(pathOf(name));
        // The new frame must begin exactly where the good ones end. Appended behind leftover
        // bytes, it would be out of reach for a reader that stops at the first damaged frame.
        QCOMPARE(frameOffsets(after).last(), goodEnd);
        auto b = Box::open(m_dir.path(), name);
        QCOMPARE(b->get(QStringLiteral("four")), QVariant(qint64(4)));
        QCOMPARE(b->get(QStringLiteral("one")), QVariant(qint64(1)));
    }

    void frameWithGoodChecksumButUnknownContentStopsOpening_data()
    {
        QTest::addColumn<QByteArray>("body"); // everything between the length field and the checksum
        QTest::newRow("unknown key type") << QByteArray::fromHex("07") + QByteArray("\x01k", 2) + QByteArray::fromHex("00");
        QTest::newRow("unknown value type") << QByteArray::fromHex("0101") + QByteArray("k") + QByteArray::fromHex("2a");
        QTest::newRow("type 5 is not ours") << QByteArray::fromHex("0101") + QByteArray("k") + QByteArray::fromHex("0500000000");
        QTest::newRow("invalid UTF-8 text") << QByteArray::fromHex("0101") + QByteArray("k") + QByteArray::fromHex("0402000000c328");
        // Announces 255 bytes of text and holds one, so trusting the inner length would read
        // through the checksum and past the end of the frame.
        QTest::newRow("text longer than its frame") << QByteArray::fromHex("0101") + QByteArray("k") + QByteArray::fromHex("04ff000000ab");
        QTest::newRow("integer beyond 64 bits") << QByteArray::fromHex("0101") + QByteArray("k") + QByteArray::fromHex("019c7500883ce4377e");
        // The largest 64-bit integer is 2^63 - 1, so this is the first whole number above the
        // range, while -2^63 in valuesRoundTrip is still inside it.
        QTest::newRow("integer 2^63") << QByteArray::fromHex("0101") + QByteArray("k") + QByteArray::fromHex("01000000000000e043");
        QTest::newRow("integer minus infinity") << QByteArray::fromHex("0101") + QByteArray("k") + QByteArray::fromHex("01000000000000f0ff");
        // NaN compares false with both ends of the range, so a check that merely looks for too
        // small or too large would let it through.
        QTest::newRow("integer NaN") << QByteArray::fromHex("0101") + QByteArray("k") + QByteArray::fromHex("01000000000000f87f");
    }

    // Builds a frame by hand whose length and checksum are right, so that the content is the sole
    // reason to refuse it. Damage at the tail is cut away silently, but a frame that was written
    // whole and is not understood must stop the opening and stay in the file.
    void frameWithGoodChecksumButUnknownContentStopsOpening()
    {
        QFETCH(QByteArray, body);
        const QString name = freshName();
        {
            auto b = Box::open(m_dir.path(), name);
            b->put(QStringLiteral("ok"), true);
        }
        QByteArray frame(4, '\0');
        frame.append(body);
        // The length adds the checksum that is still to come: a four-byte body gives 4 + 4 + 4 =
        // 12. It has to be in place before the checksum is computed, because the checksum covers
        // it.
        const quint32 length = quint32(frame.size() + 4);
        std::memcpy(frame.data(), &length, 4);
        const quint32 crc = box::crc32(frame.constData(), frame.size());
        frame.append(reinterpret_cast<const char *>(&crc), 4);
        QByteArray bytes = readAll(pathOf(name));
        const qsizetype sizeBefore = bytes.size();
        writeAll(pathOf(name), bytes + frame);

        // Caught by hand because the message matters too: it must name the file, so that a reader
        // of the error knows which box is affected.
        try {
            Box::open(m_dir.path(), name);
            QFAIL("opening a box with an unreadable frame must fail");
        } catch (const BoxException &e) {
            QVERIFY2(e.message().contains(pathOf(name)), qPrintable(e.message()));
        }
        // Nothing was truncated away: the frame is not damage, it is an error.
        QCOMPARE(QFileInfo(pathOf(name)).size(), sizeBefore + frame.size());
    }

    // Ten keys and 60 overwrites give 70 frames, 60 of them dead, which is still allowed. The 61st
    // overwrite passes the limit, and compaction leaves one frame for each of the ten live keys.
    void compactionAfterMoreThanSixtyDeadEntries()
    {
        const QString name = freshName();
        auto b = Box::open(m_dir.path(), name);
        for (int i = 0; i < 10; ++i)
            b->put(QStringLiteral("key%1").arg(i), i);
        for (int i = 1; i <= 60; ++i)
            b->put(QStringLiteral("key0"), 100 + i);
        QCOMPARE(frameOffsets(readAll(pathOf(name))).size(), 70);
        QCOMPARE(b->deadEntries(), 60);

        // The put that passes the limit compacts before it returns, so the file is already small
        // on the next line.
        b->put(QStringLiteral("key0"), 161);
        QCOMPARE(frameOffsets(readAll(pathOf(name))).size(), 10);
        QCOMPARE(b->deadEntries(), 0);
        QVERIFY(!QFileInfo::exists(m_dir.filePath(Box::compactionFileName(name))));
        b.reset();

        // key0 shows that the write which set off the compaction is in the new file, and key9 that
        // an entry written once was carried over.
        auto reopened = Box::open(m_dir.path(), name);
        QCOMPARE(reopened->size(), 10);
        QCOMPARE(reopened->get(QStringLiteral("key0")), QVariant(qint64(161)));
        QCOMPARE(reopened->get(QStringLiteral("key9")), QVariant(qint64(9)));
    }

    void deadEntriesBelowFifteenPercentDoNotCompact()
    {
        const QString name = freshName();
        auto b = Box::open(m_dir.path(), name);
        // k0 later gets the value 0 a second time and still adds a frame, so a write of an equal
        // value counts as a dead entry like the others: 500 + 70 = 570.
        for (int i = 0; i < 500; ++i)
            b->put(QStringLiteral("k%1").arg(i), i);
        for (int i = 0; i < 70; ++i)
            b->put(QStringLiteral("k%1").arg(i), -i);
        // 70 dead entries are more than 60 but less than 15 % of 500 live ones.
        QCOMPARE(frameOffsets(readAll(pathOf(name))).size(), 570);
        QCOMPARE(b->deadEntries(), 70);
    }

    // The two states a compaction can leave behind when it stops early. With the box still there,
    // the box wins and the temporary file is thrown away; with the temporary file alone, that file
    // becomes the box.
    void interruptedCompactionReopens_data()
    {
        QTest::addColumn<bool>("boxPresent");
        QTest::newRow("only the temporary file is there") << false;
        QTest::newRow("both files are there") << true;
    }

    void interruptedCompactionReopens()
    {
        QFETCH(bool, boxPresent);
        const QString name = freshName();
        {
            auto b = Box::open(m_dir.path(), name);
            b->put(QStringLiteral("kept"), QStringLiteral("from box"));
        }
        const QByteArray boxBytes = readAll(pathOf(name));
        const QString tempPath = m_dir.filePath(Box::compactionFileName(name));
        if (boxPresent) {
            // A compaction that died while writing: its temporary file is incomplete.
            writeAll(tempPath, boxBytes.left(boxBytes.size() / 2));
        } else {
            QVERIFY(QFile::rename(pathOf(name), tempPath));
        }
        // Either way one file remains, with the same bytes as before the interruption. In the
        // second row the temporary file is half a frame, so using it would lose the entry.
        auto b = Box::open(m_dir.path(), name);
        QCOMPARE(b->get(QStringLiteral("kept")), QVariant(QStringLiteral("from box")));
        QVERIFY(!QFileInfo::exists(tempPath));
        QCOMPARE(readAll(pathOf(name)), boxBytes);
    }

    void secondOpenerOfALockedBoxGetsAnError()
    {
        const QString name = freshName();
        // Both openers are in the same process, so a lock that just keeps other processes out
        // would not pass.
        auto first = Box::open(m_dir.path(), name);
        try {
            Box::open(m_dir.path(), name);
            QFAIL("a second opener must be refused");
        } catch (const BoxException &e) {
            QVERIFY2(e.message().contains(QStringLiteral("already open")), qPrintable(e.message()));
        }
        // Closing the first box must free the lock, and the refused attempt must not have left one
        // of its own.
        first.reset();
        QVERIFY(Box::open(m_dir.path(), name) != nullptr);
    }

    void clearEmptiesFileAndMemory()
    {
        const QString name = freshName();
        auto b = Box::open(m_dir.path(), name);
        b->put(QStringLiteral("a"), 1);
        b->put(QStringLiteral("b"), 2);
        b->clear();
        QCOMPARE(b->size(), 0);
        QCOMPARE(QFileInfo(pathOf(name)).size(), 0);
        // This frame has to start at offset 0 of the emptied file. Written at the old position, it
        // would leave a gap in front that the reopen could not read as a frame.
        b->put(QStringLiteral("c"), 3);
        b.reset();
        auto reopened = Box::open(m_dir.path(), name);
        QCOMPARE(reopened->keys(), QStringList{QStringLiteral("c")});
    }

    void failedWriteRestoresPreviousEntries()
    {
        const QString name = freshName();
        auto b = Box::open(m_dir.path(), name);
        b->put(QStringLiteral("a"), QStringLiteral("old"));
        const qint64 sizeBefore = QFileInfo(pathOf(name)).size();

        // A file size limit a few bytes past the current end makes the next append fail half-way.
        struct rlimit previous {};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &previous), 0);
        // By default this signal ends the process when a write passes the file size limit.
        // Ignored, it lets the write fail with an error that Box can report.
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit tight = previous;
        // The file holds one 19-byte frame, so the limit is 29: ten bytes of the next frame fit
        // and the rest do not. Just the soft limit is lowered, because a process may raise that
        // again without special rights.
        tight.rlim_cur = rlim_t(sizeBefore + 10);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &tight), 0);
        // The outcome is kept in a flag and checked after the limit and the signal handler are
        // back. A failing check returns at once and would leave the tight limit in force for the
        // tests that follow.
        bool threw = false;
        try {
            b->putAll({{QStringLiteral("a"), QStringLiteral("new")}, {QStringLiteral("b"), QStringLiteral("added")}});
        } catch (const BoxException &) {
            threw = true;
        }
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previousHandler);

        QVERIFY(threw);
        // Neither entry of a failed putAll may remain: the old value returns and the new key is
        // gone, in memory as well as in the file.
        QCOMPARE(b->get(QStringLiteral("a")), QVariant(QStringLiteral("old")));
        QVERIFY(!b->contains(QStringLiteral("b")));
        // The partial frame was cut off again, so later writes are not hidden behind it.
        QCOMPARE(QFileInfo(pathOf(name)).size(), sizeBefore);
        b->put(QStringLiteral("c"), true);
        b.reset();
        auto reopened = Box::open(m_dir.path(), name);
        QCOMPARE(reopened->get(QStringLiteral("a")), QVariant(QStringLiteral("old")));
        QCOMPARE(reopened->get(QStringLiteral("c")), QVariant(true));
    }
};

QTEST_GUILESS_MAIN(TestBoxFile)
#include "tst_box_file.moc"
