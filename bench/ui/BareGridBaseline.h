#pragma once

// What the screen benchmarks share: frame gaps on a window, a held key sent as auto-repeated
// presses (each delivery timed), a probe on a view's delegates (creation and rebinding timed),
// and the bare baseline: a plain Qt Quick GridView of the same shape scrolled by the same keys,
// so that the figures separate our work from what any GridView costs on this renderer.

#include "BenchEventLoop.h"

#include <QColor>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QImage>
#include <QKeyEvent>
#include <QObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace Bench {

inline double percentile(std::vector<double> values, double share)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t at = std::min(values.size() - 1, size_t(share * double(values.size() - 1) + 0.5));
    return values[at];
}

inline double longest(const std::vector<double> &values)
{
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

// The gaps between swapped frames while measuring.
class FrameGaps {
public:
    explicit FrameGaps(QQuickWindow *window)
    {
        QObject::connect(window, &QQuickWindow::frameSwapped, window, [this] {
            if (m_measuring && m_clock.isValid())
                gaps.push_back(double(m_clock.nsecsElapsed()) / 1e6);
            m_clock.restart();
        }, Qt::DirectConnection);
    }
    void start()
    {
        m_clock.invalidate();
        m_measuring = true;
    }
    void stop() { m_measuring = false; }
    double p99() const { return percentile(gaps, 0.99); }
    double worst() const { return longest(gaps); }

    std::vector<double> gaps;

private:
    QElapsedTimer m_clock;
    bool m_measuring = false;
};

// A held key: one auto-repeated press every `intervalMs`, sent to the window as the platform
// would; `costs` is how long each one took to be delivered and handled.
class KeyRepeat {
public:
    KeyRepeat(QQuickWindow *window, int intervalMs, std::function<Qt::Key(int)> keyFor)
        : m_keyFor(std::move(keyFor))
    {
        QObject::connect(&m_timer, &QTimer::timeout, window, [this, window] {
            QKeyEvent press(QEvent::KeyPress, m_keyFor(int(costs.size())), Qt::NoModifier, QString(), true);
            QElapsedTimer clock;
            clock.start();
            QCoreApplication::sendEvent(window, &press);
            costs.push_back(double(clock.nsecsElapsed()) / 1e6);
        });
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(intervalMs);
    }
    void start() { m_timer.start(); }
    void stop() { m_timer.stop(); }
    int keys() const { return int(costs.size()); }

    std::vector<double> costs;

private:
    std::function<Qt::Key(int)> m_keyFor;
    QTimer m_timer;
};

// Times a view's delegates from the outside: a creation from the cell entering the view's content
// to the view placing it, a rebinding (a pooled cell taking another item) from its index changing
// to the view placing it again. The view places a cell once it is ready, so both spans hold the
// delegate's own work: its bindings, its completion handlers, the images and texts it sets up.
class DelegateProbe : public QObject {
public:
    explicit DelegateProbe(QQuickItem *view)
    {
        m_clock.start();
        m_content = view->property("contentItem").value<QQuickItem *>();
        if (!m_content)
            return;
        for (QQuickItem *cell : m_content->childItems())
            watch(cell, false);
        QObject::connect(m_content, &QQuickItem::childrenChanged, this, [this] {
            for (QQuickItem *cell : m_content->childItems())
                watch(cell, true);
        }, Qt::DirectConnection);
    }
    bool attached() const { return m_content != nullptr; }

    std::vector<double> creations;
    std::vector<double> rebinds;

    // A cell's `index` is a QML property: its change signal is connected by name and lands here,
    // as the one slot past QObject's own.
    int qt_metacall(QMetaObject::Call call, int id, void **args) override
    {
        id = QObject::qt_metacall(call, id, args);
        if (id < 0 || call != QMetaObject::InvokeMetaMethod)
            return id;
        if (!m_creating.contains(sender()))
            m_rebinding.insert(sender(), now());
        return -1;
    }

private:
    qint64 now() const { return m_clock.nsecsElapsed(); }

    void placed(QObject *cell)
    {
        for (auto [open, spans] : {std::pair{&m_creating, &creations}, std::pair{&m_rebinding, &rebinds}}) {
            if (auto it = open->find(cell); it != open->end()) {
                spans->push_back(double(now() - *it) / 1e6);
                open->erase(it);
            }
        }
    }

    void watch(QQuickItem *cell, bool creating)
    {
        const int indexChanged = cell->metaObject()->indexOfSignal("indexChanged()");
        if (indexChanged < 0 || m_seen.contains(cell))
            return;
        m_seen.insert(cell);
        if (creating)
            m_creating.insert(cell, now());
        QMetaObject::connect(cell, indexChanged, this, QObject::staticMetaObject.methodCount(), Qt::DirectConnection);
        QObject::connect(cell, &QQuickItem::xChanged, this, [this, cell] { placed(cell); }, Qt::DirectConnection);
        QObject::connect(cell, &QQuickItem::yChanged, this, [this, cell] { placed(cell); }, Qt::DirectConnection);
        QObject::connect(cell, &QObject::destroyed, this, [this, cell] {
            m_seen.remove(cell);
            m_creating.remove(cell);
            m_rebinding.remove(cell);
        });
    }

    QQuickItem *m_content = nullptr;
    QElapsedTimer m_clock;
    QSet<QObject *> m_seen;
    QHash<QObject *, qint64> m_creating;
    QHash<QObject *, qint64> m_rebinding;
};

// The figures of one run, ours or the baseline's.
struct GridRun {
    double p99FrameMs = 0;
    double worstFrameMs = 0;
    int frames = 0;
    int keys = 0;
    double longestKeyMs = 0;
    double longestCreateMs = 0;
    double longestRebindMs = 0;
    int creations = 0;
    int rebinds = 0;

    void take(const FrameGaps &gaps, const KeyRepeat &repeat, const DelegateProbe &probe)
    {
        p99FrameMs = gaps.p99();
        worstFrameMs = gaps.worst();
        frames = int(gaps.gaps.size());
        keys = repeat.keys();
        longestKeyMs = longest(repeat.costs);
        longestCreateMs = longest(probe.creations);
        longestRebindMs = longest(probe.rebinds);
        creations = int(probe.creations.size());
        rebinds = int(probe.rebinds.size());
    }
};

// What the baseline copies from the view under test: the window size, the grid's place in it,
// its cells and items.
struct GridShape {
    QSizeF window;
    QRectF grid;
    qreal cellWidth = 0;
    qreal cellHeight = 0;
    int count = 0;

    static GridShape of(QQuickItem *grid)
    {
        GridShape shape;
        shape.window = grid->window()->size();
        shape.grid = grid->mapRectToScene(QRectF(0, 0, grid->width(), grid->height()));
        shape.cellWidth = grid->property("cellWidth").toReal();
        shape.cellHeight = grid->property("cellHeight").toReal();
        shape.count = grid->property("count").toInt();
        return shape;
    }
    int columns() const { return cellWidth > 0 ? std::max(1, int(grid.width() / cellWidth)) : 1; }
};

// The bare baseline: a window of `shape`'s size holding a plain GridView with `shape`'s cells and
// item count, each delegate one static local image and two lines of text, and the same small
// animation as the screen benchmarks so that frames keep coming. It gets `keys` presses from
// `keyFor`, one every `intervalMs`.
inline GridRun runBareGrid(const GridShape &shape, int intervalMs, int keys, const std::function<Qt::Key(int)> &keyFor)
{
    GridRun run;
    QTemporaryDir dir;
    const QString image = dir.filePath(QStringLiteral("logo.png"));
    QImage logo(256, 256, QImage::Format_ARGB32_Premultiplied);
    logo.fill(QColor(0x30, 0x60, 0x90));
    logo.save(image);

    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(QStringLiteral(R"(
        import QtQuick
        Window {
            width: %1; height: %2; visible: true; color: "black"
            property alias grid: grid
            GridView {
                id: grid
                x: %3; y: %4; width: %5; height: %6
                cellWidth: %7; cellHeight: %8
                model: %9
                focus: true
                delegate: Item {
                    required property int index
                    width: GridView.view.cellWidth; height: GridView.view.cellHeight
                    Image {
                        id: logo
                        x: 7; width: parent.width - 14; height: parent.height - 60
                        source: "%10"; fillMode: Image.PreserveAspectFit
                    }
                    Text { id: first; anchors.top: logo.bottom; x: 7; color: "white"; text: "Item " + index }
                    Text { anchors.top: first.bottom; x: 7; color: "gray"; text: "Line two of " + index }
                }
            }
            Rectangle {
                width: 4; height: 4; color: "#010101"
                NumberAnimation on x { from: 0; to: 40; duration: 1000; loops: Animation.Infinite }
            }
        })")
                          .arg(shape.window.width())
                          .arg(shape.window.height())
                          .arg(shape.grid.x())
                          .arg(shape.grid.y())
                          .arg(shape.grid.width())
                          .arg(shape.grid.height())
                          .arg(shape.cellWidth)
                          .arg(shape.cellHeight)
                          .arg(shape.count)
                          .arg(QUrl::fromLocalFile(image).toString())
                          .toUtf8(),
                      QUrl());
    std::unique_ptr<QObject> root(component.create());
    auto *window = qobject_cast<QQuickWindow *>(root.get());
    if (!window) {
        std::fprintf(stderr, "the baseline did not load: %s\n", qPrintable(component.errorString()));
        return run;
    }
    auto *grid = window->property("grid").value<QQuickItem *>();
    grid->forceActiveFocus();
    waitUntil([] { return false; }, 1500);

    FrameGaps gaps(window);
    KeyRepeat repeat(window, intervalMs, keyFor);
    DelegateProbe probe(grid);
    gaps.start();
    repeat.start();
    waitUntil([&] { return repeat.keys() >= keys; }, keys * intervalMs * 4 + 10000);
    repeat.stop();
    gaps.stop();
    run.take(gaps, repeat, probe);
    return run;
}

inline double ratio(double ours, double bare)
{
    return bare > 0 ? ours / bare : 0;
}

// One line for the people reading, one RESULT line for the scripts.
inline void printAgainstBaseline(const char *bench, const GridRun &ours, const GridRun &bare)
{
    std::printf("%s: frames p99 %.1f ms (bare GridView %.1f ms, %.2fx), worst %.1f ms (bare %.1f ms, %.2fx); "
                "longest key %.1f ms (bare %.1f ms); longest delegate creation %.1f ms of %d (bare %.1f ms), "
                "rebinding %.1f ms of %d (bare %.1f ms)\n",
                bench, ours.p99FrameMs, bare.p99FrameMs, ratio(ours.p99FrameMs, bare.p99FrameMs), ours.worstFrameMs,
                bare.worstFrameMs, ratio(ours.worstFrameMs, bare.worstFrameMs), ours.longestKeyMs, bare.longestKeyMs,
                ours.longestCreateMs, ours.creations, bare.longestCreateMs, ours.longestRebindMs, ours.rebinds,
                bare.longestRebindMs);
    std::printf("RESULT bench=%s_baseline bare_p99_frame_ms=%.1f bare_worst_frame_ms=%.1f p99_ratio=%.2f "
                "worst_ratio=%.2f key_ms=%.1f bare_key_ms=%.1f delegate_create_ms=%.1f delegate_rebind_ms=%.1f "
                "bare_delegate_create_ms=%.1f bare_delegate_rebind_ms=%.1f bare_frames=%d\n",
                bench, bare.p99FrameMs, bare.worstFrameMs, ratio(ours.p99FrameMs, bare.p99FrameMs),
                ratio(ours.worstFrameMs, bare.worstFrameMs), ours.longestKeyMs, bare.longestKeyMs,
                ours.longestCreateMs, ours.longestRebindMs, bare.longestCreateMs, bare.longestRebindMs, bare.frames);
}

} // namespace Bench
