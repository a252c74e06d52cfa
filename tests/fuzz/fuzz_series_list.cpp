// The conversion of the series list (get_series), from the reply body on, as XtreamService runs it.
#include "FuzzSupport.h"

#include "core/network/AppException.h"
#include "data/services/XtreamService.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    try {
        (void)XtreamLists::series(FuzzSupport::jsonReply(data, size));
    } catch (const AppException &) {
        // Not JSON, not UTF-8, or a date beyond the date-time range: the list fails as a whole.
    }
    return 0;
}
