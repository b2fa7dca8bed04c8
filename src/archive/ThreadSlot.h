#pragma once
// Thread-local slots that start-up allocates once and frees at exit; TLS_OUT_OF_INDEXES while not allocated.
#include <windows.h>

// Allocation is idempotent; false when no slot can be had.
inline bool AllocateThreadSlot(DWORD& slot)
{
    if (slot == TLS_OUT_OF_INDEXES)
        slot = TlsAlloc();
    return slot != TLS_OUT_OF_INDEXES;
}

inline void FreeThreadSlot(DWORD& slot)
{
    if (slot != TLS_OUT_OF_INDEXES) {
        TlsFree(slot);
        slot = TLS_OUT_OF_INDEXES;
    }
}

// The calling thread's value (null while the slot is not allocated).
inline void* ThreadSlotValue(DWORD slot)
{
    return slot == TLS_OUT_OF_INDEXES ? nullptr : TlsGetValue(slot);
}

inline void SetThreadSlotValue(DWORD slot, void* value)
{
    if (slot != TLS_OUT_OF_INDEXES)
        TlsSetValue(slot, value);
}
