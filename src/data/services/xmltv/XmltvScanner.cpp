#include "data/services/xmltv/XmltvScanner.h"

#include "data/services/xmltv/XmltvByteStream.h"
#include "data/services/xmltv/XmltvTime.h"

#include <QHash>
#include <QStringDecoder>

#include <expat.h>

#include <cstring>

// expat rather than QXmlStreamReader: it reads UTF-8 as it comes, several times faster, and a
// full week's guide is over 100 MB.

namespace {

// Guides made from web pages carry HTML entity names that XML does not declare. The Latin-1 ones
// and the usual punctuation are decoded; any other is kept as written instead of failing the
// whole document.
class HtmlEntities {
public:
    HtmlEntities()
    {
        static constexpr const char *latin1[] = {
            "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",    "copy",
            "ordf",   "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn", "sup2",   "sup3",
            "acute",  "micro",  "para",   "middot", "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12",
            "frac34", "iquest", "Agrave", "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil",
            "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave", "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde",
            "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",   "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",
            "Uuml",   "Yacute", "THORN",  "szlig",  "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",
            "aelig",  "ccedil", "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",
            "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide", "oslash", "ugrave",
            "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml",
        };
        static_assert(std::size(latin1) == 96);
        for (size_t i = 0; i < std::size(latin1); ++i)
            m_known.insert(QByteArray(latin1[i]), QString(QChar(char16_t(0xa0 + i))).toUtf8());
        const std::pair<const char *, char16_t> other[] = {
            {"ndash", 0x2013}, {"mdash", 0x2014}, {"lsquo", 0x2018},  {"rsquo", 0x2019},
            {"sbquo", 0x201a}, {"ldquo", 0x201c}, {"rdquo", 0x201d},  {"bdquo", 0x201e},
            {"hellip", 0x2026}, {"bull", 0x2022}, {"euro", 0x20ac},   {"trade", 0x2122},
            {"OElig", 0x0152}, {"oelig", 0x0153}, {"Scaron", 0x0160}, {"scaron", 0x0161},
        };
        for (const auto &[name, code] : other)
            m_known.insert(QByteArray(name), QString(QChar(code)).toUtf8());
    }

    // The UTF-8 text the entity stands for, or the reference itself when it is not known.
    QByteArray text(const char *name) const
    {
        const QByteArray key(name);
        const auto found = m_known.constFind(key);
        return found != m_known.constEnd() ? *found : '&' + key + ';';
    }

private:
    QHash<QByteArray, QByteArray> m_known;
};

const HtmlEntities &htmlEntities()
{
    static const HtmlEntities entities;
    return entities;
}

// Documents in a single-byte encoding expat does not know itself (windows-1252, ISO-8859-15,
// KOI8-R ...) get a byte-to-character table from Qt's codecs.
int XMLCALL unknownEncoding(void *, const XML_Char *name, XML_Encoding *info)
{
    QStringDecoder decoder(name);
    if (!decoder.isValid())
        return XML_STATUS_ERROR;
    for (int byte = 0; byte < 256; ++byte) {
        const char c = char(byte);
        QStringDecoder one(name);
        const QString decoded = one.decode(QByteArrayView(&c, 1));
        if (decoded.size() != 1 || one.hasError())
            return XML_STATUS_ERROR; // not a single-byte encoding
        info->map[byte] = decoded.at(0).unicode();
    }
    info->data = nullptr;
    info->convert = nullptr;
    info->release = nullptr;
    return XML_STATUS_OK;
}

// A title or description longer than this is cut: a broken or hostile guide must not make one
// text hold the rest of the document.
constexpr qsizetype kMaxTextBytes = 16 * 1024;

// Guides pad their texts and wrap them as their editors did: "Dragon Ball " and "Dragon Ball"
// must be one title. XML's white space (not a no-break space, which is meant) is trimmed and
// each run of it becomes one space, or one line break in a description when it held a newline.
QString tidyText(const QString &text, bool keepLineBreaks)
{
    const auto isXmlSpace = [](QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; };
    QString out;
    out.reserve(text.size());
    bool inRun = false;
    bool runHasNewline = false;
    for (const QChar c : text) {
        if (isXmlSpace(c)) {
            inRun = true;
            runHasNewline = runHasNewline || c == u'\n' || c == u'\r';
            continue;
        }
        if (inRun && !out.isEmpty())
            out += keepLineBreaks && runHasNewline ? QChar(u'\n') : QChar(u' ');
        inRun = false;
        runHasNewline = false;
        out += c;
    }
    return out;
}

const char *attribute(const XML_Char **attributes, const char *name)
{
    for (const XML_Char **a = attributes; *a; a += 2) {
        if (std::strcmp(a[0], name) == 0)
            return a[1];
    }
    return nullptr;
}

class Scanner {
public:
    Scanner(QIODevice &source, XmltvScanSink &sink)
        : m_bytes(source), m_sink(sink), m_wantsChannels(sink.wantsChannels()), m_parser(XML_ParserCreate(nullptr))
    {
        XML_SetUserData(m_parser, this);
        // As if the document named an outside DTD that is never read: entities no one declared
        // then reach the skipped-entity handler instead of being fatal.
        XML_UseForeignDTD(m_parser, XML_TRUE);
        XML_SetElementHandler(m_parser, &Scanner::onStart, &Scanner::onEnd);
        XML_SetCharacterDataHandler(m_parser, &Scanner::onText);
        XML_SetSkippedEntityHandler(m_parser, &Scanner::onSkippedEntity);
        XML_SetUnknownEncodingHandler(m_parser, &unknownEncoding, nullptr);
    }
    ~Scanner() { XML_ParserFree(m_parser); }
    Scanner(const Scanner &) = delete;
    Scanner &operator=(const Scanner &) = delete;

