#pragma once

#include <QString>

// Layout classes; the form-factor rule only ever yields tv or desktop.
enum class DeviceFormFactor : int { Phone = 0, Tablet = 1, Tv = 2, Desktop = 3 };

namespace DeviceFormFactors {

inline DeviceFormFactor forDevice(bool isAndroidTv)
{
    return isAndroidTv ? DeviceFormFactor::Tv : DeviceFormFactor::Desktop;
}

inline QString text(DeviceFormFactor f)
{
    switch (f) {
    case DeviceFormFactor::Phone:
        return QStringLiteral("DeviceFormFactor.phone");
    case DeviceFormFactor::Tablet:
        return QStringLiteral("DeviceFormFactor.tablet");
    case DeviceFormFactor::Tv:
        return QStringLiteral("DeviceFormFactor.tv");
    case DeviceFormFactor::Desktop:
        return QStringLiteral("DeviceFormFactor.desktop");
    }
    return {};
}

} // namespace DeviceFormFactors

namespace TvDetector {
// A desktop build is never a television-class device; nothing is asked of the platform.
inline bool isAndroidTv()
{
    return false;
}
} // namespace TvDetector
