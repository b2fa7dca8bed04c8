#pragma once
// The clock: an analogue clock over the slide whose hour and minute hands follow the computer's local time. One
// mesh drawn twice, with the face picture for the dial and the hands picture for the two hands, placed by a
// rectangle of its own (a centre and a size in design pixels).

#include "objects/KR_3D_Obj_Ctrl.h"
#include "params/MediaRectangle.h"

#include <windows.h>

class KR_ClockConstructor : public KR_3D_Obj_Ctrl {
public:
    KR_ClockConstructor();
    // Copies the rectangle, the hands link and the size; remembers no nodes.
    KR_ClockConstructor(const KR_ClockConstructor& other);
    ~KR_ClockConstructor() override;

    // "KR_ClockConstructor" version 1: the rectangle (its fifth and sixth values the centre), the hands link,
    // then the 3D object block.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);

    QuadRect ViewQuad() const override;
    bool HitTest(float x, float y) const override;
    void BuildParts(std::vector<MeshNode>& nodes) override;
    void BindInstances(const std::vector<KR_Frame*>& instances, std::vector<MeshNode>& nodes) override;
    KR_Frame* CreateAnimators() override;
    bool IsPlacedByItsOwnRectangle() const override { return true; }
    KR_3D_Obj_Ctrl* Clone() const override { return new KR_ClockConstructor(*this); }

    int CentreX() const { return rectangle.extraA.value; }
    int CentreY() const { return rectangle.extraB.value; }

    MediaRectangle rectangle;
    KR_ImageFileLink handsTexture;
    ParamCallbackList callbacks;
    std::vector<MeshNode>* nodes = nullptr;   // the runtime object's, once built

private:
    void Bind();
    void OnFaceTextureChanged();
};

// The dial: scaled by the size and moved to the clock's centre; keeps the rectangle's sides on the centre and size.
class AC_Static : public KR_AnimationBase {
public:
    explicit AC_Static(KR_ClockConstructor* description);
    ~AC_Static() override;
    void Apply(KR_Frame& frame, D3DXMATRIX& world) override;

    KR_ClockConstructor* description;
    ParamCallbackList callbacks;
    D3DXMATRIX scale;
    D3DXMATRIX translation;

private:
    void OnSizeChanged(unsigned int size);
    void OnRectangleChanged();
    void PlaceSides(unsigned int size);
};

// A hand turned by the local time: the hour hand (hour mod 12 + minute / 60) x 30 degrees, the minute hand
// (second / 60 + minute) x 6.
class AC_ClockArrow : public KR_AnimationBase {
public:
    // The local time the hands show; false when the system cannot give it. Tests replace it.
    using TimeSource = bool (*)(SYSTEMTIME& time);
    static TimeSource timeSource;

    explicit AC_ClockArrow(bool hour) : hour(hour) {}
    void Apply(KR_Frame& frame, D3DXMATRIX& world) override;
    // The hand's angle in degrees at a time.
    static float AngleAt(const SYSTEMTIME& time, bool hour);

    bool hour;
    float angle = 0.0f;   // the last angle shown; kept when the time cannot be read
};
