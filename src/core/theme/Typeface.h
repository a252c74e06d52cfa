#pragma once

#include <QString>

namespace Typeface {

// Loads the embedded Inter faces, if the build had them, and makes Inter the application font.
// Returns the family in use.
QString install();

} // namespace Typeface
