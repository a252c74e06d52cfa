// The conversion of the three category lists (get_live_categories, get_vod_categories,
// get_series_categories), from the reply body on, as XtreamService runs it.
#include "FuzzSupport.h"

#include "core/network/AppException.h"
#include "data/services/XtreamService.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const HttpBody body = FuzzSupport::jsonReply(data, size);
    for (const ContentKind kind : {ContentKind::Live, ContentKind::Vod, ContentKind::Series}) {
        try {
            (void)XtreamLists::categories(body, kind);
        } catch (const AppException &) {
            return 0; // the same bytes fail the same way for every kind
        }
    }
    return 0;
}
