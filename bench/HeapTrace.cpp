/*
 * Puts wrappers in front of ntdll's heap calls by rewriting import slots, and keeps a side table
 * of the blocks they see. Install sets the table, the real function pointers and the code ranges
 * before it patches a slot, because a patched call may need them at once on another thread. The
 * wrappers then add, replace and remove records under one spin lock, which must not be held across
 * an allocation. Report sets the table against a walk of the heaps, copies the records whose
 * blocks are still busy, and groups and prints from the copies.
 */
#include "HeapTrace.h"

#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

// Windows 8's, declared here: the build targets Windows 7.
extern "C" __declspec(dllimport) void WINAPI GetCurrentThreadStackLimits(PULONG_PTR low, PULONG_PTR high);

namespace heaptrace {
namespace {

using AllocFn = void*(WINAPI*)(HANDLE, ULONG, SIZE_T);
using FreeFn = BOOLEAN(WINAPI*)(HANDLE, ULONG, void*);
using ReAllocFn = void*(WINAPI*)(HANDLE, ULONG, void*, SIZE_T);

// A live traced block: its address (0: a free slot, kTomb: a removed one), the order of its allocation, its size,
// the tag then and the first code addresses above the call on the stack.
constexpr int kCallers = 12;
// With 4-byte pointers an entry takes 4 + 4 + 4 + 4 + 12 * 4 = 64 bytes, and 1 << 19 of them take
// 32 MB. A larger kCallers or kSlots grows the table in proportion.
struct Entry {
    std::uintptr_t addr;
    std::uint32_t seq;
    std::uint32_t size;
    int tag;
    std::uintptr_t callers[kCallers];
};
// The blocks live at once, in an open-addressed table of kSlots (made with VirtualAlloc: the recorders may not use
// the heap they trace), guarded by a spin lock.
constexpr std::uint32_t kSlots = 1u << 19;
// Heap blocks are aligned to at least 8 bytes, so 1 is not the address of one. A removed slot may
// not go back to 0: a search stops at 0 and would miss the records that were placed beyond it.
constexpr std::uintptr_t kTomb = 1;
// Reserved in full before a heap walk or the spin lock, so that adding up to the capacity does not
// allocate there. What goes over is left out of the lists, and so out of the report.
constexpr std::size_t kBusyMost = 400000, kLiveMost = 200000;

// Null until Install. VirtualAlloc hands out zeroed pages, so the slots start as free without a
// pass over them.
Entry* g_table = nullptr;
// 0 when free, 1 when held.
volatile LONG g_lock = 0;
LONG g_seq = 0; // under the lock
// Read by Insert on whichever thread allocates; -1 marks blocks made before the first SetTag.
volatile int g_tag = -1;
// The real ntdll functions. The recorders call through these, and PatchImports compares import
// slots with them, so a slot that already holds a recorder no longer matches and a second Install
// leaves it as it is.
AllocFn g_alloc = nullptr;
FreeFn g_free = nullptr;
ReAllocFn g_realloc = nullptr;

// The modules' executable sections: a stack word inside one is taken for a return address.
struct Range {
    // Half open: lo is inside, hi is the first address after the section.
    std::uintptr_t lo, hi;
};
Range g_ranges[1024];
// Raised only after the new range is written, so a thread that scans up to the count finds
// complete entries.
volatile LONG g_rangeCount = 0;

// The thread whose exchange returns 0 is the one that took the lock. It is not recursive: a second
// Lock on the same thread would spin for good.
void Lock()
{
    while (InterlockedExchange(&g_lock, 1))
        YieldProcessor();
}
void Unlock()
{
    // The exchange is also a full memory barrier, so the table's changes are visible before the
    // lock is seen as free.
    InterlockedExchange(&g_lock, 0);
}

std::uint32_t Hash(std::uintptr_t a)
{
    // The shift drops the bits that 8-byte alignment leaves at zero, and the mask works as a
    // remainder because kSlots is a power of two. The multiplier is odd, so aligned addresses
    // within one 4 MB stretch (8 * kSlots bytes) get different home slots; those exactly 4 MB
    // apart share one and are parted by probing.
    return static_cast<std::uint32_t>((a >> 3) * 2654435761u) & (kSlots - 1);
}

// A test of the value alone: a leftover word in an unused stack slot passes too, so the callers
// are likely return addresses and not an exact unwinding.
bool IsCode(std::uintptr_t v)
{
    const int n = g_rangeCount;
    for (int i = 0; i < n; ++i)
        if (v >= g_ranges[i].lo && v < g_ranges[i].hi)
            return true;
    return false;
}

// The first kCallers words on this thread's stack, from here up, that point into code (zeros after them).
void Capture(std::uintptr_t* callers)
{
    // The scan starts in the recorder's own frames, so their return addresses can take some of the
    // first places.
    auto* sp = static_cast<std::uintptr_t*>(__builtin_frame_address(0));
    ULONG_PTR low = 0, high = 0;
    GetCurrentThreadStackLimits(&low, &high);
    auto* top = reinterpret_cast<std::uintptr_t*>(high);
    int found = 0;
    // Ends at the stack's top, after 4096 words (16 KB with 4-byte pointers) or with the last
    // place filled, whichever comes first. The top keeps a shallow stack from being read past its
    // end.
    for (std::uintptr_t* p = sp; p < top && p < sp + 4096 && found < kCallers; ++p)
        if (IsCode(*p))
            callers[found++] = *p;
    // Report compares whole arrays to form its groups, so leftovers in the unused places would
    // split blocks of the same origin.
    for (; found < kCallers; ++found)
        callers[found] = 0;
}

// Records a block just made; a record left at the address (a block freed inside ntdll) is replaced.
void Insert(std::uintptr_t a, std::uint32_t size)
{
    Entry e;
    e.addr = a;
    e.size = size;
    e.tag = g_tag;
    // Done before the lock, as the scan is long and other threads' allocations would spin through
    // it.
    Capture(e.callers);
    Lock();
    // Numbered under the lock, so no two blocks made at once on different threads share a number.
    e.seq = static_cast<std::uint32_t>(g_seq);
    ++g_seq;
    std::uint32_t h = Hash(a);
    Entry* tomb = nullptr;
    // Linear probing that wraps at the table's end. It goes on past a removed slot, since the same
    // address may still have an old record further along; stopping there would leave two records
    // for one block.
    for (std::uint32_t probe = 0; probe < kSlots; ++probe, h = (h + 1) & (kSlots - 1)) {
        Entry& slot = g_table[h];
        if (slot.addr == a || slot.addr == 0) {
            // An old record of the address is overwritten where it stands. Only when a free slot
            // proves that there is none does the new record go into the first removed slot passed,
            // which keeps later searches short.
            Entry& target = slot.addr == 0 && tomb ? *tomb : slot;
            target = e;
            break;
        }
        if (slot.addr == kTomb && !tomb)
            tomb = &slot;
    }
    Unlock();
}

// The record of the live block at the address, or null; under the lock.
Entry* Find(std::uintptr_t a)
{
    std::uint32_t h = Hash(a);
    // A removed slot does not end the search, a free one does: Insert would have used it before
    // going further.
    for (std::uint32_t probe = 0; probe < kSlots; ++probe, h = (h + 1) & (kSlots - 1)) {
        if (g_table[h].addr == 0)
            return nullptr;
        if (g_table[h].addr == a)
            return &g_table[h];
    }
    return nullptr;
}

void Remove(std::uintptr_t a)
{
    Lock();
    // A block made before Install or inside ntdll has no record, and its free changes nothing
    // here.
    if (Entry* slot = Find(a))
        slot->addr = kTomb;
    Unlock();
}

void* WINAPI HookAlloc(HANDLE heap, ULONG flags, SIZE_T size)
{
    // The real call runs outside the spin lock. A failed allocation leaves no record.
    void* block = g_alloc(heap, flags, size);
    if (block)
        Insert(reinterpret_cast<std::uintptr_t>(block), static_cast<std::uint32_t>(size));
    return block;
}

BOOLEAN WINAPI HookFree(HANDLE heap, ULONG flags, void* block)
{
    // The record goes before the block does. Once freed, the address can be handed to another
    // thread and recorded there, and a later Remove would erase that new record.
    if (block)
        Remove(reinterpret_cast<std::uintptr_t>(block));
    return g_free(heap, flags, block);
}

void* WINAPI HookReAlloc(HANDLE heap, ULONG flags, void* block, SIZE_T size)
{
    void* moved = g_realloc(heap, flags, block, size);
    // On failure the old block stays valid, and so does its record.
    if (moved) {
        // Remove comes before Insert because a block resized in place keeps its address; the other
        // way round the new record would be erased. Either way the block gets a new sequence
        // number, tag and callers.
        if (block)
            Remove(reinterpret_cast<std::uintptr_t>(block));
        Insert(reinterpret_cast<std::uintptr_t>(moved), static_cast<std::uint32_t>(size));
    }
    return moved;
}

std::vector<HMODULE> Modules()
{
    HMODULE modules[1024];
    DWORD needed = 0;
    EnumProcessModules(GetCurrentProcess(), modules, sizeof modules, &needed);
    // needed is the size in bytes for all the modules, which can exceed the array, hence the limit
    // of 1024.
    return std::vector<HMODULE>(modules, modules + std::min<DWORD>(needed / sizeof(HMODULE), 1024));
}

void AddRanges(HMODULE module)
{
    // A module's handle is its load address, where its headers are mapped too.
    auto* base = reinterpret_cast<BYTE*>(module);
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + reinterpret_cast<IMAGE_DOS_HEADER*>(base)->e_lfanew);
    IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt);
    for (int i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++section) {
        if (!(section->Characteristics & IMAGE_SCN_MEM_EXECUTE) || g_rangeCount >= 1024)
            continue;
        const std::uintptr_t lo = reinterpret_cast<std::uintptr_t>(base) + section->VirtualAddress;
        bool known = false;
        // Install may run again for new modules; a section already listed is told by its start
        // address and not added twice.
        for (int r = 0; r < g_rangeCount; ++r)
            known = known || g_ranges[r].lo == lo;
        if (!known) {
            g_ranges[g_rangeCount] = {lo, lo + section->Misc.VirtualSize};
            InterlockedIncrement(&g_rangeCount);
        }
    }
}

