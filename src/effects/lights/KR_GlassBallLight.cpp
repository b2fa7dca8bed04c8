/*
 * Shows the composed slide refracted in a glass ball that stands before a backdrop picture or a
 * colour gradient. CreateDeviceResources makes the textures and quads, and SetViewRect turns the
 * view, the camera and the backdrop's size into the zoom, offsets and depths that the drawing
 * reads. Update moves the camera before the layout that depends on it, and the motion before the
 * scroll quads. DrawBorders does the visible work: it ends the off-screen picture and paints
 * backdrop, ball, overlays, mask, stand and border bands over one another.
 */
#include "effects/lights/KR_GlassBallLight.h"

#include "archive/document/KR_DocResManager.h"
#include "archive/KR_IOF_Archive.h"
#include "archive/document/ResourceCache.h"
#include "effects/lights/LightStates.h"
#include "render/D3DUtils.h"
#include "render/MathHelpers.h"
#include "render/RenderContext.h"
#include "render/RenderGlobals.h"
#include "render/ViewTransform.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace glassball {

namespace {

// Height of a half sphere of radius 128 about texel (128, 128), and 0 outside it. The centre gives
// 128; 64 columns away d is 4096 and the height sqrt(12288), about 110.9.
float HemisphereHeight(int row, int column)
{
    const int d = (row - 128) * (row - 128) + (column - 128) * (column - 128);
    return d <= 16384 ? std::sqrt(static_cast<float>(16384 - d)) : 0.0f;
}

std::uint16_t Slope(float difference)
{
    // atan stays within a quarter turn either way, so the product stays within about 25600 and
    // fits a short; a difference of 1 gives about 12800. The casts keep a negative slope as its
    // two's complement bits.
    return static_cast<std::uint16_t>(static_cast<short>(static_cast<int>(std::atan(difference) * 16297.4658203125f)));
}

} // namespace

void BuildBumpMap(std::vector<std::uint32_t>& texels)
{
    texels.assign(kBumpSide * kBumpSide, 0);
    for (int i = 0; i < kBumpSide; ++i) {
        for (int j = 0; j < kBumpSide; ++j) {
            const float h = HemisphereHeight(i, j);
            const bool last = j == kBumpSide - 1;
            const float right = last ? h : HemisphereHeight(i, j + 1);
            const float lower = last ? h : HemisphereHeight(i + 1, j);
            texels[static_cast<std::size_t>(i) * kBumpSide + j] =
                Slope(h - right) | (static_cast<std::uint32_t>(Slope(h - lower)) << 16);
        }
    }
}

std::uint8_t MaskTexel(int row, int column)
{
    const int x = column - kMaskSide / 2, y = row - kMaskSide / 2;
    // 258064 is 508 squared: texels more than 508 from the centre are opaque and the disc itself
    // is clear, so DrawBorders repaints only what lies around the ball.
    return x * x + y * y > 258064 ? 0xFF : 0;
}

std::uint32_t GradientRow(unsigned long top, unsigned long bottom, int row)
{
    // Dividing by 255 makes row 0 exactly the top colour and row 255 the bottom one; a channel
    // going from 0 to 100 is 20 in row 51.
    const float t = static_cast<float>(row) / 255.0f;
    auto channel = [&](int shift) {
        const float a = static_cast<float>((top >> shift) & 0xFF), b = static_cast<float>((bottom >> shift) & 0xFF);
        return static_cast<std::uint32_t>(static_cast<int>(a + (b - a) * t)) & 0xFF;
    };
    // The lowest input byte moves to bits 16 to 23, the red of A8R8G8B8, so 0x0000FF becomes
    // 0xFF0000. Alpha stays 0, and DrawBorders does not blend by it.
    return (channel(0) << 16) | (channel(8) << 8) | channel(16);
}

