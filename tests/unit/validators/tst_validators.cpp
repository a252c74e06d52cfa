/*
 * Checks the rules for what a user may type into the account fields: required texts, server and
 * playlist URLs, and the user agent. A validator returns no value when it accepts the text and the
 * message to show when it refuses, and the rows compare that message word for word. Two companions
 * are tested beside them: acceptedUserAgent gives the text to keep, and normalizeServerUrl gives
 * the trimmed form of an address.
 */
#include "core/utils/Validators.h"

#include <QtTest>

class TestValidators : public QObject {
    Q_OBJECT

private slots:
    void check_data()
    {
        // One table serves three validators; the test body picks the function by this name.
        QTest::addColumn<QString>("function");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("label");    // requiredField only
        QTest::addColumn<QString>("expected"); // null: accepted

        const QString fullUrl = QStringLiteral("Enter a full URL, e.g. http://your-server.com:8080");
        const QString badPlaylist = QStringLiteral("Enter a valid playlist URL");
        // A default QString is null, while "" is empty but not null; the body tells "accepted"
        // from an expected text by isNull(), so this must not become an empty literal.
        const QString accepted;

        QTest::newRow("required: empty") << "requiredField" << "" << "Username" << "Username is required";
        QTest::newRow("required: null counts as empty") << "requiredField" << QString() << "Password"
                                                        << "Password is required";
        QTest::newRow("required: blanks only") << "requiredField" << " \t  " << "Playlist URL"
                                               << "Playlist URL is required";
        // Blanks around real text do no harm; only a value with nothing else in it counts as
        // missing.
        QTest::newRow("required: text with blanks") << "requiredField" << "  bob " << "Username" << accepted;

        QTest::newRow("server: empty") << "serverUrl" << "" << "" << "Server URL is required";
        QTest::newRow("server: blanks") << "serverUrl" << "   " << "" << "Server URL is required";
        // By URL grammar "myhost:" is itself a scheme and 8080 a path, so this text parses as a
        // URL. The check therefore has to look at which scheme and host it got.
        QTest::newRow("server: bare host and port") << "serverUrl" << "myhost:8080" << "" << fullUrl;
        QTest::newRow("server: bare address and port") << "serverUrl" << "192.168.1.10:8080" << "" << fullUrl;
        QTest::newRow("server: no scheme, with path") << "serverUrl" << "example.com/player" << "" << fullUrl;
        QTest::newRow("server: ftp scheme") << "serverUrl" << "ftp://example.com:21" << "" << fullUrl;
        QTest::newRow("server: rtmp scheme") << "serverUrl" << "rtmp://example.com" << "" << fullUrl;
        // Refused although scheme, host and port are all fine: a fragment is enough.
        QTest::newRow("server: fragment") << "serverUrl" << "http://example.com:8080/#top" << "" << fullUrl;
        QTest::newRow("server: http with port") << "serverUrl" << "http://example.com:8080" << "" << accepted;
        QTest::newRow("server: https with path") << "serverUrl" << "https://tv.example.com/panel/api" << ""
                                                 << accepted;
        QTest::newRow("server: blanks around") << "serverUrl" << "  http://example.com:8080/  " << "" << accepted;
        QTest::newRow("server: upper-case scheme") << "serverUrl" << "HTTPS://example.com" << "" << accepted;

        QTest::newRow("m3u: empty") << "m3uUrl" << "" << "" << "Playlist URL is required";
        QTest::newRow("m3u: https") << "m3uUrl" << "https://example.com/playlist.m3u8" << "" << accepted;
        // A playlist may come from any scheme, local files included, unlike the server URL, which
        // is refused for ftp and rtmp. What both share is that a scheme must be present and a
        // fragment must not.
        QTest::newRow("m3u: any scheme") << "m3uUrl" << "rtsp://camera.local/list.m3u" << "" << accepted;
        QTest::newRow("m3u: file scheme") << "m3uUrl" << "file:///home/me/list.m3u" << "" << accepted;
        QTest::newRow("m3u: relative path") << "m3uUrl" << "playlists/list.m3u" << "" << badPlaylist;
        QTest::newRow("m3u: absolute path without scheme") << "m3uUrl" << "/home/me/list.m3u" << "" << badPlaylist;
        QTest::newRow("m3u: fragment") << "m3uUrl" << "http://example.com/list.m3u#top" << "" << badPlaylist;
    }