// Points the module's import slots that hold ntdll's allocate, free and reallocate calls at the recorders.
void PatchImports(HMODULE module)
{
    auto* base = reinterpret_cast<BYTE*>(module);
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + reinterpret_cast<IMAGE_DOS_HEADER*>(base)->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    // A module without imports has no directory to walk.
    if (!dir.VirtualAddress)
        return;
    // The descriptors end with one whose Name is 0, and the slots of each end with a 0 entry.
    for (auto* desc = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); desc->Name; ++desc) {
        for (auto* thunk = reinterpret_cast<IMAGE_THUNK_DATA*>(base + desc->FirstThunk); thunk->u1.Function; ++thunk) {
            void* replacement = nullptr;
            // After loading, a slot holds the resolved address. Comparing addresses and not names
            // also finds kernel32's HeapAlloc, whose forwarder resolves to ntdll's function.
            const auto f = reinterpret_cast<void*>(thunk->u1.Function);
            if (f == reinterpret_cast<void*>(g_alloc))
                replacement = reinterpret_cast<void*>(HookAlloc);
            else if (f == reinterpret_cast<void*>(g_free))
                replacement = reinterpret_cast<void*>(HookFree);
            else if (f == reinterpret_cast<void*>(g_realloc))
                replacement = reinterpret_cast<void*>(HookReAlloc);
            if (!replacement)
                continue;
            DWORD old = 0;
            // The slots may lie in read-only pages, so the page is opened for the write and then
            // given back its former protection.
            VirtualProtect(&thunk->u1.Function, sizeof(void*), PAGE_READWRITE, &old);
            thunk->u1.Function = reinterpret_cast<std::uintptr_t>(replacement);
            VirtualProtect(&thunk->u1.Function, sizeof(void*), old, &old);
        }
    }
}

