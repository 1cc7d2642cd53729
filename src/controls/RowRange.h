#pragma once

#include <QMetaType>

// A run of table rows: the first row and how many follow. The empty range is (0, 0).
struct RowRange
{
    int location = 0;
    int length = 0;

    bool isEmpty() const { return length <= 0; }
    // One past the last row.
    int end() const { return location + length; }
    bool contains(int row) const { return row >= location && row < end(); }

    friend bool operator==(const RowRange &, const RowRange &) = default;
};

Q_DECLARE_METATYPE(RowRange)
