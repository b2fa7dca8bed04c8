#include "effects/lights/ScreenPassLight.h"

void ScreenPassLight::BeginOffscreen()
{
    KR_2D_Light::BeginOffscreen();
    m_passStarted = OffscreenActive();
}

IDirect3DTexture9* ScreenPassLight::TakeComposedPicture()
{
    // The layers' pass normally ended with them, leaving the composed picture in the current target texture.
    IDirect3DTexture9* composed = OffscreenActive()   ? EndOffscreen(false)
                                  : m_passStarted ? targets.currentTexture.Get()
                                                  : composedTexture.Get();
    m_passStarted = false;
    composedTexture = SafeRelease<IDirect3DTexture9>::Share(composed);
    return composed;
}
