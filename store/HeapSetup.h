#pragma once

namespace perennia {

// Sets the process heap up for the large tables a data folder loads (hundreds of thousands of records of
// a few dozen bytes each): freed memory is kept for the next tables instead of being handed back and
// faulted in again, large blocks come from the heap, and the heap is backed by huge pages where the
// system offers them, so that loading touches a few hundred pages instead of tens of thousands.
// Call it once, first thing in main; it changes nothing a program computes, only how fast memory comes.
void PrepareHeapForLargeData();

} // namespace perennia
