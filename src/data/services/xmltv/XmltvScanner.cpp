#include "data/services/xmltv/XmltvScanner.h"

#include "data/services/xmltv/XmltvByteStream.h"
#include "data/services/xmltv/XmltvTime.h"

#include <QHash>
#include <QXmlStreamReader>

namespace {

// Guides made from web pages carry HTML entity names that XML does not declare. The Latin-1 ones
// and the usual punctuation are decoded; any other is kept as written instead of failing the
// whole document.
class HtmlEntityResolver final : public QXmlStreamEntityResolver {
public:
    HtmlEntityResolver()
    {
        static constexpr const char16_t *latin1[] = {
            u"nbsp",   u"iexcl",  u"cent",   u"pound",  u"curren", u"yen",    u"brvbar", u"sect",
            u"uml",    u"copy",   u"ordf",   u"laquo",  u"not",    u"shy",    u"reg",    u"macr",
            u"deg",    u"plusmn", u"sup2",   u"sup3",   u"acute",  u"micro",  u"para",   u"middot",
            u"cedil",  u"sup1",   u"ordm",   u"raquo",  u"frac14", u"frac12", u"frac34", u"iquest",
            u"Agrave", u"Aacute", u"Acirc",  u"Atilde", u"Auml",   u"Aring",  u"AElig",  u"Ccedil",
            u"Egrave", u"Eacute", u"Ecirc",  u"Euml",   u"Igrave", u"Iacute", u"Icirc",  u"Iuml",
            u"ETH",    u"Ntilde", u"Ograve", u"Oacute", u"Ocirc",  u"Otilde", u"Ouml",   u"times",
            u"Oslash", u"Ugrave", u"Uacute", u"Ucirc",  u"Uuml",   u"Yacute", u"THORN",  u"szlig",
            u"agrave", u"aacute", u"acirc",  u"atilde", u"auml",   u"aring",  u"aelig",  u"ccedil",
            u"egrave", u"eacute", u"ecirc",  u"euml",   u"igrave", u"iacute", u"icirc",  u"iuml",
            u"eth",    u"ntilde", u"ograve", u"oacute", u"ocirc",  u"otilde", u"ouml",   u"divide",
            u"oslash", u"ugrave", u"uacute", u"ucirc",  u"uuml",   u"yacute", u"thorn",  u"yuml",
        };
        static_assert(std::size(latin1) == 96);
        for (size_t i = 0; i < std::size(latin1); ++i)
            m_known.insert(QString::fromUtf16(latin1[i]), QString(QChar(char16_t(0xa0 + i))));
        const std::pair<const char16_t *, char16_t> other[] = {
            {u"ndash", 0x2013}, {u"mdash", 0x2014}, {u"lsquo", 0x2018}, {u"rsquo", 0x2019},
            {u"sbquo", 0x201a}, {u"ldquo", 0x201c}, {u"rdquo", 0x201d}, {u"bdquo", 0x201e},
            {u"hellip", 0x2026}, {u"bull", 0x2022}, {u"euro", 0x20ac}, {u"trade", 0x2122},
            {u"OElig", 0x0152}, {u"oelig", 0x0153}, {u"Scaron", 0x0160}, {u"scaron", 0x0161},
        };
        for (const auto &[name, code] : other)
            m_known.insert(QString::fromUtf16(name), QString(QChar(code)));
    }

    QString resolveUndeclaredEntity(const QString &name) override
    {
        const auto found = m_known.constFind(name);
        if (found != m_known.constEnd())
            return *found;
        // The replacement text is read as XML again: this gives back "&name;" literally.
        return QStringLiteral("&amp;") + name + u';';
    }

private:
    QHash<QString, QString> m_known;
};

class Scanner {
public:
    Scanner(QIODevice &source, XmltvScanSink &sink) : m_bytes(source), m_sink(sink)
    {
        m_xml.setNamespaceProcessing(false);
        m_xml.setEntityResolver(&m_entities);
    }

    XmltvScanOutcome run()
    {
        XmltvScanOutcome outcome;
        for (;;) {
            const auto token = next();
            if (token == QXmlStreamReader::Invalid)
                break;
            if (token == QXmlStreamReader::EndDocument) {
                outcome.complete = true;
                break;
            }
            if (token != QXmlStreamReader::StartElement)
                continue;
            const QStringView name = m_xml.name();
            bool whole = true;
            if (name == u"programme")
                whole = readProgramme();
            else if (name == u"channel")
                whole = m_sink.wantsChannels() ? readChannel() : skipElement();
            // Anything else is walked into, so a wrapper around the usual elements does no harm.
            if (!whole)
                break;
        }
        outcome.bytesRead = m_bytesRead;
        if (!outcome.complete)
            outcome.problem = describeProblem();
        return outcome;
    }

private:
    // The next token, feeding the reader more of the document whenever it runs dry.
    QXmlStreamReader::TokenType next()
    {
        for (;;) {
            const auto token = m_xml.readNext();
            if (token != QXmlStreamReader::Invalid ||
                m_xml.error() != QXmlStreamReader::PrematureEndOfDocumentError)
                return token;
            if (!m_bytes.next(m_chunk)) {
                m_dataEnded = true;
                return QXmlStreamReader::Invalid;
            }
            m_bytesRead += m_chunk.size();
            m_xml.addData(m_chunk);
        }
    }

