/*
 * Checks how M3U playlist text turns into a list of entries with ids, names, kinds, guide shifts,
 * request headers and catch-up archives. Tables of small playlists feed slots that run the parser,
 * and the describe helpers flatten the result into strings, so that one comparison covers several
 * fields and a mismatch prints both sides. Guide shift and archive are also followed one step
 * further, into the LiveChannel built from an entry. The slots without a table compare line
 * endings, compare byte input with text input, and parse generated playlists of several megabytes,
 * where numbering and header defaults must hold from the first entry to the last. The test class
 * has no fields, so no slot depends on another having run.
 */
#include "data/models/LiveChannel.h"
#include "data/services/M3uService.h"

#include <QtTest>

namespace {

// "User-Agent=...;Referer=..." in the fixed field order, "-" for none.
QString describeHeaders(const StreamHeaders &headers)
{
    if (headers.isEmpty())
        return QStringLiteral("-");
    QStringList fields;
    // The list fixes the output order whatever order the playlist used: the JSON row names Cookie
    // before Origin, yet its expected text has Origin first. A header missing from this list would
    // not show up in any row.
    for (const auto field : {StreamHeaders::UserAgent, StreamHeaders::Referer, StreamHeaders::Origin, StreamHeaders::Cookie})
        if (headers.has(field))
            fields << StreamHeaders::nameOf(field) + QLatin1Char('=') + headers.value(field);
    return fields.join(QLatin1Char(';'));
}

// One entry per line: id|name|logo|group|url|tvgId|kind, "-" for none.
QString describe(const std::vector<M3uEntry> &entries)
{
    // One entry has to stay one line, because bigPlaylistNumbersStraightThrough splits this text
    // at the newlines again to compare entry by entry.
    QStringList lines;
    for (const M3uEntry &e : entries) {
        // value_or replaces only an absent value. A logo that is present but empty would print as
        // nothing between two pipes, so the "-" in the row for empty attributes shows that the
        // parser turns empty into absent.
        lines << QStringList{e.id,
                             e.name,
                             e.logoUrl.value_or(QStringLiteral("-")),
                             e.groupTitle,
                             e.url,
                             e.tvgId.value_or(QStringLiteral("-")),
                             ContentKinds::name(e.kind)}
                     .join(QLatin1Char('|'));
    }
    // Without entries the join gives an empty string, which is what the rows for empty and
    // directive-only playlists expect.
    return lines.join(QLatin1Char('\n'));
}

QString modeName(CatchupMode mode)
{
    // There is no default label, so compilers that check enum switches can point out a mode added
    // later. The "?" after the switch is reached only by a value outside the listed modes.
    switch (mode) {
    case CatchupMode::None: return QStringLiteral("none");
    case CatchupMode::Default: return QStringLiteral("default");
    case CatchupMode::Append: return QStringLiteral("append");
    case CatchupMode::Shift: return QStringLiteral("shift");
    case CatchupMode::Flussonic: return QStringLiteral("flussonic");
    case CatchupMode::Xtream: return QStringLiteral("xc");
    }
    return QStringLiteral("?");
}

// mode|days|source|correction hours, "-" for no source.
QString describeArchive(const CatchupArchive &archive)
{
    // QString::number prints a floating-point value in its shortest form, so a correction of 1
    // hour reads "1" and minus one and a half reads "-1.5". Expected rows have to be written that
    // way.
    return QStringList{modeName(archive.mode), QString::number(archive.days),
                       archive.source.isEmpty() ? QStringLiteral("-") : archive.source,
                       QString::number(archive.correctionHours)}
        .join(QLatin1Char('|'));
}

} // namespace

// QtTest runs the private slots in the order of their declaration. A slot whose name ends in _data
// fills the table for the slot of the same name without the ending, which then runs once per row.
class TestM3uParser : public QObject {
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void headerGuideUrls_data();
    void headerGuideUrls();
    void guideShift_data();
    void guideShift();
    void headers_data();
    void headers();
    void archive_data();
    void archive();
    void archiveDefaultsReachEveryPartOfABigPlaylist();
    void lineEndingsDoNotMatter();
    void bytesAndTextParseAlike();
    void bigPlaylistNumbersStraightThrough();
};

