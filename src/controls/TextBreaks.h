#pragma once

#include <QString>

// Where a long line of a message may wrap besides its spaces.
namespace TextBreaks {

// The text with each folder path in it (a word in which a separator parts two names) kept whole
// between its separators: a line may end after a separator (an invisible zero-width space
// there), never inside a name (an invisible word joiner wherever a hyphen, or the script, would
// otherwise let a line end).
QString atPathSeparators(const QString &text);

// The same for each occurrence of a path the caller knows, spaces in its names included (they
// become spaces no line ends after). Nothing else of the text changes.
QString keepingPath(const QString &text, const QString &path);

// The text as the user reads it: without the invisible marks the functions above add, a kept
// path's spaces plain spaces again.
QString withoutBreaks(QString text);

} // namespace TextBreaks
