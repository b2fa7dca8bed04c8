/*
 * Loads, saves, animates and draws text held as one mesh whose subsets are the letters. Load fills
 * the settings, builds the mesh on the current device and sizes one matrix per letter rectangle.
 * Update then combines the base placement with the motion of the whole text, and gives each letter
 * its animation followed by its bend. Render multiplies the two and draws subset by subset, so it
 * shows what the last Update left. Save writes the fields in the order Load reads them, so the two
 * must change together.
 */
#include "text/ZEL_3DTex.h"

#include "archive/KR_IOF_Archive.h"
#include "params/ParamRecords.h"
#include "render/MathHelpers.h"
#include "render/RenderContext.h"
#include "render/RenderGlobals.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr std::size_t kLetterRectangleBytes = 48;

D3DXVECTOR3 QuadCentre(const MediaQuad& quad)
{
    return (quad.corners[0].value + quad.corners[3].value) * 0.5f;
}

// The fraction of x with x's sign.
float SignedFraction(float x)
{
    // Truncation keeps the sign where floor would not: -0.25 stays -0.25 instead of becoming 0.75.
    // Update relies on this to recognise a letter whose turn has not come yet.
    return x - std::trunc(x);
}

// Reads and drops count bytes.
void SkipBytes(KR_IOF_Archive& archive, std::int64_t count)
{
    // The fixed buffer keeps memory use constant: a count of 10000 goes in steps of 4096, 4096 and
    // 1808. A failed archive ends the loop early.
    unsigned char scratch[4096];
    while (count > 0 && !archive.Failed()) {
        const int chunk = static_cast<int>(std::min<std::int64_t>(count, sizeof(scratch)));
        archive->ReadBytes(chunk, scratch);
        count -= chunk;
    }
}

// The stored bytes into a locked buffer, or read past when the lock fails.
bool ReadInto(KR_IOF_Archive& archive, void* locked, std::int64_t bytes)
{
    // The bytes are consumed even without a buffer, so that the next section of the mesh block is
    // still read from its own start. The false result makes ReadMesh drop the mesh.
    if (!locked) {
        SkipBytes(archive, bytes);
        return false;
    }
    if (bytes > 0)
        archive->ReadBytes(static_cast<int>(bytes), locked);
    return true;
}

} // namespace

D3DXVECTOR3 LightDirectionParams::GetDirection() const
{
    const float a = static_cast<float>(angleA.value % 360u) * kPi / 180.0f;
    const float b = static_cast<float>(angleB.value % 360u) * kPi / 180.0f;
    const float x = std::cos(a), y = std::cos(b) * std::sin(a);
    // With both angles at 90, x and y are about 0 and z about 1; with a at 0, x is 1 and nothing
    // remains for z. Rounding can push the remainder just below 0, where a square root would give
    // NaN.
    const float zz = 1.0f - x * x - y * y;
    return D3DXVECTOR3(x, y, zz > 0.0f ? std::sqrt(zz) : 0.0f);
}

ZEL_3DTex::ZEL_3DTex()
{
    // D3DXMATRIX does not initialise its elements, so identity gives both matrices a defined value
    // until the first Update.
    D3DXMatrixIdentity(&baseMatrix);
    D3DXMatrixIdentity(&textMatrix);
}

void ZEL_3DTex::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"ZEL_3DTex", 2);
    archive->WriteFloat(offset.value.x);
    archive->WriteFloat(offset.value.y);
    archive->WriteFloat(offset.value.z);
    archive->WriteUInt(depth.value);
    archive->WriteInt(light.flag);
    archive->WriteUInt(light.ambient.value);
    archive->WriteUInt(light.angleB.value);
    archive->WriteUInt(light.angleA.value);
    archive->WriteInt(rotationAxis.value);
    archive->WriteInt(rotationMode.value);
    archive->WriteUInt(rotationAmount.value);
    archive->WriteUInt(rotationSpeed.value);
    archive->WriteInt(letterMode.value);
    archive->WriteInt(letterCycle.value);
    archive->WriteUInt(letterAmount.value);
    archive->WriteUInt(letterSpeed.value);
    archive->WriteUInt(letterDelay.value);
    archive->WriteUInt(letterPeriod.value);
    WriteMesh(archive);
    WriteMediaQuad(archive, textRectangle);
    archive->WriteInt(static_cast<int>(letterRectangles.size()));
    for (const MediaQuad& letter : letterRectangles)
        WriteMediaQuad(archive, letter);
    archive->WriteUInt(bend.value);
    archive->WriteInt(bendSide.value);
    ZEL_Text::Save(archive);
}

