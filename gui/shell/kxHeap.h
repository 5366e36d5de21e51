#pragma once
// The program's heap, set up once at its start (before the windows are built):
// big buffers such as a saved log's text come from the heap and are used again
// instead of being mapped afresh for each save, and the heap's first megabytes
// are asked for in large (2 MB) pages where the system offers them, so
// building the windows takes one page fault per 2 MB instead of one per 4 KB.
// Where the C library or the system can't do this, nothing changes.

namespace kxgui {

void keepHeapInLargePages();

} // namespace kxgui