void TestM3uParser::parse_data()
{
    // Column names and types have to match the QFETCH lines in parse(), which look the values up
    // by name at run time.
    QTest::addColumn<QString>("playlist");
    QTest::addColumn<QString>("expected");

    QTest::newRow("typical entry")
        << "#EXTM3U\n#EXTINF:-1 tvg-id=\"cnn.us\" tvg-logo=\"http://l/cnn.png\" group-title=\"News\",CNN HD\nhttp://h/live/u/p/1.ts\n"
        << "m3u_1|CNN HD|http://l/cnn.png|News|http://h/live/u/p/1.ts|cnn.us|live";
    // Also covers a last line without a line break: the address still makes an entry.
    QTest::newRow("no header line")
        << "#EXTINF:-1 group-title=\"News\",CNN\nhttp://h/1.ts"
        << "m3u_1|CNN|-|News|http://h/1.ts|-|live";
    // An empty attribute counts as not given, so the logo and guide id are absent and the group
    // falls back to "Uncategorized".
    QTest::newRow("empty attributes")
        << "#EXTINF:-1 tvg-id=\"\" tvg-logo=\"\" group-title=\"\",Channel One\nhttp://h/1.ts"
        << "m3u_1|Channel One|-|Uncategorized|http://h/1.ts|-|live";
    // The title is what follows the last comma, so "Tom, Jerry, and Friends" comes out as "and
    // Friends" once its leading blank is trimmed.
    QTest::newRow("commas in the title: cut at the last")
        << "#EXTINF:-1 group-title=\"Kids\",Tom, Jerry, and Friends\nhttp://h/1.ts"
        << "m3u_1|and Friends|-|Kids|http://h/1.ts|-|live";
    // An info line without a title gives "Unnamed", while "Channel N" is kept for a media line
    // with no info line at all. The tvg-id is read either way.
    QTest::newRow("ends in a comma")
        << "#EXTINF:-1 tvg-id=\"a\",\nhttp://h/1.ts" << "m3u_1|Unnamed|-|Uncategorized|http://h/1.ts|a|live";
    QTest::newRow("no comma")
        << "#EXTINF:-1 tvg-id=\"a\"\nhttp://h/1.ts" << "m3u_1|Unnamed|-|Uncategorized|http://h/1.ts|a|live";
    QTest::newRow("blank title") << "#EXTINF:-1,   \nhttp://h/1.ts" << "m3u_1|Unnamed|-|Uncategorized|http://h/1.ts|-|live";
    // The first media line uses up the info line. The second gets neither its name nor its group
    // and is named after its own number, "Channel 2".
    QTest::newRow("two media lines after one info line")
        << "#EXTINF:-1 group-title=\"News\",First\nhttp://h/1.ts\nhttp://h/2.ts"
        << "m3u_1|First|-|News|http://h/1.ts|-|live\nm3u_2|Channel 2|-|Uncategorized|http://h/2.ts|-|live";
    // Blank lines, comments and other directives do not move the counter, so the third address is
    // m3u_3 and, having no info line, "Channel 3".
    QTest::newRow("ids count media lines only")
        << "#EXTM3U\n\n# comment\n#EXTINF:-1,A\nhttp://h/1.ts\n\n#EXTVLCOPT:http-referrer=x\n#EXTINF:-1,B\nhttp://h/2.ts\nhttp://h/3.ts"
        << "m3u_1|A|-|Uncategorized|http://h/1.ts|-|live\nm3u_2|B|-|Uncategorized|http://h/2.ts|-|live\n"
           "m3u_3|Channel 3|-|Uncategorized|http://h/3.ts|-|live";
    // The later info line replaces the earlier one as a whole and is not merged with it: the old
    // logo and group are gone although the new line names neither.
    QTest::newRow("later info line replaces the earlier")
        << "#EXTINF:-1 tvg-logo=\"http://old\" group-title=\"Old\",Old\n#EXTINF:-1 tvg-id=\"n\",New\nhttp://h/1.ts"
        << "m3u_1|New|-|Uncategorized|http://h/1.ts|n|live";
    // The path part has to match in full but in any case: /MOVIE/ gives vod and /Series/ gives
    // series, while /movies/ stays live even with an .mp4 ending.
    QTest::newRow("kinds from the path")
        << "http://h/MOVIE/u/p/1.mkv\nhttp://h/movies/1.mp4\nhttp://h/series/u/p/2.mkv\nhttp://h/Series/x\nrtmp://h/live"
        << "m3u_1|Channel 1|-|Uncategorized|http://h/MOVIE/u/p/1.mkv|-|vod\n"
           "m3u_2|Channel 2|-|Uncategorized|http://h/movies/1.mp4|-|live\n"
           "m3u_3|Channel 3|-|Uncategorized|http://h/series/u/p/2.mkv|-|series\n"
           "m3u_4|Channel 4|-|Uncategorized|http://h/Series/x|-|series\n"
           "m3u_5|Channel 5|-|Uncategorized|rtmp://h/live|-|live";
    // Directive names are matched by case, unlike attribute names, so the lost info line leaves
    // the entry with its default name and group.
    QTest::newRow("lower-case info line is a comment")
        << "#extinf:-1 group-title=\"News\",Lost\nhttp://h/1.ts" << "m3u_1|Channel 1|-|Uncategorized|http://h/1.ts|-|live";
    QTest::newRow("attribute names ignore case, last one wins")
        << "#EXTINF:-1 TVG-LOGO=\"http://a\" Group-Title=\"G1\" tvg-logo=\"http://b\",X\nhttp://h/1.ts"
        << "m3u_1|X|http://b|G1|http://h/1.ts|-|live";
    // Attributes are searched for over the whole line, title included. "Late" therefore overrides
    // "News", and the title still keeps the attribute text as written.
    QTest::newRow("attributes inside the title are read")
        << "#EXTINF:-1 group-title=\"News\",Name group-title=\"Late\"\nhttp://h/1.ts"
        << "m3u_1|Name group-title=\"Late\"|-|Late|http://h/1.ts|-|live";
    // The commas inside quotes do no harm here because the title starts at the last comma of the
    // line. Blanks around the group stay, and the entity in the logo is not decoded.
    QTest::newRow("values kept as written, unquoted ones ignored")
        << "#EXTINF:-1 tvg-id=ignored group-title=\" Spaced, Group \" tvg-logo=\"a&amp;b\",X\nhttp://h/1.ts"
        << "m3u_1|X|a&amp;b| Spaced, Group |http://h/1.ts|-|live";
    // No blank is needed between attributes: group-title is read right after the closing quote of
    // x. The pieces with a broken or missing name leave no trace in the entry.
    QTest::newRow("a quote inside a name run starts no attribute")
        << "#EXTINF:-1 x=\"a\"group-title=\"G\" bad-=\"\" =\"v\",T\nhttp://h/1.ts"
        << "m3u_1|T|-|G|http://h/1.ts|-|live";
    // The logo's quote does not close before the line ends, so the logo is dropped. The group
    // before it and the title after the last comma are still read.
    QTest::newRow("unterminated value")
        << "#EXTINF:-1 group-title=\"G\" tvg-logo=\"http://l,T\nhttp://h/1.ts"
        << "m3u_1|T|-|G|http://h/1.ts|-|live";
    // Blanks around the line go first, then everything from the pipe on. The upper-case host stays
    // as it is.
    QTest::newRow("media line trimmed, case kept, pipe suffix taken off")
        << "#EXTINF:-1,Name\n   http://H/Live/1.m3u8|User-Agent=Mozilla/5.0   \n"
        << "m3u_1|Name|-|Uncategorized|http://H/Live/1.m3u8|-|live";
    // The first address has /movie/ only behind the pipe, so it stays live. The suffix has to come
    // off before the kind is decided.
    QTest::newRow("kind from the address without its pipe suffix")
        << "http://h/1.mkv|Referer=http://h/movie/\nhttp://h/movie/2.mkv|Referer=x"
        << "m3u_1|Channel 1|-|Uncategorized|http://h/1.mkv|-|live\nm3u_2|Channel 2|-|Uncategorized|http://h/movie/2.mkv|-|vod";
    // The literals are split after \xa0 because a hex escape runs on as long as hex digits follow,
    // and the C, a and f of the name are hex digits.
    QTest::newRow("byte-order mark and Unicode blanks trimmed")
        << QString::fromUtf8("\xef\xbb\xbf#EXTM3U\n#EXTINF:-1,\xc2\xa0" "Caf\xc3\xa9\xe2\x80\x83\n\xe3\x80\x80" "http://h/1.ts")
        << QString::fromUtf8("m3u_1|Caf\xc3\xa9|-|Uncategorized|http://h/1.ts|-|live");
    QTest::newRow("non-ASCII names and groups")
        << QString::fromUtf8("#EXTINF:-1 group-title=\"Россия\" tvg-logo=\"http://l/日本.png\",Первый канал [Not 24/7]\nhttp://h/1.ts")
        << QString::fromUtf8("m3u_1|Первый канал [Not 24/7]|http://l/日本.png|Россия|http://h/1.ts|-|live");
    // Whatever is neither blank nor a directive becomes an entry, with no check of a scheme.
    QTest::newRow("a media line need not be a URL") << "just words" << "m3u_1|Channel 1|-|Uncategorized|just words|-|live";
    // An info line that no media line follows makes no entry and takes no number.
    QTest::newRow("only directives") << "#EXTM3U\n#EXTINF:-1,Orphan\n" << "";
    QTest::newRow("empty") << "" << "";
}

