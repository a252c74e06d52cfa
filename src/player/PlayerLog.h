#pragma once

#include <QLoggingCategory>

// Diagnostics of the player area (engine, video surface, wake lock): "telvora.player".
Q_DECLARE_LOGGING_CATEGORY(lcPlayer)