// The result starts at 33: a stored 0 becomes 33, and 50 becomes 100 / 3 = 33 plus 33, so 66.
unsigned int SpeedFromVersion1(unsigned int stored)
{
    // In 64 bits: a stored value beyond 2^31 does not wrap.
    const std::uint64_t v = static_cast<std::uint64_t>(stored) * 2 / 3 + 33;
    return static_cast<unsigned int>(std::min<std::uint64_t>(v, 0xFFFFFFFFu));
}

} // namespace glassball

namespace {

// One clock for all glass ball lights, so the motion goes on from where the last light left it
// instead of starting anew.
struct SharedMotion {
    float phase = 0;
    float lastTime = 0;
    bool started = false;
};

SharedMotion& TheSharedMotion()
{
    static SharedMotion motion;
    return motion;
}

} // namespace

KR_GlassBallLight::KR_GlassBallLight()
    : firstOverlay(ResourceKey(L"common_res.dll", 58)), secondOverlay(ResourceKey(L"common_res.dll", 59)),
      stand(ResourceKey(L"common_res.dll", 184)), backdrop(ResourceKey(L"common_res.dll", 5))
{
}

void KR_GlassBallLight::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_GlassBallLight", 2);
    KR_DocResManager* document = CurrentDocument();
    for (const KR_ImageFileLink* link : {&firstOverlay, &secondOverlay, &stand, &backdrop}) {
        if (document)
            document->MarkImageUsed(*link);
        WriteFileLink(archive, *link);
    }
    archive->WriteUInt(speed.value);
    archive->WriteInt(static_cast<int>(ballPosition.value.x));
    archive->WriteInt(static_cast<int>(ballPosition.value.y));
    archive->WriteUInt(size.value);
    archive->WriteUInt(lensStrength.value);
    for (const MediaParamT<int>* p : {&firstOverlayShown, &secondOverlayShown, &standShown, &backdropKind, &motionMode})
        archive->WriteInt(p->value);
    archive->WriteInt(static_cast<int>(gradientTop.value));
    archive->WriteInt(static_cast<int>(gradientBottom.value));
    KR_2D_Light::Save(archive);
}

bool KR_GlassBallLight::Load(KR_IOF_Archive& archive, int version)
{
    for (KR_ImageFileLink* link : {&firstOverlay, &secondOverlay, &stand, &backdrop})
        ReadImageFileLink(archive, *link);
    unsigned int stored = 0;
    archive->ReadUInt(stored);
    // SetValue and not a plain write, because StepMotion works with the cached form of the speed.
    speed.SetValue(stored);
    int x = 0, y = 0;
    archive->ReadInt(x);
    archive->ReadInt(y);
    ballPosition.value = POINT{x, y};
    archive->ReadUInt(size.value);
    archive->ReadUInt(lensStrength.value);
    for (MediaParamT<int>* p : {&firstOverlayShown, &secondOverlayShown, &standShown, &backdropKind, &motionMode})
        archive->ReadInt(p->value);
    int colour = 0;
    archive->ReadInt(colour);
    gradientTop.value = static_cast<unsigned int>(colour);
    archive->ReadInt(colour);
    gradientBottom.value = static_cast<unsigned int>(colour);
    if (version <= 1)
        speed.SetValue(glassball::SpeedFromVersion1(speed.value));
    return KR_2D_Light::Load(archive, archive.ReadBaseBlockHeader());
}

bool KR_GlassBallLight::GetBounds(std::vector<FloatRect>& bounds)
{
    return AppendPictureBounds(bounds);
}

float& KR_GlassBallLight::SharedPhase()
{
    return TheSharedMotion().phase;
}

float KR_GlassBallLight::SwingFor(float phase)
{
    // A triangle wave with a period of 2: phase 0 gives 1, 0.5 gives 0, 1 gives -1 and 2 is back
    // at 1. The floor keeps this true for negative phases.
    const float g = phase * 0.5f;
    return std::fabs((g - std::floor(g)) * 2.0f - 1.0f) * 2.0f - 1.0f;
}

