/*
 * Serialises a QVariant tree to JSON by recursive descent. toUtf8 builds a Writer, calls value
 * once for the root with an empty path and depth 0, then takes the finished buffer; toText decodes
 * those bytes. value picks the output form from the stored type, and object and array call it back
 * with a longer path and one more level of depth. The path serves to look up the key order, the
 * depth to indent, and the pieces are appended to one shared buffer.
 */
#include "core/json/JsonWriter.h"

#include <QLocale>
#include <QVariantHash>
#include <QVariantList>
#include <QVariantMap>

#include <cmath>

namespace JsonWriter {

namespace {

// Good for one document: take() moves the buffer out. It keeps a reference to the key order, so
// the caller's KeyOrder must outlive it.
class Writer {
public:
    Writer(const KeyOrder &order, int indent) : m_order(order), m_indent(indent) {}

    QByteArray take() { return std::move(m_out); }

    void value(const QVariant &v, const QString &path, int depth)
    {
        const int type = v.metaType().id();
        // Has to come before the switch: a typed variant without a value, such as a null int,
        // would otherwise be written as 0 instead of null.
        if (!v.isValid() || v.isNull() || type == QMetaType::Nullptr) {
            // isNull() is also true for a null QString; that one is a text, not JSON null.
            if (type == QMetaType::QString) {
                string(QString());
                return;
            }
            m_out += "null";
            return;
        }
        switch (type) {
        case QMetaType::QVariantMap:
            object(v.toMap(), path, depth);
            return;
        // Copied into a map first, because a hash has no stable order; the output is then sorted
        // by name and obeys the key order like any other object.
        case QMetaType::QVariantHash: {
            const QVariantHash hash = v.toHash();
            QVariantMap map;
            for (auto it = hash.cbegin(); it != hash.cend(); ++it)
                map.insert(it.key(), it.value());
            object(map, path, depth);
            return;
        }
        case QMetaType::QVariantList:
            array(v.toList(), path, depth);
            return;
        case QMetaType::QStringList: {
            QVariantList list;
            for (const QString &s : v.toStringList())
                list.append(s);
            array(list, path, depth);
            return;
        }
        case QMetaType::QString:
            string(v.toString());
            return;
        case QMetaType::Bool:
            m_out += v.toBool() ? "true" : "false";
            return;
        case QMetaType::Int:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::Char:
        case QMetaType::SChar:
            m_out += QByteArray::number(v.toLongLong());
            return;
        // Kept apart from the signed types: read through toLongLong(), 18446744073709551615 would
        // come out as -1.
        case QMetaType::UInt:
        case QMetaType::ULong:
        case QMetaType::ULongLong:
        case QMetaType::UShort:
        case QMetaType::UChar:
            m_out += QByteArray::number(v.toULongLong());
            return;
        case QMetaType::Double:
        case QMetaType::Float:
            number(v.toDouble());
            return;
        default:
            throw JsonWriteException(
                QStringLiteral("A value of type %1 cannot be written as JSON").arg(QString::fromLatin1(v.typeName())));
        }
    }

private:
    void newline(int depth)
    {
        if (m_indent <= 0)
            return;
        m_out += '\n';
        m_out += QByteArray(qsizetype(depth) * m_indent, ' ');
    }

    static QString child(const QString &path, const QString &name)
    {
        return path.isEmpty() ? name : path + QLatin1Char('/') + name;
    }

    // Collects the member names in output order, then writes them. With the order ["name", "id"]
    // and the members age, id and name, the result is name, id, age.
    void object(const QVariantMap &map, const QString &path, int depth)
    {
        if (map.isEmpty()) {
            m_out += "{}";
            return;
        }
        QStringList keys;
        keys.reserve(map.size());
        const auto hint = m_order.constFind(path);
        if (hint != m_order.cend()) {
            for (const QString &key : *hint) {
                // Names in the order that the map lacks are skipped, and a name listed twice is
                // taken once, so no member is invented or repeated.
                if (map.contains(key) && !keys.contains(key))
                    keys.append(key);
            }
        }
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            // Testing against the hint is enough here, since hinted names that exist in the map
            // were added above.
            if (hint == m_order.cend() || !hint->contains(it.key()))
                keys.append(it.key());
        }

        m_out += '{';
        bool first = true;
        for (const QString &key : keys) {
            if (!first)
                m_out += ',';
            first = false;
            newline(depth + 1);
            string(key);
            m_out += m_indent > 0 ? ": " : ":";
            value(map.value(key), child(path, key), depth + 1);
        }
        newline(depth);
        m_out += '}';
    }

    void array(const QVariantList &list, const QString &path, int depth)
    {
        if (list.isEmpty()) {
            m_out += "[]";
            return;
        }
        // The elements share one path, so a single key order applies to the objects of the array
        // whatever their index.
        const QString elementPath = child(path, QStringLiteral("*"));
        m_out += '[';
        bool first = true;
        for (const QVariant &element : list) {
            if (!first)
                m_out += ',';
            first = false;
            newline(depth + 1);
            value(element, elementPath, depth + 1);
        }
        newline(depth);
        m_out += ']';
    }

    void number(double d)
    {
        // JSON has no notation for NaN or infinity.
        if (!std::isfinite(d)) {
            m_out += "null";
            return;
        }
        // Gives the fewest digits that read back as the same double. 12.0 yields "12", which
        // JsonVariant::parse would return as a qint64, hence the appended ".0"; "1e+30" already
        // has an exponent and stays as it is.
        QByteArray text = QByteArray::number(d, 'g', QLocale::FloatingPointShortest);
        if (!text.contains('.') && !text.contains('e') && !text.contains('E'))
            text += ".0";
        m_out += text;
    }

    void string(const QString &s)
    {
        static const char hex[] = "0123456789abcdef";
        const QByteArray utf8 = s.toUtf8();
        m_out += '"';
        for (const char c : utf8) {
            // char may be signed; without the cast, bytes of multi-byte UTF-8 sequences could be
            // negative and pass the test for control characters below.
            const auto u = static_cast<unsigned char>(c);
            switch (c) {
            case '"':
                m_out += "\\\"";
                break;
            case '\\':
                m_out += "\\\\";
                break;
            case '\b':
                m_out += "\\b";
                break;
            case '\f':
                m_out += "\\f";
                break;
            case '\n':
                m_out += "\\n";
                break;
            case '\r':
                m_out += "\\r";
                break;
            case '\t':
                m_out += "\\t";
                break;
            default:
                if (u < 0x20) {
                    m_out += "\\u00";
                    m_out += hex[u >> 4];
                    m_out += hex[u & 0xF];
                } else {
                    m_out += c;
                }
            }
        }
        m_out += '"';
    }

    const KeyOrder &m_order;
    const int m_indent;
    QByteArray m_out;
};

} // namespace

QByteArray toUtf8(const QVariant &value, const KeyOrder &order, int indent)
{
    Writer writer(order, indent);
    writer.value(value, QString(), 0);
    return writer.take();
}

QString toText(const QVariant &value, const KeyOrder &order, int indent)
{
    return QString::fromUtf8(toUtf8(value, order, indent));
}

} // namespace JsonWriter
