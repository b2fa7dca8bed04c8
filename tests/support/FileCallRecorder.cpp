/*
 * Records the names of files the process opens or queries, by diverting four ntdll calls to hooks.
 * The first FileCallRecorder patches the entries, and the patches stay for the life of the
 * process. Each hook passes its object attributes to Record and then continues into the real call
 * through its way on. Recorders share one list, log and recording flag under one lock, so only one
 * should live at a time. Names returns a copy of the list, which NamesHolding searches.
 */
#include "FileCallRecorder.h"

#include <windows.h>
#include <winternl.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cwctype>
#include <mutex>

namespace testsupport {

namespace {

// Each of the four calls begins with "mov eax, <call number>" (5 bytes): that instruction is replaced by a jump to
// the hook, and the hook's way on is a copy of it followed by a jump back behind it.
struct Hook {
    const char* name;
    void* hook;
    // Null until InstallHooks fills it; the hook calls the real function through it.
    void* onward = nullptr;
};

// Guards the names, the log and the two flags below, since hooked calls come from whichever thread
// makes them.
std::mutex g_lock;
std::vector<std::wstring> g_names;
HANDLE g_log = nullptr;
bool g_recording = false;
bool g_installed = false;

// Takes the name as the caller gave it; a root directory in the attributes is not added to it.
void Record(POBJECT_ATTRIBUTES attributes)
{
    if (!attributes || !attributes->ObjectName || !attributes->ObjectName->Buffer)
        return;
    const UNICODE_STRING& name = *attributes->ObjectName;
    std::lock_guard<std::mutex> hold(g_lock);
    // The hooks outlive the recorder, so calls keep arriving here when nobody records.
    if (!g_recording)
        return;
    // Length counts bytes and the buffer need not end in a null: 20 bytes are 10 characters.
    g_names.emplace_back(name.Buffer, name.Length / sizeof(wchar_t));
    if (g_log) {
        DWORD written = 0;
        // Written under the lock, so lines of different threads do not mix. Writing uses none of
        // the four hooked calls, so it does not come back here and wait for its own lock.
        WriteFile(g_log, name.Buffer, name.Length, &written, nullptr);
        WriteFile(g_log, L"\n", sizeof(wchar_t), &written, nullptr);
    }
}

using CreateFileCall = NTSTATUS(NTAPI*)(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES, PIO_STATUS_BLOCK, PLARGE_INTEGER,
                                        ULONG, ULONG, ULONG, ULONG, PVOID, ULONG);
using OpenFileCall = NTSTATUS(NTAPI*)(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES, PIO_STATUS_BLOCK, ULONG, ULONG);
using QueryCall = NTSTATUS(NTAPI*)(POBJECT_ATTRIBUTES, PVOID);

NTSTATUS NTAPI CreateFileHook(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES, PIO_STATUS_BLOCK, PLARGE_INTEGER, ULONG, ULONG,
                              ULONG, ULONG, PVOID, ULONG);
NTSTATUS NTAPI OpenFileHook(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES, PIO_STATUS_BLOCK, ULONG, ULONG);
NTSTATUS NTAPI QueryAttributesHook(POBJECT_ATTRIBUTES, PVOID);
NTSTATUS NTAPI QueryFullAttributesHook(POBJECT_ATTRIBUTES, PVOID);

// The hooks find their way on by fixed index, 0 to 3, so the order here must match theirs.
Hook g_hooks[] = {
    {"NtCreateFile", reinterpret_cast<void*>(&CreateFileHook)},
    {"NtOpenFile", reinterpret_cast<void*>(&OpenFileHook)},
    {"NtQueryAttributesFile", reinterpret_cast<void*>(&QueryAttributesHook)},
    {"NtQueryFullAttributesFile", reinterpret_cast<void*>(&QueryFullAttributesHook)},
};

NTSTATUS NTAPI CreateFileHook(PHANDLE handle, ACCESS_MASK access, POBJECT_ATTRIBUTES attributes, PIO_STATUS_BLOCK io,
                              PLARGE_INTEGER size, ULONG fileAttributes, ULONG share, ULONG disposition, ULONG options,
                              PVOID ea, ULONG eaLength)
{
    // Recorded before the call is made, so names of files that turn out to be missing are listed
    // too.
    Record(attributes);
    return reinterpret_cast<CreateFileCall>(g_hooks[0].onward)(handle, access, attributes, io, size, fileAttributes,
                                                               share, disposition, options, ea, eaLength);
}

NTSTATUS NTAPI OpenFileHook(PHANDLE handle, ACCESS_MASK access, POBJECT_ATTRIBUTES attributes, PIO_STATUS_BLOCK io,
                            ULONG share, ULONG options)
{
    Record(attributes);
    return reinterpret_cast<OpenFileCall>(g_hooks[1].onward)(handle, access, attributes, io, share, options);
}

NTSTATUS NTAPI QueryAttributesHook(POBJECT_ATTRIBUTES attributes, PVOID information)
{
    Record(attributes);
    return reinterpret_cast<QueryCall>(g_hooks[2].onward)(attributes, information);
}

NTSTATUS NTAPI QueryFullAttributesHook(POBJECT_ATTRIBUTES attributes, PVOID information)
{
    Record(attributes);
    return reinterpret_cast<QueryCall>(g_hooks[3].onward)(attributes, information);
}

// Writes a five-byte relative jump. The distance counts from the end of the jump: from 0x1000 to
// 0x2000 it is 0x2000 - 0x1005 = 0xFFB.
void WriteJump(unsigned char* at, const void* to)
{
    at[0] = 0xE9;
    const std::int32_t distance =
        static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(to) - reinterpret_cast<std::intptr_t>(at + 5));
    std::memcpy(at + 1, &distance, 4);
}

// Works in three rounds: check the entries, build the ways on, then patch. An entry of unexpected
// form is thus found before any of them has been changed.
bool InstallHooks()
{
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (!ntdll)
        return false;
    unsigned char* entries[std::size(g_hooks)] = {};
    for (std::size_t i = 0; i < std::size(g_hooks); ++i) {
        entries[i] = reinterpret_cast<unsigned char*>(reinterpret_cast<void*>(GetProcAddress(ntdll, g_hooks[i].name)));
        // 0xB8 is the opcode of "mov eax" with a four-byte constant. It does not depend on its
        // address, so its copy works elsewhere, and its five bytes are just the room a jump needs.
        if (!entries[i] || entries[i][0] != 0xB8)
            return false;
    }
    // Sixteen bytes a hook, of which ten are used: the copied instruction and the jump back. The
    // memory is kept, as the patched entries go on needing it.
    auto* onward = static_cast<unsigned char*>(
        VirtualAlloc(nullptr, 16 * std::size(g_hooks), MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE));
    if (!onward)
        return false;
    for (std::size_t i = 0; i < std::size(g_hooks); ++i) {
        unsigned char* copy = onward + 16 * i;
        std::memcpy(copy, entries[i], 5);
        WriteJump(copy + 5, entries[i] + 5);
        // Set before the entry is patched, because a call may reach the hook as soon as the jump
        // is in place.
        g_hooks[i].onward = copy;
        FlushInstructionCache(GetCurrentProcess(), copy, 10);
    }
    for (std::size_t i = 0; i < std::size(g_hooks); ++i) {
        DWORD old = 0;
        // Code pages are normally not writable, so the protection is lifted for the five bytes and
        // then put back.
        if (!VirtualProtect(entries[i], 5, PAGE_EXECUTE_READWRITE, &old))
            return false;
        WriteJump(entries[i], g_hooks[i].hook);
        VirtualProtect(entries[i], 5, old, &old);
        FlushInstructionCache(GetCurrentProcess(), entries[i], 5);
    }
    return true;
}

std::wstring Lower(std::wstring text)
{
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

} // namespace

FileCallRecorder::FileCallRecorder(void* log)
{
    // A static local, so the patching is tried once per process. Later recorders reuse the result,
    // and a failed attempt is not repeated.
    static const bool installed = InstallHooks();
    std::lock_guard<std::mutex> hold(g_lock);
    g_installed = installed;
    g_names.clear();
    g_log = log;
    // Without the hooks nothing is recorded, so a test should ask Installed before it trusts an
    // empty list.
    g_recording = installed;
}

FileCallRecorder::~FileCallRecorder()
{
    std::lock_guard<std::mutex> hold(g_lock);
    // Stops the recording only; the hooks stay in place, and the log handle is left for its owner
    // to close.
    g_recording = false;
    g_log = nullptr;
    g_names.clear();
}

bool FileCallRecorder::Installed() const
{
    std::lock_guard<std::mutex> hold(g_lock);
    return g_installed;
}

std::vector<std::wstring> FileCallRecorder::Names() const
{
    std::lock_guard<std::mutex> hold(g_lock);
    return g_names;
}

std::vector<std::wstring> FileCallRecorder::NamesHolding(const std::wstring& text) const
{
    // Qualified, because the member of the same name would otherwise hide the free function.
    return testsupport::NamesHolding(Names(), text);
}

void FileCallRecorder::Clear()
{
    std::lock_guard<std::mutex> hold(g_lock);
    g_names.clear();
}

// Ignores case but returns the names as recorded: "SHOW.TXT" finds a name ending in "Show.txt". An
// empty text matches every name.
std::vector<std::wstring> NamesHolding(const std::vector<std::wstring>& names, const std::wstring& text)
{
    const std::wstring wanted = Lower(text);
    std::vector<std::wstring> found;
    for (const std::wstring& name : names)
        if (Lower(name).find(wanted) != std::wstring::npos)
            found.push_back(name);
    return found;
}

} // namespace testsupport
