/*
 * Draws the slide's picture with a rippling, tinted mirror image over its bottom band.
 * OnPictureChanged makes the reflection copy and calls Layout, which turns picture size and
 * parameters into the mirrored plane, the tint and the shore band. Each frame Update turns the
 * bump matrix, and RenderBackground draws the base background, the plane with the stages from
 * SetBumpStage, and then the colour quads over it. The bump map is shared with the document under
 * its key: it is looked up or made from stored bytes on creation, staged on saving, and dropped on
 * release.
 */
#include "effects/lights/FakeLake2D.h"

#include "archive/document/KR_DocResManager.h"
#include "archive/KR_IOF_Archive.h"
#include "archive/ResourceKey.h"
#include "effects/lights/DdsFiles.h"
#include "effects/lights/LightStates.h"
#include "render/D3DUtils.h"
#include "render/MathHelpers.h"
#include "render/RenderContext.h"
#include "render/RenderGlobals.h"

#include <algorithm>
#include <array>
#include <cmath>

LakeLayout LakeLayout::For(float pictureWidth, float pictureHeight, float level)
{
    LakeLayout layout;
    layout.width = pictureWidth;
    layout.height = pictureHeight;
    layout.level = level;
    return layout;
}

// Doubles from 128, then halves until the device's limit is met: size 3 gives 1024, which a limit
// of 512 brings down to 512. The cap of 24 doublings ends at 2^31, the last power of two that 32
// bits hold. A limit of 0 means unknown and changes nothing, and the result does not go below 128.
unsigned int LakeReflectionSide(int size, unsigned int maxTextureSide)
{
    unsigned int side = 128;
    for (int i = 0; i < std::min(size, 24); ++i)
        side <<= 1;
    while (side > 128 && maxTextureSide != 0 && side > maxTextureSide)
        side >>= 1;
    return side;
}

// At a total of 0 the diagonal is 0.04 and the other two entries are 0; at pi / 9 the angle is a
// quarter turn, so _12 is -0.04 and _21 is 0.04. The factor keeps ripples small: a full du of 1
// shifts the reflection lookup by 0.04 of the picture's side.
D3DXMATRIX LakeBumpMatrix(float total)
{
    const float a = WrapRadians(total * 0.5f * 9.0f);
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    m._11 = std::cos(a) * 0.04f;
    m._12 = -std::sin(a) * 0.04f;
    m._21 = std::sin(a) * 0.04f;
    m._22 = std::cos(a) * 0.04f;
    return m;
}

// The default constructor of D3DXMATRIX sets nothing, so the matrix of a clock at 0 is given here
// for frames drawn before the first Update.
FakeLake2D::FakeLake2D() : bump(LakeBumpMatrix(0)) {}

// ---- record

std::array<UINTSclaleTo<float>*, 6> FakeLake2D::ScaledParameters()
{
    // Save and Load both walk this list, so its order is the file format: moving an entry would
    // put the values of existing files into the wrong parameters.
    return {&waveTiling, &speed, &lakeLevel, &horizonCalm, &tintStrength, &tintFade};
}

void FakeLake2D::Save(KR_IOF_Archive& archive)
{
    // Without a current document the record is still written, and then holds the bump map's key
    // alone.
    if (KR_DocResManager* document = CurrentDocument())
        StageBumpMap(*document);
    archive.WriteBlockHeader(L"FakeLake2D", 2);
    for (const UINTSclaleTo<float>* p : ScaledParameters())
        archive->WriteUInt(p->value);
    archive->WriteUInt(waveHeight.value);
    archive->WriteUInt(shoreWidth.value);
    archive->WriteInt(reflectionSize.value);
    // The colour passes through a signed integer here and is cast back in Load, which keeps its 32
    // bits.
    archive->WriteInt(static_cast<int>(lakeColour.value));
    archive.WriteGuid(bumpKey.guid);
    archive->WriteWString(bumpKey.name);
    archive->WriteByte(bumpKey.flag);
    KR_2D_Light::Save(archive);
}

// Tries the stored bytes first, then a DDS file read back from the texture, then the texture
// itself. The held texture is entered under the current key at the start, so that the lookup
// further down can find it.
void FakeLake2D::StageBumpMap(KR_DocResManager& document)
{
    if (bumpTexture)
        document.guidTextures[bumpKey] = bumpTexture;
    // The bump map as it was loaded goes with the project again, also before the device texture exists.
    if (document.StageGuidPicture(bumpKey))
        return;
    // One made on the device is read back from it: a V8U8 texture in our own DDS writing (the platform's encoder
    // may not write that format), another as a PNG picture.
    const auto held = document.guidTextures.find(bumpKey);
    IDirect3DTexture9* made = held != document.guidTextures.end() ? held->second.Get() : nullptr;
    const std::vector<std::uint8_t> file = ReadV8U8Dds(made);
    // Empty means no texture, another format or a failed lock. The texture pointer passed on here
    // can therefore be null.
    if (file.empty()) {
        document.StageGuidPicture(bumpKey, made);
        return;
    }
    document.StageGuidPicture(bumpKey, file.data(), static_cast<int>(file.size()));
}

