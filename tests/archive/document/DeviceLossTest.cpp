#include "DocStoreTestSupport.h"

#include "render/PingPongTarget.h"

#include <gtest/gtest.h>

using docstoretest::AbsentModule;
using docstoretest::Bytes;
using docstoretest::CountingLosable;
using docstoretest::DocumentTest;
using docstoretest::EffectBytes;
using docstoretest::EffectId;

namespace {

constexpr std::uint32_t Background = 0x202020;

struct Vertex {
    float x, y, z;
    float u, v;
};

// A live document as a playing slide holds it: a compiled effect stored in the project, a picture, a GUID target
// set and an object with a render target of its own, all made through the current document.
class DeviceLossTest : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        StoredResource record(EffectId, AbsentModule);
        const Bytes bytes = EffectBytes();
        record.SetData(bytes.data(), static_cast<int>(bytes.size()));
        document->storedResources[EffectKey] = {record};

        effect = document->GetEffect(EffectKey);
        ASSERT_NE(effect, nullptr);
        picture = document->GetImageTexture(ResourceKey(L"", 5)).textures[0].Get();
        ASSERT_NE(picture, nullptr);
        targets = document->GetTargetSurface(GuidResourceKey(GUID{0x5E7, 0, 0, {7}}));
        ASSERT_NE(targets->textures[0], nullptr);
        losable = std::make_unique<CountingLosable>(32);
        // A slide start makes the registered objects' resources.
        document->ResetDeviceResources();
        ASSERT_NE(losable->target, nullptr);
    }
    void TearDown() override
    {
        effect.Release();
        losable.reset();
        DocumentTest::TearDown();
    }

    // The device's state as the unit's loop sees it: a loss injected here stands for the one the system reports.
    HRESULT CooperativeLevel()
    {
        if (injectLoss) {
            injectLoss = false;
            return D3DERR_DEVICENOTRESET;
        }
        return device()->TestCooperativeLevel();
    }

    // One pass of the unit: a device that can be reset is reset, its document's objects released before and
    // restored after; then the frame is drawn. False when the device could not be reset.
    bool Pass()
    {
        const HRESULT level = CooperativeLevel();
        if (level == D3DERR_DEVICELOST)
            return false;
        if (level == D3DERR_DEVICENOTRESET) {
            document->ReleaseDeviceResources();
            if (FAILED(ResetDevice()))
                return false;
            document->ResetDeviceResources();
        }
        Draw();
        return true;
    }

    // The picture through the effect over the left half of the back buffer, and the two render targets cleared.
    void Draw()
    {
        IDirect3DSurface9* back = nullptr;
        device()->GetRenderTarget(0, &back);
        ClearTexture(losable->target, 0xFF0000FF);
        ClearTexture(targets->textures[1].Get(), 0xFFFF0000);
        device()->SetRenderTarget(0, back);
        back->Release();

        device()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000 | Background, 1.0f, 0);
        D3DXMATRIX scale, move, matrix;
        D3DXMatrixScaling(&scale, 0.5f, 1.0f, 1.0f);
        D3DXMatrixTranslation(&move, -0.5f, 0.0f, 0.0f);
        D3DXMatrixMultiply(&matrix, &scale, &move);
        const D3DXVECTOR4 tint(1.0f, 1.0f, 1.0f, 1.0f);
        effect->SetMatrix("Transform", &matrix);
        effect->SetVector("Color", &tint);
        effect->SetFloat("Intensity", 0.5f);
        effect->SetTexture("Texture0", picture);
        effect->SetTechnique("Tinted");
        const Vertex quad[4] = {{-1.0f, 1.0f, 0.5f, 0.0f, 0.0f},
                                {1.0f, 1.0f, 0.5f, 1.0f, 0.0f},
                                {-1.0f, -1.0f, 0.5f, 0.0f, 1.0f},
                                {1.0f, -1.0f, 0.5f, 1.0f, 1.0f}};
        ASSERT_EQ(device()->BeginScene(), D3D_OK);
        UINT passes = 0;
        effect->Begin(&passes, 0);
        for (UINT i = 0; i < passes; ++i) {
            effect->BeginPass(i);
            device()->SetFVF(D3DFVF_XYZ | D3DFVF_TEX1);
            device()->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex));
            effect->EndPass();
        }
        effect->End();
        device()->EndScene();
    }

    void ClearTexture(IDirect3DTexture9* texture, D3DCOLOR colour)
    {
        IDirect3DSurface9* surface = nullptr;
        if (!texture || FAILED(texture->GetSurfaceLevel(0, &surface)))
            return;
        device()->SetRenderTarget(0, surface);
        device()->Clear(0, nullptr, D3DCLEAR_TARGET, colour, 1.0f, 0);
        surface->Release();
    }

    // What the frame shows: the green picture at half intensity on the left, the background on the right, and
    // both render targets in their colours.
    void ExpectFrame()
    {
        const testsupport::CpuImage image = testsupport::ReadBackBuffer(device());
        ASSERT_FALSE(image.Empty());
        EXPECT_PIXEL_NEAR(image, 32, 64, 0x008000, 4);
        EXPECT_PIXEL_NEAR(image, 96, 64, Background, 1);
        const testsupport::CpuImage own = testsupport::ReadTexture(device(), losable->target);
        ASSERT_FALSE(own.Empty());
        EXPECT_PIXEL_NEAR(own, 16, 16, 0x0000FF, 0);
        const testsupport::CpuImage set = testsupport::ReadTexture(device(), targets->textures[1].Get());
        ASSERT_FALSE(set.Empty());
        EXPECT_PIXEL_NEAR(set, 256, 256, 0xFF0000, 0);
    }

    const ResourceKey EffectKey{AbsentModule, EffectId};
    SafeRelease<ID3DXEffect> effect;
    IDirect3DTexture9* picture = nullptr;
    PingPongTarget* targets = nullptr;
    std::unique_ptr<CountingLosable> losable;
    bool injectLoss = false;
};

} // namespace

