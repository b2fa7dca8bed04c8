#pragma once
// A scene renderer that always composes the slide off-screen and shows the composed picture through a pass of
// its own when the layers are done (the underwater and flame lights).
#include "scene/KR_2D_Light.h"

class ScreenPassLight : public KR_2D_Light
{
public:
    void BeginOffscreen() override;

protected:
    // Ends the slide's off-screen pass when the layers left it running and answers the picture it composed (the
    // previous composed picture when no pass ran), kept as the composed texture. Borrowed; may be null.
    IDirect3DTexture9* TakeComposedPicture();

private:
    bool m_passStarted = false;   // an off-screen pass began this frame
};