bool ZEL_3DTex::Load(KR_IOF_Archive& archive, int version)
{
    archive->ReadFloat(offset.value.x);
    archive->ReadFloat(offset.value.y);
    archive->ReadFloat(offset.value.z);
    ReadSetting(archive, depth);
    int flag = 0;
    archive->ReadInt(flag);   // the flag keeps its default
    archive->ReadUInt(light.ambient.value);
    archive->ReadUInt(light.angleB.value);
    archive->ReadUInt(light.angleA.value);
    archive->ReadInt(rotationAxis.value);
    archive->ReadInt(rotationMode.value);
    ReadSetting(archive, rotationAmount);
    ReadSetting(archive, rotationSpeed);
    archive->ReadInt(letterMode.value);
    archive->ReadInt(letterCycle.value);
    archive->ReadUInt(letterAmount.value);
    ReadSetting(archive, letterSpeed);
    ReadSetting(archive, letterDelay);
    ReadSetting(archive, letterPeriod);
    ReadMesh(archive);
    ReadMediaQuad(archive, textRectangle);
    const int letters = archive.ReadCount(kLetterRectangleBytes);
    letterRectangles.assign(static_cast<std::size_t>(letters), MediaQuad());
    for (MediaQuad& letter : letterRectangles)
        ReadMediaQuad(archive, letter);
    // Update and Render index this array by letter, so its length must follow letterRectangles.
    letterMatrices.resize(letterRectangles.size());
    for (D3DXMATRIX& m : letterMatrices)
        D3DXMatrixIdentity(&m);
    if (version >= 2) {
        ReadSetting(archive, bend);
        archive->ReadInt(bendSide.value);
    } else {
        // A bend of 0 makes BendLetter return at once. Setting both values also clears what an
        // earlier load may have left.
        bend.SetValue(0);
        bendSide.value = 0;
    }
    // ReadMesh returns nothing, so a bad mesh block shows only in the archive's state, tested here
    // before the text block is read.
    if (archive.Failed())
        return false;
    return LoadTextBlock(archive);
}

