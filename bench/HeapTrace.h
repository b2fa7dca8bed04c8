#pragma once
// The heap's allocations of the whole process, traced where modules call it: every loaded module's imports of
// RtlAllocateHeap, RtlReAllocateHeap and RtlFreeHeap (kernel32's HeapAlloc, HeapReAlloc and HeapFree forward to
// them) are pointed at recorders that keep, for each live block, its size, a sequence number, a tag and the first
// code addresses found on the stack at the call. Calls inside ntdll itself are not seen. A diagnostic for the long
// run (bench/SaverHeapTrace.cpp); it costs a lock per allocation and 32 MB of table.
#include <cstdint>
#include <cstdio>

namespace heaptrace {

// Points the imports of every module loaded now at the recorders (call again for modules loaded since).
void Install();
// The sequence number the next traced allocation gets.
std::uint32_t Now();
// Stored with every allocation from now on (the saver's trace: seconds into the loop).
void SetTag(int tag);
// The blocks made in [from, to) that are still busy in their heap, grouped by the code addresses above their
// call (module+offset), with their count, bytes, tags, sizes and the first words of one of them.
void Report(std::FILE* out, std::uint32_t from, std::uint32_t to);

} // namespace heaptrace
