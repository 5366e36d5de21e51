#pragma once
// The sweeper's record options, the check marks of its Options menu; the value
// is the menu entry's index.
enum enumSweeperOptions : int {
    swpopt_OutOfRangeOnly = 0,
    swpopt_LastInRangeOnly = 1,
    swpopt_RecordAtLeastLast = 2,
    _swpopt_Count = 2,
};
