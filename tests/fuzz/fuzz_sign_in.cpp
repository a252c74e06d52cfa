// A sign-in reply (player_api.php with the credentials only), decoded and read as
// XtreamService does.
#include "FuzzSupport.h"

#include "core/network/AppException.h"
#include "data/models/ReplyShapeError.h"
#include "data/services/XtreamService.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    try {
        const SafeParse::Document document = ApiClient::decodeJson(FuzzSupport::jsonReply(data, size));
        (void)XtreamReplies::signIn(document.root());
    } catch (const AppException &) {
    } catch (const ReplyShapeError &) {
    }
    return 0;
}