void ZEL_3DTex::ReadMesh(KR_IOF_Archive& archive)
{
    // The former mesh goes first, so each early return below leaves no mesh instead of one that
    // belongs to other letters.
    mesh.Release();
    int faces = 0, vertices = 0, options = 0, fvf = 0, stride = 0;
    archive->ReadInt(faces);
    archive->ReadInt(vertices);
    archive->ReadInt(options);
    archive->ReadInt(fvf);
    archive->ReadInt(stride);
    if (faces < 0 || vertices < 0 || stride < 0) {
        archive.Fail(ArchiveError::BadCount);
        return;
    }
    // The sums are 64-bit because the product of two large ints would overflow. Four vertices of
    // 32 bytes and two faces give 128 + 12 + 8 = 148 bytes, checked against the archive before
    // anything is created or skipped.
    const std::int64_t vertexBytes = static_cast<std::int64_t>(vertices) * stride;
    const std::int64_t indexBytes = static_cast<std::int64_t>(faces) * 6, attributeBytes = std::int64_t{faces} * 4;
    if (!archive.CheckCount(vertexBytes + indexBytes + attributeBytes, 1))
        return;
    // Kept even when no mesh results, since WriteMesh writes both values back.
    meshOptions = options;
    meshFVF = fvf;
    // The stored indices are 16-bit whatever the options say; a mesh in the default pool would not survive a
    // device reset.
    const DWORD createOptions = D3DXMESH_MANAGED;
    ID3DXMesh* made = nullptr;
    // The stored vertices are copied unconverted into the locked buffer, so their stride must
    // equal the one derived from the FVF; a larger one would run past the buffer. The limit of
    // 0xFFFF vertices keeps each vertex reachable by a 16-bit index.
    if (stride == 0 || static_cast<UINT>(stride) != D3DXGetFVFVertexSize(static_cast<DWORD>(fvf)) || faces == 0 ||
        vertices == 0 || vertices > 0xFFFF || !CurrentDevice ||
        FAILED(D3DXCreateMeshFVF(static_cast<DWORD>(faces), static_cast<DWORD>(vertices), createOptions,
                                 static_cast<DWORD>(fvf), CurrentDevice, &made)) ||
        !made) {
        // Moves past the block so that the text rectangle after it is read from the right place.
        SkipBytes(archive, vertexBytes + indexBytes + attributeBytes);
        return;
    }
    // Holds the reference from here on, so a return before the final move releases the new mesh.
    SafeRelease<ID3DXMesh> created(made);
    void* data = nullptr;
    bool complete = true;
    data = SUCCEEDED(made->LockVertexBuffer(0, &data)) ? data : nullptr;
    complete &= ReadInto(archive, data, vertexBytes);
    if (data)
        made->UnlockVertexBuffer();
    data = nullptr;
    data = SUCCEEDED(made->LockIndexBuffer(0, &data)) ? data : nullptr;
    if (ReadInto(archive, data, indexBytes)) {
        auto* indices = static_cast<WORD*>(data);
        // Three indices per face, each valid up to vertices - 1: with 4 vertices, 3 stays and 4
        // becomes 0. This has to happen before OptimizeInplace and drawing use them.
        for (std::int64_t i = 0; i < std::int64_t{faces} * 3; ++i)
            if (indices[i] >= vertices)
                indices[i] = 0;
        made->UnlockIndexBuffer();
    } else {
        complete = false;
    }
    DWORD* attributes = nullptr;
    data = SUCCEEDED(made->LockAttributeBuffer(0, &attributes)) ? attributes : nullptr;
    complete &= ReadInto(archive, data, attributeBytes);
    if (attributes)
        made->UnlockAttributeBuffer();
    if (!complete || archive.Failed())
        return;
    // Sorted by subset once here, so that drawing a subset never has to.
    made->OptimizeInplace(D3DXMESHOPT_ATTRSORT, nullptr, nullptr, nullptr, nullptr);
    mesh = std::move(created);
}

void ZEL_3DTex::WriteMesh(KR_IOF_Archive& archive) const
{
    ID3DXMesh* m = mesh.Get();
    const int faces = m ? static_cast<int>(m->GetNumFaces()) : 0;
    const int vertices = m ? static_cast<int>(m->GetNumVertices()) : 0;
    const int stride = m ? static_cast<int>(m->GetNumBytesPerVertex())
                         : static_cast<int>(D3DXGetFVFVertexSize(static_cast<DWORD>(meshFVF)));
    void* vertexData = nullptr;
    void* indexData = nullptr;
    DWORD* attributeData = nullptr;
    // The chain stops at the first lock that fails and leaves the later pointers null. The unlocks
    // below test each pointer, so they undo just the locks that were taken.
    const bool locked = m && SUCCEEDED(m->LockVertexBuffer(D3DLOCK_READONLY, &vertexData)) &&
                        SUCCEEDED(m->LockIndexBuffer(D3DLOCK_READONLY, &indexData)) &&
                        SUCCEEDED(m->LockAttributeBuffer(D3DLOCK_READONLY, &attributeData));
    // The authored bytes also serve when a lock fails. With neither source, both counts are
    // written as 0 and no bytes follow, which ReadMesh takes as an empty block.
    const bool authored = !locked && authoredMesh.faces > 0;
    archive->WriteInt(locked ? faces : authored ? authoredMesh.faces : 0);
    archive->WriteInt(locked ? vertices : authored ? authoredMesh.vertices : 0);
    // The indices are written as 16-bit, so a 32-bit flag kept from loaded options must not go out
    // with them.
    archive->WriteInt(meshOptions & ~D3DXMESH_32BIT);
    archive->WriteInt(meshFVF);
    archive->WriteInt(stride);
    if (locked) {
        archive->WriteBytes(vertices * stride, vertexData);
        archive->WriteBytes(faces * 6, indexData);
        archive->WriteBytes(faces * 4, attributeData);
    } else if (authored) {
        archive->WriteBytes(static_cast<int>(authoredMesh.bytes.size()), authoredMesh.bytes.data());
    }
    if (vertexData)
        m->UnlockVertexBuffer();
    if (indexData)
        m->UnlockIndexBuffer();
    if (attributeData)
        m->UnlockAttributeBuffer();
}

