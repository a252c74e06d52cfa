// A short guide reply (get_short_epg), decoded and read as XtreamService does, then the
// programme on air picked as the channel screens pick it.
#include "FuzzSupport.h"

#include "core/network/AppException.h"
#include "data/services/XtreamService.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // A fixed moment keeps every run of an input the same.
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1765800000);
    try {
        const SafeParse::Document document = ApiClient::decodeJson(FuzzSupport::jsonReply(data, size));
        const std::vector<EpgProgram> programs = XtreamReplies::shortEpg(document.root(), now);
        (void)EpgListX::nowPlayingOrNull(programs, now);
    } catch (const AppException &) {
        // The app shows no guide for such a reply.
    }
    return 0;
}