void TestM3uParser::parse()
{
    QFETCH(QString, playlist);
    QFETCH(QString, expected);
    // The whole list is compared as one text, so a surplus, missing or misplaced entry fails just
    // as a wrong field does.
    QCOMPARE(describe(M3uService::parse(playlist)), expected);
}

void TestM3uParser::headerGuideUrls_data()
{
    QTest::addColumn<QString>("playlist");
    QTest::addColumn<QStringList>("urls");
    QTest::newRow("x-tvg-url") << "#EXTM3U x-tvg-url=\"http://g/a.xml.gz\"\n" << QStringList{"http://g/a.xml.gz"};
    // Both attributes are read in the order url-tvg, X-TVG-URL. Blanks are trimmed, the empty
    // pieces between commas are dropped, and b.xml, named twice, is kept once at its first place.
    QTest::newRow("both, several, repeats and blanks")
        << "\xef\xbb\xbf#EXTM3U url-tvg=\" http://g/a.xml , http://g/b.xml,,\" X-TVG-URL=\"http://g/b.xml,http://g/c.xml\"\r\n"
        << QStringList{"http://g/a.xml", "http://g/b.xml", "http://g/c.xml"};
    QTest::newRow("no header line") << "#EXTINF:-1 url-tvg=\"http://g/a.xml\",A\nhttp://h/1.ts" << QStringList{};
    QTest::newRow("a header line that is not the first") << "\n\n#EXTINF:-1,A\nhttp://h/1.ts\n#EXTM3U url-tvg=\"http://g/a.xml\""
                                                         << QStringList{};
}

void TestM3uParser::headerGuideUrls()
{
    QFETCH(QString, playlist);
    QFETCH(QStringList, urls);
    // A QByteArrayView does not own its bytes, so the encoded playlist is held in a local that
    // outlives the call.
    const QByteArray utf8 = playlist.toUtf8();
    QCOMPARE(M3uService::guideUrlsOf(QByteArrayView(utf8)), urls);
}