bool FakeLake2D::Load(KR_IOF_Archive& archive, int version)
{
    // An older record has none of these values, so the parameters keep what they hold and reading
    // goes straight on to the key.
    if (version > 1) {
        for (UINTSclaleTo<float>* p : ScaledParameters()) {
            unsigned int v = 0;
            archive->ReadUInt(v);
            p->SetValue(v);
        }
        archive->ReadUInt(waveHeight.value);
        archive->ReadUInt(shoreWidth.value);
        archive->ReadInt(reflectionSize.value);
        int colour = 0;
        archive->ReadInt(colour);
        lakeColour.value = static_cast<unsigned int>(colour);
    }
    archive.ReadGuid(bumpKey.guid);
    archive->ReadWString(bumpKey.name);
    archive->ReadByte(bumpKey.flag);
    // The base record follows with a block header of its own, which has to be read first to give
    // the base its version.
    return KR_2D_Light::Load(archive, archive.ReadBaseBlockHeader());
}

// ---- layers' services

void FakeLake2D::DrawSpriteArray(KR_SpriteArrayT<DX_V::PCT>& geometry, IDirect3DTexture9* frameTexture,
                                 IDirect3DTexture9* secondTexture, int blendMode, int spriteCount)
{
    KR_2D_Light::DrawSpriteArray(geometry, frameTexture, secondTexture, blendMode, spriteCount);
    // Outlasts this call: until something sets it again, stage 0 takes its alpha from the first
    // argument alone.
    if (CurrentDevice)
        CurrentDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
}

void FakeLake2D::DrawMirroredMesh(KR_PreparedMesh& mesh, int argument)
{
    // Wrapping lets coordinates outside 0 to 1 repeat the texture for this mesh. Afterwards
    // sampler 0 is left at clamp, whatever it had before.
    IDirect3DDevice9* d = CurrentDevice;
    if (d) {
        d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
        d->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
    }
    KR_2D_Light::DrawMirroredMesh(mesh, argument);
    if (d) {
        d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
        d->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    }
}

bool FakeLake2D::GetBounds(std::vector<FloatRect>& bounds)
{
    return AppendPictureBounds(bounds);
}

// ---- layout

void FakeLake2D::Layout()
{
    layout = LakeLayout::For(static_cast<float>(pictureQuad.picture.width),
                             static_cast<float>(pictureQuad.picture.height), lakeLevel.cached);
    const float w = layout.width, h = layout.height, b = layout.level, g = waveTiling.cached;
    const float shoreline = layout.Shoreline();
    // If the vertices cannot be locked, the plane is passed over and the two colour quads are
    // still laid out.
    if (DX_V::PT2* v = plane.LockVertices()) {
        // Top-left, bottom-left, bottom-right; top-left, bottom-right, top-right. The second pair mirrors the
        // band above the shoreline into the lake.
        const DX_V::PT2 topLeft{0, shoreline, 0, 0.01f, 0.01f, 0, 1 - b};
        // With H = 600 and b = 0.25 the lake runs from y = 450 to 600, while v goes from 0.75 up
        // to 0.5: the shoreline shows picture row 450 and the bottom edge row 300, which is the
        // mirror. The first coordinate pair spans the bump map from 0.01 to the wave tiling.
        const DX_V::PT2 bottomLeft{0, h, 0, 0.01f, g, 0, 1 - 2 * b};
        const DX_V::PT2 bottomRight{w, h, 0, g, g, 1, 1 - 2 * b};
        const DX_V::PT2 topRight{w, shoreline, 0, g, 0.01f, 1, 1 - b};
        v[0] = topLeft;
        v[1] = bottomLeft;
        v[2] = bottomRight;
        v[3] = topLeft;
        v[4] = bottomRight;
        v[5] = topRight;
        plane.UnlockVertices();
    }
    // The fade takes its share off the far edge: strength 0.25 with fade 0.5 gives 0.25 near and
    // 0.125 far. The shore band starts with the same far value and runs out to 0, so the tint has
    // no step at the shoreline.
    const float nearAlpha = tintStrength.cached, farAlpha = (1 - tintFade.cached) * nearAlpha;
    const unsigned long c = lakeColour.value;
    // A COLORREF keeps red in its lowest byte and a D3DCOLOR keeps blue there, so the channels are
    // swapped: 0x408000 becomes 0x008040. Alpha is 0 here and comes from the corners below.
    const D3DCOLOR rgb = (static_cast<D3DCOLOR>(GetRValue(c)) << 16) | (static_cast<D3DCOLOR>(GetGValue(c)) << 8) |
                         GetBValue(c);
    tint.SetRectAndColor(FloatRect{0, shoreline, w, h - shoreline}, rgb);
    tint.SetCornerAlpha(0, nearAlpha);
    tint.SetCornerAlpha(2, nearAlpha);
    tint.SetCornerAlpha(1, farAlpha);
    tint.SetCornerAlpha(3, farAlpha);
    const float band = static_cast<float>(shoreWidth.value);
    shore.SetRectAndColor(FloatRect{0, shoreline - band, w, band}, rgb);
    shore.SetCornerAlpha(0, farAlpha);
    shore.SetCornerAlpha(2, farAlpha);
    shore.SetCornerAlpha(1, 0);
    shore.SetCornerAlpha(3, 0);
}

