/*
 * Simulates streams of glyphs on a grid of cells and draws one textured quad per cell, over the
 * picture or over black. RebuildGrid copies the parameters into the settings and makes the grid,
 * its cursor and the batch afresh. RenderBackground then advances the simulation one step and
 * fills the batch's vertices with UpdateGlyphs. DrawGlyphs submits that batch either straight
 * after the background or from DrawBorders, once the layers are drawn, so RenderBackground has to
 * run first in a frame. The luminance table, built from the picture, sets the opacity of glyphs on
 * the black background.
 */
#include "effects/lights/KR_MatrixCodeLight.h"

#include "archive/document/DesignFrame.h"
#include "archive/document/KR_DocResManager.h"
#include "archive/KR_IOF_Archive.h"
#include "render/D3DUtils.h"
#include "render/RenderContext.h"
#include "render/RenderGlobals.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kLuminanceSide = 256;

// A COLORREF holds red in its low byte, a D3DCOLOR holds blue there, so the channels are swapped:
// 0x00FF8040 with alpha 255 becomes 0xFF4080FF.
D3DCOLOR ColourWithAlpha(unsigned long colourRef, int alpha)
{
    const DWORD r = colourRef & 0xFF, g = (colourRef >> 8) & 0xFF, b = (colourRef >> 16) & 0xFF;
    return D3DCOLOR_ARGB(std::clamp(alpha, 0, 255), r, g, b);
}

} // namespace

KR_MatrixCodeLight::KR_MatrixCodeLight(MatrixGrid::RandomSource random)
    : glyphImage(ResourceKey(L"common_res.dll", 40)), grid(random)
{
}

// Load reads the fields in this same order. The two later additions, picture link and layer flag,
// stand last before the base block, so that older records are a plain prefix.
void KR_MatrixCodeLight::Save(KR_IOF_Archive& archive)
{
    archive.WriteBlockHeader(L"KR_MatrixCodeLight", 3);
    archive->WriteUInt(cellSize.value);
    archive->WriteUInt(density.value);
    archive->WriteUInt(flickerCells.value);
    archive->WriteInt(glitches.value);
    archive->WriteInt(backgroundMode.value);
    archive->WriteInt(headMode.value);
    archive->WriteInt(static_cast<int>(trailColour.value));
    archive->WriteInt(static_cast<int>(headColour.value));
    archive->WriteUInt(brightness.value);
    if (KR_DocResManager* document = CurrentDocument())
        document->MarkImageUsed(glyphImage);
    WriteFileLink(archive, glyphImage);
    archive->WriteInt(glyphsOverLayers.value);
    KR_2D_Light::Save(archive);
}

// Fields that an older record lacks keep the values they have. The brightness goes through
// SetValue because GlyphColour reads its cached, scaled form and not the stored number.
bool KR_MatrixCodeLight::Load(KR_IOF_Archive& archive, int version)
{
    archive->ReadUInt(cellSize.value);
    archive->ReadUInt(density.value);
    archive->ReadUInt(flickerCells.value);
    archive->ReadInt(glitches.value);
    archive->ReadInt(backgroundMode.value);
    archive->ReadInt(headMode.value);
    int colour = 0;
    archive->ReadInt(colour);
    trailColour.value = static_cast<unsigned long>(static_cast<unsigned int>(colour));
    archive->ReadInt(colour);
    headColour.value = static_cast<unsigned long>(static_cast<unsigned int>(colour));
    unsigned int stored = 0;
    archive->ReadUInt(stored);
    brightness.SetValue(stored);
    if (version > 1)
        ReadImageFileLink(archive, glyphImage);
    if (version > 2)
        archive->ReadInt(glyphsOverLayers.value);
    return KR_2D_Light::Load(archive, archive.ReadBaseBlockHeader());
}

// ---- grid and device resources

void KR_MatrixCodeLight::RebuildGrid()
{
    settings.density = static_cast<int>(std::clamp(density.value, 1u, 100u));
    // The cap of 2^30 keeps the unsigned parameter positive once it is an int.
    settings.flickerCount = static_cast<int>(std::min(flickerCells.value, 1u << 30));
    settings.glitch = glitches.value;
    settings.headMode = headMode.value;
    SetCellSize(cellSize.value);
}

// The order matters: the cursor is built on the newly created grid, and the batch is sized from
// the new cell count. A batch that already fits is kept, which spares its buffers when only other
// settings changed.
void KR_MatrixCodeLight::SetCellSize(unsigned int size)
{
    settings.cellSize = static_cast<int>(std::min(std::max(size, 1u), 1u << 30));
    const DesignFrame& design = GetDesignFrame();
    grid.Create(settings, design.designWidth, design.designHeight);
    cursor = MatrixGlyphCursor(grid);
    grid.MarkFlickerCells();
    if (batch.quadCount != grid.CellCount() || batch.chunks.empty())
        batch.Resize(grid.CellCount());
}