void ZEL_3DTex::Reset()
{
    rotationSpeed.ResetClock();
    letterSpeed.ResetClock();
}

D3DXMATRIX ZEL_3DTex::BuildBaseMatrix() const
{
    const float s = static_cast<float>(params.font.size.value);
    const D3DXVECTOR3 c = QuadCentre(textRectangle);
    D3DXMATRIX scaling, turn, move;
    D3DXMatrixScaling(&scaling, s, s, s);
    D3DXMatrixRotationX(&turn, kPi);
    // Row vectors apply the product from left to right. With a centre of (2, 1) and size 10, the
    // centre scales to (20, 10), turns to (20, -10), and the move of (-20, +10) brings it to the
    // offset. The half turn about x flips y and z together, so the faces keep their winding.
    D3DXMatrixTranslation(&move, offset.value.x - c.x * s, offset.value.y + c.y * s, offset.value.z);
    return scaling * turn * move;
}

D3DXMATRIX ZEL_3DTex::TextMotion(float t)
{
    const D3DXVECTOR3 c = QuadCentre(textRectangle);
    // The pivot is the middle of the text at half its depth, taken through baseMatrix because the
    // motion is applied after it. Update must therefore rebuild baseMatrix before calling this.
    D3DXVECTOR3 p(c.x, c.y, depth.cached * -0.5f);
    D3DXVec3TransformCoord(&p, &p, &baseMatrix);
    const D3DXVECTOR3 axis = rotationAxis.value == 0 ? D3DXVECTOR3(1, 0, 0)
                             : rotationAxis.value == 2 ? D3DXVECTOR3(0, 0, 1)
                                                       : D3DXVECTOR3(0, 1, 0);
    if (rotationSpeed.value != 0)
        rotationSpeed.Advance(t);
    else
        rotationSpeed.ResetClock();
    const float total = rotationSpeed.total;
    D3DXMATRIX r;
    switch (rotationMode.value) {
    case 1:
        RotationAboutPointMatrix(&r, p, total, axis);
        break;
    case 2:
        RotationAboutPointMatrix(&r, p, -total, axis);
        break;
    case 3:
        RotationAboutPointMatrix(&r, p, std::sin(WrapRadians(total * 0.1f)) * rotationAmount.cached, axis);
        break;
    case 4: {
        // The sine swings the scale around 1: a cached amount of 20 pulses between 0.8 and 1.2.
        const float k = std::sin(WrapRadians(total * 0.1f)) * rotationAmount.cached * 0.01f + 1.0f;
        ScalingAboutPointMatrix(&r, p, k, k, k);
        break;
    }
    default:
        D3DXMatrixIdentity(&r);
        break;
    }
    return r;
}