void KR_GlassBallLight::StepMotion(float time)
{
    // A still ball returns before the shared clock, so phase and last time stay as they were for
    // other lights.
    if (motionMode.value == Still) {
        swing = 0;
        return;
    }
    SharedMotion& motion = TheSharedMotion();
    if (!motion.started) {
        motion.started = true;
        motion.lastTime = time;
    }
    // With a cached speed of 1 the phase gains 1 in 16 units of time, so a full swing, or a scroll
    // over the whole width, takes 32.
    motion.phase += (time - motion.lastTime) * speed.cached * 0.0625f;
    swing = motionMode.value == Swing ? SwingFor(motion.phase) : 0.0f;
    motion.lastTime = time;
}

// ---- device resources

namespace {

constexpr float kQuarterPi = 0.78539816f;

// Makes a square texture in the managed pool, which lives through a device reset, and lets fill
// write its top level. A failed creation or lock returns an empty pointer, which the drawing tests
// for. With a level count other than 1 (0 asks for the full chain) the smaller levels are filtered
// from the top one.
template <class Fill>
SafeRelease<IDirect3DTexture9> MadeTexture(UINT side, UINT levels, D3DFORMAT format, Fill fill)
{
    SafeRelease<IDirect3DTexture9> texture;
    if (!CurrentDevice ||
        FAILED(D3DXCreateTexture(CurrentDevice, side, side, levels, 0, format, D3DPOOL_MANAGED, texture.Out())))
        return texture;
    D3DLOCKED_RECT locked = {};
    if (FAILED(texture->LockRect(0, &locked, nullptr, 0))) {
        texture.Release();
        return texture;
    }
    fill(static_cast<unsigned char*>(locked.pBits), locked.Pitch);
    texture->UnlockRect(0);
    if (levels != 1)
        D3DXFilterTexture(texture.Get(), nullptr, 0, D3DX_DEFAULT);
    return texture;
}

SafeRelease<IDirect3DVertexBuffer9> SquareBuffer(float left, float bottom, float right, float top)
{
    using V = DX_V::PT2;
    SafeRelease<IDirect3DVertexBuffer9> buffer;
    if (!CurrentDevice || FAILED(CurrentDevice->CreateVertexBuffer(4 * sizeof(V), D3DUSAGE_WRITEONLY,
                                                                   V::FVF, D3DPOOL_MANAGED,
                                                                   buffer.Out(), nullptr)))
        return buffer;
    V* v = nullptr;
    if (FAILED(buffer->Lock(0, 0, reinterpret_cast<void**>(&v), 0))) {
        buffer.Release();
        return buffer;
    }
    // Strip order with y upwards, so the texture's top (v = 0) is at the top edge. The second
    // coordinate pair stays 0, as stage 1 generates its coordinates in BallTransforms.
    v[0] = V{left, bottom, 0, 0, 1, 0, 0};
    v[1] = V{left, top, 0, 0, 0, 0, 0};
    v[2] = V{right, bottom, 0, 1, 1, 0, 0};
    v[3] = V{right, top, 0, 1, 0, 0, 0};
    buffer->Unlock();
    return buffer;
}

SafeRelease<IDirect3DTexture9> CurrentFrame(const KR_ImageFileLink& link)
{
    KR_DocResManager* document = CurrentDocument();
    return document ? SafeRelease<IDirect3DTexture9>::Share(document->GetImageTexture(link.key).CurrentTexture())
                    : SafeRelease<IDirect3DTexture9>();
}

} // namespace

void KR_GlassBallLight::BuildTextures()
{
    std::vector<std::uint32_t> texels;
    glassball::BuildBumpMap(texels);
    bumpMap = MadeTexture(glassball::kBumpSide, 1, D3DFMT_V16U16, [&](unsigned char* bits, INT pitch) {
        for (int i = 0; i < glassball::kBumpSide; ++i)
            std::memcpy(bits + static_cast<std::ptrdiff_t>(i) * pitch, &texels[static_cast<std::size_t>(i) * 256],
                        256 * sizeof(std::uint32_t));
    });
    mask = MadeTexture(glassball::kMaskSide, 1, D3DFMT_A8, [](unsigned char* bits, INT pitch) {
        for (int a = 0; a < glassball::kMaskSide; ++a)
            for (int c = 0; c < glassball::kMaskSide; ++c)
                bits[static_cast<std::ptrdiff_t>(a) * pitch + c] = glassball::MaskTexel(a, c);
    });
    gradient = MadeTexture(256, 0, D3DFMT_A8R8G8B8, [&](unsigned char* bits, INT pitch) {
        for (int i = 0; i < 256; ++i) {
            const std::uint32_t colour = glassball::GradientRow(gradientTop.value, gradientBottom.value, i);
            auto* row = reinterpret_cast<std::uint32_t*>(bits + static_cast<std::ptrdiff_t>(i) * pitch);
            std::fill(row, row + 256, colour);
        }
    });
}

