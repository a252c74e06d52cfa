/*
 * Forwards D-Bus property reads, writes and method calls to MprisService, which holds the state
 * and the decisions. The adaptors keep nothing but the pointer to it, so a change in behaviour
 * belongs in the service. In the other direction, the player adaptor passes the service's seeked
 * signal on to the bus.
 */
#include "app/mpris/MprisAdaptors.h"

#include "app/mpris/MprisService.h"

MprisRootAdaptor::MprisRootAdaptor(MprisService *service) : QDBusAbstractAdaptor(service), m_service(service) {}

bool MprisRootAdaptor::fullscreen() const
{
    return m_service->fullscreen();
}

void MprisRootAdaptor::setFullscreen(bool fullscreen)
{
    m_service->setFullscreen(fullscreen);
}

void MprisRootAdaptor::Raise()
{
    m_service->raise();
}

void MprisRootAdaptor::Quit()
{
    m_service->quit();
}

MprisPlayerAdaptor::MprisPlayerAdaptor(MprisService *service) : QDBusAbstractAdaptor(service), m_service(service)
{
    // registerOn() exports adaptors only, so the service's own signal would not reach clients. It
    // is emitted again here under the name the D-Bus interface uses.
    connect(service, &MprisService::seeked, this, [this](qint64 positionUs) { Q_EMIT Seeked(positionUs); });
}

QString MprisPlayerAdaptor::playbackStatus() const
{
    return m_service->playbackStatus();
}

QVariantMap MprisPlayerAdaptor::metadata() const
{
    return m_service->metadata();
}

double MprisPlayerAdaptor::volume() const
{
    return m_service->volume();
}

void MprisPlayerAdaptor::setVolume(double volume)
{
    m_service->setVolume(volume);
}

qlonglong MprisPlayerAdaptor::position() const
{
    return m_service->position();
}

bool MprisPlayerAdaptor::canGoNext() const
{
    return m_service->canGoNext();
}

bool MprisPlayerAdaptor::canGoPrevious() const
{
    return m_service->canGoPrevious();
}

bool MprisPlayerAdaptor::canSeek() const
{
    return m_service->canSeek();
}

bool MprisPlayerAdaptor::canControl() const
{
    return m_service->canControl();
}

void MprisPlayerAdaptor::Next()
{
    m_service->next();
}

void MprisPlayerAdaptor::Previous()
{
    m_service->previous();
}

void MprisPlayerAdaptor::Pause()
{
    m_service->pause();
}

void MprisPlayerAdaptor::PlayPause()
{
    m_service->playPause();
}

void MprisPlayerAdaptor::Stop()
{
    m_service->stop();
}

void MprisPlayerAdaptor::Play()
{
    m_service->play();
}

void MprisPlayerAdaptor::Seek(qlonglong offset)
{
    m_service->seek(offset);
}

void MprisPlayerAdaptor::SetPosition(const QDBusObjectPath &trackId, qlonglong position)
{
    m_service->setPosition(trackId, position);
}

void MprisPlayerAdaptor::OpenUri(const QString &)
{
    // The call is answered with an error reply, so the client learns that it was refused instead
    // of seeing a silent success. The address itself is never looked at.
    m_service->refuseCall(QStringLiteral("Telvora opens only what its account offers."));
}
