#pragma once
// 3D text: the extruded mesh of the text that the project stores in the layer's record (subset i + 1 is letter
// i), placed and scaled by the font size, lit by one directional light in the font colour, turned, rocked or
// pulsed as a whole, with every letter animated a delay after the one before and the line bent along an arc.
#include "archive/SafeRelease.h"
#include "params/MediaQuad.h"
#include "params/MediaSpeedParam.h"
#include "text/ZEL_Text.h"

#include <d3dx9.h>

#include <vector>

// A light direction from two angles and an ambient level.
struct LightDirectionParams {
    // x = cos a, y = cos b x sin a, z = sqrt(1 - x^2 - y^2) (0 when that is negative).
    D3DXVECTOR3 GetDirection() const;

    MediaParamT<unsigned int> ambient{0};   // 0 to 255
    MediaParamT<unsigned int> angleB{90};   // degrees
    MediaParamT<unsigned int> angleA{90};   // degrees
    unsigned char flag = 1;
};

class ZEL_3DTex : public ZEL_Text {
public:
    ZEL_3DTex();
    // Shares the mesh.
    ZEL_3DTex(const ZEL_3DTex& other) = default;

    // "ZEL_3DTex" version 2, then the text block. Version 1 has no bend.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);

    void Reset() override;
    void CreateDeviceObjects() override {}
    void Render(KR_ABRender& renderer) override;
    void Update(float objectTime) override;
    ZEL_Text* Clone() const override { return new ZEL_3DTex(*this); }

    // The mesh block: face count F, vertex count V, mesh options, FVF, bytes per vertex B, then V x B vertex bytes,
    // F x 6 bytes of 16-bit indices and F x 4 bytes of attributes. Counts beyond the bytes left fail the archive;
    // a block whose B is not the FVF's stride, or whose mesh cannot be made, is read past and leaves no mesh. The
    // mesh is always managed with 16-bit indices; indices beyond the vertices become 0.
    void ReadMesh(KR_IOF_Archive& archive);
    void WriteMesh(KR_IOF_Archive& archive) const;

    // Scaling by the font size, the mesh's y turned downwards and the text rectangle's centre put on the offset.
    D3DXMATRIX BuildBaseMatrix() const;
    // The turn, rock or pulse of the whole text at object time t (steps the rotation clock).
    D3DXMATRIX TextMotion(float t);
    // The movement of letter i at phase s (1 at rest).
    D3DXMATRIX LetterAnimation(float s, std::size_t i) const;
    // The letter's place on the arc, appended to its matrix (nothing without a bend).
    void BendLetter(std::size_t i);

    MediaParamT<D3DXVECTOR3> offset{D3DXVECTOR3(0.0f, 0.0f, 0.0f)};
    UINTSclaleTo<float> depth{0, 0.004f, 0.001f};
    LightDirectionParams light;
    MediaParamT<int> rotationAxis{1};   // 0 x, 1 y, 2 z
    MediaParamT<int> rotationMode{0};   // 0 none, 1 forward, 2 backward, 3 rock, 4 pulse
    UINTSclaleTo<float> rotationAmount{0};
    MediaSpeedParam rotationSpeed{1, 1.0f};
    MediaParamT<int> letterMode{0};     // 0 none, 1 jump, 2 flip, 3 wave, 4 swing, 5 grow, 6 shrink
    MediaParamT<int> letterCycle{0};
    MediaParamT<unsigned int> letterAmount{0};
    MediaSpeedParam letterSpeed{1, 0.01f};
    UINTSclaleTo<float> letterDelay{0, 0.001f};
    UINTSclaleTo<float> letterPeriod{0, 0.2f};
    UINTSclaleTo<float> bend{0};
    MediaParamT<int> bendSide{0};

    // A mesh given without a device (by the authoring side): its counts and its vertex, index and attribute
    // bytes, written when there is no mesh.
    struct MeshBlock {
        int faces = 0;
        int vertices = 0;
        std::vector<unsigned char> bytes;
    };

    SafeRelease<ID3DXMesh> mesh;
    MeshBlock authoredMesh;
    int meshOptions = D3DXMESH_MANAGED;
    int meshFVF = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;
    D3DXMATRIX baseMatrix;
    D3DXMATRIX textMatrix;
    MediaQuad textRectangle;
    std::vector<MediaQuad> letterRectangles;
    std::vector<D3DXMATRIX> letterMatrices;
};