    void userAgent_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("stored"); // what the account keeps; null: none
        QTest::newRow("empty") << "" << true << QString();
        // Blank input is accepted, yet nothing is stored: it stands for "no user agent", not for a
        // header made of blanks.
        QTest::newRow("blanks only") << "   " << true << QString();
        QTest::newRow("typical, trimmed") << "  Mozilla/5.0 (X11; Linux x86_64, like Gecko)  " << true
                                          << "Mozilla/5.0 (X11; Linux x86_64, like Gecko)";
        // This row and the next fix the limit: 256 characters pass and 257 are refused, not
        // shortened.
        QTest::newRow("256 characters") << QString(256, QLatin1Char('a')) << true << QString(256, QLatin1Char('a'));
        QTest::newRow("257 characters") << QString(257, QLatin1Char('a')) << false << QString();
        QTest::newRow("line break inside") << "Kodi/20\r\nX-Evil: 1" << false << QString();
        QTest::newRow("tab inside") << "Kodi\t20" << false << QString();
        // DEL is 0x7F, just past the last printable ASCII character, so a test for codes below
        // 0x20 alone would let it through.
        QTest::newRow("DEL") << "Kodi\x7f" << false << QString();
        QTest::newRow("not ASCII") << QString::fromUtf8("Lecteur/1.0 (é)") << false << QString();
    }

    void userAgent()
    {
        QFETCH(QString, value);
        QFETCH(bool, accepted);
        QFETCH(QString, stored);
        const std::optional<QString> message = Validators::userAgent(value);
        if (accepted)
            QVERIFY2(!message, qPrintable(message.value_or(QString())));
        else
            QCOMPARE(message.value_or(QString()), QStringLiteral("User agent must be printable text of at most 256 characters"));
        // A refused text and a blank one both give no value here, so a caller that needs to tell
        // them apart has to ask userAgent() as well.
        QCOMPARE(Validators::acceptedUserAgent(value),
                 stored.isNull() ? std::optional<QString>() : std::optional<QString>(stored));
    }

    void check()
    {
        QFETCH(QString, function);
        QFETCH(QString, value);
        QFETCH(QString, label);
        QFETCH(QString, expected);

        std::optional<QString> message;
        // Names are compared only for the first two functions and the rest go to m3uUrl, so a
        // further validator needs its own branch before rows can use it.
        if (function == QLatin1String("requiredField"))
            message = Validators::requiredField(value, label);
        else if (function == QLatin1String("serverUrl"))
            message = Validators::serverUrl(value);
        else
            message = Validators::m3uUrl(value);

        // On an unexpected refusal the message is printed. In the other direction the placeholder
        // <accepted> stands in for the missing message, so the failure output shows that the value
        // went through.
        if (expected.isNull())
            QVERIFY2(!message, qPrintable(QStringLiteral("refused with: ") + message.value_or(QString())));
        else
            QCOMPARE(message.value_or(QStringLiteral("<accepted>")), expected);
    }

    void normalizeServerUrl_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");

        // All trailing slashes go, not just one.
        QTest::newRow("three trailing slashes") << "http://example.com:8080///" << "http://example.com:8080";
        QTest::newRow("blanks and two slashes") << "  http://example.com:8080//  " << "http://example.com:8080";
        QTest::newRow("ends in a path segment") << "http://example.com/panel" << "http://example.com/panel";
        QTest::newRow("path with a trailing slash") << "http://example.com/panel/" << "http://example.com/panel";
        QTest::newRow("empty") << "" << "";
        // Blanks are removed as well as slashes, so nothing is left of this text; an empty result
        // is valid output and not an error.
        QTest::newRow("only slashes") << " /// " << "";
        // The function only trims: it neither adds a scheme nor lowers the case, so its result can
        // still be an address that serverUrl() refuses.
        QTest::newRow("no scheme added, case kept") << "Example.COM:8080/" << "Example.COM:8080";
    }

    void normalizeServerUrl()
    {
        QFETCH(QString, value);
        QFETCH(QString, expected);
        QCOMPARE(Validators::normalizeServerUrl(value), expected);
    }
};

// Needs only QCoreApplication. The moc include below belongs to the class declared in this source
// file.
QTEST_GUILESS_MAIN(TestValidators)
#include "tst_validators.moc"
