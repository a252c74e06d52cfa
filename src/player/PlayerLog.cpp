#include "player/PlayerLog.h"

// Debug lines only on request: QT_LOGGING_RULES="telvora.player.debug=true".
Q_LOGGING_CATEGORY(lcPlayer, "telvora.player", QtInfoMsg)
