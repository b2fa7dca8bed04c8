/*
 * Draws one quad through each compiled effect fixture and compares pixels of the back buffer with
 * colours computed on the CPU. SetUp makes the four-colour texture once the base class has its
 * device, Load then fills effect_, and the test sets the parameters before RunTechnique clears the
 * target and draws. The pixels are read back only after the scene has ended. The effect and
 * texture belong to the fixture, which releases them before the base class tears down.
 */
#include "EffectTestSupport.h"
#include "support/DeviceFixture.h"
#include "support/TestPaths.h"

#include <d3dx9.h>

namespace {

using testsupport::DeviceTest;

const uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF;
// Four different colours, one to a quadrant, so that a flipped or swapped texture coordinate
// changes the sampled pixels.
const uint32_t kTexels[4] = {kRed, kGreen, kBlue, kWhite};
// Grey rather than black, so that the destination's share of a blend shows: at alpha 128/255 it
// adds about 32 to each channel.
const uint32_t kBackground = 0xFF404040;

class FixtureEffectTest : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        texture_ = fxtest::CreateQuadrantTexture(device(), kTexels);
        ASSERT_NE(texture_, nullptr);
    }
    void TearDown() override
    {
        // Null when the test stopped before an effect was made, so both pointers are tested.
        if (effect_)
            effect_->Release();
        if (texture_)
            texture_->Release();
        DeviceTest::TearDown();
    }

    void Load(const wchar_t* name)
    {
        std::vector<uint8_t> bytes = fxtest::ReadBytes(testsupport::FixturePath(std::wstring(L"effects\\") + name));
        ASSERT_FALSE(bytes.empty()) << "compiled fixture missing";
        std::string error;
        effect_ = fxtest::CreateEffect(device(), bytes, error);
        ASSERT_NE(effect_, nullptr) << error;
    }

    // Runs every pass of the technique around draw().
    template <typename Draw>
    void RunTechnique(D3DXHANDLE technique, Draw draw)
    {
        ASSERT_EQ(effect_->SetTechnique(technique), D3D_OK);
        ASSERT_EQ(device()->Clear(0, nullptr, D3DCLEAR_TARGET, kBackground, 1.0f, 0), D3D_OK);
        ASSERT_EQ(device()->BeginScene(), D3D_OK);
        UINT passes = 0;
        // With flags 0 D3DX saves the device state here and puts it back in End; the render state
        // check in the fixed-function test depends on this.
        ASSERT_EQ(effect_->Begin(&passes, 0), D3D_OK);
        // The expected colours assume a single blend over the background; a second pass would
        // blend the quad over itself.
        ASSERT_EQ(passes, 1u);
        for (UINT i = 0; i < passes; ++i) {
            ASSERT_EQ(effect_->BeginPass(i), D3D_OK);
            // The draw has to fall between BeginPass and EndPass, where the pass's states and
            // parameter values are in force on the device.
            draw();
            ASSERT_EQ(effect_->EndPass(), D3D_OK);
        }
        ASSERT_EQ(effect_->End(), D3D_OK);
        ASSERT_EQ(device()->EndScene(), D3D_OK);
    }

    IDirect3DTexture9* texture_ = nullptr;
    // Holds one effect: Load is called once in a test, and TearDown releases what it made.
    ID3DXEffect* effect_ = nullptr;
};

