#pragma once
// The transform nodes that head meshes, quads and 3D nodes, and their animators.
#include <d3dx9.h>
#include <vector>

class KR_Frame;

// An animator that computes the world matrix of the frame it animates (as a rule starting from its local matrix).
class KR_AnimationBase {
public:
    virtual ~KR_AnimationBase() = default;
    virtual void Apply(KR_Frame& frame, D3DXMATRIX& world) = 0;
};

class ZEL_Frame {};

// A transform node heading every mesh, quad and 3D node. It owns its controller but not its children.
class KR_Frame : public ZEL_Frame {
public:
    KR_Frame();
    virtual ~KR_Frame();
    // A copy never takes the original's controller: each controller has exactly one owner.
    KR_Frame(const KR_Frame& other);
    KR_Frame& operator=(const KR_Frame& other);
    KR_Frame(KR_Frame&& other) noexcept;
    KR_Frame& operator=(KR_Frame&& other) noexcept;

    // world := controller result or local, times parent when given; then every child in list order.
    void UpdateWorld(const D3DXMATRIX* parent);
    void AddChild(KR_Frame* child) { children.push_back(child); }
    // Takes ownership of the controller (deleting the previous one).
    void SetController(KR_AnimationBase* animator);

    D3DXMATRIX world;
    D3DXMATRIX local;
    float pivot[4] = {0, 0, 0, 0};
    KR_AnimationBase* controller = nullptr;
    bool cullCounterClockwise = true;
    std::vector<KR_Frame*> children;
};