void KR_GlassBallLight::CreateDeviceResources()
{
    KR_2D_Light::CreateDeviceResources();
    firstOverlayTexture = CurrentFrame(firstOverlay);
    secondOverlayTexture = CurrentFrame(secondOverlay);
    standTexture = CurrentFrame(stand);
    BuildTextures();
    QuadRect whole;
    backdropQuad.SetTexture(gradient.Get(), whole);
    for (TexturedScreenQuad& quad : scrollQuads) {
        SafeRelease<IDirect3DTexture9> picture;
        LoadTextureResource(TexturedScreenQuad::DefaultImageId, picture, false);
        quad.SetDefaultTexture(std::move(picture), whole);
    }
    ballSquare = SquareBuffer(-256, -256, 256, 256);
    if (!ballSquare)
        return;
    for (ScreenQuad& quad : borderQuads)
        quad.Set(whole, 0xFF000000);
    standRect = SquareBuffer(-230.4f, -372.19293f, 232.9f, -185.61412f);
    if (!standRect)
        return;
    backdropInfo.Reset();
    // Fetched even for a gradient, since SetViewRect fits its layout to this picture's size.
    if (KR_DocResManager* document = CurrentDocument())
        backdropInfo = document->GetImageTexture(backdrop.key).GetTextureInfo();
    const bool picture = backdropKind.value == 1 && backdropInfo.texture;
    if (picture)
        backdropQuad.SetTexture(backdropInfo.texture.Get(), whole);
    SetBallPicturePosition(1);
    SetViewRect(viewRect);
}

void KR_GlassBallLight::ReleaseDeviceResources()
{
    KR_2D_Light::ReleaseDeviceResources();
    // The bump map, mask and gradient are in the managed pool and stay until
    // ReleaseSlideResources.
    for (TexturedScreenQuad& quad : scrollQuads)
        quad.ReleaseTexture();
}

void KR_GlassBallLight::ReleaseSlideResources()
{
    KR_2D_Light::ReleaseSlideResources();
    for (SafeRelease<IDirect3DTexture9>* texture :
         {&bumpMap, &mask, &gradient, &firstOverlayTexture, &secondOverlayTexture, &standTexture})
        texture->Release();
    backdropInfo.Reset();
    backdropQuad.ReleaseTexture();
    backdropQuad.ReleaseVertexBuffer();
    for (TexturedScreenQuad& quad : scrollQuads)
        quad.ReleaseVertexBuffer();
    for (ScreenQuad& quad : borderQuads)
        quad.ReleaseVertexBuffer();
    ballSquare.Release();
    standRect.Release();
}

