#pragma once
// Lightning: a branching bolt from the start point to the end point. The main branch is made by midpoint
// displacement and one smoothing pass, side branches fork off in up to three levels, and every branch is drawn as a
// tapering ribbon of textured quads (the core) inside a wider one (the glow), through the glow pass. A new shape is
// made each time the layer comes into view (always the same one from a stored seed, when asked); the bolt lights
// up from its start while the layer fades in and flickers while it is shown.
#include "effects/generator/GlowPass.h"
#include "effects/generator/KR_ParticleGenerator.h"

#include <vector>

// A textured generator stretched between two points; drawing is its subclass's.
class KR_StringGenerator : public KR_TexParticleGenerator {
public:
    KR_StringGenerator() = default;
    KR_StringGenerator(const KR_StringGenerator&) = default;

    // "KR_StringGenerator" version 1: start x, y, z, end x, y, z, then the textured generator's record.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);

    MediaParamT<D3DXVECTOR3> start{D3DXVECTOR3(0.0f, 0.0f, 0.0f)};
    MediaParamT<D3DXVECTOR3> end{D3DXVECTOR3(0.0f, 0.0f, 0.0f)};
};

// One point of a branch, with the side branch that forks there (empty when none).
struct BranchPoint {
    D3DXVECTOR3 position{0.0f, 0.0f, 0.0f};
    float width = 1.0f;
    float intensity = 1.0f;
    std::vector<BranchPoint> branch;
};

// Where a side branch forks from its parent, and the branches of the next level hung on it.
struct BranchRecord {
    int index = -1;
    std::vector<BranchRecord> next;
};

class KR_LightningGN : public KR_StringGenerator {
public:
    // Most midpoint-displacement passes (2^n segments per branch) and most branch records per level.
    static constexpr unsigned int kMaxSubdivisions = 10;
    static constexpr unsigned int kMaxBranches = 32;
    // Where the smoothing pass puts each point between its neighbours.
    static constexpr float kSmoothing = 0.67f;

    KR_LightningGN() = default;
    KR_LightningGN(const KR_LightningGN&) = default;

    // "KR_LightningGN" version 2: core width, subdivisions, jaggedness, seed, branch length, branch angle, end
    // width, the three branch counts, flicker, glow width, new shape each time, then the string generator's record.
    // Version 1 has seven timing values in milliseconds after the branch counts, which become a random timeline.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    KR_ParticleGenerator* Clone() const override { return new KR_LightningGN(*this); }

    void Reset() override { lastTime = 0.0f; }
    // The glow pass: layer 0 (core ribbons) as the core, layer 1 (glow ribbons) as its glow, both with image 0.
    void Render(KR_ABRender& renderer, KR_ParticlesObj& object) override;
    void RenderTargets(KR_ABRender& renderer, KR_ParticlesObj& object) override;
    // A new shape when the layer comes out of hiding, then the layers.
    void Update(float time, KR_ParticlesObj& object) override;
    // The pictures and the effect, a first shape, the target set, three layers.
    void CreateDeviceObjects(KR_ParticlesObj& object) override;
    // The final pass reads the composed picture whatever the blend mode, when the layer can draw it.
    bool NeedsComposedPicture() const override;
    // Nothing glows: every quad of the layers the glow pass draws is fully transparent.
    bool DrawsNothing(const KR_ParticlesObj& object) const override;

    // The main branch from the start to the end point (srand(seed) first when new shape each time is 0).
    void MakeShape();
    // A branch from `from` to `to` into points: displaced `depth` times, smoothed, widths and intensities set, and
    // the records' side branches built.
    void BuildBranch(const D3DXVECTOR3& from, const D3DXVECTOR3& to, std::vector<BranchPoint>& points, int depth,
                     float width, std::vector<BranchRecord>& records, float intensity);
    // The brightness of a point of intensity b by the timeline's state and visibility.
    float Brightness(float b) const;
    // The three layers from the current shape.
    void BuildLayers();

    MediaParamT<unsigned int> coreWidth{0};
    MediaParamT<unsigned int> subdivisions{0};
    UINTSclaleTo<float> jaggedness{0, 0.004f};
    MediaParamT<unsigned int> seed{0};
    UINTSclaleTo<float> branchLength{0, 0.01f};
    UINTSclaleTo<float> branchAngle{0, 0.015707964f};
    UINTSclaleTo<float> endWidth{0, -0.01f, 1.0f};
    MediaParamT<unsigned int> firstLevelBranches{0};
    MediaParamT<unsigned int> secondLevelBranches{0};
    MediaParamT<unsigned int> thirdLevelBranches{0};
    UINTSclaleTo<float> flicker{0, 0.01f};
    MediaParamT<unsigned int> glowWidth{0};
    MediaParamT<int> newShapeEachTime{0};
    std::vector<BranchPoint> mainBranch;
    float lastTime = 0.0f;
    bool shapeMade = false;

private:
    void GlowPass(KR_ABRender& renderer, KR_ParticlesObj& object, GlowStep step);
    struct LayerCursor;
    void WriteBranch(const std::vector<BranchPoint>& points, LayerCursor& cursor);
};