    XmltvScanOutcome run()
    {
        XmltvScanOutcome outcome;
        QByteArray chunk;
        bool parseError = false;
        while (!m_documentEnded && m_bytes.next(chunk)) {
            m_bytesRead += chunk.size();
            if (XML_Parse(m_parser, chunk.constData(), int(chunk.size()), XML_FALSE) == XML_STATUS_ERROR) {
                parseError = !m_documentEnded;
                break;
            }
        }
        if (!m_documentEnded && !parseError && m_bytes.problem().isEmpty()) {
            // No more data: the parser says whether the document is whole.
            if (XML_Parse(m_parser, nullptr, 0, XML_TRUE) == XML_STATUS_ERROR) {
                outcome.problem = m_bytesRead == 0
                                      ? QStringLiteral("the guide is empty")
                                      : QStringLiteral("the guide ends early, at line %1").arg(line());
            } else {
                m_documentEnded = true;
            }
        } else if (parseError) {
            outcome.problem = QStringLiteral("the guide is malformed at line %1: %2")
                                  .arg(line())
                                  .arg(QString::fromUtf8(XML_ErrorString(XML_GetErrorCode(m_parser))));
        } else if (!m_documentEnded) {
            outcome.problem = m_bytes.problem();
        }
        outcome.complete = m_documentEnded;
        outcome.bytesRead = m_bytesRead;
        return outcome;
    }

private:
    enum class Capture { None, Title, Description, DisplayName };

    qulonglong line() const { return qulonglong(XML_GetCurrentLineNumber(m_parser)); }

    static void XMLCALL onStart(void *self, const XML_Char *name, const XML_Char **attributes)
    {
        static_cast<Scanner *>(self)->start(name, attributes);
    }
    static void XMLCALL onEnd(void *self, const XML_Char *) { static_cast<Scanner *>(self)->end(); }
    static void XMLCALL onText(void *self, const XML_Char *text, int length)
    {
        auto *scanner = static_cast<Scanner *>(self);
        if (scanner->m_capture != Capture::None)
            scanner->appendText(text, length);
    }
    static void XMLCALL onSkippedEntity(void *self, const XML_Char *name, int isParameterEntity)
    {
        auto *scanner = static_cast<Scanner *>(self);
        if (!isParameterEntity && scanner->m_capture != Capture::None) {
            const QByteArray text = htmlEntities().text(name);
            scanner->appendText(text.constData(), int(text.size()));
        }
    }

    void appendText(const char *text, int length)
    {
        if (m_textFull)
            return;
        const qsizetype room = kMaxTextBytes - m_text.size();
        if (length <= room) {
            m_text.append(text, length);
            return;
        }
        // Cut on a character boundary: back off over UTF-8 continuation bytes.
        qsizetype keep = room;
        while (keep > 0 && (uchar(text[keep]) & 0xc0) == 0x80)
            --keep;
        m_text.append(text, keep);
        m_textFull = true;
    }

    void start(const char *name, const XML_Char **attributes)
    {
        ++m_depth;
        if (m_skipFrom || m_capture != Capture::None)
            return; // inside something passed over, or markup inside a text
        if (m_inProgramme) {
            if (m_depth != m_elementDepth + 1)
                return;
            if (!m_haveTitle && std::strcmp(name, "title") == 0) {
                m_haveTitle = true;
                beginCapture(Capture::Title);
            } else if (!m_haveDescription && std::strcmp(name, "desc") == 0) {
                m_haveDescription = true;
                beginCapture(Capture::Description);
            }
            return;
        }
        if (m_inChannel) {
            if (m_depth == m_elementDepth + 1 && std::strcmp(name, "display-name") == 0)
                beginCapture(Capture::DisplayName);
            return;
        }
        if (std::strcmp(name, "programme") == 0)
            startProgramme(attributes);
        else if (std::strcmp(name, "channel") == 0)
            startChannel(attributes);
        // Anything else is walked into, so a wrapper around the usual elements does no harm.
    }