TEST_F(DeviceLossTest, ALiveDocumentSurvivesAnInjectedLossAndResetAndDrawsAgain)
{
    ASSERT_TRUE(Pass());
    ExpectFrame();

    // With the document's default-pool objects alive the device cannot be reset: the document must let go first.
    ASSERT_TRUE(FAILED(ResetDevice()));
    EXPECT_EQ(device()->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    ASSERT_TRUE(Pass()) << "the failed reset leaves a device that the unit's pass resets";
    ExpectFrame();

    for (int loss = 0; loss < 2; ++loss) {
        SCOPED_TRACE(loss);
        injectLoss = true;
        ASSERT_TRUE(Pass());
        ExpectFrame();
    }
    // The same effect object served throughout, told of every loss; the objects came back each time.
    SafeRelease<ID3DXEffect> again = document->GetEffect(EffectKey);
    EXPECT_EQ(again, effect);
    again.Release();
    EXPECT_EQ(losable->losses, 3);
    EXPECT_EQ(losable->resets, 4);
    EXPECT_EQ(targets->width, 512);
}

TEST_F(DeviceLossTest, ReleaseAndRestoreTwiceStillReset)
{
    ASSERT_TRUE(Pass());
    document->ReleaseDeviceResources();
    document->ReleaseDeviceResources();
    EXPECT_EQ(losable->target, nullptr);
    EXPECT_EQ(targets->currentTexture, nullptr);
    ASSERT_EQ(ResetDevice(), D3D_OK);
    document->ResetDeviceResources();
    document->ResetDeviceResources();
    ASSERT_TRUE(Pass());
    ExpectFrame();

    injectLoss = true;
    ASSERT_TRUE(Pass());
    ExpectFrame();

    // A document that dies lets go of its default-pool objects too, also those of objects that outlive it.
    SetCurrentDocument(nullptr);
    document.reset();
    targets = nullptr;
    EXPECT_EQ(losable->target, nullptr);
    EXPECT_EQ(losable->RegisteredStore(), nullptr);
    EXPECT_EQ(ResetDevice(), D3D_OK);
}