void KR_MatrixCodeLight::CreateDeviceResources()
{
    KR_2D_Light::CreateDeviceResources();
    QuadRect unit;
    unit.SetEdges(0, 0, 1, 1);
    SetViewRect(unit);
    // The glyph count has to be settled before RebuildGrid, which passes the settings on to the
    // grid.
    settings.glyphCount = 0; // a glyph picture without width has no glyphs
    TextureInfo glyphs;
    if (KR_DocResManager* document = CurrentDocument())
        glyphs = document->GetImageTexture(glyphImage.key).GetTextureInfo();
    // The division is a whole-number one: a strip 64 wide and 1024 high gives 16 + 2 = 18. The
    // width test also guards against dividing by zero.
    if (glyphs.width > 0 && glyphs.texture)
        settings.glyphCount = static_cast<int>(std::min(glyphs.height / glyphs.width + 2, 255u));
    RebuildGrid();
    batch.SetTexture(glyphs.texture.Get());
    BuildLuminanceTable();
}

void KR_MatrixCodeLight::BuildLuminanceTable()
{
    if (backgroundMode.value == PictureBackground) {
        // Assigning an empty vector gives the memory back, which clear() alone would not do.
        luminance = std::vector<float>();
        return;
    }
    if (backgroundMode.value != LuminanceBackground)
        return;
    // Emptied before anything can fail, so that a failed copy leaves no table of the previous
    // picture behind.
    luminance.clear();
    // The copy has a fixed size and four bytes per texel, so the loop below need not know the
    // picture's own size or format.
    SafeRelease<IDirect3DTexture9> copy(
        CopyTexture(pictureQuad.picture.texture.Get(), kLuminanceSide, kLuminanceSide, D3DFMT_X8R8G8B8));
    D3DLOCKED_RECT locked = {};
    if (!copy || FAILED(copy->LockRect(0, &locked, nullptr, D3DLOCK_READONLY)))
        return; // no table: every glyph has the full luminance
    luminance.resize(kLuminanceSide * kLuminanceSide);
    for (int y = 0; y < kLuminanceSide; ++y) {
        // Rows are found by the pitch, since a locked row may be longer than 4 * 256 bytes.
        const auto* row = static_cast<const unsigned char*>(locked.pBits) + static_cast<std::ptrdiff_t>(y) * locked.Pitch;
        for (int x = 0; x < kLuminanceSide; ++x) {
            const unsigned char* p = row + 4 * x; // blue, green, red, unused
            // The weights add up to 1, so the result stays within 0..1; pure green gives 0.587.
            luminance[static_cast<std::size_t>(y) * kLuminanceSide + x] =
                0.299f * p[2] / 255.0f + 0.587f * p[1] / 255.0f + 0.114f * p[0] / 255.0f;
        }
    }
    copy->UnlockRect(0);
}

void KR_MatrixCodeLight::ResetDeviceResources()
{
    KR_2D_Light::ResetDeviceResources();
    if (CurrentDevice) {
        CurrentDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        CurrentDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    }
}

// The table is taken from the new picture, and the streams start over on a fresh grid.
void KR_MatrixCodeLight::OnPictureChanged()
{
    KR_2D_Light::OnPictureChanged();
    BuildLuminanceTable();
    RebuildGrid();
}

void KR_MatrixCodeLight::SetPictureMode(int position)
{
    KR_2D_Light::SetPictureMode(position);
    RebuildGrid();
}

void KR_MatrixCodeLight::DrawTexturedQuad(TexturedScreenQuad& quad)
{
    KR_2D_Light::DrawTexturedQuad(quad);
    if (CurrentDevice)
        CurrentDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
}

bool KR_MatrixCodeLight::GetBounds(std::vector<FloatRect>& bounds)
{
    if (const RenderContext* context = CurrentRenderContext())
        bounds.push_back(FloatRect{0, 0, context->pictureWidth, context->pictureHeight});
    return true;
}

// ---- frame

void KR_MatrixCodeLight::Update(float t)
{
    time = t;
}

// Scales the cell to the table's 256 x 256 whatever the grid's size: row 30 of 60 reads table row
// 128.
float KR_MatrixCodeLight::LuminanceAt(int column, int row) const
{
    if (luminance.size() != static_cast<std::size_t>(kLuminanceSide * kLuminanceSide))
        return 1.0f;
    const int y = std::clamp(static_cast<int>(static_cast<float>(row) / grid.rows * kLuminanceSide), 0, 255);
    const int x = std::clamp(static_cast<int>(static_cast<float>(column) / grid.columns * kLuminanceSide), 0, 255);
    return luminance[static_cast<std::size_t>(y) * kLuminanceSide + x];
}