void TestM3uParser::guideShift_data()
{
    QTest::addColumn<QString>("playlist");
    QTest::addColumn<QList<int>>("shifts"); // seconds, per entry

    QTest::newRow("none") << "#EXTM3U\n#EXTINF:-1,A\nhttp://h/1.ts" << QList<int>{0};
    // The attribute is in hours and the entry in seconds: -1.5 * 3600 = -5400, 2 * 3600 = 7200 and
    // 0.25 * 3600 = 900.
    QTest::newRow("per entry, signed and fractional")
        << "#EXTINF:-1 tvg-shift=\"-1.5\",A\nhttp://h/1.ts\n#EXTINF:-1 tvg-shift=\"+2\",B\nhttp://h/2.ts\n"
           "#EXTINF:-1 tvg-shift=\"0.25\",C\nhttp://h/3.ts"
        << QList<int>{-5400, 7200, 900};
    // A written "0" is a value and overrides the header's 3 hours. The third address has no info
    // line and still gets the default of 10800 seconds.
    QTest::newRow("the header line's is the default, an entry's wins")
        << "#EXTM3U x-tvg-url=\"http://g/1.xml\" tvg-shift=\"3\"\n#EXTINF:-1,A\nhttp://h/1.ts\n"
           "#EXTINF:-1 tvg-shift=\"0\",B\nhttp://h/2.ts\nhttp://h/3.ts"
        << QList<int>{10800, 0, 10800};
    // "soon", "48" and the empty value are all treated as not given, so each entry falls back to
    // the header's -2 hours, not to 0.
    QTest::newRow("not a number, or more than a day: the default")
        << "#EXTM3U tvg-shift=\"-2\"\n#EXTINF:-1 tvg-shift=\"soon\",A\nhttp://h/1.ts\n"
           "#EXTINF:-1 tvg-shift=\"48\",B\nhttp://h/2.ts\n#EXTINF:-1 tvg-shift=\"\",C\nhttp://h/3.ts"
        << QList<int>{-7200, -7200, -7200};
    // The second address comes after the late header line and still gets 0, so its position in the
    // file, not only its name, makes a line the header.
    QTest::newRow("a header line that is not the first line is no header")
        << "#EXTINF:-1,A\nhttp://h/1.ts\n#EXTM3U tvg-shift=\"5\"\nhttp://h/2.ts" << QList<int>{0, 0};
}

void TestM3uParser::guideShift()
{
    QFETCH(QString, playlist);
    QFETCH(QList<int>, shifts);
    const std::vector<M3uEntry> entries = M3uService::parse(playlist);
    QList<int> actual;
    for (const M3uEntry &e : entries)
        actual << e.guideShiftSeconds;
    // QCOMPARE leaves the slot on a mismatch, and each row lists at least one shift, so front()
    // below is reached only with a non-empty list.
    QCOMPARE(actual, shifts);
    // The shift reaches the channel the guide is read for.
    QCOMPARE(LiveChannel::fromM3u(entries.front()).guideShiftSeconds, shifts.front());
}

