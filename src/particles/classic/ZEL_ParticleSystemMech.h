#pragma once
// The runtime object of every classic particle layer: a clone of the layer's controller and its batches of quads.
// Every classic layer draws its batches through DrawnQuads, which keeps each batch's quads within its fill budget
// (render/FillBudget.h) on the target they are drawn on.
#include <vector>

#include "render/SpriteArray.h"
#include "render/VertexFormats.h"
#include "scene/KR_ABObj.h"

#include <d3dx9.h>

class ParticleSettings;
class TextureFrames;
class ZEL_ParticleSystemCtrl;

// Plain quad texture coordinates (0, V), (0, 0), (U, V), (U, 0) for count quads, mirrored as asked.
void FillQuadTexCoords(DX_V::PCT* vertices, int quads, float u, float v, bool horizontalMirror, bool verticalMirror);
// The colour block's first colour (white for an empty list) with alpha = its opacity byte x opacity.
void FillQuadColor(const ParticleSettings& settings, float opacity, DX_V::PCT* quad);

class ZEL_ParticleSystemMech : public KR_ABObj {
public:
    // Takes ownership of the clone, then attaches and resets it.
    explicit ZEL_ParticleSystemMech(ZEL_ParticleSystemCtrl* clone);
    ~ZEL_ParticleSystemMech() override;

    void DrawLayer(KR_ABRender& light, int& count) override;
    int NeedsComposedPicture() override;
    void Update(float objectTime) override;
    int GetKind() const override;

    // Sizes the batch and count vectors (new batches empty).
    void SetBatchCount(int n);
    // Makes batch i hold n quads (at most one buffer of 16-bit indices), recreating it only when it holds fewer,
    // refills its texture coordinates and answers the count kept (0 without buffers or for a batch that is not).
    int SetQuadCount(int batch, int n, const TextureFrames* texture, const ParticleSettings& settings);
    void FillTexCoords(int batch, const TextureFrames* texture, const ParticleSettings& settings);
    // The whole vertex buffer of batch i, or null; UnlockBatch ends the write.
    DX_V::PCT* LockBatch(int batch);
    void UnlockBatch(int batch);
    // The quads of batch i that draw: its count, but none from the first past the fill budget on, counted at its
    // first draw after a write.
    int DrawnQuads(int batch);
    void FillQuadColor(float opacity, DX_V::PCT* quad) const;
    // Every pass of the technique over batch i's drawn quads; nothing for none or without buffers.
    void DrawBatch(ID3DXEffect* effect, const char* technique, int batch);
    // Drops the batches' buffers (they are made again at the next update).
    void ReleaseBuffers();
    bool HasBatch(int batch) const { return batch >= 0 && batch < static_cast<int>(batches.size()); }

    ZEL_ParticleSystemCtrl* controller;
    std::vector<KR_SpriteArrayT<DX_V::PCT>> batches;
    std::vector<unsigned int> counts;
};
