// A series details reply (get_series_info), decoded and read as XtreamService does.
#include "FuzzSupport.h"

#include "core/network/AppException.h"
#include "data/models/ReplyShapeError.h"
#include "data/services/XtreamService.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The known series is the same in every run, which lets a saved input reproduce its result.
    SeriesItem series;
    series.seriesId = QStringLiteral("77");
    series.name = QStringLiteral("A series");
    series.coverUrl = QStringLiteral("http://panel.example/cover.jpg");
    // A reply may be refused while decoding or while its shape is read; only those two exception
    // types count as a refusal.
    try {
        const SafeParse::Document document = ApiClient::decodeJson(FuzzSupport::jsonReply(data, size));
        (void)XtreamReplies::seriesDetails(document.root(), series);
    } catch (const AppException &) {
    } catch (const ReplyShapeError &) {
    }
    return 0;
}
