#pragma once

#include <QString>

// Where a long line of a message may wrap besides its spaces.
namespace TextBreaks {

// The text with a break opportunity (an invisible zero-width space) after each path separator
// inside a word, so a long folder path wraps between its folders rather than inside a name.
QString atPathSeparators(const QString &text);

} // namespace TextBreaks
