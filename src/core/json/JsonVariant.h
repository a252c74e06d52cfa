#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <stdexcept>

namespace simdjson::dom {
class element;
}

// Text that is not JSON, or JSON of a shape its reader refuses.
class JsonFormatException : public std::runtime_error {
public:
    explicit JsonFormatException(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

// JSON text to a QVariant tree: objects become QVariantMap, arrays QVariantList, integers
// qint64, every other number double, strings QString, booleans bool and null an invalid
// QVariant. A member name that occurs twice in one object keeps its last value.
namespace JsonVariant {

// Throws JsonFormatException with the parser's description when the text is not JSON.
QVariant parse(const QByteArray &utf8);
QVariant parse(const QString &text);

QVariant fromElement(const simdjson::dom::element &element);

} // namespace JsonVariant
