/*
 * Draws an analogue clock as a dial frame with two hand frames, all using one mesh. The
 * rectangle's centre and the size parameter are the source of the placement: the dial animator
 * derives the four sides and its matrices from them through callbacks. The hands read the time on
 * every Apply and turn in the dial's space, so they follow its size and position without knowing
 * either. The description also remembers the node list it filled, so that a new face picture can
 * be put on the dial later.
 */
#include "objects/KR_ClockConstructor.h"

#include "archive/document/DesignFrame.h"
#include "archive/KR_IOF_Archive.h"

namespace {

// The calendar time converted to local time.
bool LocalClockTime(SYSTEMTIME& time)
{
    SYSTEMTIME utc;
    GetSystemTime(&utc);
    // A null zone means the computer's current time zone, daylight saving included. On failure the
    // caller gets false and must not use the time.
    return SystemTimeToTzSpecificLocalTime(nullptr, &utc, &time) != FALSE;
}

} // namespace

AC_ClockArrow::TimeSource AC_ClockArrow::timeSource = &LocalClockTime;

KR_ClockConstructor::KR_ClockConstructor() : handsTexture(KR_FileLink3(72, L"common_res.dll").key)
{
    mesh = KR_MeshFile(70, L"common_res.dll");
    texture.key = KR_FileLink3(71, L"common_res.dll").key;
    size.Assign(400);
    count.Assign(1);
    const DesignFrame& design = GetDesignFrame();
    rectangle.extraA.value = design.designWidth / 2;
    rectangle.extraB.value = design.designHeight / 2;
    Bind();
}

// The values are copied one by one and the callbacks are hooked up afresh, because the other
// clock's callbacks point at that clock. The node pointer stays null until BuildParts runs for
// this copy.
KR_ClockConstructor::KR_ClockConstructor(const KR_ClockConstructor& other)
    : KR_3D_Obj_Ctrl(other), handsTexture(other.handsTexture)
{
    rectangle.left.value = other.rectangle.left.value;
    rectangle.right.value = other.rectangle.right.value;
    rectangle.top.value = other.rectangle.top.value;
    rectangle.bottom.value = other.rectangle.bottom.value;
    rectangle.extraA.value = other.rectangle.extraA.value;
    rectangle.extraB.value = other.rectangle.extraB.value;
    size.Assign(other.size.value);
    Bind();
}

KR_ClockConstructor::~KR_ClockConstructor()
{
    callbacks.Clear();
}

void KR_ClockConstructor::Bind()
{
    callbacks.SetTarget(this);
    callbacks.AddCallback(texture, &KR_ClockConstructor::OnFaceTextureChanged);
}

void KR_ClockConstructor::OnFaceTextureChanged()
{
    // Before BuildParts there is no node to update, and the new picture is picked up when the
    // parts are built. Node 1 keeps the hands picture.
    if (nodes && !nodes->empty())
        (*nodes)[0].SetMeshAndTexture(mesh, texture);
}

void KR_ClockConstructor::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_ClockConstructor", 1);
    WriteMediaRectangle(archive, rectangle);
    WriteUsedImageLink(archive, handsTexture);
    KR_3D_Obj_Ctrl::Save(archive);
}

bool KR_ClockConstructor::Load(KR_IOF_Archive& archive, int /*version*/)
{
    ReadMediaRectangle(archive, rectangle);
    ReadImageFileLink(archive, handsTexture);
    if (archive.Failed())
        return false;
    return KR_3D_Obj_Ctrl::Load(archive, archive.ReadBaseBlockHeader());
}

QuadRect KR_ClockConstructor::ViewQuad() const
{
    const float left = static_cast<float>(rectangle.left.value), right = static_cast<float>(rectangle.right.value);
    const float top = static_cast<float>(rectangle.top.value), bottom = static_cast<float>(rectangle.bottom.value);
    QuadRect quad;
    quad.SetEdges(left, top, right, bottom);
    for (auto& corner : quad.corners)
        corner.z = 0.0f;
    return quad;
}

bool KR_ClockConstructor::HitTest(float x, float y) const
{
    return rectangle.Contains(x, y);
}

void KR_ClockConstructor::BuildParts(std::vector<MeshNode>& parts)
{
    parts.resize(2);
    parts[0].SetMeshAndTexture(mesh, texture);
    parts[1].SetMeshAndTexture(mesh, handsTexture);
    parts[0].twoSided = parts[1].twoSided = true;
    // This is a pointer to the caller's vector, not a copy, so the vector must stay alive and in
    // place while face changes can arrive.
    nodes = &parts;
}

void KR_ClockConstructor::BindInstances(const std::vector<KR_Frame*>& instances, std::vector<MeshNode>& parts)
{
    if (parts.size() < 2)
        return;
    parts[0].frames.clear();
    parts[1].frames.clear();
    for (KR_Frame* root : instances) {
        parts[1].frames.insert(parts[1].frames.begin(), root->children.begin(), root->children.end());
        parts[0].frames.push_back(root);
    }
}