// "module+0xoffset" for an address inside a loaded module, else "?".
std::string Where(std::uintptr_t a, const std::vector<HMODULE>& modules)
{
    for (HMODULE m : modules) {
        MODULEINFO info = {};
        GetModuleInformation(GetCurrentProcess(), m, &info, sizeof info);
        const auto lo = reinterpret_cast<std::uintptr_t>(info.lpBaseOfDll);
        if (a >= lo && a < lo + info.SizeOfImage) {
            char name[MAX_PATH] = {};
            GetModuleBaseNameA(GetCurrentProcess(), m, name, MAX_PATH);
            char text[400];
            // For a module loaded at 0x10000000, the address 0x10001234 gives its name and
            // "+0x1234", which stays the same when the module loads elsewhere in another run.
            std::snprintf(text, sizeof text, "%s+0x%lx", name, static_cast<unsigned long>(a - lo));
            return text;
        }
    }
    return "?";
}

// The busy blocks of every heap of the process, sorted; at most kBusyMost.
std::vector<std::uintptr_t> BusyBlocks()
{
    std::vector<std::uintptr_t> busy;
    // Growing inside the walk would allocate from a heap that is being walked.
    busy.reserve(kBusyMost);
    HANDLE heaps[64];
    // Returns how many heaps there are, even when that is more than the array holds; the loop
    // therefore checks both.
    const DWORD count = GetProcessHeaps(64, heaps);
    for (DWORD i = 0; i < count && i < 64; ++i) {
        PROCESS_HEAP_ENTRY entry = {};
        // Keeps other threads from changing the heap between two steps of the walk.
        HeapLock(heaps[i]);
        while (HeapWalk(heaps[i], &entry))
            if ((entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) && !(entry.wFlags & PROCESS_HEAP_REGION) &&
                busy.size() < busy.capacity())
                busy.push_back(reinterpret_cast<std::uintptr_t>(entry.lpData));
        HeapUnlock(heaps[i]);
    }
    // LiveEntries looks the addresses up with a binary search.
    std::sort(busy.begin(), busy.end());
    return busy;
}

