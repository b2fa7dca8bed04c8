// Effect-sprite runtime objects and the quad batch on a real device: sprites drawn through the description's
// effect only when it is set up, the glow target kept through a device reset, and chunks within 16-bit indices.
#include "SpriteSwarmDeviceFixture.h"

#include "support/TestPaths.h"

#include "render/PingPongTarget.h"
#include "scene/KR_FXObj.h"
#include "scene/KR_FXParticleSystemCtrl.h"
#include "scene/QuadBatch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

using scenetest::SpriteSwarmDeviceTest;

namespace
{
// One sprite at (4, 4), drawn through the tint effect with the sprite picture when the test lets it.
class TintedSprites : public KR_BaseFXCtrl
{
public:
    TintedSprites() = default;
    TintedSprites(const TintedSprites&) = default;
    void Save(KR_IOF_Archive&) override {}
    // The copy carries the texture, tint, draw flag and counters along. The runtime object works
    // on this copy, so a test reads and changes the copy and not its own description.
    KR_BaseSpriteProp* Clone() const override { return new TintedSprites(*this); }
    void SpawnSprite(SpriteParticle& sprite) override { sprite.position = D3DXVECTOR3(4, 4, 0); }
    // The effect was given to the description (the clone holds its own reference).
    void LoadEffect() override { ++effectLoads; }
    // Runs before the sprites are drawn. Returning false leaves them undrawn, which the test
    // switches through the draw member. The effect is used without a null check, so the caller may
    // come here only when there is one.
    bool SetupEffect(KR_ABRender&, ParticleGeomArray& geometry) override
    {
        ++setups;
        const RenderContext* context = CurrentRenderContext();
        D3DXMATRIX world;
        context->ComposeWorld(world, geometry.world);
        // Direct3D multiplies row vectors from the left, so the order is world, view, projection;
        // another order would misplace the sprites.
        const D3DXMATRIX transform = world * context->view * context->projection;
        effect->SetMatrix("Transform", &transform);
        effect->SetVector("Color", &tint);
        effect->SetTexture("Texture0", texture);
        effect->SetTechnique("Tinted");
        return draw;
    }

    // Borrowed from the document's image and not released here; the document has to outlive its
    // use.
    IDirect3DTexture9* texture = nullptr;
    D3DXVECTOR4 tint{1.0f, 1.0f, 1.0f, 1.0f};
    bool draw = true;
    int effectLoads = 0;
    int setups = 0;
};

class TestGlow : public KR_GlowEffectCtrl
{
public:
    TestGlow() = default;
    TestGlow(const TestGlow&) = default;
    void Save(KR_IOF_Archive&) override {}
    KR_BaseSpriteProp* Clone() const override { return new TestGlow(*this); }
    // Replaces the base class's update by a count, so the tests see how often the runtime object
    // asks for it.
    void UpdateGlow() override { ++glowUpdates; }
    int glowUpdates = 0;
};

class EffectSpriteTest : public SpriteSwarmDeviceTest
{
protected:
    void TearDown() override
    {
        // An effect belongs to the device it was made on, so this reference is dropped before the
        // base fixture is torn down.
        tintEffect.Release();
        SpriteSwarmDeviceTest::TearDown();
    }
    SafeRelease<ID3DXEffect> LoadEffect(const wchar_t* fixture)
    {
        // Binary mode matters: text mode on Windows would change line-end bytes and could stop
        // early inside the compiled effect.
        std::ifstream file(std::filesystem::path(testsupport::FixturePath(fixture)), std::ios::binary);
        // The extra parentheses around the first argument keep this from being parsed as a
        // function declaration.
        const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        SafeRelease<ID3DXEffect> made;
        // A missing file gives no bytes and the creation fails. That is recorded as a failure but
        // doesn't stop the test, and the caller gets a null effect.
        EXPECT_EQ(D3DXCreateEffect(device(), bytes.data(), static_cast<UINT>(bytes.size()), nullptr, nullptr, 0,
                                   nullptr, made.Out(), nullptr),
                  D3D_OK);
        return made;
    }
    ID3DXEffect* TintEffect()
    {
        // The fixture keeps the reference, so the raw pointer returned stays valid until TearDown
        // or the next call.
        tintEffect = LoadEffect(L"effects\\tinted_texture.fxo");
        return tintEffect.Get();
    }
    SafeRelease<ID3DXEffect> tintEffect;
};
}

