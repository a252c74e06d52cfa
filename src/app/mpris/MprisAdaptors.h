/*
 * Declares the two D-Bus faces of the media controls, one for the program and one for the player.
 * Qt exports the properties, public slots and signals under their C++ names, which is why these
 * are capitalised: renaming one changes the bus interface. Values that vary come from
 * MprisService, while fixed ones are answered inline.
 */
#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusObjectPath>
#include <QStringList>
#include <QVariantMap>

class MprisService;

// org.mpris.MediaPlayer2: the program itself.
class MprisRootAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ canQuit)
    Q_PROPERTY(bool CanRaise READ canRaise)
    Q_PROPERTY(bool Fullscreen READ fullscreen WRITE setFullscreen)
    Q_PROPERTY(bool CanSetFullscreen READ canSetFullscreen)
    Q_PROPERTY(bool HasTrackList READ hasTrackList)
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ supportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ supportedMimeTypes)

public:
    // The service becomes the QObject parent, which both attaches the adaptor to the exported
    // object and deletes it with the service, so m_service cannot dangle.
    explicit MprisRootAdaptor(MprisService *service);

    static QString identity() { return QStringLiteral("Telvora"); }
    // The installed desktop file's name without ".desktop".
    static QString desktopEntry() { return QStringLiteral("app.telvora.Telvora"); }

    // The fixed answers here and below are repeated in MprisService::rootProperties(). Change both
    // together, or a client reading a property would see something other than what the change
    // signal is compared with.
    bool canQuit() const { return true; }
    bool canRaise() const { return true; }
    bool fullscreen() const;
    void setFullscreen(bool fullscreen);
    bool canSetFullscreen() const { return true; }
    bool hasTrackList() const { return false; }
    QStringList supportedUriSchemes() const { return {}; }
    QStringList supportedMimeTypes() const { return {}; }

public Q_SLOTS:
    void Raise();
    void Quit();

private:
    MprisService *m_service;
};

// org.mpris.MediaPlayer2.Player: the open player.
class MprisPlayerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(double Rate READ rate WRITE setRate)
    Q_PROPERTY(double MinimumRate READ rate)
    Q_PROPERTY(double MaximumRate READ rate)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(double Volume READ volume WRITE setVolume)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(bool CanGoNext READ canGoNext)
    Q_PROPERTY(bool CanGoPrevious READ canGoPrevious)
    Q_PROPERTY(bool CanPlay READ canControl)
    Q_PROPERTY(bool CanPause READ canControl)
    Q_PROPERTY(bool CanSeek READ canSeek)
    Q_PROPERTY(bool CanControl READ canControl)

public:
    explicit MprisPlayerAdaptor(MprisService *service);

    QString playbackStatus() const;
    // Playback runs at normal speed only.
    double rate() const { return 1.0; }
    // Accepts the write and ignores it, so Rate stays at 1.0, equal to both its minimum and its
    // maximum.
    void setRate(double) {}
    QVariantMap metadata() const;
    double volume() const;
    void setVolume(double volume);
    // In microseconds. Position is not among the properties announced on change; clients read it,
    // and Seeked tells them about jumps.
    qlonglong position() const;
    bool canGoNext() const;
    bool canGoPrevious() const;
    bool canSeek() const;
    bool canControl() const;

public Q_SLOTS:
    void Next();
    void Previous();
    void Pause();
    void PlayPause();
    void Stop();
    void Play();
    // The offset is relative, in microseconds, and negative to go back; SetPosition takes an
    // absolute position.
    void Seek(qlonglong offset);
    void SetPosition(const QDBusObjectPath &trackId, qlonglong position);
    // Telvora plays what its account offers: addresses from outside are refused.
    void OpenUri(const QString &uri);

Q_SIGNALS:
    void Seeked(qlonglong position);

private:
    MprisService *m_service;
};
