#pragma once
// Butterflies: 3D butterflies flying over the slide, a body with two flapping wings each. Every butterfly climbs
// with flapping wings or glides down, turns toward random headings, banks into turns, changes speed and turns
// back when it leaves the placement.

#include "objects/KR_3D_Obj_Ctrl.h"
#include "params/UINTSclaleTo.h"

class AC_ButterflyWing;

class KR_ButterflyConstructor : public KR_3D_Obj_Ctrl {
public:
    KR_ButterflyConstructor();
    KR_ButterflyConstructor(const KR_ButterflyConstructor& other);

    // "KR_ButterflyConstructor" version 2: body texture and mesh, the two stored values, the wing scale, then the
    // 3D object block. Version 1 has no wing scale.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);

    // Node 0 the body (one-sided), node 1 the wings (two-sided, the base's mesh and texture).
    void BuildParts(std::vector<MeshNode>& nodes) override;
    // Each instance's root on the body node; its two wings at the front of the wing node's list.
    void BindInstances(const std::vector<KR_Frame*>& instances, std::vector<MeshNode>& nodes) override;
    KR_Frame* CreateAnimators() override;
    KR_3D_Obj_Ctrl* Clone() const override { return new KR_ButterflyConstructor(*this); }

    KR_ImageFileLink bodyTexture;
    KR_MeshFile bodyMesh;
    UINTSclaleTo<float> storedA{50};   // kept for the record; nothing reads them
    UINTSclaleTo<float> storedB{50};
    float wingScale = 1.0f;
};

// Flies one butterfly: the root frame's world from the heading, pitch, bank, flap bob, position and size, and the
// wings' matrices. Angles in degrees, positions in design pixels (y down), rates per second of the layer's clock.
class AC_Butterfly : public KR_AnimationBase {
public:
    explicit AC_Butterfly(KR_ButterflyConstructor* description);
    ~AC_Butterfly() override;

    void Apply(KR_Frame& frame, D3DXMATRIX& world) override;

    // Moves each current value toward its target at its rate, stopping at the target.
    void ApproachTargets(float step);
    // Turns the butterfly back when it is outside the placement.
    void KeepInsidePlacement();

    KR_ButterflyConstructor* description;
    AC_ButterflyWing* wing1;   // owned by the wing frames
    AC_ButterflyWing* wing2;
    float flapAngle = 0.0f, flapRate = 100.0f, upperFlapLimit = 55.0f, lowerFlapLimit = -55.0f;
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float verticalSpeed = 50.0f, verticalTarget = 50.0f, verticalRate = 250.0f;
    float heading = 0.0f, headingTarget = 0.0f, headingRate = 350.0f;
    float bank = 0.0f, bankTarget = 0.0f, bankRate = 50.0f;
    float speed = 50.0f, speedTarget = 50.0f, speedRate = 350.0f;
    D3DXMATRIX tilt, mirror, sizeMatrix;
    int previousMode = 0, mode = 0;
    float lastDecision = 0.0f;
    ParamCallbackList callbacks;

private:
    void OnSizeChanged(unsigned int size);
    void Behave(float total);
};

// One wing: its local matrix times the matrix the butterfly sets, culled as the butterfly says.
class AC_ButterflyWing : public KR_AnimationBase {
public:
    AC_ButterflyWing() { D3DXMatrixIdentity(&wing); }
    void Apply(KR_Frame& frame, D3DXMATRIX& world) override;

    D3DXMATRIX wing;
    bool cull = true;
};