    void end()
    {
        const int depth = m_depth--;
        if (m_skipFrom) {
            if (depth != m_skipFrom)
                return;
            m_skipFrom = 0; // and a passed-over root element still ends the document below
        }
        if (m_capture != Capture::None) {
            if (depth == m_captureDepth)
                endCapture();
            return;
        }
        if ((m_inProgramme || m_inChannel) && depth == m_elementDepth) {
            if (m_inProgramme)
                m_sink.programme(std::move(m_programme), std::move(m_description));
            else if (!m_channelId.isEmpty())
                m_sink.channel(m_channelId, m_displayNames);
            m_inProgramme = m_inChannel = false;
        }
        if (depth == 1) {
            // The root element closed: nothing after it matters.
            m_documentEnded = true;
            XML_StopParser(m_parser, XML_FALSE);
        }
    }

    void startProgramme(const XML_Char **attributes)
    {
        const char *channel = attribute(attributes, "channel");
        const char *startText = attribute(attributes, "start");
        if (!channel || !*channel || !startText) {
            m_skipFrom = m_depth;
            return;
        }
        const std::optional<qint64> parsedStart = parseXmltvTime(QByteArrayView(startText));
        if (!parsedStart) {
            m_skipFrom = m_depth;
            return;
        }
        const qint64 start = *parsedStart;
        // Programmes of one channel usually come together: one id string serves them all.
        if (m_lastChannelUtf8 != channel) {
            m_lastChannelUtf8 = channel;
            m_lastChannel = QString::fromUtf8(m_lastChannelUtf8);
        }
        const char *stopText = attribute(attributes, "stop");
        const std::optional<qint64> stop = stopText ? parseXmltvTime(QByteArrayView(stopText)) : std::nullopt;
        if (!m_sink.wantsProgramme(m_lastChannel, start, stop)) {
            m_skipFrom = m_depth;
            return;
        }
        m_programme = XmltvProgramme{m_lastChannel, start, stop, {}};
        m_description.clear();
        m_haveTitle = m_haveDescription = false;
        m_inProgramme = true;
        m_elementDepth = m_depth;
    }

    void startChannel(const XML_Char **attributes)
    {
        if (!m_wantsChannels) {
            m_skipFrom = m_depth;
            return;
        }
        const char *id = attribute(attributes, "id");
        m_channelId = id ? QString::fromUtf8(id) : QString();
        m_displayNames.clear();
        m_inChannel = true;
        m_elementDepth = m_depth;
    }

    void beginCapture(Capture what)
    {
        m_capture = what;
        m_captureDepth = m_depth;
        m_text.resize(0); // keeps the allocation for the next text
        m_textFull = false;
    }

    void endCapture()
    {
        QString text = QString::fromUtf8(m_text);
        switch (m_capture) {
        case Capture::Title: m_programme.title = tidyText(text, false); break;
        case Capture::Description: m_description = tidyText(text, true); break;
        case Capture::DisplayName: m_displayNames.append(text.trimmed()); break;
        case Capture::None: break;
        }
        m_capture = Capture::None;
    }

    XmltvByteStream m_bytes;
    XmltvScanSink &m_sink;
    const bool m_wantsChannels;
    XML_Parser m_parser;
    qint64 m_bytesRead = 0;
    bool m_documentEnded = false;

    int m_depth = 0;
    int m_skipFrom = 0;     // depth of an element passed over whole, 0 when none
    int m_elementDepth = 0; // depth of the programme or channel being read
    bool m_inProgramme = false;
    bool m_inChannel = false;
    Capture m_capture = Capture::None;
    int m_captureDepth = 0;
    QByteArray m_text; // UTF-8 of the text being captured
    bool m_textFull = false;

    XmltvProgramme m_programme;
    QString m_description;
    bool m_haveTitle = false;
    bool m_haveDescription = false;
    QByteArray m_lastChannelUtf8;
    QString m_lastChannel;
    QString m_channelId;
    QStringList m_displayNames;
};

} // namespace

XmltvScanOutcome scanXmltv(QIODevice &source, XmltvScanSink &sink)
{
    return Scanner(source, sink).run();
}
