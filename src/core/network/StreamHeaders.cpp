/*
 * Keeps the values of four HTTP headers as a small immutable set. Header names become slots
 * through fieldNamed(), and a value must pass isAcceptableValue() before with() or fromValues()
 * stores it; fromMap() goes through with(). An object without headers holds a null pointer rather
 * than an array of empty strings, so readers must allow for null.
 */
#include "core/network/StreamHeaders.h"

#include <QStringList>

namespace {

// The order is that of the Field enum: a field's number is the index here and in the value array,
// so they must change together.
constexpr std::array<QLatin1StringView, StreamHeaders::kFieldCount> kNames{
    QLatin1StringView("User-Agent"), QLatin1StringView("Referer"), QLatin1StringView("Origin"),
    QLatin1StringView("Cookie")};

} // namespace

std::optional<StreamHeaders::Field> StreamHeaders::fieldNamed(QStringView name)
{
    for (int i = 0; i < kFieldCount; ++i) {
        if (name.compare(kNames[size_t(i)], Qt::CaseInsensitive) == 0)
            return Field(i);
    }
    return std::nullopt;
}

QString StreamHeaders::nameOf(Field field)
{
    return QString(kNames[size_t(field)]);
}

bool StreamHeaders::isAcceptableValue(QStringView value)
{
    if (value.isEmpty())
        return false;
    for (const QChar c : value) {
        const char16_t u = c.unicode();
        // Space (0x20) and 0xa0 pass; tab (0x09), DEL (0x7f) and 0x9f are refused.
        if (u < 0x20 || (u >= 0x7f && u <= 0x9f))
            return false;
    }
    return true;
}

QString StreamHeaders::value(Field field) const
{
    return m_values ? (*m_values)[size_t(field)] : QString();
}

StreamHeaders StreamHeaders::with(Field field, const QString &value) const
{
    if (!isAcceptableValue(value))
        return *this;
    // The present array may be shared with other objects, so the change goes into a fresh copy.
    auto values = m_values ? std::make_shared<Values>(*m_values) : std::make_shared<Values>();
    (*values)[size_t(field)] = value;
    StreamHeaders out;
    out.m_values = std::move(values);
    return out;
}

QStringList StreamHeaders::values() const
{
    QStringList out;
    if (!m_values)
        return out;
    for (const QString &value : *m_values) {
        if (!value.isEmpty())
            out << value;
    }
    return out;
}

QVariantMap StreamHeaders::toMap() const
{
    QVariantMap map;
    if (!m_values)
        return map;
    for (int i = 0; i < kFieldCount; ++i) {
        if (const QString &value = (*m_values)[size_t(i)]; !value.isEmpty())
            map.insert(QString(kNames[size_t(i)]), value);
    }
    return map;
}

StreamHeaders StreamHeaders::fromMap(const QVariantMap &map)
{
    StreamHeaders out;
    // Keys that differ only in case reach the same field, and the last acceptable one in map order
    // wins: "referer" sorts after "Referer" and replaces its value.
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const std::optional<Field> field = fieldNamed(it.key());
        if (field && it.value().typeId() == QMetaType::QString)
            out = out.with(*field, it.value().toString());
    }
    return out;
}

StreamHeaders StreamHeaders::fromValues(const std::array<QString, kFieldCount> &values)
{
    auto kept = std::make_shared<Values>();
    bool any = false;
    for (size_t i = 0; i < values.size(); ++i) {
        if (isAcceptableValue(values[i])) {
            (*kept)[i] = values[i];
            any = true;
        }
    }
    // With nothing accepted the pointer stays null, which is what isEmpty() tests.
    StreamHeaders out;
    if (any)
        out.m_values = std::move(kept);
    return out;
}

bool StreamHeaders::operator==(const StreamHeaders &other) const
{
    if (m_values == other.m_values)
        return true;
    for (int i = 0; i < kFieldCount; ++i) {
        if (value(Field(i)) != other.value(Field(i)))
            return false;
    }
    return true;
}
