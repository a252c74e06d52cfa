#pragma once

#include "state/core/AsyncState.h"
#include "state/core/ErrorText.h"
#include "state/core/StateContext.h"

#include <QObject>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

// Base of the QML elements that watch a state: the element's lifetime is the watch. It holds a
// handle to the state for its current arguments, so the state lives while the element does and
// is dropped with it (or when the arguments change and nothing else watches the old one).
class WatchElement : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(bool loading READ loading NOTIFY statusChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY statusChanged)
    Q_PROPERTY(QString error READ error NOTIFY statusChanged)
    Q_PROPERTY(bool hasValue READ hasValue NOTIFY statusChanged)
    QML_ANONYMOUS

public:
    explicit WatchElement(QObject *parent = nullptr);
    ~WatchElement() override;

    bool loading() const { return m_loading; }
    bool hasError() const { return !m_error.isEmpty(); }
    QString error() const { return m_error; }
    bool hasValue() const { return m_hasValue; }

    // Computes the watched state again, keeping its value while it loads.
    Q_INVOKABLE void invalidate();

    void classBegin() override {}
    void componentComplete() override;

Q_SIGNALS:
    void statusChanged();
    void valueChanged();

protected:
    // Takes the handle for the current arguments; called when the element is complete and
    // whenever an argument changes afterwards.
    virtual void rebind() = 0;
    bool isComplete() const { return m_complete; }
    void argumentChanged();
    StateContext *context() const;

    template <typename T, typename Apply>
    void watch(std::shared_ptr<AsyncState<T>> state, Apply apply)
    {
        auto *raw = state.get();
        auto sync = [this, raw, apply] {
            const LoadState<T> &s = raw->state();
            apply(s);
            setStatus(s.isLoading(), s.hasError() ? errorText(s.error()) : QString(), s.hasValue());
            Q_EMIT valueChanged();
        };
        holdNode(std::move(state), [raw] { raw->refresh(); }, sync);
    }

    // For derived states that are not AsyncStates: `sync` reads the node and calls setStatus().
    void holdNode(std::shared_ptr<StateNode> node, std::function<void()> refresh, std::function<void()> sync);
    void release();
    void setStatus(bool loading, const QString &error, bool hasValue);

private:
    std::shared_ptr<StateNode> m_handle;
    std::function<void()> m_refresh;
    QMetaObject::Connection m_connection;
    bool m_complete = false;
    bool m_loading = false;
    bool m_hasValue = false;
    QString m_error;
};