using Callers = std::vector<std::uintptr_t>;
// Groups beyond these are not printed, but their blocks are in the totals.
constexpr std::size_t kGroupsShown = 60;

// Blocks of one group: alike in the code addresses above their calls.
struct Group {
    int count = 0;
    long long bytes = 0;
    // Tag to number of blocks, and below it size to number of blocks.
    std::map<int, int> tags;
    std::map<std::uint32_t, int> sizes;
    std::uintptr_t sample = 0;

    void Add(const Entry& e)
    {
        ++count;
        bytes += e.size;
        ++tags[e.tag];
        ++sizes[e.size];
        sample = e.addr;
    }
};

// The traced blocks made in [from, to) that their heaps still hold busy. The vector is reserved before the lock:
// an allocation under it would wait for itself.
std::vector<Entry> LiveEntries(std::uint32_t from, std::uint32_t to)
{
    // Taken before the lock, since building the list allocates.
    const std::vector<std::uintptr_t> busy = BusyBlocks();
    std::vector<Entry> live;
    live.reserve(kLiveMost);
    Lock();
    for (std::uint32_t i = 0; i < kSlots && live.size() < live.capacity(); ++i) {
        const Entry& e = g_table[i];
        // A block freed inside ntdll bypasses HookFree and leaves its record behind; the search
        // among the busy blocks drops it. With from 100 and to 200, the numbers 100 to 199 pass.
        if (e.addr > kTomb && e.seq >= from && e.seq < to && std::binary_search(busy.begin(), busy.end(), e.addr))
            live.push_back(e);
    }
    Unlock();
    return live;
}

void PrintGroup(std::FILE* out, std::size_t index, const Callers& callers, const Group& g,
                const std::vector<HMODULE>& modules)
{
    std::fprintf(out, "group %zu: %d blocks %lld bytes; tags", index, g.count, g.bytes);
    for (const auto& [tag, n] : g.tags)
        std::fprintf(out, " %d:%d", tag, n);
    std::fprintf(out, "; sizes");
    // The map is ordered by size, so these are the eight smallest sizes and not the most frequent.
    int shown = 0;
    for (const auto& [size, n] : g.sizes)
        if (shown++ < 8)
            std::fprintf(out, " %u:%d", size, n);
    const auto* words = reinterpret_cast<const std::uint32_t*>(g.sample);
    // The first word of an object with virtual functions is usually its table pointer, so the
    // module it falls in hints at what the block is.
    std::fprintf(out, "; first words %08x %08x %08x %08x (%s)\n", words[0], words[1], words[2], words[3],
                 Where(words[0], modules).c_str());
    for (std::uintptr_t c : callers)
        if (c)
            std::fprintf(out, "    %s\n", Where(c, modules).c_str());
}

