#pragma once

#include "data/models/Category.h"
#include "data/models/ContinueWatchingItem.h"
#include "data/models/EpgProgram.h"
#include "data/models/LiveChannel.h"
#include "data/models/MediaRef.h"
#include "data/models/Profile.h"
#include "data/models/SeriesDetails.h"
#include "data/models/SeriesItem.h"
#include "data/models/VodItem.h"
#include "state/core/RecordListModel.h"

#include <QVariantMap>

// Model roles of each record: named after its fields; an absent optional field is an invalid
// QVariant (undefined in QML), a kind is its name ("live", "vod", "series").

#define TELVORA_RECORD_ROLES(Record)                                                               \
    template <>                                                                                    \
    struct RecordRoles<Record> {                                                                   \
        static QHash<int, QByteArray> names();                                                     \
        static QVariant data(const Record &record, int role);                                      \
    };                                                                                             \
    QVariantMap toVariantMap(const Record &record);

TELVORA_RECORD_ROLES(Category)
TELVORA_RECORD_ROLES(LiveChannel)
TELVORA_RECORD_ROLES(VodItem)
TELVORA_RECORD_ROLES(SeriesItem)
TELVORA_RECORD_ROLES(EpgProgram)
TELVORA_RECORD_ROLES(MediaRef)
TELVORA_RECORD_ROLES(ContinueWatchingItem)
TELVORA_RECORD_ROLES(Profile)
TELVORA_RECORD_ROLES(Episode)
TELVORA_RECORD_ROLES(Season)

#undef TELVORA_RECORD_ROLES

using CategoryListModel = RecordListModel<Category>;
using LiveChannelListModel = RecordListModel<LiveChannel>;
using VodItemListModel = RecordListModel<VodItem>;
using SeriesItemListModel = RecordListModel<SeriesItem>;
using EpgProgramListModel = RecordListModel<EpgProgram>;
using MediaRefListModel = RecordListModel<MediaRef>;
using ContinueWatchingListModel = RecordListModel<ContinueWatchingItem>;
using ProfileListModel = RecordListModel<Profile>;

// Records that QML hands back to C++ (to open details, play, add a favorite) arrive as the maps
// above; these read them back. Missing fields take the record's defaults.
namespace RecordFromVariant {
LiveChannel liveChannel(const QVariantMap &map);
VodItem vodItem(const QVariantMap &map);
SeriesItem seriesItem(const QVariantMap &map);
MediaRef mediaRef(const QVariantMap &map);
ContinueWatchingItem continueWatchingItem(const QVariantMap &map);
Episode episode(const QVariantMap &map);
} // namespace RecordFromVariant