// The fixed-function fixture: texture times vertex colour, blended by the vertex alpha.
TEST_F(FixtureEffectTest, FixedFunctionQuadIsTexturedAndAlphaBlended)
{
    Load(L"textured_alpha.fxo");
    D3DXHANDLE technique = effect_->GetTechniqueByName("TexturedAlpha");
    ASSERT_NE(technique, nullptr);
    D3DXHANDLE texture = effect_->GetParameterByName(nullptr, "Texture0");
    ASSERT_NE(texture, nullptr);
    ASSERT_EQ(effect_->SetTexture(texture, texture_), D3D_OK);

    // The annotation is only compared as text; the picture that is drawn is texture_, set above.
    D3DXHANDLE resource = effect_->GetAnnotationByName(texture, "ResourceName");
    ASSERT_NE(resource, nullptr);
    LPCSTR name = nullptr;
    ASSERT_EQ(effect_->GetString(resource, &name), D3D_OK);
    EXPECT_STREQ(name, "picture.png");

    // The member order must match the vertex format set in the draw: position with rhw, diffuse
    // colour, then one coordinate pair.
    struct Vertex {
        float x, y, z, rhw;
        D3DCOLOR color;
        float u, v;
    };
    const D3DCOLOR diffuse = D3DCOLOR_ARGB(0x80, 0xFF, 0xFF, 0xFF);
    // Direct3D 9 puts pixel centres at whole coordinates, so the half-pixel shift makes the quad
    // cover pixels 0 to 127 exactly. Pixel 32 then samples u = 32.5 / 128, about 0.25, the centre
    // of the left texel.
    const Vertex quad[4] = {{-0.5f, -0.5f, 0.5f, 1.0f, diffuse, 0.0f, 0.0f},
                            {127.5f, -0.5f, 0.5f, 1.0f, diffuse, 1.0f, 0.0f},
                            {-0.5f, 127.5f, 0.5f, 1.0f, diffuse, 0.0f, 1.0f},
                            {127.5f, 127.5f, 0.5f, 1.0f, diffuse, 1.0f, 1.0f}};
    RunTechnique(technique, [&] {
        device()->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
        device()->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex));
    });

    testsupport::CpuImage image = testsupport::ReadBackBuffer(device());
    const float a = 128.0f / 255.0f;
    // The four points lie near the texel centres, away from the borders between colours, and the
    // tolerance of 3 leaves room for small differences between the device and the CPU sum.
    EXPECT_PIXEL_NEAR(image, 32, 32, fxtest::BlendOver(kRed, a, kBackground), 3);
    EXPECT_PIXEL_NEAR(image, 96, 32, fxtest::BlendOver(kGreen, a, kBackground), 3);
    EXPECT_PIXEL_NEAR(image, 32, 96, fxtest::BlendOver(kBlue, a, kBackground), 3);
    EXPECT_PIXEL_NEAR(image, 96, 96, fxtest::BlendOver(kWhite, a, kBackground), 3);

    // End restores what the pass changed.
    DWORD blend = TRUE;
    // FALSE is the device's default, while blend starts as TRUE, so a call that wrote nothing
    // would fail the comparison.
    device()->GetRenderState(D3DRS_ALPHABLENDENABLE, &blend);
    EXPECT_EQ(blend, static_cast<DWORD>(FALSE));
}

