#pragma once

#include <QObject>

// Base of every state: one value that is replaced whole, and a signal when it changes.
// Counts the states alive, so tests can see that an unwatched state is really gone.
class StateNode : public QObject {
    Q_OBJECT

public:
    explicit StateNode(QObject *parent = nullptr);
    ~StateNode() override;

    // Increases on every recomputation; a result of an older one is ignored.
    quint64 generation() const { return m_generation; }
    static int liveCount();

Q_SIGNALS:
    void changed();

protected:
    quint64 m_generation = 0;
};