void TestM3uParser::headers_data()
{
    QTest::addColumn<QString>("playlist");
    QTest::addColumn<QString>("url");     // of the first entry
    QTest::addColumn<QString>("headers"); // of the first entry

    // The option's value runs to the end of the line, so the comma, semicolon and brackets in the
    // user agent belong to it.
    QTest::newRow("vlc options")
        << "#EXTINF:-1,A\n#EXTVLCOPT:http-user-agent=Mozilla/5.0 (X11; Linux, like Gecko)\n"
           "#EXTVLCOPT:http-referrer=https://site.example/\n#EXTVLCOPT:http-origin=https://site.example\nhttp://h/1.m3u8"
        << "http://h/1.m3u8"
        << "User-Agent=Mozilla/5.0 (X11; Linux, like Gecko);Referer=https://site.example/;Origin=https://site.example";
    // One pair of quotes around the whole value is taken off, and options that name no known
    // header leave nothing behind.
    QTest::newRow("vlc option quoted, other options ignored")
        << "#EXTINF:-1,A\n#EXTVLCOPT:network-caching=1000\n#EXTVLCOPT:http-user-agent=\"Dalvik/2.1.0 (Linux)\"\n"
           "#EXTVLCOPT:http-reconnect=true\nhttp://h/1.m3u8"
        << "http://h/1.m3u8" << "User-Agent=Dalvik/2.1.0 (Linux)";
    // Header names match in any case, so "referer" counts. Host, Authorization and the numeric
    // X-Count do not reach the entry, and they do not spoil the other names in the object.
    QTest::newRow("http json, unknown headers and non-text values ignored")
        << "#EXTINF:-1,A\n#EXTHTTP:{\"User-Agent\": \"UA\", \"referer\": \"http://r/\", \"Cookie\": \"s=1; t=2\", "
           "\"Origin\": \"http://o\", \"Host\": \"evil\", \"Authorization\": \"Basic x\", \"X-Count\": 3}\nhttp://h/1.ts"
        << "http://h/1.ts" << "User-Agent=UA;Referer=http://r/;Origin=http://o;Cookie=s=1; t=2";
    // The closing brace is missing, so nothing is taken from the line, not even the user agent
    // that could be read before the end.
    QTest::newRow("http json that is not json")
        << "#EXTINF:-1,A\n#EXTHTTP:{\"User-Agent\": \"UA\"\nhttp://h/1.ts" << "http://h/1.ts" << "-";
    QTest::newRow("http json that is not an object")
        << "#EXTINF:-1,A\n#EXTHTTP:[\"User-Agent\", \"UA\"]\nhttp://h/1.ts" << "http://h/1.ts" << "-";
    QTest::newRow("info line attributes, each spelling")
        << "#EXTINF:-1 http-user-agent=\"UA1\" http-referrer=\"http://r1/\",A\nhttp://h/1.ts\n"
        << "http://h/1.ts" << "User-Agent=UA1;Referer=http://r1/";
    QTest::newRow("info line short attributes")
        << "#EXTINF:-1 tvg-id=\"x\" user-agent=\"UA2\" Referer=\"http://r2/\" group-title=\"G\",A\nhttp://h/1.ts"
        << "http://h/1.ts" << "User-Agent=UA2;Referer=http://r2/";
    // Pairs are split first and decoded afterwards, so the encoded = in the cookie ends up inside
    // its value as a=1.
    QTest::newRow("pipe suffix, percent-encoded")
        << "#EXTINF:-1,A\nhttp://h/p.m3u8|User-Agent=Foo%20Bar&Referer=http%3A%2F%2Fsite%2F&Cookie=a%3D1"
        << "http://h/p.m3u8" << "User-Agent=Foo Bar;Referer=http://site/;Cookie=a=1";
    // Only & separates the pairs, so the semicolon in the user agent stays. X-Forwarded-For is not
    // one of the known headers and is dropped.
    QTest::newRow("pipe suffix, plain text and any case")
        << "http://h/p.m3u8|user-agent=RTP Play/2.0 (Linux;Android 11)&X-Forwarded-For=1.2.3.4"
        << "http://h/p.m3u8" << "User-Agent=RTP Play/2.0 (Linux;Android 11)";
    // The suffix leaves the address even when nothing in it can be used.
    QTest::newRow("pipe with no =") << "http://h/p.m3u8|nonsense" << "http://h/p.m3u8" << "-";
    QTest::newRow("pipe with nothing after it") << "http://h/p.m3u8|" << "http://h/p.m3u8" << "-";
    // Each header is settled on its own: the user agent goes from first to second to third, while
    // the referer from the info line lasts until the pipe suffix replaces it.
    QTest::newRow("later lines win over earlier")
        << "#EXTINF:-1 user-agent=\"first\" referer=\"http://r0/\",A\n#EXTVLCOPT:http-user-agent=second\n"
           "#EXTHTTP:{\"User-Agent\": \"third\"}\nhttp://h/1.ts|Referer=http://r9/"
        << "http://h/1.ts" << "User-Agent=third;Referer=http://r9/";
    // Decoded, both values hold a line break, which would end a header line inside a request. The
    // referer falls back to the option's value, and the user agent, with no earlier value, stays
    // absent.
    QTest::newRow("a value with an encoded line break is dropped, the earlier one stays")
        << "#EXTVLCOPT:http-referrer=http://ok/\nhttp://h/1.ts|Referer=http://x/%0D%0AX-Evil: 1&User-Agent=UA%0A"
        << "http://h/1.ts" << "Referer=http://ok/";
    // The doubled backslashes leave the escapes for the JSON reader to resolve, so the control
    // characters appear only after parsing. Only the values holding them are dropped, and Origin
    // from the same object stays.
    QTest::newRow("json value with a line break or a control character is dropped")
        << "#EXTHTTP:{\"Cookie\": \"a=1\\r\\nX-Evil: 1\", \"User-Agent\": \"U\\u0007A\", \"Origin\": \"http://o\"}\nhttp://h/1.ts"
        << "http://h/1.ts" << "Origin=http://o";
    QTest::newRow("empty values are no header")
        << "#EXTINF:-1 user-agent=\"\",A\n#EXTVLCOPT:http-referrer=\nhttp://h/1.ts|Cookie=" << "http://h/1.ts" << "-";
    // The row has a second media line, so headers() also checks that its entry has no headers.
    QTest::newRow("headers belong to the next media line only")
        << "#EXTVLCOPT:http-user-agent=UA\nhttp://h/1.ts\nhttp://h/2.ts" << "http://h/1.ts" << "User-Agent=UA";
    // An info line starts a new entry, so options count only when they stand between it and the
    // address.
    QTest::newRow("an info line drops headers left before it")
        << "#EXTVLCOPT:http-user-agent=UA\n#EXTINF:-1,A\nhttp://h/1.ts" << "http://h/1.ts" << "-";
}

void TestM3uParser::headers()
{
    QFETCH(QString, playlist);
    QFETCH(QString, url);
    QFETCH(QString, headers);
    const std::vector<M3uEntry> entries = M3uService::parse(playlist);
    // front() on an empty vector is undefined, so this has to come before the checks below.
    QVERIFY(!entries.empty());
    QCOMPARE(entries.front().url, url);
    QCOMPARE(describeHeaders(entries.front().headers), headers);
    // The entry after it starts without headers.
    if (entries.size() > 1)
        QCOMPARE(describeHeaders(entries[1].headers), QStringLiteral("-"));
}