// The alpha carries the fading. With brightness 1, state 0 gives 0.5 * 255 = 127. On the luminance
// background the table's value replaces that half for states 0 and 1, while state 2 keeps the full
// brightness and takes the head colour.
D3DCOLOR KR_MatrixCodeLight::GlyphColour(const MatrixGlyph& glyph) const
{
    float a = brightness.cached;
    if (glyph.state == 0)
        a *= 0.5f;
    if (backgroundMode.value == LuminanceBackground && glyph.state < 2)
        a = LuminanceAt(glyph.column, glyph.row) * brightness.cached;
    const unsigned long colour = glyph.state == 2 ? headColour.value : trailColour.value;
    return ColourWithAlpha(colour, static_cast<int>(a * 255.0f));
}

void KR_MatrixCodeLight::UpdateGlyphs()
{
    camera.Update(time);
    // Also keeps n below from being zero.
    if (settings.glyphCount <= 0)
        return;
    cursor.Reset();
    const bool blank = cursor.shownBefore >= batch.quadCount;
    grid.AdvanceStreams(blank);
    grid.SpawnStreams();
    batch.Lock();
    const float size = static_cast<float>(grid.cellSize);
    const float h = size * 0.5f;
    const float n = static_cast<float>(settings.glyphCount);
    // Outlives each pass of the loop: quads left over after the last glyph repeat its corners with
    // alpha 0, and therefore stay invisible when blended.
    DX_V::PCT last[4] = {};
    MatrixGlyph glyph;
    for (int i = 0; i < batch.quadCount; ++i) {
        const std::size_t chunk = static_cast<std::size_t>(i / QuadBatch::kChunkQuads);
        DX_V::PCT* v = chunk < batch.chunks.size() ? batch.chunks[chunk]->mesh.lockedVertices : nullptr;
        // Skipped before the cursor moves, so no glyph is used up by a quad that cannot be
        // written.
        if (!v)
            continue;
        v += 4 * (i % QuadBatch::kChunkQuads);
        if (cursor.Next(glyph)) {
            // The cell's centre: with size 16, column 3 has x = 56 and its quad spans 48 to 64.
            const float x = glyph.column * size + h, y = glyph.row * size + h;
            const float g = static_cast<float>(glyph.glyph);
            const D3DCOLOR colour = GlyphColour(glyph);
            // Glyph numbers count from 1 in the strip: glyph 3 of 18 covers v from 2/18 to 3/18.
            last[0] = DX_V::PCT{x - h, y + h, 0, colour, 0, g / n};
            last[1] = DX_V::PCT{x - h, y - h, 0, colour, 0, (g - 1) / n};
            last[2] = DX_V::PCT{x + h, y + h, 0, colour, 1, g / n};
            last[3] = DX_V::PCT{x + h, y - h, 0, colour, 1, (g - 1) / n};
        } else {
            for (DX_V::PCT& corner : last)
                corner.color &= 0x00FFFFFF;
        }
        std::memcpy(v, last, sizeof(last));
    }
    batch.Unlock();
}

// Texture and vertex colour are multiplied in both colour and alpha, so GlyphColour's alpha fades
// the glyph picture. The picture's world matrix keeps the cells aligned with the picture.
void KR_MatrixCodeLight::DrawGlyphs()
{
    RenderContext* context = CurrentRenderContext();
    if (!CurrentDevice || !context || settings.glyphCount <= 0)
        return;
    IDirect3DDevice9* d = CurrentDevice;
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    d->SetTransform(D3DTS_VIEW, &context->view);
    d->SetTransform(D3DTS_PROJECTION, &context->projection);
    context->SetWorld(pictureQuad.world);
    batch.Draw();
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
}

void KR_MatrixCodeLight::RenderBackground()
{
    // Runs even when the glyphs are drawn later, because DrawBorders only submits what is written
    // here.
    UpdateGlyphs();
    if (backgroundMode.value == PictureBackground)
        KR_2D_Light::RenderBackground();
    else if (backgroundMode.value == LuminanceBackground && CurrentDevice)
        CurrentDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00000000, 1.0f, 0);
    if (glyphsOverLayers.value == 0)
        DrawGlyphs();
}

void KR_MatrixCodeLight::DrawBorders()
{
    // Drawn before the base's borders, so that the borders end up on top of the glyphs.
    if (glyphsOverLayers.value == 1)
        DrawGlyphs();
    KR_2D_Light::DrawBorders();
}
