#pragma once

#include <QString>

namespace MpvRuntime {

// Creates and initialises a libmpv handle and destroys it again. Returns an empty text when
// the library works, otherwise what went wrong. Needs LC_NUMERIC set to "C" beforehand.
QString probe();

} // namespace MpvRuntime