void TestM3uParser::archive_data()
{
    QTest::addColumn<QString>("playlist");
    QTest::addColumn<QStringList>("archives"); // per entry

    // This is what an entry without any archive attribute prints: no mode, zero days, no source
    // and no correction.
    const QString none = QStringLiteral("none|0|-|0");
    QTest::newRow("none") << "#EXTM3U\n#EXTINF:-1 tvg-id=\"a\",A\nhttp://h/1.ts" << QStringList{none};
    QTest::newRow("an entry's own, and only its own")
        << "#EXTINF:-1 catchup=\"default\" catchup-source=\"http://h/arc/{utc}-{utcend}.ts\" catchup-days=\"3\","
           "A\nhttp://h/1.ts\n#EXTINF:-1,B\nhttp://h/2.ts\nhttp://h/3.ts"
        << QStringList{"default|3|http://h/arc/{utc}-{utcend}.ts|0", none, none};
    // The flussonic spellings, "fs" among them, all give one mode. Blanks around the mode name are
    // trimmed, as " xc " shows.
    QTest::newRow("every mode, names in any case")
        << "#EXTINF:-1 CATCHUP=\"Append\" catchup-days=\"1\",A\nhttp://h/1.ts\n"
           "#EXTINF:-1 catchup=\"shift\" Catchup-Days=\"2\",B\nhttp://h/2.ts\n"
           "#EXTINF:-1 catchup=\"flussonic\" catchup-days=\"3\",C\nhttp://h/c/index.m3u8\n"
           "#EXTINF:-1 catchup=\"flussonic-hls\" catchup-days=\"4\",D\nhttp://h/d/video.m3u8\n"
           "#EXTINF:-1 catchup=\"flussonic-ts\" catchup-days=\"5\",E\nhttp://h/e/mpegts\n"
           "#EXTINF:-1 catchup=\"fs\" catchup-days=\"6\",F\nhttp://h/f/mpegts\n"
           "#EXTINF:-1 catchup=\" xc \" catchup-days=\"7\",G\nhttp://h/live/u/p/7.ts"
        << QStringList{"append|1|-|0", "shift|2|-|0", "flussonic|3|-|0", "flussonic|4|-|0", "flussonic|5|-|0",
                       "flussonic|6|-|0", "xc|7|-|0"};
    // Days without a mode are enough for an archive and mean shift. An empty catchup attribute
    // counts as no mode, so the last entry gets shift as well.
    QTest::newRow("the older attributes mean the shift form")
        << "#EXTINF:-1 timeshift=\"3\",A\nhttp://h/1.ts\n#EXTINF:-1 tvg-rec=\"7\",B\nhttp://h/2.ts\n"
           "#EXTINF:-1 catchup-days=\"2\",C\nhttp://h/3.ts\n#EXTINF:-1 catchup=\"\" timeshift=\"1\",D\nhttp://h/4.ts"
        << QStringList{"shift|3|-|0", "shift|7|-|0", "shift|2|-|0", "shift|1|-|0"};
    QTest::newRow("catchup-days wins over the older names, written before or after")
        << "#EXTINF:-1 catchup-days=\"5\" timeshift=\"2\",A\nhttp://h/1.ts\n"
           "#EXTINF:-1 tvg-rec=\"2\" catchup=\"append\" catchup-source=\"?a\" catchup-days=\"5\",B\nhttp://h/2.ts"
        << QStringList{"shift|5|-|0", "append|5|?a|0"};
    // The second address has no info line of its own and still takes all the header's values.
    QTest::newRow("the header line's are the defaults")
        << "#EXTM3U url-tvg=\"http://g/1.xml\" catchup=\"append\" catchup-source=\"?utc={utc}&lutc={lutc}\" "
           "catchup-days=\"5\" catchup-correction=\"-1.5\"\n#EXTINF:-1,A\nhttp://h/1.ts\nhttp://h/2.ts"
        << QStringList{"append|5|?utc={utc}&lutc={lutc}|-1.5", "append|5|?utc={utc}&lutc={lutc}|-1.5"};
    // Entry B's "0" is a real value and is not replaced by the header's 3. Entry C's older
    // timeshift="1" beats the header's catchup-days, because an entry's days of either name come
    // before the header's.
    QTest::newRow("an entry's own wins, attribute by attribute")
        << "#EXTM3U catchup=\"shift\" catchup-days=\"3\" catchup-source=\"?x={utc}\" catchup-correction=\"1\"\n"
           "#EXTINF:-1 catchup=\"append\",A\nhttp://h/1.ts\n"
           "#EXTINF:-1 catchup-days=\"0\",B\nhttp://h/2.ts\n"
           "#EXTINF:-1 catchup-source=\"?y={lutc}\" catchup-correction=\"0.5\" timeshift=\"1\",C\nhttp://h/3.ts\n"
           "#EXTINF:-1 catchup=\"\",D\nhttp://h/4.ts"
        << QStringList{"append|3|?x={utc}|1", "shift|0|?x={utc}|1", "shift|1|?y={lutc}|0.5", "shift|3|?x={utc}|1"};
    // The header's older attribute supplies days under any mode: entry A becomes shift for want of
    // a mode, and entry B keeps flussonic and borrows the 2 days.
    QTest::newRow("the header's older days and a mode of the entry's")
        << "#EXTM3U timeshift=\"2\"\n#EXTINF:-1,A\nhttp://h/1.ts\n#EXTINF:-1 catchup=\"flussonic\",B\nhttp://h/b/mpegts"
        << QStringList{"shift|2|-|0", "flussonic|2|-|0"};
    // Words, negative numbers, fractions, blanks and a number too large for 64 bits all fall back
    // to the header's 4. In the last entry the unreadable "soon" has already replaced the readable
    // "2", so that one falls back too.
    QTest::newRow("days that do not read are not given")
        << "#EXTM3U catchup-days=\"4\"\n"
           "#EXTINF:-1 catchup=\"default\" catchup-source=\"http://h/a\" catchup-days=\"three\",A\nhttp://h/1.ts\n"
           "#EXTINF:-1 catchup-days=\"-1\",B\nhttp://h/2.ts\n#EXTINF:-1 catchup-days=\"2.5\",C\nhttp://h/3.ts\n"
           "#EXTINF:-1 catchup-days=\"\" timeshift=\"x\",D\nhttp://h/4.ts\n"
           "#EXTINF:-1 catchup-days=\"99999999999999999999\",E\nhttp://h/5.ts\n"
           "#EXTINF:-1 catchup-days=\"2\" catchup-days=\"soon\",F\nhttp://h/6.ts"
        << QStringList{"default|4|http://h/a|0", "shift|4|-|0", "shift|4|-|0", "shift|4|-|0", "shift|4|-|0",
                       "shift|4|-|0"};
    // There is no header to fall back to here, so days become 0, while mode and source are still
    // reported as written.
    QTest::newRow("without any days: the mode stays, the archive has no reach")
        << "#EXTINF:-1 catchup=\"default\" catchup-source=\"http://h/a\" catchup-days=\"x\",A\nhttp://h/1.ts\n"
           "#EXTINF:-1 catchup=\"append\",B\nhttp://h/2.ts"
        << QStringList{"default|0|http://h/a|0", "append|0|-|0"};
    // A correction of 48 hours is refused just like a word, and both take the header's 2. The
    // fraction -0.25 is accepted.
    QTest::newRow("corrections that do not read are not given")
        << "#EXTM3U catchup-correction=\"+2\"\n"
           "#EXTINF:-1 catchup-days=\"1\" catchup-correction=\"soon\",A\nhttp://h/1.ts\n"
           "#EXTINF:-1 catchup-days=\"1\" catchup-correction=\"48\",B\nhttp://h/2.ts\n"
           "#EXTINF:-1 catchup-days=\"1\" catchup-correction=\"-0.25\",C\nhttp://h/3.ts"
        << QStringList{"shift|1|-|2", "shift|1|-|2", "shift|1|-|-0.25"};
    // An unknown mode clears everything, the entry's own days and the header's source included.
    // The entry after it still gets the header's full defaults.
    QTest::newRow("an unknown mode has no archive, even over a header's")
        << "#EXTM3U catchup=\"default\" catchup-source=\"http://h/a\" catchup-days=\"3\"\n"
           "#EXTINF:-1 catchup=\"vod\" catchup-days=\"3\",A\nhttp://h/1.ts\n#EXTINF:-1,B\nhttp://h/2.ts"
        << QStringList{none, "default|3|http://h/a|0"};
    // Only the outer blanks go, as the second source shows. Placeholders, single quotes and the
    // entity pass through unchanged, since a double quote alone ends the value.
    QTest::newRow("sources kept as written: placeholders, single quotes, a trailing =")
        << "#EXTINF:-1 catchup=\"default\" catchup-days=\"3\" catchup-source=\"http://h/{Y}/{m}/{d}/{H}-{M}-{S}.ts?"
           "s=${start}&e=${end}&n=${now}&o={offset:60}&d={duration:60}&t='x y'&amp;z\",A\nhttp://h/1.ts\n"
           "#EXTINF:-1 catchup=\"append\" catchup-source=\" ?utc={utc}&lutc=\" catchup-days=\"2\",B\nhttp://h/2.ts"
        << QStringList{"default|3|http://h/{Y}/{m}/{d}/{H}-{M}-{S}.ts?s=${start}&e=${end}&n=${now}&o={offset:60}&"
                       "d={duration:60}&t='x y'&amp;z|0",
                       "append|2|?utc={utc}&lutc=|0"};
    QTest::newRow("an unterminated source is not read, the attributes before it are")
        << "#EXTINF:-1 catchup-days=\"2\" catchup=\"default\" catchup-source=\"http://h/{utc},A\nhttp://h/1.ts"
        << QStringList{"default|2|-|0"};
    QTest::newRow("a header line that is not the first line is no header")
        << "#EXTINF:-1,A\nhttp://h/1.ts\n#EXTM3U catchup-days=\"5\"\nhttp://h/2.ts" << QStringList{none, none};
}

