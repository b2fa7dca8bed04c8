#pragma once
// 3D objects over the picture: many copies of one small mesh (leaves, petals, flakes) streaming across the slide in
// a chosen direction, each tumbling about its own axes and swinging about a pivot while it drifts, and coming back
// at the opposite edge when it leaves the design area. The mesh and its picture travel inside the layer's record.

#include "archive/NamedData.h"
#include "objects/KR_3D_Obj_Ctrl.h"

class KR_3D_in_2D_array;

// The direction objects stream in: angle 0 to the right, 90 upward, 270 downward (y grows down on the screen).
struct StreamDirection {
    // Stores the angle and sets the direction and the side (the direction turned by 90 degrees).
    void SetAngle(int degrees);

    int angle = 0;
    float direction[4] = {1.0f, 0.0f, 0.0f, 0.0f};
    float side[4] = {0.0f, -1.0f, 0.0f, 0.0f};
};

struct StreamParams {
    MediaParamT<unsigned int> size{0};         // diameter of every object, design pixels
    StreamDirection direction;
    MediaParamT<unsigned int> speed{50};
    MediaParamT<unsigned int> drift{0};        // sideways wander and swing
    MediaParamT<unsigned int> driftChange{0};  // how often the wander changes; 0 never
    MediaParamT<unsigned int> tumble{100};     // rotation speed
};

class KR_3D_in_2D_array_Constructor : public KR_ABObj_Constructor {
public:
    KR_3D_in_2D_array_Constructor() = default;
    KR_3D_in_2D_array_Constructor(const KR_3D_in_2D_array_Constructor& other);

    // "KR_3D_in_2D_array_Constructor" version 1: the name, the count, the mesh and picture records, the stream
    // values and the direction angle, then the description block.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    KR_ABObj* CreateObject() override;

    KR_3D_in_2D_array* runtimeObject = nullptr;   // the object made from this description
    StoredResource mesh;
    StoredResource texture;
    MediaParamT<unsigned int> count{0};
    StreamParams stream;
};

class KR_3D_in_2D_array : public KR_ABObj {
public:
    // Objects beyond this many are not made (a count read from a project can be anything).
    static constexpr unsigned kMaxObjects = 1000;

    explicit KR_3D_in_2D_array(KR_3D_in_2D_array_Constructor* clone);
    ~KR_3D_in_2D_array() override;

    void Render(KR_ABRender& renderer) override;
    // Publishes the time for the animators and moves every object.
    void Update(float objectTime) override;

    const MeshNode& Node() const { return node; }

private:
    void LoadMeshAndTexture();
    // Adds objects at the end or removes the first until there are as many as the count says.
    void SyncObjectCount();

    MeshNode node;   // its frame's children are the objects
    KR_3D_in_2D_array_Constructor* description;
};

// The object time of the layer being updated, read by its animators.
extern float StreamClock;

// Drifts an object across the picture in the stream's direction, wandering sideways, wrapping at the edges.
class KR_SreamAnim : public KR_AnimationBase {
public:
    explicit KR_SreamAnim(const StreamParams* parameters);
    // Moves the object; writes no frame.
    void Apply(KR_Frame& frame, D3DXMATRIX& world) override;

    float x = 0.0f, y = 0.0f;   // the position matrix's translation
    D3DXMATRIX position;
    float wander = 0.0f;
    float lastWanderChange = 0.0f;
    float pace = 0.1f;
    float lastTime = 0.0f;
    float step = 0.0f;
    const StreamParams* parameters;
};

// A falling object: the drift, plus tumbling about three axes and swinging about a pivot 50 units away.
class KR_LeafFallAnim : public KR_SreamAnim {
public:
    explicit KR_LeafFallAnim(const StreamParams* parameters);
    void Apply(KR_Frame& frame, D3DXMATRIX& world) override;

    struct Spin {
        float rate;
        float angle;
    };
    Spin tumbleX, tumbleY, tumbleZ, swingY, swingX;
};