// Works in mesh space, before the font size applies. Over one run s falls from 1 through 0 towards
// -1, and the modes return to the rest position at both ends, so a repeat does not jump.
D3DXMATRIX ZEL_3DTex::LetterAnimation(float s, std::size_t i) const
{
    const D3DXVECTOR3 q = QuadCentre(letterRectangles[i]);
    const D3DXVECTOR3 point(q.x, q.y, depth.cached * -0.5f);
    const float height = textRectangle.corners[3].value.y - textRectangle.corners[0].value.y;
    const float amount = static_cast<float>(letterAmount.value);
    const D3DXVECTOR3 yAxis(0.0f, 1.0f, 0.0f);
    D3DXMATRIX m;
    switch (letterMode.value) {
    case 1:
        // The parabola is 0 at s = 1 and -1 and peaks at s = 0, where an amount of 50 moves the
        // letter by half the text height.
        D3DXMatrixTranslation(&m, 0.0f, height * 0.01f * amount * (1.0f - s * s), 0.0f);
        break;
    case 2:
        // Runs from 0 to -360 degrees, one full turn that ends where it began.
        RotationAboutPointMatrix(&m, point, (s - 1.0f) * 180.0f, yAxis);
        break;
    case 3:
        D3DXMatrixTranslation(&m, 0.0f, std::sin(s * kPi) * height * 0.01f * amount, 0.0f);
        break;
    case 4:
        RotationAboutPointMatrix(&m, point, std::sin(s * kPi) * amount * 0.9f, yAxis);
        break;
    case 5:
    case 6: {
        const float grow = letterMode.value == 5 ? 0.005f : -0.005f;
        // The cosine term is 0 at s = 1 and -1 and 2 at s = 0. An amount of 100 thus peaks at a
        // scale of 1.5 in mode 5 and 0.5 in mode 6.
        const float k = (std::cos(s * kPi) + 1.0f) * (amount * grow) / 2.0f + 1.0f;
        ScalingAboutPointMatrix(&m, point, k, k, k);
        break;
    }
    default:
        D3DXMatrixIdentity(&m);
        break;
    }
    return m;
}

void ZEL_3DTex::BendLetter(std::size_t i)
{
    const float b = static_cast<float>(bend.value);
    if (b == 0.0f)
        return;
    const float width = textRectangle.corners[3].value.x - textRectangle.corners[0].value.x;
    // The bend is the angle in degrees that the whole line spans, so the radius is the width over
    // that angle: width 2 bent by 180 gives about 0.64. The return above keeps a bend of 0 out of
    // this division. A negative radius curves the line the other way.
    float r = width / (b * kPi / 180.0f);
    if (bendSide.value == 0)
        r = -r;
    const D3DXVECTOR3 letter = QuadCentre(letterRectangles[i]);
    const float gx = QuadCentre(textRectangle).x;
    // A text of width 0 has no arc to lay its letters on.
    const float theta = r != 0.0f ? WrapRadians((letter.x - gx) / r) : 0.0f;
    const float py = bendSide.value == 1 ? textRectangle.corners[3].value.y : textRectangle.corners[0].value.y;
    D3DXMATRIX rotation, translation;
    RotationAboutPointMatrix(&rotation, D3DXVECTOR3(letter.x, py, 0.0f), theta * -360.0f / (2.0f * kPi),
                             D3DXVECTOR3(0.0f, 0.0f, 1.0f));
    // Moves the letter from its place on the straight line to the arc. In the example above, the
    // right end lies 1 from the middle, so theta is a quarter turn and the shift is about (-0.36,
    // -0.64).
    D3DXMatrixTranslation(&translation, r * std::sin(theta) + gx - letter.x,
                          (letter.y - (r - r * std::cos(theta))) - letter.y, 0.0f);
    // The bend comes after the letter's own animation, so a jump or turn is carried along with the
    // tilted letter.
    letterMatrices[i] = letterMatrices[i] * rotation * translation;
}