void TestM3uParser::archive()
{
    QFETCH(QString, playlist);
    QFETCH(QStringList, archives);
    const std::vector<M3uEntry> entries = M3uService::parse(playlist);
    QStringList actual;
    for (const M3uEntry &e : entries)
        actual << describeArchive(e.archive.value());
    QCOMPARE(actual, archives);
    // The archive reaches the channel the player plays.
    for (const M3uEntry &e : entries)
        QCOMPARE(describeArchive(LiveChannel::fromM3u(e).archive), describeArchive(e.archive.value()));
}

void TestM3uParser::archiveDefaultsReachEveryPartOfABigPlaylist()
{
    // Big enough to be split for parsing: both halves read the header line's defaults.
    QByteArray playlist = "#EXTM3U catchup=\"append\" catchup-source=\"?utc={utc}\" catchup-days=\"2\"\n";
    // Every fourth entry brings its own days, so own values and defaults are both checked along
    // the whole list.
    for (int i = 0; i < 60000; ++i) {
        const QByteArray number = QByteArray::number(i);
        playlist += "#EXTINF:-1 tvg-id=\"id" + number + "\" tvg-logo=\"http://logo/" + number + ".png\"" +
                    (i % 4 == 0 ? " catchup-days=\"1\"" : "") + " group-title=\"G\",Name " + number + "\n" +
                    "http://h/live/u/p/" + number + ".ts\n";
    }
    // 4 << 20 is 4194304 bytes. The check fails if the generated text is ever shortened below the
    // size this test counts on.
    QVERIFY(playlist.size() > (4 << 20));
    const std::vector<M3uEntry> entries = M3uService::parseUtf8(QByteArrayView(playlist));
    // The count is settled first, so the index in the loop below stays inside the vector.
    QCOMPARE(int(entries.size()), 60000);
    for (int i = 0; i < 60000; ++i)
        QCOMPARE(describeArchive(entries[size_t(i)].archive.value()),
                 i % 4 == 0 ? QStringLiteral("append|1|?utc={utc}|0") : QStringLiteral("append|2|?utc={utc}|0"));
}