void LakeMesh::SetPictureCopy(IDirect3DTexture9* picture, int reflectionSize)
{
    D3DCAPS9 caps = {};
    // The smaller of the two limits counts because the copy is square. With no device or no caps
    // it is 0, which LakeReflectionSide takes as no limit.
    const unsigned int largest = CurrentDevice && SUCCEEDED(CurrentDevice->GetDeviceCaps(&caps))
                                     ? std::min(caps.MaxTextureWidth, caps.MaxTextureHeight)
                                     : 0;
    const unsigned int side = LakeReflectionSide(reflectionSize, largest);
    texture = CopyTexture(picture, side, side, D3DFMT_UNKNOWN);
}

// The quad must take the image first, as the camera, the reflection and the layout read its size
// or texture. The view rectangle is set again because the camera's view size has just changed.
void FakeLake2D::OnPictureChanged()
{
    pictureQuad.SetImage(image);
    camera.SetViewSize(pictureQuad.picture.width, pictureQuad.picture.height);
    SetViewRect(viewRect);
    reflection.SetPictureCopy(pictureQuad.picture.texture.Get(), reflectionSize.value);
    Layout();
}

// ---- device resources

void FakeLake2D::CreateDeviceResources()
{
    KR_2D_Light::CreateDeviceResources();
    // The vertex buffer has to exist before OnPictureChanged, whose Layout writes the plane into
    // it.
    plane.CreateVertices(6);
    plane.primitiveCount = 2;
    OnPictureChanged();
    // Let go before the lookup, so that no older map stays when the document has none under the
    // key. The lake then shows a still reflection.
    bumpTexture.Release();
    KR_DocResManager* document = CurrentDocument();
    if (!document)
        return;
    // The platform's loader may not read V8U8 files: the stored bytes are read here then.
    bumpTexture = SafeRelease<IDirect3DTexture9>::Share(document->GetGuidTexture(bumpKey));
    if (bumpTexture)
        return;
    auto frames = document->frameLists.find(ResourceKeyFromGuid(bumpKey.guid));
    if (frames == document->frameLists.end() || frames->second.size() != 1)
        return;
    const ImageFrameBuffer& frame = frames->second.front();
    if (frame.Data() && frame.size > 0)
        bumpTexture = CreateV8U8Texture(frame.Data(), static_cast<std::size_t>(frame.size));
    // Filed under the key, where StageBumpMap and ReleaseSlideResources look for it.
    if (bumpTexture)
        document->guidTextures[bumpKey] = bumpTexture;
}

void FakeLake2D::ReleaseSlideResources()
{
    KR_2D_Light::ReleaseSlideResources();
    reflection.texture.Release();
    plane.ReleaseVertexBuffer();
    tint.ReleaseVertexBuffer();
    shore.ReleaseVertexBuffer();
    if (KR_DocResManager* document = CurrentDocument(); document && bumpTexture) {
        const auto held = document->guidTextures.find(bumpKey);
        const auto frames = document->frameLists.find(ResourceKeyFromGuid(bumpKey.guid));
        // The document's entry goes only if one stored frame with bytes can make the map again and
        // the entry is this very texture. A map without stored bytes stays in the document, as it
        // would otherwise be lost with the last reference.
        const bool remade = frames != document->frameLists.end() && frames->second.size() == 1 &&
                            frames->second.front().Data() && frames->second.front().size > 0;
        if (remade && held != document->guidTextures.end() && held->second.Get() == bumpTexture.Get())
            document->guidTextures.erase(held);
    }
    bumpTexture.Release();
}

