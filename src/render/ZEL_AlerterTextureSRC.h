#pragma once
// The animatable texture parameter of particle effects: a shared texture source, the frames of each of its
// images loaded from the owner's document, and a frame clock of its own that steps them forward or backward.
#include "archive/KR_SafePtr.h"
#include "params/MediaParamT.h"
#include "params/MediaSpeedParam.h"
#include "render/TextureFrames.h"
#include "render/ZEL_TextureSRC.h"

#include <vector>

class ImageFrameSource;
class KR_IOF_Archive;

class ZEL_AlerterTextureSRC : public MediaParamT<KR_SafePtr<ZEL_TextureSRC>> {
public:
    // No source; speed 1 (stored 100, scale 0.01); forward.
    ZEL_AlerterTextureSRC();
    using MediaParamT<KR_SafePtr<ZEL_TextureSRC>>::operator=;

    ZEL_TextureSRC* Source() const { return value.Get(); }
    // Takes ownership. A source other than the held one becomes the value through the setter (the held handle is
    // released and the observers are told); the held source itself changes nothing.
    void SetSource(ZEL_TextureSRC* source);
    // One frames record per image link of the source, in link order, copied from the document's frames
    // (unfiltered; the owner passes the current document). Without a document each link gets an empty record;
    // without a source there is none.
    void LoadFrames(ImageFrameSource* document);
    // The source's record; without a source an empty built-in picture's, so that the owner's record stays
    // readable.
    void SaveSource(KR_IOF_Archive& archive) const;
    // One frame: the clock takes dt (at most 0.2 s) times the speed, and every record steps to its next frame, or
    // its previous one when reverse is set, once more than the shown frame's delay has passed.
    void Advance(float dt);

    MediaSpeedParam speed{100u, 0.01f};
    MediaParamT<int> reverse;
    std::vector<TextureFrames> frames;
};