    QString describeProblem() const
    {
        if (!m_bytes.problem().isEmpty())
            return m_bytes.problem();
        if (m_dataEnded)
            return m_bytesRead == 0 ? QStringLiteral("the guide is empty")
                                    : QStringLiteral("the guide ends early, at line %1").arg(m_xml.lineNumber());
        return QStringLiteral("the guide is malformed at line %1: %2").arg(m_xml.lineNumber()).arg(m_xml.errorString());
    }

    // Consumes the rest of the current element; false when the document ended or broke first.
    bool skipElement()
    {
        int depth = 1;
        while (depth > 0) {
            const auto token = next();
            if (token == QXmlStreamReader::Invalid || token == QXmlStreamReader::EndDocument)
                return false;
            if (token == QXmlStreamReader::StartElement)
                ++depth;
            else if (token == QXmlStreamReader::EndElement)
                --depth;
        }
        return true;
    }

    // The text of the current element, nested elements included.
    bool readText(QString &into)
    {
        int depth = 1;
        while (depth > 0) {
            const auto token = next();
            switch (token) {
            case QXmlStreamReader::Invalid:
            case QXmlStreamReader::EndDocument: return false;
            case QXmlStreamReader::StartElement: ++depth; break;
            case QXmlStreamReader::EndElement: --depth; break;
            case QXmlStreamReader::Characters:
                if (into.isEmpty())
                    into = m_xml.text().toString();
                else
                    into += m_xml.text();
                break;
            default: break;
            }
        }
        return true;
    }

    bool readChannel()
    {
        const QString id = m_xml.attributes().value(QLatin1String("id")).toString();
        QStringList names;
        for (;;) {
            const auto token = next();
            if (token == QXmlStreamReader::Invalid || token == QXmlStreamReader::EndDocument)
                return false;
            if (token == QXmlStreamReader::EndElement)
                break;
            if (token != QXmlStreamReader::StartElement)
                continue;
            if (m_xml.name() == u"display-name") {
                QString text;
                if (!readText(text))
                    return false;
                names.append(text.trimmed());
            } else if (!skipElement()) {
                return false;
            }
        }
        if (!id.isEmpty())
            m_sink.channel(id, names);
        return true;
    }

    bool readProgramme()
    {
        const QXmlStreamAttributes attributes = m_xml.attributes();
        const QStringView channel = attributes.value(QLatin1String("channel"));
        const std::optional<qint64> start = parseXmltvTime(attributes.value(QLatin1String("start")));
        if (channel.isEmpty() || !start)
            return skipElement();
        // Programmes of one channel usually come together: one id string serves them all.
        if (channel != m_lastChannel)
            m_lastChannel = channel.toString();
        const QStringView stopText = attributes.value(QLatin1String("stop"));
        const std::optional<qint64> stop = stopText.isEmpty() ? std::nullopt : parseXmltvTime(stopText);
        if (!m_sink.wantsProgramme(m_lastChannel, *start, stop))
            return skipElement();

        XmltvProgramme programme{m_lastChannel, *start, stop, {}};
        QString description;
        bool haveTitle = false;
        bool haveDescription = false;
        for (;;) {
            const auto token = next();
            if (token == QXmlStreamReader::Invalid || token == QXmlStreamReader::EndDocument)
                return false; // a programme cut off is not handed out
            if (token == QXmlStreamReader::EndElement)
                break;
            if (token != QXmlStreamReader::StartElement)
                continue;
            const QStringView name = m_xml.name();
            bool whole;
            if (name == u"title" && !haveTitle) {
                haveTitle = true;
                whole = readText(programme.title);
            } else if (name == u"desc" && !haveDescription) {
                haveDescription = true;
                whole = readText(description);
            } else {
                whole = skipElement();
            }
            if (!whole)
                return false;
        }
        m_sink.programme(std::move(programme), std::move(description));
        return true;
    }

    XmltvByteStream m_bytes;
    XmltvScanSink &m_sink;
    QXmlStreamReader m_xml;
    HtmlEntityResolver m_entities;
    QByteArray m_chunk;
    QString m_lastChannel;
    qint64 m_bytesRead = 0;
    bool m_dataEnded = false;
};

} // namespace

XmltvScanOutcome scanXmltv(QIODevice &source, XmltvScanSink &sink)
{
    return Scanner(source, sink).run();
}
