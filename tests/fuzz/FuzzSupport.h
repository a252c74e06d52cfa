#pragma once

#include "core/json/SafeParse.h"
#include "core/json/SafeParseDocument.h"
#include "core/network/ApiClient.h"

#include <QByteArray>
#include <QtGlobal>

#include <simdjson.h>

#include <cstddef>
#include <cstdint>

// What the fuzz targets share: the input as the bytes of a reply body.
namespace FuzzSupport {

// The input as ApiClient hands a body over: a buffer with spare room for the JSON parser's
// padding, so the parser reads it in place as it does in the app.
inline QByteArray replyBytes(const uint8_t *data, size_t size)
{
    QByteArray bytes;
    bytes.reserve(qsizetype(size) + qsizetype(simdjson::SIMDJSON_PADDING));
    bytes.append(reinterpret_cast<const char *>(data), qsizetype(size));
    return bytes;
}

// A JSON reply ("application/json", no charset given).
inline HttpBody jsonReply(const uint8_t *data, size_t size)
{
    return HttpBody{replyBytes(data, size), BodyCharset::Utf8};
}

// Qt's warnings (a damaged box file is reported, for one) would bury libFuzzer's own output.
inline void silenceQt()
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
}

} // namespace FuzzSupport