void ZEL_3DTex::Update(float objectTime)
{
    baseMatrix = BuildBaseMatrix();
    textMatrix = baseMatrix * TextMotion(objectTime);
    letterSpeed.Advance(objectTime);
    const float delay = letterDelay.cached;
    const float cycle = letterPeriod.cached * letterSpeed.cached;
    for (std::size_t i = 0; i < letterRectangles.size(); ++i) {
        // Each letter runs the same clock, later by its index times the delay: with a delay of
        // 0.1, letter 2 trails letter 0 by 0.2.
        float d = letterSpeed.total - static_cast<float>(i) * delay;
        if (letterCycle.value == 1) {
            if (cycle == 0.0f) {
                d = 0.0f;
            } else {
                // Each cycle holds one run of length 1, then rest. With a cycle of 3, d = 3.5
                // becomes 0.5 and moves, while d = 2 lies past the run and is set to 0. A negative
                // d, before the letter's start, rests too.
                d = SignedFraction(d / cycle) * cycle;
                if (d > 1.0f || d < 0.0f)
                    d = 0.0f;
            }
        }
        // Maps the run to the phase: d = 0 gives 1, 0.25 gives 0.5, 0.5 gives 0. Without cycles
        // the fraction restarts the run at each whole number.
        const float s = 1.0f - 2.0f * SignedFraction(d);
        letterMatrices[i] = LetterAnimation(s, i);
        BendLetter(i);
    }
}

void ZEL_3DTex::Render(KR_ABRender& /*renderer*/)
{
    IDirect3DDevice9* device = CurrentDevice;
    const RenderContext* context = CurrentRenderContext();
    if (!device || !context)
        return;
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    // Depth only with a depth surface: a clear of z without one fails, and the off-screen passes have none.
    IDirect3DSurface9* depthSurface = nullptr;
    // A successful call adds a reference to the surface, released at once because only its
    // presence matters.
    const bool hasDepth = SUCCEEDED(device->GetDepthStencilSurface(&depthSurface)) && depthSurface;
    if (depthSurface)
        depthSurface->Release();
    // The world matrix contains the font-size scaling, which would also scale the normals and
    // distort the lighting.
    device->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
    device->SetRenderState(D3DRS_ZENABLE, hasDepth ? D3DZB_TRUE : D3DZB_FALSE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, hasDepth ? TRUE : FALSE);
    device->SetRenderState(D3DRS_DITHERENABLE, TRUE);
    device->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    // The multiplication copies the level into all four bytes: 128 gives 0x80808080, a neutral
    // grey.
    const DWORD ambient = std::min(light.ambient.value, 255u);
    device->SetRenderState(D3DRS_AMBIENT, ambient * 0x01010101u);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);

    D3DLIGHT9 sun = {};
    sun.Type = D3DLIGHT_DIRECTIONAL;
    sun.Diffuse = D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 0.0f};
    sun.Direction = light.GetDirection();
    device->SetLight(0, &sun);
    device->LightEnable(0, TRUE);

    // The colour holds red in its lowest byte and blue in the third, so 0x0000FF is pure red.
    const unsigned long c = params.font.colour.colour.value;
    const D3DCOLORVALUE colour{static_cast<float>(c & 0xFF) / 255.0f, static_cast<float>((c >> 8) & 0xFF) / 255.0f,
                               static_cast<float>((c >> 16) & 0xFF) / 255.0f, 1.0f};
    D3DMATERIAL9 material = {};
    material.Diffuse = colour;
    material.Ambient = colour;
    device->SetMaterial(&material);

    device->SetTransform(D3DTS_VIEW, &context->view);
    device->SetTransform(D3DTS_PROJECTION, &context->projection);
    // Clearing depth makes the letters hide one another by distance without being hidden by layers
    // drawn earlier.
    if (hasDepth)
        device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    device->SetTexture(0, nullptr);

    if (ID3DXMesh* m = mesh.Get())
        for (std::size_t i = 0; i < letterMatrices.size(); ++i) {
            D3DXMATRIX world;
            // The letter's matrix comes first because it is built in mesh coordinates; textMatrix
            // then places and moves the whole.
            context->ComposeWorld(world, letterMatrices[i] * textMatrix);
            device->SetTransform(D3DTS_WORLD, &world);
            m->DrawSubset(static_cast<DWORD>(i + 1));
        }

    // These device states outlast the call, so lighting, culling and depth are switched off for
    // whatever draws next.
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
}
