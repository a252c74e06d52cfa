#pragma once

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QtQmlIntegration/qqmlintegration.h>

// One selectable track of the playing media. Every list starts with two pseudo tracks: the
// automatic choice (id "auto") and none (id "no"); those carry only their id.
struct PlayerTrack {
    Q_GADGET
    QML_VALUE_TYPE(playerTrack)
    Q_PROPERTY(Type type MEMBER type)
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString language MEMBER language)
    Q_PROPERTY(QString codec MEMBER codec)
    Q_PROPERTY(int width MEMBER width)
    Q_PROPERTY(int height MEMBER height)
    Q_PROPERTY(double fps MEMBER fps)
    Q_PROPERTY(bool selected MEMBER selected)
    Q_PROPERTY(bool isAuto READ isAuto)
    Q_PROPERTY(bool isNone READ isNone)

public:
    enum class Type { Video, Audio, Subtitle };
    Q_ENUM(Type)

    Type type = Type::Video;
    QString id;
    QString title, language, codec;
    int width = 0, height = 0;
    double fps = 0;
    bool selected = false; // the one libmpv plays now (its own choice by language included)

    bool isAuto() const { return id == QLatin1String("auto"); }
    bool isNone() const { return id == QLatin1String("no"); }

    // Positional initialisation: the values follow the declaration order type, id, title,
    // language, codec, width, height, fps. Reordering the members means changing both factories.
    static PlayerTrack automatic(Type type) { return PlayerTrack{type, QStringLiteral("auto"), {}, {}, {}, 0, 0, 0}; }
    static PlayerTrack none(Type type) { return PlayerTrack{type, QStringLiteral("no"), {}, {}, {}, 0, 0, 0}; }

    friend bool operator==(const PlayerTrack &, const PlayerTrack &) = default;
};

// The three track lists; a default value holds only the automatic and none entries of each.
struct PlayerTracks {
    Q_GADGET
    QML_VALUE_TYPE(playerTracks)
    Q_PROPERTY(QList<PlayerTrack> video MEMBER video)
    Q_PROPERTY(QList<PlayerTrack> audio MEMBER audio)
    Q_PROPERTY(QList<PlayerTrack> subtitle MEMBER subtitle)

public:
    QList<PlayerTrack> video{PlayerTrack::automatic(PlayerTrack::Type::Video),
                             PlayerTrack::none(PlayerTrack::Type::Video)};
    QList<PlayerTrack> audio{PlayerTrack::automatic(PlayerTrack::Type::Audio),
                             PlayerTrack::none(PlayerTrack::Type::Audio)};
    QList<PlayerTrack> subtitle{PlayerTrack::automatic(PlayerTrack::Type::Subtitle),
                                PlayerTrack::none(PlayerTrack::Type::Subtitle)};

    // Returns the list itself, so a caller can append to it in place. Whatever is neither Video
    // nor Audio ends up at the subtitle list, which a further enum value would do too.
    QList<PlayerTrack> &of(PlayerTrack::Type type)
    {
        return type == PlayerTrack::Type::Video ? video : type == PlayerTrack::Type::Audio ? audio : subtitle;
    }
    // The cast is harmless because the other overload only selects a member and writes nothing.
    const QList<PlayerTrack> &of(PlayerTrack::Type type) const { return const_cast<PlayerTracks *>(this)->of(type); }

    friend bool operator==(const PlayerTracks &, const PlayerTracks &) = default;
};

Q_DECLARE_METATYPE(PlayerTrack)
Q_DECLARE_METATYPE(PlayerTracks)