void KR_GlassBallLight::ResetDeviceResources()
{
    KR_2D_Light::ResetDeviceResources();
    IDirect3DDevice9* d = CurrentDevice;
    if (!d)
        return;
    // Wrapping is needed by BallTransforms, which keeps only the fraction of the sideways shift;
    // the picture has to go on past its edge.
    d->SetSamplerState(1, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    d->SetSamplerState(1, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
    d->SetSamplerState(1, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    d->SetSamplerState(1, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    d->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    d->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    d->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
    // Scales the bump map's slopes into shifts of the stage 1 coordinates. A slope of 12800 reads
    // as about 0.39, which moves the picture sideways by 0.39 x 0.2, about 0.08 of its width.
    SetBumpEnvMatrix(0, 0.2f, 0.0f, 0.0f, 0.25f);
    d->SetTextureStageState(0, D3DTSS_BUMPENVLSCALE, FloatState(1.0f));
    d->SetTextureStageState(0, D3DTSS_BUMPENVLOFFSET, FloatState(0.0f));
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
    d->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
}

// ---- layout

void KR_GlassBallLight::ComputeDepths()
{
    // With fy and sx at 1, a size of 100 puts the camera at -600 and a size of 50 at -960, which
    // makes the ball smaller; a zoom of 2 halves the distance. For a size of 100, a lens strength
    // of 50 gives e = 25, a depth factor of 1.49 x 1.05 x 1.25, about 1.96, and a swing amplitude
    // of about 0.156.
    const float e = static_cast<float>(lensStrength.value) * 0.5f;
    const float s = static_cast<float>(size.value);
    cameraZ = SafeRatio(-600.0f / (s * 0.75f / 100.0f + 0.25f), fy * sx, -600.0f);
    depthFactor = (fy * s * sx / 100.0f * 1.105f + 0.385f) * 1.05f * (e / 100.0f + 1.0f);
    swingAmplitude = e * 0.125f / 100.0f + 0.125f;
}

void KR_GlassBallLight::SetViewRect(const QuadRect& rect)
{
    KR_2D_Light::SetViewRect(rect);
    RenderContext* context = CurrentRenderContext();
    if (!context)
        return;
    const float w = rect.Width(), h = rect.Height();
    camera.ApplyView(rect, backdropInfo, ballPicturePosition, false);
    ComputeDepths();
    QuadRect r;
    r.FitPicture(backdropInfo, static_cast<int>(w), static_cast<int>(h));
    // A pushed view has its own target size, so the back buffer's scale must not come in.
    if (!pushed)
        r.ScaleToBackBuffer(static_cast<int>(w), static_cast<int>(h));
    // The camera's own zoom and pan (picture pixels): our view matrix scales picture pixels to target pixels, and
    // a camera that does not run leaves the picture where the view puts it.
    D3DXMATRIX m;
    if (context->cameraActive)
        m = context->camera;
    else
        D3DXMatrixIdentity(&m);
    // The pan is in picture pixels and is turned into target pixels below: a pan of 40 on an 800
    // wide backdrop fitted to 400 gives ox = 20.
    sx = m._11;
    sy = m._22;
    // A backdrop without size places nothing off the centre.
    ox = SafeRatio(m._41 * r.Width(), static_cast<float>(backdropInfo.width));
    oy = SafeRatio(m._42 * r.Height(), static_cast<float>(backdropInfo.height));
    if (backdropQuad.LockVertices()) {
        QuadRect mapped = r;
        for (auto& corner : mapped.corners) {
            // Zooms about the rectangle's top left corner and then pans: with Left 100, sx 2 and
            // ox -200, the corner at 500 goes to 100 + 800 - 200 = 700.
            corner.x = r.Left() + sx * (corner.x - r.Left()) + ox;
            corner.y = r.Top() + sy * (corner.y - r.Top()) + oy;
        }
        backdropQuad.SetGeometry(mapped);
        backdropQuad.UnlockVertices();
    }
    const float left = sx * r.Left(), right = sx * r.Right(), top = sy * r.Top(), bottom = sy * r.Bottom();
    // The share of the layout that the backdrop covers, with equal bars assumed on both sides:
    // edges at 100 and 700 give 600 / (202 + 600), about 0.75. Without bars it is just under 1.
    fx = SafeRatio(right - left, 2.0f * (static_cast<int>(left) + 1) + (right - left), 1.0f);
    fy = SafeRatio(bottom - top, 2.0f * (static_cast<int>(top) + 1) + (bottom - top), 1.0f);
    PlaceBorders(r);
    // sx and fy have been set anew since the first call, and the depths depend on both.
    ComputeDepths();
    // The layout above was measured with ballPicturePosition; the view is left with position 1, so
    // this has to come after everything that reads it.
    camera.ApplyView(viewRect, backdropInfo, 1, false);
}

void KR_GlassBallLight::PlaceBorders(const QuadRect& r)
{
    // The backdrop's rectangle on the screen, through the picture scale of a fill layout.
    const RenderContext* context = CurrentRenderContext();
    D3DXVECTOR2 inverseZoom(1, 1), pan(0, 0);
    if (context && context->viewTransform) {
        inverseZoom = context->viewTransform->InverseZoom();
        pan = context->viewTransform->Pan();
    }
    const float a = sx * r.Width(), c = sy * r.Height();
    const float left = r.Left() + SafeRatio(pan.x * inverseZoom.x * a, static_cast<float>(backdropInfo.width));
    const float right = left + inverseZoom.x * r.Width();
    const float top = r.Top() + SafeRatio(pan.y * inverseZoom.y * c, static_cast<float>(backdropInfo.height));
    const float bottom = top + inverseZoom.y * r.Height();
    // Goes past the edge, so no column is left open between band and backdrop: a left edge of 99.5
    // gives a band of 100, and one of 0 still gives 1.
    const float bandWidth = static_cast<float>(static_cast<int>(left) + 1);
    const float bandHeight = static_cast<float>(static_cast<int>(top) + 1);
    const float backdropWidth = static_cast<float>(static_cast<int>(right - left));
    const float backdropHeight = static_cast<float>(static_cast<int>(bottom - top));
    QuadRect bands[4];
    bands[0].SetEdges(0, 0, bandWidth, backdropHeight);
    bands[1].SetEdges(right, 0, right + bandWidth, backdropHeight);
    bands[2].SetEdges(0, 0, backdropWidth, bandHeight);
    bands[3].SetEdges(0, bottom, backdropWidth, bottom + bandHeight);
    for (int i = 0; i < 4; ++i) {
        if (borderQuads[i].LockVertices()) {
            borderQuads[i].SetPositions(bands[i]);
            borderQuads[i].UnlockVertices();
        }
    }
}

void KR_GlassBallLight::SetPictureMode(int position)
{
    SetBallPicturePosition(position);
    SetViewRect(viewRect);
}

void KR_GlassBallLight::PushViewState(int width, int height, int position)
{
    // Set before any layout, because SetViewRect and LayoutWidth choose the target size by it.
    pushed = true;
    savedBallPicturePosition = ballPicturePosition;
    savedViewRect = viewRect;
    if (position != PictureAsIs) {
        SetBallPicturePosition(position);
        SetViewRect(viewRect);
        QuadRect full;
        full.SetEdges(0, 0, static_cast<float>(width), static_cast<float>(height));
        SetViewRect(full);
        viewRect = savedViewRect; // the base keeps it to go back to
    }
    KR_2D_Light::PushViewState(width, height, position);
}

void KR_GlassBallLight::PopViewState()
{
    // Cleared first so that the layout at the end is measured against the back buffer again, with
    // the view rectangle as the base leaves it.
    pushed = false;
    SetBallPicturePosition(savedBallPicturePosition);
    KR_2D_Light::PopViewState();
    SetViewRect(viewRect);
}

void KR_GlassBallLight::Update(float time)
{
    camera.Update(time);
    SetViewRect(viewRect);
    StepMotion(time);
    if (motionMode.value == ScrollLeft || motionMode.value == ScrollRight)
        PlaceScrollQuads();
}

void KR_GlassBallLight::PlaceScrollQuads()
{
    const float f = SharedPhase() * (motionMode.value == ScrollLeft ? -0.5f : 0.5f);
    const float q = f - std::floor(f);
    const float w = static_cast<float>(targets.width), h = static_cast<float>(targets.height);
    // Two copies side by side cover the target at any q. With a width of 800 and a phase of 0.5,
    // scrolling right gives q = 0.25 and left edges 200 and -600; scrolling left gives q = 0.75
    // and left edges 600 and -200.
    const float lefts[2] = {w * q, (q - 1) * w};
    for (int i = 0; i < 2; ++i) {
        if (!scrollQuads[i].LockVertices())
            continue;
        QuadRect span;
        span.SetEdges(lefts[i], 0, lefts[i] + w, h);
        scrollQuads[i].SetGeometry(span);
        scrollQuads[i].UnlockVertices();
    }
}

float KR_GlassBallLight::LayoutWidth() const
{
    const int w = pushed ? static_cast<int>(viewRect.Width()) : BackBufferWidth;
    return static_cast<float>(std::max(w, 1));
}

float KR_GlassBallLight::LayoutHeight() const
{
    const int h = pushed ? static_cast<int>(viewRect.Height()) : BackBufferHeight;
    return static_cast<float>(std::max(h, 1));
}

// ---- the ball scene

D3DXMATRIX KR_GlassBallLight::BallTransforms(bool withSwing)
{
    // Sets the camera and the stage 1 texture matrix for the ball square and returns that matrix,
    // which DrawBorders adapts for the mask. With withSwing the matrix is for the composed picture
    // seen in the ball; without it, for the backdrop around the ball. CurrentDevice must exist,
    // which DrawBorders has tested.
    const float vw = std::max(viewRect.Width(), 1.0f), vh = std::max(viewRect.Height(), 1.0f);
    const float W = LayoutWidth(), H = LayoutHeight();
    const POINT ball = ballPosition.value;
    // The position is in a field of 500 units zoomed about its edge at -250, so a ball at 0 with
    // sx 2 and no pan lands at 250. The offset grows with the camera's distance to keep its place
    // on the screen: at -960 an x of 100 becomes 160. The divisor 600 instead of -600 turns y
    // upwards.
    float offX = ((ball.x + 250) * sx - 250 + SafeRatio(ox * 500 / W, fx)) * (cameraZ / -600.0f);
    float offY = ((ball.y + 250) * sy - 250 + SafeRatio(oy * 500 / H, fy)) * (cameraZ / 600.0f);
    if (backdropKind.value == 1) {
        offY *= fy;
        offX *= fx * (vw / vh);
    }
    const float pictureRatio =
        SafeRatio(static_cast<float>(pictureQuad.picture.width), static_cast<float>(pictureQuad.picture.height), 1.0f);
    float tx = 0, ty = 0;
    if (withSwing) {
        const float d = 1.5f - static_cast<float>(lensStrength.value / 2) * 0.02f * 0.5f;
        tx = swingAmplitude * swing - (offX / W) * d / pictureRatio;
        ty = (offY / H) * d;
    }
    D3DXMATRIX world, view, projection, p;
    D3DXMatrixTranslation(&world, offX, offY, 0);
    const D3DXVECTOR3 eye(0, 0, cameraZ), at(0, 0, 0), up(0, 1, 0);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&projection, kQuarterPi, vw / vh, 1, 3000);
    CurrentDevice->SetTransform(D3DTS_WORLD, &world);
    CurrentDevice->SetTransform(D3DTS_VIEW, &view);
    CurrentDevice->SetTransform(D3DTS_PROJECTION, &projection);
    const float aspect =
        !withSwing && backdropKind.value == 1
            ? SafeRatio(static_cast<float>(backdropInfo.width), static_cast<float>(backdropInfo.height), 1.0f)
            : pictureRatio;
    D3DXMatrixPerspectiveFovLH(&p, kQuarterPi, aspect, 1, 3000);
    const float distance = D3DXVec3Length(reinterpret_cast<const D3DXVECTOR3*>(&view._41));
    // The square lies parallel to the screen, so one depth serves all its corners and the
    // perspective division can be put into the matrix. A larger depthFactor gives smaller
    // coordinates, so the ball shows a smaller, enlarged part of the picture.
    const float depth = p._33 * (distance * (withSwing ? depthFactor : fy)) + p._34;
    D3DXMATRIX texture;
    D3DXMatrixIdentity(&texture);
    texture._11 = SafeRatio(p._11, depth) * 0.5f;
    texture._22 = SafeRatio(p._22, depth) * -0.5f;
    texture._41 = (tx - std::floor(tx)) + 0.5f;
    texture._42 = ty + 0.5f;
    CurrentDevice->SetTransform(D3DTS_TEXTURE1, &texture);
    CurrentDevice->SetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    CurrentDevice->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEPOSITION | 1);
    return texture;
}

void KR_GlassBallLight::DrawSquare(IDirect3DVertexBuffer9* buffer) const
{
    if (!buffer)
        return;
    CurrentDevice->SetFVF(DX_V::PT2::FVF);
    CurrentDevice->SetStreamSource(0, buffer, 0, sizeof(DX_V::PT2));
    CurrentDevice->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
}

void KR_GlassBallLight::DrawBorders()
{
    IDirect3DDevice9* d = CurrentDevice;
    if (!d)
        return;
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    if (motionMode.value == ScrollLeft || motionMode.value == ScrollRight) {
        // The composed picture twice, side by side, into the other target (borrowed: the quads do not hold it).
        IDirect3DTexture9* picture = SwapOffscreen(true);
        d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        for (TexturedScreenQuad& quad : scrollQuads) {
            if (!quad.vertexBuffer)
                continue;
            quad.Bind();
            d->SetTexture(0, picture);
            d->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
        }
    }
    // Borrowed from the target set: the scene does not release it.
    IDirect3DTexture9* composed = EndOffscreen(false);
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    if (backdropQuad.vertexBuffer) {
        backdropQuad.Bind();
        d->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    }

    BallTransforms(true);
    d->SetTexture(0, bumpMap.Get());
    d->SetTexture(1, composed);
    // Stage 0 yields only the shift; the colour comes from the composed picture in stage 1, read
    // at the shifted coordinates.
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_BUMPENVMAP);
    d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    // Blending is still off, so the whole square is painted, corners included; the mask step below
    // puts the backdrop back around the ball.
    if (bumpMap && composed)
        DrawSquare(ballSquare.Get());

    D3DXMATRIX texture = BallTransforms(false);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    d->SetTexture(1, nullptr);
    // Without a texture stage 1 would select white: the overlays and the stand take stage 0 alone.
    d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    const std::pair<const SafeRelease<IDirect3DTexture9>*, int> overlays[] = {
        {&firstOverlayTexture, firstOverlayShown.value}, {&secondOverlayTexture, secondOverlayShown.value}};
    for (const auto& [overlay, shown] : overlays) {
        if (shown && *overlay) {
            d->SetTexture(0, overlay->Get());
            DrawSquare(ballSquare.Get());
        }
    }

    if (mask && backdropQuad.texture) {
        const float W = LayoutWidth(), H = LayoutHeight();
        // The backdrop was drawn zoomed and panned, so the camera's shift and zoom are taken out
        // of the coordinates; otherwise the picture around the ball would not join the one behind
        // it. With sx 2 each unit covers half as much of the picture.
        texture._11 = SafeRatio(texture._11, sx);
        texture._22 = SafeRatio(texture._22, sy);
        texture._41 = SafeRatio(texture._41 - SafeRatio(ox / W, fx), sx);
        texture._42 = SafeRatio(texture._42 - SafeRatio(oy / H, fy), sy);
        d->SetTransform(D3DTS_TEXTURE1, &texture);
        d->SetTexture(0, mask.Get());
        d->SetTexture(1, backdropQuad.texture.Get());
        d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        DrawSquare(ballSquare.Get());
    }

    d->SetTexture(1, nullptr);
    d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    // Generated coordinates and the texture matrix would otherwise stay on stage 1 for whatever is
    // drawn next.
    d->SetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    d->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
    // After the mask, whose square would otherwise paint over the part of the stand that overlaps
    // it.
    if (standShown.value && standTexture) {
        d->SetTexture(0, standTexture.Get());
        DrawSquare(standRect.Get());
    }
    d->SetTexture(0, nullptr);
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    // Drawn last, so the black bands also cover what reaches into them of the ball or the stand.
    if (backdropKind.value == 1 && ballPicturePosition == 1)
        for (ScreenQuad& quad : borderQuads)
            DrawColorQuad(&quad);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
}