TEST_F(EffectSpriteTest, SpritesAreDrawnThroughTheEffectOnlyWhenItIsSetUp)
{
    TintedSprites description;
    description.spriteSize.value = 4;
    description.transparency.SetValue(0);
    // Effect, texture and tint are set before CreateObject, because the runtime object gets them
    // through the clone made there.
    description.effect = SafeRelease<ID3DXEffect>::Share(TintEffect());
    description.texture = document->GetImageTexture(kSpritePicture).CurrentTexture();
    description.tint = D3DXVECTOR4(0.5f, 1.0f, 1.0f, 1.0f);
    auto* fx = static_cast<KR_FXObj*>(description.CreateObject());
    layers.emplace_back(fx);
    // The clone, not the description above; clearing draw on the description later on would have
    // no effect.
    auto& d = static_cast<TintedSprites&>(*fx->fx);
    EXPECT_EQ(d.effectLoads, 1);
    ASSERT_EQ(fx->sprites.size(), 1u);

    fx->Update(0.1f);
    Frame();
    testsupport::CpuImage image = Image();
    // Half of red 0xFF is about 0x80. The sprite's blue texel, checked next, keeps its value
    // because the tint leaves blue at 1.
    EXPECT_PIXEL_NEAR(image, 22, 40, 0x800000, 8) << "red texel tinted by half";
    EXPECT_PIXEL_NEAR(image, 42, 40, 0x0000FF, 8);

    d.draw = false;
    Frame();
    image = Image();
    EXPECT_PIXEL_NEAR(image, 22, 40, 0xFF0000, 8) << "the picture's red column";
    EXPECT_PIXEL_NEAR(image, 42, 40, 0x800000, 8) << "the picture's dark red column";
}

// An effect that could not be made is not set up: the layer draws nothing.
TEST_F(EffectSpriteTest, EffectSpritesWithoutTheirEffectAreNotSetUp)
{
    TintedSprites description;
    description.spriteSize.value = 4;
    description.texture = document->GetImageTexture(kSpritePicture).CurrentTexture();
    auto* fx = static_cast<KR_FXObj*>(description.CreateObject());
    layers.emplace_back(fx);
    ASSERT_EQ(fx->fx->effect, nullptr);
    EXPECT_EQ(fx->NeedsComposedPicture(), 0);

    fx->Update(0.1f);
    Frame();
    // The missing effect is noticed before SetupEffect is called, which would otherwise use a null
    // pointer.
    EXPECT_EQ(static_cast<TintedSprites&>(*fx->fx).setups, 0);
    EXPECT_PIXEL_NEAR(Image(), 22, 40, 0xFF0000, 8) << "the picture's red column";
}

TEST_F(EffectSpriteTest, GlowKeepsItsTargetThroughADeviceResetAndDrawsNothingWithoutEffect)
{
    TestGlow description;
    description.spriteSize.value = 4;
    description.spriteCount.value = 3;
    // Both links name the same picture, so the sprite and glow textures compared below have to be
    // the same one.
    description.picture.key = kSpritePicture;
    description.secondPicture.key = kSpritePicture;
    auto* glow = static_cast<KR_GlowingObj*>(description.CreateObject());
    layers.emplace_back(glow);
    ASSERT_NE(glow->glowTarget, nullptr);
    EXPECT_EQ(glow->glowTarget->width, 512);
    EXPECT_NE(glow->glowTarget->currentTexture, nullptr);
    // The target set is registered with the document under the object's key; that is how it takes
    // part in the document's release and reset below.
    EXPECT_EQ(document->targetSets.count(glow->targetKey), 1u);
    EXPECT_NE(glow->glow->spriteTexture, nullptr);
    EXPECT_EQ(glow->glow->spriteTexture, glow->glow->glowTexture);
    EXPECT_EQ(glow->NeedsComposedPicture(), 0) << "without its effect it cannot draw";

    glow->Update(0.1f);
    EXPECT_EQ(static_cast<TestGlow&>(*glow->glow).glowUpdates, 1);
    Frame();
    EXPECT_PIXEL_NEAR(Image(), 42, 40, 0x800000, 8) << "no effect: nothing drawn";

    // A Direct3D 9 device can't be reset while resources in its default pool are alive. Document
    // and light therefore release theirs first and make them again only after the reset has
    // succeeded.
    document->ReleaseDeviceResources();
    light->ReleaseDeviceResources();
    ASSERT_EQ(ResetDevice(), D3D_OK) << "the glow target is released with the document's";
    document->ResetDeviceResources();
    light->ResetDeviceResources();
    // The object still points to the same target set, whose texture has been made anew with its
    // width unchanged.
    EXPECT_NE(glow->glowTarget->currentTexture, nullptr);
    EXPECT_EQ(glow->glowTarget->width, 512);
    glow->Update(0.2f);
    Frame();
    EXPECT_PIXEL_NEAR(Image(), 22, 40, 0xFF0000, 8);
}

