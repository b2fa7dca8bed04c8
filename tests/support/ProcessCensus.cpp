/*
 * Counts another process's handles, memory and threads by reading system-wide lists and walking
 * its address space. TakeCensus needs the handle list first and gives up without it; only after
 * the remaining counts does it set taken. Both system lists come from SystemList, which calls
 * ntdll by address. Type names are remembered in a static map across censuses, so take them from
 * one thread at a time.
 */
#include "support/ProcessCensus.h"

#include <psapi.h>
#include <winternl.h>

#include <cstdio>
#include <vector>

namespace testsupport {

namespace {

constexpr ULONG kSystemProcessInformation = 5;
constexpr ULONG kSystemHandleInformation = 16;
constexpr ULONG kObjectTypeInformation = 2;
constexpr NTSTATUS kInfoLengthMismatch = static_cast<NTSTATUS>(0xC0000004);

using QuerySystem = NTSTATUS(NTAPI*)(ULONG, PVOID, ULONG, PULONG);
using QueryObject = NTSTATUS(NTAPI*)(HANDLE, ULONG, PVOID, ULONG, PULONG);

template <class Function>
Function NtFunction(const char* name)
{
    // ntdll is loaded in every Windows process, so its handle can be had without loading it. A
    // name it does not export gives null, which the callers test before calling.
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), name)));
}

// One of the system's lists, grown until it fits; empty when it cannot be read.
std::vector<BYTE> SystemList(ULONG kind)
{
    static const QuerySystem query = NtFunction<QuerySystem>("NtQuerySystemInformation");
    std::vector<BYTE> buffer(1 << 16);
    while (query) {
        ULONG needed = 0;
        const NTSTATUS status = query(kind, buffer.data(), static_cast<ULONG>(buffer.size()), &needed);
        if (status == kInfoLengthMismatch && buffer.size() < (1u << 28)) {
            // The list can grow between two calls, so the size asked for gets 4096 bytes on top,
            // and the buffer at least doubles. From 65536 bytes with 300000 needed, the next try
            // has 304096. Growth stops once the buffer has reached 256 MiB.
            buffer.resize(std::max<size_t>(buffer.size() * 2, needed + 4096));
            continue;
        }
        if (NT_SUCCESS(status))
            return buffer;
        break;
    }
    return {};
}

// The name of a handle's object type, read through a duplicate of the handle; "type N" by the list's number when it
// cannot be duplicated. The numbers stay put for the life of the system, so each is named once.
std::wstring TypeName(HANDLE process, USHORT value, BYTE number)
{
    static std::map<BYTE, std::wstring> names;
    if (auto known = names.find(number); known != names.end())
        return known->second;
    static const QueryObject query = NtFunction<QueryObject>("NtQueryObject");
    HANDLE copy = nullptr;
    std::wstring name;
    // A handle value means something only in its own process's table, so it must be duplicated
    // into this one before it can be queried. DUPLICATE_SAME_ACCESS makes the access argument of 0
    // irrelevant.
    if (query && DuplicateHandle(process, reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(value)), GetCurrentProcess(),
                                 &copy, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
        alignas(8) BYTE info[1024] = {};
        if (NT_SUCCESS(query(copy, kObjectTypeInformation, info, sizeof info, nullptr))) {
            const auto* type = reinterpret_cast<const UNICODE_STRING*>(info);
            // Length is in bytes, hence the division. The text is copied into name here because
            // info lasts only for this block.
            if (type->Buffer && type->Length)
                name.assign(type->Buffer, type->Length / sizeof(wchar_t));
        }
        CloseHandle(copy);
    }
    if (name.empty())
        return L"type " + std::to_wstring(number); // not remembered: a later handle of the type may duplicate
    return names[number] = name;
}

// The memory committed in the process, in all and private: its address space walked region by region.
void CountCommitted(HANDLE process, ProcessCensus& census)
{
    ForEachRegion(process, [&census](const MEMORY_BASIC_INFORMATION& region) {
        // Reserved and free regions are visited too but hold no committed memory, so they add
        // nothing.
        if (region.State == MEM_COMMIT) {
            census.committed += region.RegionSize;
            if (region.Type == MEM_PRIVATE)
                census.committedPrivate += region.RegionSize;
        }
    });
}

