#include "app/AppContainer.h"

#include "data/services/StorageService.h"

AppContainer::AppContainer(StorageService *storage, bool isAndroidTv, QObject *parent)
    : QObject(parent), m_storage(storage), m_isAndroidTv(isAndroidTv)
{
}

AppContainer::~AppContainer() = default;

StorageService &AppContainer::storageService() const
{
    if (!m_storage)
        throw std::logic_error("storageServiceProvider must be overridden in main()");
    return *m_storage;
}

QString AppContainer::formFactorName() const
{
    const QString text = DeviceFormFactors::text(formFactor());
    return text.mid(text.indexOf(QLatin1Char('.')) + 1);
}
