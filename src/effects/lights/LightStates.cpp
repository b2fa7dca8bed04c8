/*
 * Reads and writes Direct3D 9 states for the lights through CurrentDevice, and gives them the
 * picture's bounds. The clip-plane pair shares g_clipPlanes: the setter records each value, even
 * without a device, and the getter falls back on that record when the device cannot be asked.
 */
#include "effects/lights/LightStates.h"

#include "render/RenderContext.h"
#include "render/RenderGlobals.h"

#include <cstring>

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
    // A failed query restores the recorded value, so whatever the call left in planes is not used.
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

DWORD FloatState(float value)
{
    // The bits are copied, not converted: 1.0f becomes 0x3F800000, not 1.
    DWORD bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

void SetBumpEnvMatrix(DWORD stage, float m00, float m01, float m10, float m11)
{
    IDirect3DDevice9* d = CurrentDevice;
    if (!d)
        return;
    d->SetTextureStageState(stage, D3DTSS_BUMPENVMAT00, FloatState(m00));
    d->SetTextureStageState(stage, D3DTSS_BUMPENVMAT01, FloatState(m01));
    d->SetTextureStageState(stage, D3DTSS_BUMPENVMAT10, FloatState(m10));
    d->SetTextureStageState(stage, D3DTSS_BUMPENVMAT11, FloatState(m11));
}

bool AppendPictureBounds(std::vector<FloatRect>& bounds)
{
    // Without a context nothing is appended, yet the answer is still true.
    if (const RenderContext* context = CurrentRenderContext())
        bounds.push_back(FloatRect{0, 0, context->pictureWidth, context->pictureHeight});
    return true;
}