// Sets up stages 0 and 1 for the plane but does not test the device, so callers do that first.
// Stage 1 needs coordinate set 1, which the callers also choose.
void FakeLake2D::SetBumpStage() const
{
    IDirect3DDevice9* d = CurrentDevice;
    if (!bumpTexture) {
        // No ripples: the reflection alone.
        d->SetTexture(0, reflection.texture.Get());
        // Layout puts the picture coordinates into the second set, so stage 0 must read set 1 when
        // it samples the reflection itself.
        d->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 1);
        d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        return;
    }
    d->SetTexture(0, bumpTexture.Get());
    d->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    d->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    SetBumpEnvMatrix(0, bump._11, bump._12, bump._21, bump._22);
    // This operation gives no colour of its own: it turns du and dv through the bump matrix and
    // adds the result to the coordinates with which stage 1 samples the reflection.
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_BUMPENVMAP);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
    d->SetTexture(1, reflection.texture.Get());
    d->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
}

void FakeLake2D::ResetDeviceResources()
{
    IDirect3DDevice9* d = CurrentDevice;
    if (d) {
        d->SetRenderState(D3DRS_ZENABLE, FALSE);
        d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
        d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        d->SetTransform(D3DTS_WORLD, &identity);
        d->SetRenderState(D3DRS_LIGHTING, FALSE);
        d->SetRenderState(D3DRS_AMBIENT, 0xFFFFFFFF);
        d->SetRenderState(D3DRS_DITHERENABLE, TRUE);
        d->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
        d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        for (DWORD sampler = 0; sampler < 2; ++sampler) {
            d->SetSamplerState(sampler, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
            d->SetSamplerState(sampler, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
            // With a bump map SetBumpStage puts sampler 0 back to clamp. Sampler 1 stays mirrored,
            // so a lookup that a ripple pushes over the picture's edge folds back into it.
            d->SetSamplerState(sampler, D3DSAMP_ADDRESSU, D3DTADDRESS_MIRROR);
            d->SetSamplerState(sampler, D3DSAMP_ADDRESSV, D3DTADDRESS_MIRROR);
        }
        d->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
        d->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
        d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        SetBumpStage();
        // From here the stages return to one plain texture times the vertex colour, so that bump
        // mapping does not stay on for other drawing. RenderBackground calls SetBumpStage again
        // for the lake.
        d->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
        d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        d->SetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
        d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        d->SetTexture(1, nullptr);
    }
    if (KR_DocResManager* document = CurrentDocument())
        document->ResetDeviceResources();
    // The off-screen targets (three times the back buffer) are made by the first pass that needs them.
}

// ---- frame

void FakeLake2D::Update(float time)
{
    camera.Update(time);
    speed.Advance(time);
    // Built from the clock's total after it has advanced, not by turning the last matrix further,
    // so rounding errors do not pile up over a long show.
    bump = LakeBumpMatrix(speed.total);
}

void FakeLake2D::RenderBackground()
{
    IDirect3DDevice9* d = CurrentDevice;
    RenderContext* context = CurrentRenderContext();
    if (!d || !context)
        return;
    // A depth-only clear fails without a depth surface.
    SafeRelease<IDirect3DSurface9> depth;
    if (SUCCEEDED(d->GetDepthStencilSurface(depth.Out())) && depth)
        d->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    KR_2D_Light::RenderBackground();
    // The base background is already drawn by now, so without a plane or a reflection the slide
    // shows its picture without a lake.
    if (!plane.vertexBuffer || !reflection.texture)
        return;
    d->SetTransform(D3DTS_VIEW, &context->view);
    d->SetTransform(D3DTS_PROJECTION, &context->projection);
    D3DXMATRIX identity, world;
    D3DXMatrixIdentity(&identity);
    d->SetTransform(D3DTS_WORLD, &context->ComposeWorld(world, identity));
    // The plane must replace the picture under it, whatever alpha the reflection holds.
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    SetBumpStage();
    // Bump mapping by texture stages belongs to the fixed pipeline, so a vertex shader left from
    // earlier drawing is taken off.
    d->SetVertexShader(nullptr);
    d->SetFVF(DX_V::PT2::FVF);
    d->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
    d->SetStreamSource(0, plane.vertexBuffer.Get(), 0, sizeof(DX_V::PT2));
    d->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2);
    // The device holds a reference to a bound texture, so both are unbound. The next lines take
    // stage 0 back to coordinate set 0, since the tint quads and the layers follow with other
    // vertices.
    d->SetTexture(1, nullptr);
    d->SetTexture(0, nullptr);
    d->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    // Must come after the plane, which would otherwise cover the tint.
    DrawWorldColorQuad(tint);
    if (shoreWidth.value > 0)
        DrawWorldColorQuad(shore);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE); // the layers start blended
}
