// A movie details reply (get_vod_info), decoded and read as XtreamService does.
#include "FuzzSupport.h"

#include "core/network/AppException.h"
#include "data/models/ReplyShapeError.h"
#include "data/services/XtreamService.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // These fields are fixed, so the outcome of a run depends on the input bytes alone.
    VodItem item;
    item.streamId = QStringLiteral("1201");
    item.name = QStringLiteral("A movie");
    item.posterUrl = QStringLiteral("http://panel.example/poster.jpg");
    // Both exceptions are accepted results for a malformed reply; any other exception escapes and
    // ends the run as a crash.
    try {
        const SafeParse::Document document = ApiClient::decodeJson(FuzzSupport::jsonReply(data, size));
        (void)XtreamReplies::movieDetails(document.root(), item);
    } catch (const AppException &) {
    } catch (const ReplyShapeError &) {
    }
    return 0;
}
