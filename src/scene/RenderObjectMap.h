#pragma once
// The process-wide map from GUID to runtime object.
//
// Every render unit loads its own copy of the project, so the same GUIDs exist once per unit. Entries are therefore
// kept per scope, the render context of the unit that was current when the object was made: objects of one unit
// never replace or remove another unit's entries, and look-ups answer objects of the current unit only. Without a
// published render context every object shares the null scope.

#include <windows.h>

#include <cstddef>

class ZEL_RenderObj;

class RenderObjectMap
{
public:
    // Inserts or overwrites the entry of the GUID in the scope.
    static void Register(const GUID& guid, ZEL_RenderObj* object, const void* scope);
    // Removes the entry of the GUID in the scope, whatever object it points to.
    static void Unregister(const GUID& guid, const void* scope);
    // The object registered under the GUID in the scope, or null.
    static ZEL_RenderObj* Find(const GUID& guid, const void* scope);
    static ZEL_RenderObj* Find(const GUID& guid) { return Find(guid, CurrentScope()); }
    static std::size_t Size();

    // The current unit's render context, unless a ScopeGuard names another scope.
    static const void* CurrentScope();

    // Makes a scope current for its lifetime (look-ups on behalf of an object of another unit).
    class ScopeGuard
    {
    public:
        explicit ScopeGuard(const void* scope);
        ScopeGuard(const ScopeGuard&) = delete;
        ScopeGuard& operator=(const ScopeGuard&) = delete;
        ~ScopeGuard();

    private:
        const void* m_previousScope;
        bool m_previousActive;
    };
};

// True when all 16 bytes are zero.
bool IsNullGuid(const GUID& guid);
