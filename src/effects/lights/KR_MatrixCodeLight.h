#pragma once
// Columns of falling glyphs over the picture: a grid of square cells in which streams of glyphs are written, dim
// as they age, flicker and flash, drawn as one batch of textured quads from a vertical strip of glyph pictures with
// the fixed pipeline, behind the layers or over them; on black, glyphs can take the picture's luminance.
#include "archive/links/KR_ImageFileLink.h"
#include "effects/lights/MatrixGrid.h"
#include "params/ColorParams.h"
#include "params/MediaParamT.h"
#include "params/UINTSclaleTo.h"
#include "scene/KR_2D_Light.h"
#include "scene/QuadBatch.h"

#include <vector>

class KR_MatrixCodeLight : public KR_2D_Light {
public:
    enum Background { PictureBackground = 0, LuminanceBackground = 1 };

    explicit KR_MatrixCodeLight(MatrixGrid::RandomSource random = nullptr);

    // Tag "KR_MatrixCodeLight", version 3.
    void Save(KR_IOF_Archive& archive) override;
    // Version 1 has no glyph picture, 2 no glyphs-over-layers flag.
    bool Load(KR_IOF_Archive& archive, int version);

    void CreateDeviceResources() override;
    void ResetDeviceResources() override;
    void DrawBorders() override;
    void RenderBackground() override;
    void Update(float time) override;
    void SetPictureMode(int picturePosition) override;
    void DrawTexturedQuad(TexturedScreenQuad& quad) override;
    bool GetBounds(std::vector<FloatRect>& bounds) override;
    void OnPictureChanged() override;

    // The settings from the parameters, then the grid at the cell size (SetCellSize).
    void RebuildGrid();
    // The settings' cell size (1 for 0) and a fresh grid over the design picture with its cursor, the flicker cells
    // marked, and a batch of one quad per cell.
    void SetCellSize(unsigned int size);
    // One simulation step and the batch's quads for it.
    void UpdateGlyphs();
    // The luminance under a cell (1 without a table).
    float LuminanceAt(int column, int row) const;
    // The vertex colour of a glyph in a state.
    D3DCOLOR GlyphColour(const MatrixGlyph& glyph) const;

    MediaParamT<unsigned int> cellSize{16u};
    MediaParamT<unsigned int> density{20u};
    MediaParamT<unsigned int> flickerCells{50u};
    MediaParamT<int> glitches{0};
    MediaParamT<int> backgroundMode{0};
    MediaParamT<int> headMode{2};
    MediaParamT<int> glyphsOverLayers{0};
    SmartCOLORREF trailColour{0ul};
    SmartCOLORREF headColour{0ul};
    UINTSclaleTo<float> brightness{0u, -0.01f, 1.0f};
    KR_ImageFileLink glyphImage;

    MatrixSettings settings;
    MatrixGrid grid;
    MatrixGlyphCursor cursor{grid};
    QuadBatch batch;
    std::vector<float> luminance; // 256 x 256 in background mode 1
    float time = 0;

private:
    void BuildLuminanceTable();
    void DrawGlyphs();
};
