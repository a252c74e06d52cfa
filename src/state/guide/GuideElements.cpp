/*
 * Feeds QML from the one shared programme guide: rebind() watches it and keeps the latest guide in
 * m_guide, and the update() of each element derives its values from that. Argument setters run
 * update() at once on the guide already held. What is on now also changes without any change in
 * the guide, so that element wakes itself with a timer.
 */
#include "state/guide/GuideElements.h"

#include <QDateTime>

#include <algorithm>

namespace {

// Caught up with at least this often, whatever the programme boundaries say.
constexpr qint64 kLongestWaitSeconds = 5 * 60;

QVariantMap toMap(const GuideProgramme &p)
{
    return QVariantMap{{QStringLiteral("title"), p.title},
                       {QStringLiteral("description"), p.description},
                       {QStringLiteral("start"), p.startUtc},
                       {QStringLiteral("stop"), p.stopUtc}};
}

} // namespace

void GuideWatchElement::rebind()
{
    StateContext *c = context();
    if (!c || !c->guide || !hasChannel()) {
        // With nothing to watch, the guide is dropped first, so that update() sees null and clears
        // the values of the former channel.
        release();
        m_guide.reset();
        update();
        setStatus(false, QString(), false);
        Q_EMIT valueChanged();
        return;
    }
    watch(c->guide->guide(), [this](const LoadState<GuideRepository::Guide> &state) {
        // A reload that still carries a value leaves the old guide in use; without a value the
        // null guide makes update() clear the element.
        m_guide = state.hasValue() ? state.value() : GuideRepository::Guide();
        update();
    });
}

qint64 GuideWatchElement::now() const
{
    StateContext *c = context();
    return c && c->guide ? c->guide->now() : QDateTime::currentSecsSinceEpoch();
}

GuideNowNextStateElement::GuideNowNextStateElement(QObject *parent) : GuideWatchElement(parent)
{
    m_boundary.setSingleShot(true);
    connect(&m_boundary, &QTimer::timeout, this, [this] {
        update();
        Q_EMIT valueChanged();
    });
}

void GuideNowNextStateElement::setStreamId(const QString &id)
{
    if (id == m_streamId)
        return;
    m_streamId = id;
    Q_EMIT streamIdChanged();
    update();
    Q_EMIT valueChanged();
    // An id that turns empty or stops being empty ends or starts the watch, so the element must
    // rebind as well.
    argumentChanged();
}

void GuideNowNextStateElement::update()
{
    m_now.reset();
    m_next.reset();
    // Stopped before the early returns, so a timer set for the former channel or guide cannot fire
    // later.
    m_boundary.stop();
    const ProgrammeGuide *g = guide();
    if (!g || m_streamId.isEmpty())
        return;
    const qint64 at = now();
    if (const GuideProgramme *p = g->onAirAt(m_streamId, at))
        m_now = *p;
    if (const GuideProgramme *p = g->nextAfter(m_streamId, at))
        m_next = *p;
    qint64 wake = at + kLongestWaitSeconds;
    if (m_now)
        wake = std::min(wake, m_now->stopUtc);
    if (m_next)
        wake = std::min(wake, m_next->startUtc);
    if (!m_now && !m_next && g->programmesOf(m_streamId).empty())
        return; // nothing will ever change for this channel until the guide does
    // At least one second, so a boundary already reached does not make the timer spin. A programme
    // ending in 90 seconds gives 90000 ms; one ending in an hour is capped at 300000 ms.
    m_boundary.start(int(std::max<qint64>(1, wake - at) * 1000));
}

void GuideRowStateElement::setStreamId(const QString &id)
{
    if (id == m_streamId)
        return;
    m_streamId = id;
    changeArgument();
}

void GuideRowStateElement::setFromUtc(qint64 utc)
{
    if (utc == m_from)
        return;
    m_from = utc;
    changeArgument();
}

void GuideRowStateElement::setToUtc(qint64 utc)
{
    if (utc == m_to)
        return;
    m_to = utc;
    changeArgument();
}

void GuideRowStateElement::changeArgument()
{
    Q_EMIT argumentsChanged();
    update();
    Q_EMIT valueChanged();
}

void GuideRowStateElement::update()
{
    m_programmes.clear();
    const ProgrammeGuide *g = guide();
    if (!g || m_streamId.isEmpty() || m_to <= m_from)
        return;
    // A programme whose stop is not after its start counts as one second long: with start and stop
    // at 100 it belongs to a row from 100, since 101 > 100, but not to a row from 101.
    const auto &all = g->programmesOf(m_streamId);
    // Sorted and never overlapping: the first that ends after `from` starts the row.
    auto it = std::partition_point(all.begin(), all.end(),
                                   [this](const GuideProgramme &p) { return std::max(p.stopUtc, p.startUtc + 1) <= m_from; });
    // The end is exclusive: a programme starting exactly at m_to is left out.
    for (; it != all.end() && it->startUtc < m_to; ++it)
        m_programmes.push_back(toMap(*it));
}

qint64 GuideActions::nowUtc() const
{
    StateContext *c = StateContext::current();
    return c && c->guide ? c->guide->now() : QDateTime::currentSecsSinceEpoch();
}

void GuideActions::refresh() const
{
    if (StateContext *c = StateContext::current(); c && c->guide)
        c->guide->refresh();
}