int ThreadCount(DWORD pid)
{
    const std::vector<BYTE> list = SystemList(kSystemProcessInformation);
    for (size_t offset = 0; offset + sizeof(SYSTEM_PROCESS_INFORMATION) <= list.size();) {
        const auto* entry = reinterpret_cast<const SYSTEM_PROCESS_INFORMATION*>(list.data() + offset);
        if (static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(entry->UniqueProcessId)) == pid)
            return static_cast<int>(entry->NumberOfThreads);
        // The offset runs from this entry to the next, not from the start of the list, and is 0 in
        // the last entry.
        if (!entry->NextEntryOffset)
            break;
        offset += entry->NextEntryOffset;
    }
    return 0;
}

} // namespace

void ForEachRegion(HANDLE process, const std::function<void(const MEMORY_BASIC_INFORMATION&)>& visit)
{
    MEMORY_BASIC_INFORMATION region = {};
    for (const BYTE* address = nullptr;
         VirtualQueryEx(process, address, &region, sizeof region) == sizeof region && region.RegionSize;) {
        visit(region);
        const BYTE* next = static_cast<const BYTE*>(region.BaseAddress) + region.RegionSize;
        // Ends the walk if adding the region's size fails to move forward, as when the address
        // wraps round at the top of the address space.
        if (next <= address)
            break;
        address = next;
    }
}

int ProcessCensus::HandlesOf(const std::wstring& type) const
{
    const auto found = handlesByType.find(type);
    return found == handlesByType.end() ? 0 : found->second;
}

ProcessCensus TakeCensus(HANDLE process)
{
    ProcessCensus census;
    const DWORD pid = GetProcessId(process);
    const std::vector<BYTE> list = SystemList(kSystemHandleInformation);
    // GetProcessId answers 0 on failure. The census goes back with taken still false, which tells
    // it from a process that holds nothing.
    if (!pid || list.size() < sizeof(ULONG))
        return census;
    const auto* handles = reinterpret_cast<const SYSTEM_HANDLE_INFORMATION*>(list.data());
    // The count in the list is checked against the number of entries the buffer has room for, and
    // the smaller one bounds the loop.
    const size_t fit = (list.size() - offsetof(SYSTEM_HANDLE_INFORMATION, Handle)) / sizeof(SYSTEM_HANDLE_ENTRY);
    const size_t count = std::min<size_t>(handles->Count, fit);
    for (size_t i = 0; i < count; ++i) {
        const SYSTEM_HANDLE_ENTRY& entry = handles->Handle[i];
        // The list covers the handles of the whole system, so other processes' entries are passed
        // over before any is duplicated.
        if (entry.OwnerPid != pid)
            continue;
        ++census.handles;
        ++census.handlesByType[TypeName(process, entry.HandleValue, entry.ObjectType)];
    }
    CountCommitted(process, census);
    PROCESS_MEMORY_COUNTERS memory = {};
    memory.cb = sizeof memory;
    // If this query fails, the working set stays 0 and the census still counts as taken.
    if (GetProcessMemoryInfo(process, &memory, sizeof memory))
        census.workingSet = memory.WorkingSetSize;
    census.threads = ThreadCount(pid);
    census.taken = true;
    return census;
}

std::string FormatCensus(const ProcessCensus& census)
{
    std::string text = "handles=" + std::to_string(census.handles);
    for (const auto& [type, count] : census.handlesByType) {
        text += ' ';
        for (wchar_t c : type)
            text += c == L' ' ? '_' : static_cast<char>(c < 128 ? c : '?');
        text += '=' + std::to_string(count);
    }
    char tail[128];
    // The byte counts are divided as integers, so a part of a KiB is dropped: 6143 bytes show as
    // 5.
    std::snprintf(tail, sizeof tail, " committed_kib=%llu private_kib=%llu working_set_kib=%llu threads=%d",
                  census.committed / 1024, census.committedPrivate / 1024, census.workingSet / 1024, census.threads);
    return text + tail;
}

} // namespace testsupport