// The process heap's segments (committed, busy and free bytes in each), then the busy blocks at the top of its
// highest segment, highest first, each with its trace record when it has one: what holds that segment's committed
// part up.
void PrintProcessHeapTop(std::FILE* out, const std::vector<HMODULE>& modules)
{
    struct Segment {
        std::uintptr_t base = 0, end = 0;
        long long committed = 0, busy = 0, free = 0;
    };
    struct Block {
        std::uintptr_t addr;
        std::uint32_t size;
    };
    std::vector<Segment> segments;
    std::vector<Block> top;
    // Both vectors get their room before the walk, for the same reason as in BusyBlocks.
    segments.reserve(64);
    top.reserve(kBusyMost);
    HANDLE heap = GetProcessHeap();
    PROCESS_HEAP_ENTRY entry = {};
    HeapLock(heap);
    while (HeapWalk(heap, &entry)) {
        if (entry.wFlags & PROCESS_HEAP_REGION) {
            if (segments.size() < segments.capacity())
                segments.push_back({reinterpret_cast<std::uintptr_t>(entry.Region.lpFirstBlock),
                                    reinterpret_cast<std::uintptr_t>(entry.Region.lpLastBlock),
                                    static_cast<long long>(entry.Region.dwCommittedSize), 0, 0});
            continue;
        }
        const auto a = reinterpret_cast<std::uintptr_t>(entry.lpData);
        // Stays null for a block outside the segments listed so far, such as a large one with its
        // own memory; it then counts in no segment.
        Segment* in = nullptr;
        for (Segment& s : segments)
            if (a >= s.base && a < s.end)
                in = &s;
        if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) {
            if (in)
                in->busy += entry.cbData;
            if (top.size() < top.capacity())
                top.push_back({a, static_cast<std::uint32_t>(entry.cbData)});
        } else if (in) {
            in->free += entry.cbData;
        }
    }
    HeapUnlock(heap);
    std::uintptr_t highest = 0, highestEnd = 0;
    for (const Segment& s : segments) {
        std::fprintf(out, "process heap segment %08lx-%08lx: committed %lld KiB, busy %lld KiB, free %lld KiB\n",
                     static_cast<unsigned long>(s.base), static_cast<unsigned long>(s.end), s.committed / 1024,
                     s.busy / 1024, s.free / 1024);
        // The segment with the highest base is the one whose top blocks are listed below.
        if (s.base > highest) {
            highest = s.base;
            highestEnd = s.end;
        }
    }
    std::sort(top.begin(), top.end(), [](const Block& a, const Block& b) { return a.addr > b.addr; });
    int shown = 0;
    for (const Block& b : top) {
        if (b.addr >= highestEnd) // a large block, outside the segments
            continue;
        // The blocks come in falling order, so the first one below the segment ends the list. Only
        // blocks inside it reach the counter, which stops after 12.
        if (b.addr < highest || shown++ >= 12)
            break;
        // Copied out under the lock and printed after it, because printing may allocate. An
        // address still 0 afterwards means that the block has no record.
        Entry found = {};
        Lock();
        if (const Entry* record = Find(b.addr))
            found = *record;
        Unlock();
        std::fprintf(out, "  top block %08lx %u bytes: %s seq %u tag %d\n", static_cast<unsigned long>(b.addr), b.size,
                     found.addr ? "traced" : "untraced", found.seq, found.tag);
        for (std::uintptr_t c : found.callers)
            if (c && found.addr)
                std::fprintf(out, "    %s\n", Where(c, modules).c_str());
    }
}

} // namespace

void Install()
{
    // Done on the first call only; later calls just add and patch modules.
    if (!g_table) {
        g_table = static_cast<Entry*>(
            VirtualAlloc(nullptr, sizeof(Entry) * kSlots, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
        HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
        g_alloc = reinterpret_cast<AllocFn>(reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlAllocateHeap")));
        g_free = reinterpret_cast<FreeFn>(reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlFreeHeap")));
        g_realloc = reinterpret_cast<ReAllocFn>(reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlReAllocateHeap")));
    }
    // All ranges are listed before the first slot is patched, so the first recorded stacks can
    // already be matched against each module.
    for (HMODULE m : Modules())
        AddRanges(m);
    for (HMODULE m : Modules())
        PatchImports(m);
}

std::uint32_t Now()
{
    // Two calls around a stretch of work give the from and to that Report takes for it.
    return static_cast<std::uint32_t>(g_seq);
}

void SetTag(int tag)
{
    g_tag = tag;
}

void Report(std::FILE* out, std::uint32_t from, std::uint32_t to)
{
    // The records are copied before the maps below begin to allocate.
    const std::vector<Entry> live = LiveEntries(from, to);
    std::map<Callers, Group> groups;
    std::map<int, int> byTag;
    long long bytes = 0;
    for (const Entry& e : live) {
        // Blocks fall into one group only when all twelve places agree, the zeros included.
        groups[Callers(e.callers, e.callers + kCallers)].Add(e);
        ++byTag[e.tag];
        bytes += e.size;
    }
    std::fprintf(out, "heaptrace: %zu blocks, %lld bytes made in [%u, %u) are busy\n", live.size(), bytes, from, to);
    for (const auto& [tag, n] : byTag)
        std::fprintf(out, "heaptrace tag %d: %d blocks\n", tag, n);
    // Pointers into the map, which does not change from here on, so sorting moves no groups.
    std::vector<std::pair<const Callers*, const Group*>> sorted;
    for (const auto& [callers, group] : groups)
        sorted.push_back({&callers, &group});
    // By number of blocks, not bytes: many small blocks come before one large one.
    std::sort(sorted.begin(), sorted.end(),
              [](const auto& a, const auto& b) { return a.second->count > b.second->count; });
    const std::vector<HMODULE> modules = Modules();
    for (std::size_t i = 0; i < sorted.size() && i < kGroupsShown; ++i)
        PrintGroup(out, i, *sorted[i].first, *sorted[i].second, modules);
    PrintProcessHeapTop(out, modules);
    std::fflush(out);
}

} // namespace heaptrace
