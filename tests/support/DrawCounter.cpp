// The device's interface seen as the C structure it is (CINTERFACE): its table of methods is replaced, for the
// counter's life, by a copy whose draw entries count and call the device's own. Nothing here may include a header
// that declares Direct3D's C++ interfaces.
#define CINTERFACE
#include "DrawCounter.h"

#include <d3d9.h>

namespace testsupport {
namespace {

IDirect3DDevice9* g_device = nullptr;
IDirect3DDevice9Vtbl* g_own = nullptr;
struct IDirect3DDevice9Vtbl g_counting;
std::uint64_t g_primitives = 0;

HRESULT STDMETHODCALLTYPE DrawPrimitive(IDirect3DDevice9* device, D3DPRIMITIVETYPE type, UINT start, UINT count)
{
    g_primitives += count;
    return g_own->DrawPrimitive(device, type, start, count);
}

HRESULT STDMETHODCALLTYPE DrawIndexedPrimitive(IDirect3DDevice9* device, D3DPRIMITIVETYPE type, INT base, UINT lowest,
                                               UINT vertices, UINT start, UINT count)
{
    g_primitives += count;
    return g_own->DrawIndexedPrimitive(device, type, base, lowest, vertices, start, count);
}

HRESULT STDMETHODCALLTYPE DrawPrimitiveUP(IDirect3DDevice9* device, D3DPRIMITIVETYPE type, UINT count, const void* data,
                                          UINT stride)
{
    g_primitives += count;
    return g_own->DrawPrimitiveUP(device, type, count, data, stride);
}

HRESULT STDMETHODCALLTYPE DrawIndexedPrimitiveUP(IDirect3DDevice9* device, D3DPRIMITIVETYPE type, UINT lowest,
                                                 UINT vertices, UINT count, const void* indices, D3DFORMAT format,
                                                 const void* data, UINT stride)
{
    g_primitives += count;
    return g_own->DrawIndexedPrimitiveUP(device, type, lowest, vertices, count, indices, format, data, stride);
}

} // namespace

DrawCounter::DrawCounter(IDirect3DDevice9* device)
{
    g_device = device;
    g_own = device->lpVtbl;
    g_counting = *g_own;
    g_counting.DrawPrimitive = DrawPrimitive;
    g_counting.DrawIndexedPrimitive = DrawIndexedPrimitive;
    g_counting.DrawPrimitiveUP = DrawPrimitiveUP;
    g_counting.DrawIndexedPrimitiveUP = DrawIndexedPrimitiveUP;
    g_primitives = 0;
    device->lpVtbl = &g_counting;
}

DrawCounter::~DrawCounter()
{
    g_device->lpVtbl = g_own;
    g_device = nullptr;
}

std::uint64_t DrawCounter::Primitives() const
{
    return g_primitives;
}

} // namespace testsupport
