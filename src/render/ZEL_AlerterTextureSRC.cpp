/*
 * Keeps a texture source together with the playable frames of its images. LoadFrames rebuilds the
 * frames from the links of the source held at that moment; SetSource itself leaves them alone.
 * Advance then steps the records by one shared clock, so they all see the same total time.
 */
#include "render/ZEL_AlerterTextureSRC.h"

#include "render/ImageFrameSource.h"

#include <d3dx9tex.h>

ZEL_AlerterTextureSRC::ZEL_AlerterTextureSRC()
{
    reverse.SetValue(0);
}

void ZEL_AlerterTextureSRC::SetSource(ZEL_TextureSRC* source)
{
    if (source == value.Get())
        return;
    SetValue(KR_SafePtr<ZEL_TextureSRC>(source));
}

void ZEL_AlerterTextureSRC::LoadFrames(ImageFrameSource* document)
{
    frames.clear();
    const ZEL_TextureSRC* source = value.Get();
    if (!source)
        return;
    const std::vector<KR_ImageFileLink>& links = source->Links().links;
    frames.reserve(links.size());
    for (const KR_ImageFileLink& link : links) {
        if (document)
            frames.push_back(document->GetImageFrames(link, D3DX_FILTER_NONE));
        else
            frames.emplace_back();
    }
}

void ZEL_AlerterTextureSRC::Advance(float dt)
{
    static constexpr float kMaxStep = 0.2f;
    speed.last += dt;
    // The cap holds back only the clock: a dt of 0.5 at speed 1 adds 0.2 to total, while last
    // still grows by 0.5.
    speed.step = (dt > kMaxStep ? kMaxStep : dt) * speed.cached;
    speed.total += speed.step;
    const bool backward = reverse.value != 0;
    for (TextureFrames& record : frames) {
        if (backward)
            record.StepBackward(speed.total);
        else
            record.StepForward(speed.total);
    }
}

void ZEL_AlerterTextureSRC::SaveSource(KR_IOF_Archive& archive) const
{
    if (ZEL_TextureSRC* source = Source()) {
        source->Save(archive);
        return;
    }
    ZEL_ResIDTex empty;
    empty.Save(archive);
}
