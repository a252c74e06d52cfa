// The JSON reader: the decoding every reply goes through, the tolerant field readers walked over
// every value of the tree, and the QVariant reader of backups and stored records.
#include "FuzzSupport.h"

#include "core/json/JsonVariant.h"
#include "core/json/SafeParse.h"
#include "core/json/SafeParseDocument.h"
#include "core/network/AppException.h"

namespace {

void readAll(const SafeParse::Value &value, int depth)
{
    (void)SafeParse::string(value);
    (void)SafeParse::stringOrNull(value);
    (void)SafeParse::intVal(value);
    (void)SafeParse::doubleVal(value);
    (void)SafeParse::boolVal(value);
    (void)SafeParse::maybeBase64(value);
    try {
        (void)SafeParse::epochSeconds(value);
    } catch (const EpochRangeError &) {
        // Fails the list being read; nothing to survive here.
    }
    if (depth > 64)
        return;
    if (value.isObject()) {
        for (const auto field : value.object()) {
            readAll(SafeParse::Value(field.value), depth + 1);
            (void)value[field.key];
        }
    } else if (value.isArray()) {
        (void)value.firstElement();
        for (const simdjson::dom::element element : value.array())
            readAll(SafeParse::Value(element), depth + 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const HttpBody body = FuzzSupport::jsonReply(data, size);
    try {
        const SafeParse::Document document = ApiClient::decodeJson(body);
        readAll(document.root(), 0);
    } catch (const AppException &) {
    }
    try {
        for (const SafeParse::Document &part : ApiClient::decodeJsonInParts(body))
            (void)part.root().isArray();
    } catch (const AppException &) {
    }
    // Undeclared charset: Latin-1 when the bytes are not UTF-8.
    try {
        (void)ApiClient::decodeJson(HttpBody{body.bytes, BodyCharset::Utf8OrLatin1});
    } catch (const AppException &) {
    }
    try {
        (void)JsonVariant::parse(body.bytes);
    } catch (const JsonFormatException &) {
    }
    return 0;
}
