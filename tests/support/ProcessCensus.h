#pragma once
// What another process holds, counted from outside: its open handles by object type, its committed memory and its
// threads.
#include <windows.h>

#include <functional>
#include <map>
#include <string>

namespace testsupport {

struct ProcessCensus {
    bool taken = false;
    // The handles in use (the process's entries in the system handle list), in all and by object type.
    int handles = 0;
    std::map<std::wstring, int> handlesByType;
    // Memory committed in the process's address space (images, mapped views and private memory), the private part
    // of it, and the working set, in bytes.
    unsigned long long committed = 0;
    unsigned long long committedPrivate = 0;
    unsigned long long workingSet = 0;
    int threads = 0;

    int HandlesOf(const std::wstring& type) const;
};

// The census of the process, which the handle must allow to be queried and its handles duplicated; not taken when
// the system lists cannot be read.
ProcessCensus TakeCensus(HANDLE process);

// Every region of the process's address space, in order of address.
void ForEachRegion(HANDLE process, const std::function<void(const MEMORY_BASIC_INFORMATION&)>& visit);

// "handles=363 Key=120 File=40 ... committed_kib=... private_kib=... working_set_kib=... threads=12", for reports.
std::string FormatCensus(const ProcessCensus& census);

} // namespace testsupport
