#include "player/PlayerLog.h"

Q_LOGGING_CATEGORY(lcPlayer, "telvora.player")