// A glow that can draw asks for the composed picture while it is visible. One without its effect or its glow
// target asks for nothing and draws nothing: the red picture shows as it would without the layer.
TEST_F(EffectSpriteTest, AGlowThatCannotDrawLeavesThePictureAsItIs)
{
    const ResourceKey red(L"C:\\pictures\\red.png", 3);
    testsupport::FilePicture(device(), *document, red, 1, 1, {0xFFFF0000});
    light->image.key = red;
    // The key alone was changed; this call makes the light take up the new picture.
    light->OnPictureChanged();
    struct Case {
        const char* name;
        bool effect, target;
        int needs;
    } cases[] = {
        {"no effect", false, true, 0},
        {"no glow target", true, false, 0},
        {"both", true, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestGlow description;
        description.spriteSize.value = 4;
        auto* glow = static_cast<KR_GlowingObj*>(description.CreateObject());
        // The glow of the case before is dropped, so that one layer at a time is drawn.
        layers.clear();
        layers.emplace_back(glow);
        // The effect goes to the runtime object's clone, since the description has already been
        // copied.
        if (c.effect)
            glow->glow->effect = LoadEffect(L"effects\\glow_sprites.fxo");
        if (!c.target)
            glow->glowTarget = nullptr;   // the document's, left to it
        EXPECT_EQ(glow->NeedsComposedPicture(), c.needs);
        EXPECT_FALSE(glow->NeedsFreshTarget(true));
        // A disabled layer asks for nothing, even in the case that has both effect and target.
        glow->SetEnabled(0);
        EXPECT_EQ(glow->NeedsComposedPicture(), 0);
        glow->SetEnabled(1);

        // The glow that can draw would change the picture, so the pixel check is left to the cases
        // that draw nothing.
        if (c.needs)
            continue;
        glow->Update(0.1f);
        Frame();
        // The fitted picture starts at column (128 - 96) / 2 = 16 and ends at 111, so the points
        // lie just inside two opposite corners and at the centre.
        const testsupport::CpuImage image = Image();
        // The 1 x 1 picture fitted: 96 x 96 in the middle of the 128 x 96 target.
        for (const POINT& p : {POINT{17, 1}, POINT{64, 48}, POINT{110, 94}})
            EXPECT_PIXEL_NEAR(image, p.x, p.y, 0xFF0000, 8) << p.x << ", " << p.y;
    }
}

// A sprite large enough to fill the glow target with its white glow picture; its own picture is clear. The glow
// lies over the picture in the glow colour at intensity x visibility, normally or added.
TEST_F(EffectSpriteTest, GlowBlendsOverThePictureAtIntensityTimesVisibility)
{
    const ResourceKey white(L"C:\\pictures\\glow.png", 1), clear(L"C:\\pictures\\clear.png", 2);
    testsupport::FilePicture(device(), *document, white, 1, 1, {0xFFFFFFFF});
    testsupport::FilePicture(device(), *document, clear, 1, 1, {0x00000000});
    SafeRelease<ID3DXEffect> effect = LoadEffect(L"effects\\glow_sprites.fxo");
    ASSERT_NE(effect, nullptr);
    TestGlow description;
    description.spriteSize.value = 10000;
    description.transparency.SetValue(0);
    description.picture.key = clear;
    description.secondPicture.key = white;
    // The colour has red in its lowest byte, unlike the expected pixels, which are written as red,
    // green, blue from the top.
    description.glowColour.value = 0x000000FF;   // red
    auto* glow = static_cast<KR_GlowingObj*>(description.CreateObject());
    layers.emplace_back(glow);
    glow->glow->effect = effect;   // the document has no effect under the empty link
    ASSERT_NE(glow->glow->timing.Current(), nullptr);
    glow->glow->timing.Current()->visibility = 0.5f;

    // With a factor of 0.5 the normal blend over dark red gives 0.5 x 255 + 0.5 x 128, about 0xBF,
    // and over green 0x808000. Added, the half red fills dark red up to 0xFF and leaves green at
    // its full value: 0x80FF00.
    struct Case {
        int blendMode;
        std::uint32_t overRed, overDarkRed, overGreen;
    } cases[] = {
        {0, 0xFF0000, 0xBF0000, 0x808000},
        {1, 0xFF0000, 0xFF0000, 0x80FF00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.blendMode);
        glow->glow->blendMode.value = c.blendMode;
        glow->Update(0.1f);
        Frame();
        const testsupport::CpuImage image = Image();
        EXPECT_PIXEL_NEAR(image, 16, 24, c.overRed, 8);
        EXPECT_PIXEL_NEAR(image, 48, 24, c.overDarkRed, 8);
        EXPECT_PIXEL_NEAR(image, 80, 24, c.overGreen, 8);
        // The tolerance is 0: a glow that spills past the picture's edge by the slightest amount
        // would fail here.
        EXPECT_PIXEL_NEAR(image, 64, 8, 0x000000, 0) << "nothing above the picture";
    }
}

TEST_F(EffectSpriteTest, QuadBatchChunksStayWithin16BitIndices)
{
    QuadBatch batch;
    // A batch has count / 16383 + 1 chunks, the last one holding the remainder, so an exact 16383
    // leaves an empty second chunk. The case of 2 comes last because the code below needs exactly
    // two quads, and it also shows that the batch shrinks.
    struct Case {
        int count;
        std::vector<int> quads;
    } cases[] = {{16383, {16383, 0}}, {16384, {16383, 1}}, {2, {2}}};
    IDirect3DTexture9* texture = document->GetImageTexture(kSpritePicture).CurrentTexture();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        batch.Resize(c.count);
        // Set after Resize, so that chunks just added get the texture as well.
        batch.SetTexture(texture);
        EXPECT_EQ(batch.quadCount, c.count);
        ASSERT_EQ(batch.chunks.size(), c.quads.size());
        for (std::size_t i = 0; i < c.quads.size(); ++i) {
            EXPECT_EQ(batch.chunks[i]->mesh.QuadCapacity(), c.quads[i]);
            EXPECT_EQ(batch.chunks[i]->texture, texture);
        }
    }
    // Fresh vertices: at the origin in colour 0, with the quad corners' texture coordinates.
    batch.Lock();
    const DX_V::PCT* fresh = batch.chunks[0]->mesh.lockedVertices;
    ASSERT_NE(fresh, nullptr);
    // The corners run bottom left, top left, bottom right, top right; the positions written below
    // have to follow the same order.
    const float corners[4][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 0}};
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(fresh[k].x, 0.0f);
        EXPECT_EQ(fresh[k].color, 0u);
        EXPECT_EQ(fresh[k].u, corners[k % 4][0]);
        EXPECT_EQ(fresh[k].v, corners[k % 4][1]);
    }
    // Refilled in place: the second quad over picture pixels (8..12, 0..4), white.
    DX_V::PCT* v = batch.chunks[0]->mesh.lockedVertices;
    const float place[4][2] = {{8, 4}, {8, 0}, {12, 4}, {12, 0}};
    for (int k = 0; k < 4; ++k) {
        // The offset of 4 skips the first quad, which stays at the origin without any area and so
        // draws nothing. The texture coordinates of the second are left as they were made.
        v[4 + k].x = place[k][0];
        v[4 + k].y = place[k][1];
        v[4 + k].color = 0xFFFFFFFF;
    }
    // The vertex buffer has to be unlocked before it is drawn from.
    batch.Unlock();

    // The scene is drawn first and the batch then goes over it in a scene of its own, without
    // clearing the target.
    Frame();
    ASSERT_EQ(device()->BeginScene(), D3D_OK);
    const RenderContext* rc = CurrentRenderContext();
    // The context's view and projection with an identity world make the vertex positions count in
    // picture pixels.
    device()->SetTransform(D3DTS_VIEW, &rc->view);
    device()->SetTransform(D3DTS_PROJECTION, &rc->projection);
    D3DXMATRIX world;
    D3DXMatrixIdentity(&world);
    device()->SetTransform(D3DTS_WORLD, &world);
    batch.Draw();
    device()->EndScene();
    const testsupport::CpuImage image = Image();
    // The quad lies over a column that is green in the picture, so the red top left and blue
    // bottom right texels can only come from the batch.
    EXPECT_PIXEL_NEAR(image, 70, 24, 0xFF0000, 8);
    EXPECT_PIXEL_NEAR(image, 90, 40, 0x0000FF, 8);
}
