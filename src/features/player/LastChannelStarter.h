#pragma once

#include <QObject>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <memory>

class LastChannelStart;

// The program's "Start with the last channel", placed once in the window:
//   LastChannelStarter {}
class LastChannelStarter : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)

public:
    explicit LastChannelStarter(QObject *parent = nullptr);
    ~LastChannelStarter() override;

    void classBegin() override {}
    void componentComplete() override;

private:
    std::unique_ptr<LastChannelStart> m_start;
};
