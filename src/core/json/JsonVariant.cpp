/*
 * Turns JSON text into a tree of QVariants that stands on its own. The text overload of parse
 * encodes to UTF-8 and hands over to the byte overload, which lets simdjson build its document and
 * then walks it with fromElement. That function calls itself for object members and array
 * elements, so recursion follows the nesting of the input. Syntax errors surface as an exception
 * before the walk starts.
 */
#include "core/json/JsonVariant.h"

#include <simdjson.h>

#include <QVariantList>
#include <QVariantMap>

#include <limits>

namespace JsonVariant {

namespace {

QString fromView(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

} // namespace

QVariant fromElement(const simdjson::dom::element &element)
{
    using simdjson::dom::element_type;
    switch (element.type()) {
    case element_type::OBJECT: {
        simdjson::dom::object object;
        if (element.get_object().get(object))
            return QVariant();
        QVariantMap map;
        for (const auto field : object)
            map.insert(fromView(field.key), fromElement(field.value));
        return map;
    }
    case element_type::ARRAY: {
        simdjson::dom::array array;
        if (element.get_array().get(array))
            return QVariant();
        QVariantList list;
        list.reserve(qsizetype(array.size()));
        for (const auto member : array)
            list.append(fromElement(member));
        return list;
    }
    case element_type::INT64: {
        int64_t value = 0;
        if (element.get_int64().get(value))
            return QVariant();
        return QVariant(qint64(value));
    }
    case element_type::UINT64: {
        // Only values above the signed range arrive here; they cannot be a qint64.
        uint64_t value = 0;
        if (element.get_uint64().get(value))
            return QVariant();
        // A double holds 53 significant bits, so large values are rounded: 18446744073709551615
        // becomes 18446744073709551616.0.
        return QVariant(double(value));
    }
    case element_type::DOUBLE: {
        double value = 0;
        if (element.get_double().get(value))
            return QVariant();
        return QVariant(value);
    }
    case element_type::STRING: {
        std::string_view value;
        if (element.get_string().get(value))
            return QVariant();
        return QVariant(fromView(value));
    }
    case element_type::BOOL: {
        bool value = false;
        if (element.get_bool().get(value))
            return QVariant();
        return QVariant(value);
    }
    case element_type::NULL_VALUE:
        return QVariant();
    }
    return QVariant();
}

QVariant parse(const QByteArray &utf8)
{
    // Owns the document that root points into, so it has to outlive the fromElement walk; the
    // returned tree holds copies.
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    // The last argument lets simdjson copy the bytes into a padded buffer when needed, because it
    // reads a little past the end of its input.
    const auto error = parser.parse(utf8.constData(), size_t(utf8.size()), true).get(root);
    if (error)
        throw JsonFormatException(QStringLiteral("Not valid JSON: %1").arg(QString::fromUtf8(simdjson::error_message(error))));
    return fromElement(root);
}

QVariant parse(const QString &text)
{
    return parse(text.toUtf8());
}

} // namespace JsonVariant
