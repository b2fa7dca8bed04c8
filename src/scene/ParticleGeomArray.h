#pragma once
// The sprite geometry of a swarm: the swarm's sprites and one quad mesh of four vertices per sprite. The sprite
// count follows the description's count parameter; the vertices are rebuilt from the sprites every frame, stepping
// picture strips. Every sprite layer draws from these vertices, so its fill is bounded here (render/FillBudget.h).

#include "params/ParamCallbackList.h"
#include "render/SpriteArray.h"
#include "render/VertexFormats.h"
#include "scene/SpriteParticle.h"

#include <string>
#include <vector>

class KR_BaseSpriteProp;

// The frame text export of a layer's animation: key frames in the run buffer, the frame counts between them in
// the output.
struct FrameTextExport
{
    std::string output;
    std::string run;
    int frames = 0;   // frames of the current run
    int runs = 0;     // runs written
};

class ParticleGeomArray : public KR_SpriteArrayT<DX_V::PCT>
{
public:
    ParticleGeomArray();
    ParticleGeomArray(const ParticleGeomArray&) = delete;
    ParticleGeomArray& operator=(const ParticleGeomArray&) = delete;
    // Drops the count binding, the sprites and the buffers.
    ~ParticleGeomArray();

    // Takes the description (not owned) and binds its sprite count to Resize, which runs at once.
    void BindOwner(KR_BaseSpriteProp& description);
    // Recreates the quads for count sprites (at most one quad buffer's worth; 0 leaves no quads) and grows or
    // shrinks the sprite list at its end; new sprites are made, reset and spawned by the owner.
    void Resize(unsigned int count);
    // Rebuilds every sprite's four vertices (position, faded colour, texture rectangle with mirrors and the strip
    // frame) within the fill budget of the design frame, counted in list order: the sprites past it are written
    // without area for that frame. Nothing while the mesh does not hold exactly the owner's count of sprites or
    // cannot be locked.
    void FillVertices(KR_BaseSpriteProp& description);
    // The owner's clocks advanced to time, then the owner's MoveSprite for every sprite in list order.
    void StepSprites(float time);
    // Appends one frame to the text export; last ends it.
    void ExportFrame(FrameTextExport& state, bool last);

    // Corners c - A hw + B hh, c - A hw - B hh, c + A hw + B hh, c + A hw - B hh of a sprite (vertices 0 to 3).
    static void SpriteCorners(const SpriteParticle& sprite, D3DXVECTOR3 (&corners)[4]);
    // The owner's count as the swarm can hold it.
    static unsigned int DrawableCount(const KR_BaseSpriteProp& description);
    // True when the mesh and the sprite list both hold the owner's count of sprites.
    bool MatchesOwner() const;

    KR_BaseSpriteProp* owner = nullptr;
    std::vector<SpriteParticle> sprites;
    ParamCallbackList callbacks;
    float stripSwitchTime = 0.0f;
    int stripFrame = 0;
    int exportState = 0;
    bool verticesStale = true;   // no vertices written since the quads were made

private:
    void AppendFrameText(std::string& text) const;
};
