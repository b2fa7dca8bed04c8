#include "effects/lights/LightStates.h"

#include "render/RenderGlobals.h"

namespace {

DWORD g_clipPlanes = 0; // what the program set, for pure devices

bool IsPureDevice(IDirect3DDevice9* device)
{
    D3DDEVICE_CREATION_PARAMETERS parameters = {};
    return SUCCEEDED(device->GetCreationParameters(&parameters)) &&
           (parameters.BehaviorFlags & D3DCREATE_PUREDEVICE) != 0;
}

} // namespace

DWORD ClipPlaneEnableState()
{
    if (!CurrentDevice)
        return 0;
    DWORD planes = g_clipPlanes;
    if (!IsPureDevice(CurrentDevice) && FAILED(CurrentDevice->GetRenderState(D3DRS_CLIPPLANEENABLE, &planes)))
        planes = g_clipPlanes;
    return planes;
}

void SetClipPlaneEnableState(DWORD planes)
{
    g_clipPlanes = planes;
    if (CurrentDevice)
        CurrentDevice->SetRenderState(D3DRS_CLIPPLANEENABLE, planes);
}
