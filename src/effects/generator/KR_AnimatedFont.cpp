/*
 * Draws a line of animated letters by pairing glyph picture i with live particle i, which supplies
 * the position. CreateDeviceObjects fetches the glyph textures, writes one quad per pair into
 * layer 0 and puts the scale into that layer's matrices. From then on Update moves the frame
 * clocks and Render picks the current frames, so the quads stay as built. A change to the
 * positions, the glyph list or the scale shows after BuildGlyphQuads or ApplyScale has run again.
 */
#include "effects/generator/KR_AnimatedFont.h"

#include "archive/document/KR_DocResManager.h"
#include "archive/KR_IOF_Archive.h"
#include "effects/generator/KR_ParticlesObj.h"
#include "params/ParamRecords.h"
#include "render/KR_ABRender.h"
#include "render/MathHelpers.h"
#include "render/RenderGlobals.h"

#include <algorithm>

namespace {
// A character, an empty name and a stamp.
constexpr std::size_t kMapEntryBytes = 2 + 4 + 8;
} // namespace

void KR_AnimatedFont::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_AnimatedFont", 1);
    archive->WriteWString(text.value);
    archive->WriteUInt(fontClock.value);
    archive->WriteUInt(scale.value);
    for (const MediaParamT<unsigned int>& kept : keptValues)
        archive->WriteUInt(kept.value);
    archive->WriteInt(keptValue.value);
    archive->WriteInt(static_cast<int>(characterMap.size()));
    for (const auto& [character, key] : characterMap) {
        archive->WriteShort(character);
        WriteFileKey(archive, key);
    }
    WriteImageLinks(archive, glyphPictures);
    KR_StaticGenerator::Save(archive);
}

bool KR_AnimatedFont::Load(KR_IOF_Archive& archive, int)
{
    archive->ReadWString(text.value);
    ReadSetting(archive, fontClock);
    ReadSetting(archive, scale);
    for (MediaParamT<unsigned int>& kept : keptValues)
        archive->ReadUInt(kept.value);
    archive->ReadInt(keptValue.value);
    // Loading replaces the map instead of adding to it; if a character occurs twice in the record,
    // the later key wins.
    characterMap.clear();
    const int entries = archive.ReadCount(kMapEntryBytes);
    for (int i = 0; i < entries && !archive.Failed(); ++i) {
        unsigned short character = 0;
        archive->ReadShort(character);
        ResourceKey key;
        ReadFileKey(archive, key);
        characterMap[character] = key;
    }
    ReadImageFileLinks(archive, glyphPictures);
    // The base record follows directly, so its header has to be read here, after the last own
    // field, to give the base its own version number.
    return KR_StaticGenerator::Load(archive, archive.ReadBaseBlockHeader());
}

void KR_AnimatedFont::CreateDeviceObjects(KR_ParticlesObj& runtime)
{
    KR_StaticGenerator::CreateDeviceObjects(runtime);
    runtime.SetLayerCount(1);
    // Emptied first so that a repeated call does not append a second set and break the match
    // between glyph i and particle i.
    glyphTextures.clear();
    if (KR_DocResManager* document = CurrentDocument())
        for (const KR_ImageFileLink& link : glyphPictures)
            glyphTextures.push_back(document->GetResourcePackTextures(link));
    // The quads need the glyph sizes fetched above, and both calls need layer 0 to exist.
    BuildGlyphQuads();
    ApplyScale();
}

void KR_AnimatedFont::BuildGlyphQuads()
{
    if (!object)
        return;
    // Only letters with both a position and a glyph are built.
    const int n = static_cast<int>(std::min(glyphTextures.size(), live.size()));
    object->SetLayerQuadCount(0, n);
    if (n == 0 || !object->LockLayer(0))
        return;
    // The bound is the count the layer reports after the request for n, so no write goes past its
    // quads.
    for (int i = 0; i < object->LayerQuadCount(0); ++i) {
        const PictureTextures& glyph = glyphTextures[static_cast<std::size_t>(i)];
        object->WriteQuad(0, i,
                          CornerQuad(live[static_cast<std::size_t>(i)].position, static_cast<float>(glyph.width),
                                     static_cast<float>(glyph.height)));
    }
    object->UnlockLayer(0);
}

void KR_AnimatedFont::ApplyScale()
{
    KR_SpriteArrayT<DX_V::PCT>* layer = object ? object->Layer(0) : nullptr;
    if (!layer)
        return;
    // With s = 1.5 a corner 10 units right of the origin is drawn 15 units right of it, while the
    // origin itself stays put.
    const float s = scale.cached;
    ScalingAboutPointMatrix(&layer->local, origin.value, s, s, s);
    layer->world = layer->local;
}

void KR_AnimatedFont::Update(float time, KR_ParticlesObj&)
{
    fontClock.Advance(time);
    for (PictureTextures& glyph : glyphTextures)
        glyph.Step(fontClock.total);
}

void KR_AnimatedFont::Render(KR_ABRender& renderer, KR_ParticlesObj& runtime)
{
    KR_SpriteArrayT<DX_V::PCT>* layer = runtime.Layer(0);
    if (!layer || !CurrentDevice)
        return;
    // Index i selects both a quad and a glyph, so the smaller count limits the loop.
    const int n = std::min(runtime.DrawnQuads(0), static_cast<int>(glyphTextures.size()));
    for (int i = 0; i < n; ++i) {
        IDirect3DTexture9* frame = glyphTextures[static_cast<std::size_t>(i)].CurrentTexture();
        if (!frame)
            continue;   // a glyph without frames is not drawn
        CurrentDevice->SetTexture(0, frame);
        // The draw services clear the texture stages before an effect begins: the frame goes in as "Texture1" too.
        if (effect)
            effect->SetTexture("Texture1", frame);
        // One draw call per letter, because neighbouring letters can have different textures.
        renderer.DrawIndexedRange(*layer, effect.Get(), i, 1);
    }
}