// The shader fixture: a matrix places the quad, the pixel shader multiplies the sampled texture by a colour and
// an intensity set by name, and the pass blends by the resulting alpha.
TEST_F(FixtureEffectTest, ShaderQuadIsPlacedTintedAndBlendedByItsParameters)
{
    Load(L"tinted_texture.fxo");
    D3DXHANDLE technique = effect_->GetTechniqueByName("Tinted");
    D3DXHANDLE transform = effect_->GetParameterByName(nullptr, "Transform");
    D3DXHANDLE color = effect_->GetParameterByName(nullptr, "Color");
    D3DXHANDLE intensity = effect_->GetParameterByName(nullptr, "Intensity");
    D3DXHANDLE texture = effect_->GetParameterByName(nullptr, "Texture0");
    ASSERT_TRUE(technique && transform && color && intensity && texture);
    EXPECT_EQ(effect_->GetParameterBySemantic(nullptr, "WORLDVIEWPROJECTION"), transform);

    // Left half of the target only: x' = 0.5 x - 0.5.
    D3DXMATRIX scale, move, matrix;
    D3DXMatrixScaling(&scale, 0.5f, 1.0f, 1.0f);
    D3DXMatrixTranslation(&move, -0.5f, 0.0f, 0.0f);
    // D3DX multiplies row vectors, so the scaling applies first: x = -1 stays at -1 and x = 1 goes
    // to 0. The other order would give 0.5 x - 0.25, and the quad would reach into the right half.
    D3DXMatrixMultiply(&matrix, &scale, &move);
    const D3DXVECTOR4 tint(1.0f, 0.5f, 0.25f, 0.5f);
    ASSERT_EQ(effect_->SetMatrix(transform, &matrix), D3D_OK);
    ASSERT_EQ(effect_->SetVector(color, &tint), D3D_OK);
    ASSERT_EQ(effect_->SetFloat(intensity, 0.8f), D3D_OK);
    ASSERT_EQ(effect_->SetTexture(texture, texture_), D3D_OK);

    struct Vertex {
        float x, y, z;
        float u, v;
    };
    // Clip space has y pointing up, so y = 1 goes with v = 0 to keep the texture upright.
    const Vertex quad[4] = {{-1.0f, 1.0f, 0.5f, 0.0f, 0.0f},
                            {1.0f, 1.0f, 0.5f, 1.0f, 0.0f},
                            {-1.0f, -1.0f, 0.5f, 0.0f, 1.0f},
                            {1.0f, -1.0f, 0.5f, 1.0f, 1.0f}};
    RunTechnique(technique, [&] {
        device()->SetFVF(D3DFVF_XYZ | D3DFVF_TEX1);
        device()->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex));
    });

    testsupport::CpuImage image = testsupport::ReadBackBuffer(device());
    // The factors are the tint's red, green and blue times the intensity 0.8; the tint's alpha 0.5
    // is used for the blend without the intensity. White becomes 204, 102, 51 and, half over 64,
    // ends as 134, 83, 58.
    auto expected = [&](uint32_t texel) {
        return fxtest::BlendOver(fxtest::Scale(texel, 0.8f, 0.4f, 0.2f, 1.0f), 0.5f, kBackground);
    };
    // The quad is half as wide as in the fixed-function test, so its texel centres fall at x = 16
    // and 48 instead of 32 and 96.
    EXPECT_PIXEL_NEAR(image, 16, 32, expected(kRed), 3);
    EXPECT_PIXEL_NEAR(image, 48, 32, expected(kGreen), 3);
    EXPECT_PIXEL_NEAR(image, 16, 96, expected(kBlue), 3);
    EXPECT_PIXEL_NEAR(image, 48, 96, expected(kWhite), 3);
    // Nothing is drawn here, so the cleared colour must come back exactly.
    EXPECT_PIXEL_NEAR(image, 96, 64, kBackground, 0);

    // Through a device reset the effect keeps its shaders and its parameters' values.
    ASSERT_EQ(effect_->OnLostDevice(), D3D_OK);
    // Device resources in the default pool must be let go before a reset, hence OnLostDevice
    // first. The texture is in the managed pool and lives through it.
    ASSERT_EQ(ResetDevice(), D3D_OK);
    HRESULT reset = effect_->OnResetDevice(); // Wine's answers E_NOTIMPL, having nothing to restore
    EXPECT_TRUE(reset == D3D_OK || reset == E_NOTIMPL) << std::hex << reset;
    // No parameter is set again, so the right pixels prove that the values survived. The vertex
    // format is device state, which a reset puts back to its default, so the draw sets it anew.
    RunTechnique(technique, [&] {
        device()->SetFVF(D3DFVF_XYZ | D3DFVF_TEX1);
        device()->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex));
    });
    image = testsupport::ReadBackBuffer(device());
    EXPECT_PIXEL_NEAR(image, 48, 96, expected(kWhite), 3);
    EXPECT_PIXEL_NEAR(image, 96, 64, kBackground, 0);
}

} // namespace
