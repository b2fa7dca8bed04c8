#pragma once
// What an animated picture of render/ asks of a document: the frame textures of a picture link. Declared here, so
// that it takes them from its caller's document without knowing the store; the document store implements it
// (archive/document/ZEL_DocResManager.h).
#include "render/TextureFrames.h"

#include <windows.h>

class KR_FileLink3;

class ImageFrameSource {
public:
    // The link's frame textures, made once, with the image filter given (a D3DX_FILTER value).
    virtual TextureFrames& GetImageFrames(const KR_FileLink3& link, DWORD filter) = 0;

protected:
    ~ImageFrameSource() = default;
};
