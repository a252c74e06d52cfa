// The playlist parser, over a downloaded body as M3uService hands it over: the bytes made UTF-8
// (Latin-1 when they are not, as for a server that names no charset), then parsed.
#include "FuzzSupport.h"

#include "data/models/LiveChannel.h"
#include "data/models/VodItem.h"
#include "data/services/M3uService.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const HttpBody body{FuzzSupport::replyBytes(data, size), BodyCharset::Utf8OrLatin1};
    const QByteArray utf8 = body.toUtf8();
    const std::vector<M3uEntry> entries = M3uService::parseUtf8(QByteArrayView(utf8));
    // The records the catalogue builds from the entries.
    for (const M3uEntry &entry : entries) {
        (void)LiveChannel::fromM3u(entry);
        (void)VodItem::fromM3u(entry);
    }
    return 0;
}
