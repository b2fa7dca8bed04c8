/*
 * Maps a pair of scope and GUID to a runtime object, so equal GUIDs can coexist in different
 * scopes. Callers name the scope when they register or remove an entry, while look-ups without one
 * use the current render context or the scope set by the innermost ScopeGuard. The map stores
 * plain pointers and owns nothing, so an object must be unregistered before it dies.
 */
#include "scene/RenderObjectMap.h"

#include "render/RenderGlobals.h"
#include "scene/KR_ABObj.h"
#include "timing/LayerTimingLookup.h"

#include <cstring>
#include <functional>
#include <map>

namespace
{
struct ScopedGuid
{
    const void* scope;
    GUID guid;
};

// Scope first, then the GUID's 16 bytes as unsigned bytes in memory order.
struct ScopedGuidLess
{
    bool operator()(const ScopedGuid& a, const ScopedGuid& b) const
    {
        // std::less gives a total order even for pointers to unrelated objects, which the built-in
        // comparison does not promise.
        if (a.scope != b.scope)
            return std::less<const void*>()(a.scope, b.scope);
        return std::memcmp(&a.guid, &b.guid, sizeof(GUID)) < 0;
    }
};

using ObjectMap = std::map<ScopedGuid, ZEL_RenderObj*, ScopedGuidLess>;

ObjectMap& Objects()
{
    // Built on first use, so it exists even for a caller that runs during static initialisation.
    static ObjectMap objects;
    return objects;
}

const void* g_overrideScope = nullptr;
// A separate flag is needed because null is itself a scope that a guard can select.
bool g_overrideActive = false;
}

bool IsNullGuid(const GUID& guid)
{
    static const GUID nullGuid = {};
    return std::memcmp(&guid, &nullGuid, sizeof(GUID)) == 0;
}

void RenderObjectMap::Register(const GUID& guid, ZEL_RenderObj* object, const void* scope)
{
    Objects()[ScopedGuid{scope, guid}] = object;
}

void RenderObjectMap::Unregister(const GUID& guid, const void* scope)
{
    Objects().erase(ScopedGuid{scope, guid});
}

ZEL_RenderObj* RenderObjectMap::Find(const GUID& guid, const void* scope)
{
    const ObjectMap& objects = Objects();
    // find, unlike the index operator, adds no null entry for an unknown GUID.
    auto it = objects.find(ScopedGuid{scope, guid});
    return it != objects.end() ? it->second : nullptr;
}

ZEL_SmartTiming* FindLayerTiming(const GUID& guid)
{
    ZEL_RenderObj* object = RenderObjectMap::Find(guid);
    return object ? &object->GetTiming() : nullptr;
}

std::size_t RenderObjectMap::Size()
{
    return Objects().size();
}

const void* RenderObjectMap::CurrentScope()
{
    return g_overrideActive ? g_overrideScope : CurrentRenderContext();
}

RenderObjectMap::ScopeGuard::ScopeGuard(const void* scope)
    : m_previousScope(g_overrideScope), m_previousActive(g_overrideActive)
{
    // The constructor has already saved the previous pair, so nested guards unwind to the outer
    // scope.
    g_overrideScope = scope;
    g_overrideActive = true;
}

RenderObjectMap::ScopeGuard::~ScopeGuard()
{
    g_overrideScope = m_previousScope;
    g_overrideActive = m_previousActive;
}
