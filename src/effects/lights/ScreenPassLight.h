#pragma once
// A scene renderer that always composes the slide off-screen and shows the composed picture through a pass of
// its own when the layers are done (the underwater and flame lights).
#include "scene/KR_2D_Light.h"

class ScreenPassLight : public KR_2D_Light {
protected:
    // Ends the slide's off-screen pass, which the layers leave running for this renderer, and answers the picture it
    // composed (the previous composed picture when no pass ran), kept as the composed texture. Borrowed; may be null.
    IDirect3DTexture9* TakeComposedPicture();
};
