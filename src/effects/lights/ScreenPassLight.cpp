/*
 * Stores what EndOffscreen answers in composedTexture, then returns the same raw pointer.
 */
#include "effects/lights/ScreenPassLight.h"

IDirect3DTexture9* ScreenPassLight::TakeComposedPicture()
{
    IDirect3DTexture9* composed = EndOffscreen(false);
    composedTexture = SafeRelease<IDirect3DTexture9>::Share(composed);
    return composed;
}
