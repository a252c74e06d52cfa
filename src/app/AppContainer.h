#pragma once

#include "core/utils/DeviceFormFactor.h"

#include <QObject>
#include <QString>

#include <memory>
#include <stdexcept>

class StorageService;

// The state container: owns the one instance of every shared service, each created on first
// use, and the long-lived state. Built in main() with the opened store and the TV answer.
class AppContainer : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isAndroidTv READ isAndroidTv CONSTANT)
    Q_PROPERTY(bool isTv READ isAndroidTv CONSTANT)
    Q_PROPERTY(QString formFactor READ formFactorName CONSTANT)

public:
    // `storage` may be null only in tests that never read it.
    AppContainer(StorageService *storage, bool isAndroidTv, QObject *parent = nullptr);
    ~AppContainer() override;

    // Throws std::logic_error when the container was built without the opened store.
    StorageService &storageService() const;
    bool isAndroidTv() const { return m_isAndroidTv; }
    DeviceFormFactor formFactor() const { return DeviceFormFactors::forDevice(m_isAndroidTv); }
    QString formFactorName() const;

private:
    StorageService *m_storage;
    const bool m_isAndroidTv;
};

// The one lazily created instance of a service; built on first read, owned by the container.
template <typename T>
class ServiceSlot {
public:
    template <typename Factory>
    T &get(Factory &&make)
    {
        if (!m_instance)
            m_instance = make();
        return *m_instance;
    }
    bool isCreated() const { return bool(m_instance); }

private:
    std::unique_ptr<T> m_instance;
};
