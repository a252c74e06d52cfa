#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <stdexcept>

// A value the writer cannot express as JSON (a date, a byte array, a custom type...).
class JsonWriteException : public std::runtime_error {
public:
    explicit JsonWriteException(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

// JSON text from a QVariant tree, one member or element per line, indented by `indent` spaces
// (0 writes everything on one line). Maps, hashes, lists, string lists, texts, booleans,
// integers, floating-point numbers and null (an invalid or null QVariant) are written;
// anything else throws JsonWriteException. A floating-point number always keeps a fraction or
// exponent ("0.0", "7.5"), so that it reads back as a floating-point number; one that is not
// finite is written as null. Non-ASCII text is written as UTF-8, not escaped.
namespace JsonWriter {

// QVariantMap keeps its members sorted by name. A key order names, per object, the members to
// write first and in which order; the object's other members follow in name order. Objects are
// addressed by path: the member names from the root joined by "/", with "*" for any element
// of an array. The root object's path is the empty text; "profiles/*" is every object in
// the root's "profiles" array.
using KeyOrder = QHash<QString, QStringList>;

QByteArray toUtf8(const QVariant &value, const KeyOrder &order = {}, int indent = 2);
QString toText(const QVariant &value, const KeyOrder &order = {}, int indent = 2);

} // namespace JsonWriter