void TestM3uParser::lineEndingsDoNotMatter()
{
    const QStringList lines{"#EXTM3U", "#EXTINF:-1 group-title=\"News\",A", "http://h/1.ts", "", "#EXTINF:-1,B",
                            "http://h/movie/2.mkv", "http://h/3.ts"};
    const QString unix = lines.join(QLatin1Char('\n'));
    const QString windows = lines.join(QStringLiteral("\r\n"));
    const QString oldMac = lines.join(QLatin1Char('\r'));
    QString mixed;
    // Lines end in turn with CR LF, CR and LF. Unlike the joined variants, the last line gets an
    // ending too, which must not add an entry.
    for (int i = 0; i < lines.size(); ++i)
        mixed += lines[i] + (i % 3 == 0 ? QStringLiteral("\r\n") : (i % 3 == 1 ? QStringLiteral("\r") : QStringLiteral("\n")));

    const QString expected = describe(M3uService::parse(unix));
    // Without this count the comparisons would also pass if every variant came out empty. The
    // lines hold exactly three addresses.
    QCOMPARE(M3uService::parse(unix).size(), size_t(3));
    QCOMPARE(describe(M3uService::parse(windows)), expected);
    QCOMPARE(describe(M3uService::parse(oldMac)), expected);
    QCOMPARE(describe(M3uService::parse(mixed)), expected);
}

void TestM3uParser::bytesAndTextParseAlike()
{
    // The accented letters take two bytes each in UTF-8 but one unit in a QString, so offsets
    // mixed up between the two inputs would show in the group or the name.
    const QString playlist = QString::fromUtf8("#EXTINF:-1 tvg-logo=\"http://l\" group-title=\"Ünï\",Ça va\nhttp://h/1.ts\n");
    const QByteArray utf8 = playlist.toUtf8();
    QCOMPARE(describe(M3uService::parseUtf8(QByteArrayView(utf8))), describe(M3uService::parse(playlist)));
}

void TestM3uParser::bigPlaylistNumbersStraightThrough()
{
    // Big enough to be split for parsing; every kind of line ending, stray directives, entries
    // without an info line, and info lines left without a media line, all across the middle.
    QByteArray playlist = "#EXTM3U\n";
    QStringList expected;
    // n counts the addresses written so far. Each pass writes exactly one, so n ends up as i + 1:
    // pass 0 gives m3u_1 with the file 0.mkv.
    int n = 0;
    for (int i = 0; i < 60000; ++i) {
        // The test for 7 comes first, so pass 77 ends in CR LF and pass 11 in a lone CR. One pass
        // uses the same ending for all its lines.
        const char *eol = i % 7 == 0 ? "\r\n" : (i % 11 == 0 ? "\r" : "\n");
        const QByteArray number = QByteArray::number(i);
        // Every fifth pass writes an address alone. Its name must be "Channel n", which fails if
        // anything is left over from the info line before it.
        if (i % 5 == 0) {
            playlist += "http://h/movie/u/p/" + number + ".mkv" + eol;
            ++n;
            expected << QStringLiteral("m3u_%1|Channel %1|-|Uncategorized|http://h/movie/u/p/%2.mkv|-|vod").arg(n).arg(i);
            continue;
        }
        // Passes divisible by both 13 and 5, such as 0 and 65, have already left through the
        // branch above, so 13 is the first to write a dropped line.
        if (i % 13 == 0)
            playlist += "#EXTINF:-1,Dropped " + number + eol; // replaced by the next info line
        playlist += "#EXTINF:-1 tvg-id=\"id" + number + "\" tvg-logo=\"http://logo/" + number +
                    ".png\" group-title=\"Group " + QByteArray::number(i % 9) + "\",Caf\xc3\xa9 " + number + eol;
        // describe() prints no headers, so this directive only has to leave the entry around it
        // and the numbering undisturbed.
        if (i % 3 == 0)
            playlist += QByteArray("#EXTVLCOPT:http-user-agent=Test") + eol;
        playlist += "http://h/live/u/p/" + number + ".ts" + eol;
        ++n;
        // Each arg() call fills every place with the lowest number left, so n goes to the id, i to
        // the name, logo, address and guide id, and i % 9 to the group.
        expected << QStringLiteral("m3u_%1|Café %2|http://logo/%2.png|Group %3|http://h/live/u/p/%2.ts|id%2|live")
                        .arg(n)
                        .arg(i)
                        .arg(i % 9);
    }
    QVERIFY(playlist.size() > (6 << 20));
    const std::vector<M3uEntry> entries = M3uService::parseUtf8(QByteArrayView(playlist));
    QCOMPARE(int(entries.size()), n);
    // Comparing line by line makes a failure print the first entry that differs, not the whole
    // text of several megabytes.
    const QStringList actual = describe(entries).split(QLatin1Char('\n'));
    for (int i = 0; i < n; ++i)
        QCOMPARE(actual[i], expected[i]);
}

// Runs the slots under a QCoreApplication, so no display is needed. The moc output is included
// below because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestM3uParser)
#include "tst_m3u_parser.moc"