KR_Frame* KR_ClockConstructor::CreateAnimators()
{
    D3DXMATRIX a, b;
    auto* dial = new KR_Frame();
    // The quarter turn about X stands the flat dial up to face the viewer: the mesh's +Z becomes
    // up on the screen. At size 400 the 0.01 here and the dial animator's scale together give a
    // factor of 4.
    dial->local = *D3DXMatrixScaling(&a, 0.01f, 0.01f, 0.01f) * *D3DXMatrixRotationX(&b, D3DX_PI / 2.0f);
    dial->SetController(new AC_Static(this));
    auto* hourHand = new KR_Frame();
    // The hand is narrowed in X, shortened in Z and then pushed along +Z, so at angle 0 it points
    // to twelve. The push comes before the animator's turn, which makes the hand swing about the
    // dial's centre. The minute hand gets the larger length and offset.
    hourHand->local = *D3DXMatrixScaling(&a, 0.01f, 1.0f, 0.3f) * *D3DXMatrixTranslation(&b, 0.0f, 0.0f, 10.0f);
    hourHand->SetController(new AC_ClockArrow(true));
    auto* minuteHand = new KR_Frame();
    minuteHand->local = *D3DXMatrixScaling(&a, 0.01f, 1.0f, 0.38f) * *D3DXMatrixTranslation(&b, 0.0f, 0.0f, 13.0f);
    minuteHand->SetController(new AC_ClockArrow(false));
    dial->AddChild(hourHand);
    dial->AddChild(minuteHand);
    return dial;
}

AC_Static::AC_Static(KR_ClockConstructor* description_) : description(description_)
{
    callbacks.SetTarget(this);
    callbacks.AddValueCallback(description->size, &AC_Static::OnSizeChanged);
    callbacks.AddCallback(description->rectangle, &AC_Static::OnRectangleChanged);
    // Both matrices are filled from the present values here, so the first Apply does not depend on
    // a later change of size or rectangle.
    D3DXMatrixTranslation(&translation, static_cast<float>(description->CentreX()),
                          static_cast<float>(description->CentreY()), 0.0f);
    const float s = static_cast<float>(description->size.value);
    D3DXMatrixScaling(&scale, s, s, s);
}

AC_Static::~AC_Static()
{
    callbacks.Clear();
}

// The centre stays put and the sides follow it: centre (512, 384) with size 400 gives left 312,
// right 712, top 184 and bottom 584. Half the size is a whole number, so an odd 401 also puts the
// sides 400 apart.
void AC_Static::PlaceSides(unsigned int size)
{
    const int half = static_cast<int>(size / 2);
    MediaRectangle& r = description->rectangle;
    r.left.Assign(description->CentreX() - half);
    r.right.Assign(description->CentreX() + half);
    r.top.Assign(description->CentreY() - half);
    r.bottom.Assign(description->CentreY() + half);
}

void AC_Static::OnSizeChanged(unsigned int size)
{
    PlaceSides(size);
    const float s = static_cast<float>(size);
    D3DXMatrixScaling(&scale, s, s, s);
}

void AC_Static::OnRectangleChanged()
{
    // Sides set from elsewhere are replaced by ones derived from the centre and size; moving the
    // clock therefore means changing the centre.
    PlaceSides(description->size.value);
    D3DXMatrixTranslation(&translation, static_cast<float>(description->CentreX()),
                          static_cast<float>(description->CentreY()), 0.0f);
}

void AC_Static::Apply(KR_Frame& frame, D3DXMATRIX& world)
{
    // The size and the frame's own matrix come first and the translation last, so the centre stays
    // in unscaled design pixels.
    world = scale * frame.local * translation;
}

float AC_ClockArrow::AngleAt(const SYSTEMTIME& time, bool hour)
{
    // At 15:30 the hour hand stands at (3 + 0.5) x 30 = 105 degrees, and it moves half a degree
    // with each minute. At 30 minutes 15 seconds the minute hand stands at 30.25 x 6 = 181.5
    // degrees, so it creeps with the seconds instead of jumping.
    if (hour)
        return (static_cast<float>(time.wHour % 12) + static_cast<float>(time.wMinute) / 60.0f) * 30.0f;
    return (static_cast<float>(time.wSecond) / 60.0f + static_cast<float>(time.wMinute)) * 6.0f;
}

void AC_ClockArrow::Apply(KR_Frame& frame, D3DXMATRIX& world)
{
    SYSTEMTIME time;
    if (timeSource && timeSource(time))
        angle = AngleAt(time, hour);
    D3DXMATRIX turn;
    // A positive turn about Y carries the hand from twelve toward three as seen on the screen, so
    // the angle can be used without a change of sign.
    world = frame.local * *D3DXMatrixRotationY(&turn, angle * 2.0f * D3DX_PI / 360.0f);
}
