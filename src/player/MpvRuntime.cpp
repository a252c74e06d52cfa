/*
 * Tests libmpv with a throwaway handle that reads no config file and opens no window or audio
 * device.
 */
#include "player/MpvRuntime.h"

#include <mpv/client.h>

namespace MpvRuntime {

QString probe()
{
    mpv_handle *handle = mpv_create();
    if (!handle)
        return QStringLiteral("mpv_create failed (is LC_NUMERIC set to \"C\"?)");
    mpv_set_option_string(handle, "config", "no");
    mpv_set_option_string(handle, "vo", "null");
    mpv_set_option_string(handle, "ao", "null");
    mpv_set_option_string(handle, "idle", "yes");
    const int rc = mpv_initialize(handle);
    QString error;
    if (rc < 0)
        error = QStringLiteral("mpv_initialize failed: %1").arg(QString::fromUtf8(mpv_error_string(rc)));
    // Runs after a failed mpv_initialize too, since the handle exists from mpv_create on.
    mpv_terminate_destroy(handle);
    return error;
}

} // namespace MpvRuntime
