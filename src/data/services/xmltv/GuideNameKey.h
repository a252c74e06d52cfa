#pragma once

#include <QString>

// The form in which a channel name from a playlist and a display name from a guide are compared:
// case folded, accents dropped, punctuation and spaces collapsed to single spaces, and a trailing
// picture-quality word ("HD", "FHD", "UHD", "4K", "SD") removed, so "Télé Sport HD" and
// "tele-sport" meet. Empty when nothing but punctuation is left.
QString guideNameKey(const QString &name);
