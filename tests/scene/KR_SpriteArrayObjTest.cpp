// The runtime sprite swarm on a real device: sprites drawn where they are with the picture's texels, counts
// followed at once and kept within one quad buffer, strips and static sprites, and frames that allocate nothing.
#include "support/AllocationCounter.h"
#include "SpriteSwarmDeviceFixture.h"

#include "scene/KR_ParticleSystemCtrl.h"
#include "scene/KR_SpriteArrayObj.h"

#include <gtest/gtest.h>

#include <vector>

using scenetest::SpriteSwarmDeviceTest;

namespace
{
// These tests build sprite swarms from a description whose sprites spawn at known places and never
// move, so each picture pixel, vertex or count can be worked out by hand. Most follow one path:
// set properties on the swarm's own description, call Update to move sprites and fill vertices,
// call Frame to draw, then read the image back. Update has to come before Frame for changed
// vertices to show, and its times run forward within a test because animation depends on elapsed
// time. The remaining checks read the swarm's sprites, vertices, bounds or export text directly.
constexpr std::uint32_t kRed = 0xFF0000, kBlue = 0x0000FF;

// Sprites spawned in turn at the places of a list (then at the origin); they stay where they are.
class PlacedSprites : public KR_ParticleSystemCtrl
{
public:
    PlacedSprites() = default;
    PlacedSprites(const PlacedSprites&) = default;
    void Save(KR_IOF_Archive&) override {}
    // The copy takes the places and both counters along and then counts on its own. Tests must
    // therefore read the counters of the swarm's description, not those of the one they filled in.
    KR_BaseSpriteProp* Clone() const override { return new PlacedSprites(*this); }
    void SpawnSprite(SpriteParticle& sprite) override
    {
        sprite.position = spawned < places.size() ? places[spawned] : D3DXVECTOR3(0, 0, 0);
        sprite.heading.x = static_cast<float>(spawned);   // tells the sprites apart
        ++spawned;
    }
    // Leaves the position alone and only counts the call, which lets a test check how many sprites
    // were moved over a run of updates.
    void MoveSprite(SpriteParticle& sprite) override { ++moves; }

    std::vector<D3DXVECTOR3> places;
    std::size_t spawned = 0;
    int moves = 0;
};

class SpriteArrayTest : public SpriteSwarmDeviceTest
{
protected:
    // A swarm of sprites 4 picture pixels wide at (4, 4) and (12, 4), in the sprite picture.
    KR_SpriteArrayObj& AddSwarm(unsigned int count = 2, unsigned int transparency = 0)
    {
        PlacedSprites description;
        // Only the first count places are used at the start; the rest serve sprites added later,
        // and a sixth sprite onwards lands at the origin.
        description.places = {{4, 4, 0}, {12, 4, 0}, {8, 2, 0}, {8, 6, 0}, {2, 2, 0}};
        description.spriteSize.value = 4;
        description.spriteCount.value = count;
        description.transparency.SetValue(transparency);
        description.picture.key = kSpritePicture;
        auto* swarm = static_cast<KR_SpriteArrayObj*>(description.CreateObject());
        layers.emplace_back(swarm);
        return *swarm;
    }
    // The cast holds because swarms here are created from a PlacedSprites, whose Clone keeps the
    // derived type.
    static PlacedSprites& Description(KR_SpriteArrayObj& swarm) { return static_cast<PlacedSprites&>(*swarm.sprite); }
};
}

TEST_F(SpriteArrayTest, SpritesShowTheirPictureWhereTheyAreMirroredAsSet)
{
    KR_SpriteArrayObj& swarm = AddSwarm();
    ASSERT_EQ(swarm.sprites.size(), 2u);
    struct Case {
        int horizontalMirror;
        unsigned int count;
        std::uint32_t firstLeft, firstRight, secondLeft, secondRight;
    } cases[] = {
        {0, 2, kRed, kBlue, kRed, kBlue},
        {1, 2, kBlue, kRed, kBlue, kRed},
        // One sprite left: the second place shows the background's green and grey columns again.
        {0, 1, kRed, kBlue, 0x00FF00, 0x808080},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.horizontalMirror << " " << c.count);
        // The mirror is written straight to the value, so it shows only after the Update below,
        // while the count goes through SetValue, which resizes the swarm at once.
        swarm.sprite->horizontalMirror.value = c.horizontalMirror;
        swarm.sprite->spriteCount.SetValue(c.count);
        swarm.Update(0.1f);
        Frame();
        const testsupport::CpuImage image = Image();
        // Sprite (2..6, 2..6) of the picture is screen (16..48, 32..64); the second is 64 pixels to the right.
        EXPECT_PIXEL_NEAR(image, 22, 40, c.firstLeft, 8);
        // Screen x is 8 times picture x, and screen y is 8 times picture y plus 16. Pixel (42, 56)
        // is thus picture (5.25, 5), in the right half of the sprite spanning 2 to 6.
        EXPECT_PIXEL_NEAR(image, 42, 56, c.firstRight, 8);
        EXPECT_PIXEL_NEAR(image, 86, 40, c.secondLeft, 8);
        EXPECT_PIXEL_NEAR(image, 106, 56, c.secondRight, 8);
        EXPECT_PIXEL_NEAR(image, 10, 40, 0xFF0000, 8) << "the picture's red column beside the first sprite";
    }
}

TEST_F(SpriteArrayTest, TransparentAndAdditiveSpritesBlendOverThePicture)
{
    KR_SpriteArrayObj& swarm = AddSwarm(1, 50);   // alpha byte 127
    swarm.Update(0.1f);
    Frame();
    testsupport::CpuImage image = Image();
    // Over the picture's red and dark-red columns (x 0..4 and 4..8 of the top row).
    EXPECT_PIXEL_NEAR(image, 22, 40, 0xFF0000, 8);
    // Half of the dark red 0x80 stays as 0x40, and blue 255 at alpha 127 adds 0x7F.
    EXPECT_PIXEL_NEAR(image, 42, 40, 0x40007F, 8);

    // No Update follows, so the blend mode has to be picked up when drawing. Additive blending
    // keeps the full 0x80 of red and adds the same 0x7F of blue.
    swarm.sprite->blendMode.value = 1;
    Frame();
    image = Image();
    EXPECT_PIXEL_NEAR(image, 42, 40, 0x80007F, 8) << "added to the dark red";
}

TEST_F(SpriteArrayTest, CountChangesKeepTheFirstSpritesAndStayWithinOneBuffer)
{
    KR_SpriteArrayObj& swarm = AddSwarm(3);
    PlacedSprites& d = Description(swarm);
    EXPECT_EQ(swarm.QuadCapacity(), 3);
    // Growing from 3 to 5 spawns just two sprites. The heading tags 0 to 4 below would differ if
    // the first three had been spawned again or reordered.
    d.spriteCount.SetValue(5);
    ASSERT_EQ(swarm.sprites.size(), 5u);
    EXPECT_EQ(swarm.QuadCapacity(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(swarm.sprites[i].heading.x, static_cast<float>(i)) << "sprite " << i;
    d.spriteCount.SetValue(2);
    ASSERT_EQ(swarm.sprites.size(), 2u);
    EXPECT_EQ(swarm.sprites[1].heading.x, 1.0f);
    // Shrinking to 2 spawns nothing, so the total is still the 3 original sprites plus the 2
    // added.
    EXPECT_EQ(d.spawned, 5u);

    // Far more than one buffer can hold: the sprite list must be clamped together with the quads,
    // since a mismatch between them would leave the vertices unfilled.
    d.spriteCount.SetValue(100000);
    EXPECT_EQ(swarm.sprites.size(), static_cast<std::size_t>(kMaxQuadsPerBuffer));
    EXPECT_EQ(swarm.QuadCapacity(), kMaxQuadsPerBuffer);
    swarm.Update(0.1f);
    EXPECT_FALSE(swarm.verticesStale) << "the clamped swarm still fills its quads";
    Frame();

    // An empty swarm gives up its vertex buffer, and the Update and Frame after it must cope with
    // having none.
    d.spriteCount.SetValue(0);
    EXPECT_TRUE(swarm.sprites.empty());
    EXPECT_EQ(swarm.vertexBuffer, nullptr);
    swarm.Update(0.2f);
    Frame();
    EXPECT_PIXEL_NEAR(Image(), 22, 40, kRed, 8);
    EXPECT_PIXEL_NEAR(Image(), 42, 40, 0x800000, 8) << "nothing drawn over the dark red";
}

TEST_F(SpriteArrayTest, StripsStepOnTheViewClockAndWrap)
{
    PlacedSprites description;
    description.spriteSize.value = 4;
    description.picture.key = kSpritePicture;
    description.stripFlag = 1;
    description.frameCount = 4;
    description.stripFrameRate = 8.0f;   // a frame every 0.125 s; the view clock runs at speed 50 = real time
    std::unique_ptr<KR_ABObj> object(description.CreateObject());
    auto& swarm = static_cast<KR_SpriteArrayObj&>(*object);
    const float expectedLeft[] = {0.0f, 0.25f, 0.5f, 0.75f, 0.0f, 0.0f};
    // The first five times lie 0.13 s apart, just over the 0.125 s a frame lasts, so each update
    // after the first steps once and the fifth wraps to frame 0. The last comes only 0.08 s later
    // and must not step. The wait counts from the last step: taking 0.7 * 8 = 5.6 as an absolute
    // frame number would give frame 1 instead.
    const float times[] = {0.1f, 0.23f, 0.36f, 0.49f, 0.62f, 0.7f};
    for (int i = 0; i < 6; ++i) {
        swarm.Update(times[i]);
        DX_V::PCT* v = swarm.LockVertices();
        ASSERT_NE(v, nullptr);
        EXPECT_FLOAT_EQ(v[0].u, expectedLeft[i]) << "update " << i;
        // Vertex 0 carries the left edge and vertex 2 the right; with 4 frames in the strip, each
        // spans 0.25 of the texture.
        EXPECT_FLOAT_EQ(v[2].u, expectedLeft[i] + 0.25f) << "update " << i;
        swarm.UnlockVertices();
    }
    EXPECT_FLOAT_EQ(swarm.sprites[0].halfWidth * 4.0f, swarm.sprites[0].halfHeight) << "one frame's aspect";
}

// Picture kind 2 is an animated image: its frames come from the document's frame records and change after each
// frame's delay on the sprites' frame clock.
TEST_F(SpriteArrayTest, AnimatedImageShowsItsFramesForTheirDelays)
{
    const ResourceKey animated(L"C:\\pictures\\blink.gif", 8);
    testsupport::FilePicture(device(), *document, animated, 2, 2,
                             {testsupport::Texels(0xFFFFFF00u, 2, 2), testsupport::Texels(0xFF00FFFFu, 2, 2)},
                             testsupport::Filed::AsFrames, {0.1f, 0.3f});

    PlacedSprites description;
    description.places = {{4, 4, 0}};
    description.spriteSize.value = 4;
    description.picture.key = animated;
    // The frame records filed above are used only for this kind of picture source; the two loaded
    // textures are checked before any timing.
    description.pictureSource = KR_BaseSpriteProp::kAnimatedImage;
    auto* swarm = static_cast<KR_SpriteArrayObj*>(description.CreateObject());
    layers.emplace_back(swarm);
    ASSERT_EQ(swarm->frames.textures.size(), 2u);

    struct Case {
        float time;
        std::uint32_t shown;
    } cases[] = {
        {0.05f, 0xFFFF00},   // frame 0 for 0.1 s
        {0.1f, 0xFFFF00},
        {0.2f, 0x00FFFF},    // past its delay: frame 1 for 0.3 s
        {0.4f, 0x00FFFF},
        {0.55f, 0xFFFF00},   // and round again
    };
    for (const Case& c : cases) {
        swarm->Update(c.time);
        Frame(c.time);
        EXPECT_PIXEL_NEAR(Image(), 32, 48, c.shown, 8) << "at " << c.time << " s";
    }
}

TEST_F(SpriteArrayTest, StaticSpritesAreBuiltOnceAndMismatchedMeshesAreLeftAlone)
{
    KR_SpriteArrayObj& swarm = AddSwarm(1);
    // Set before the first Update, so that this one call builds the vertices that later updates
    // must keep.
    swarm.sprite->staticSprites.value = 1;
    swarm.Update(0.1f);
    Frame();
    EXPECT_PIXEL_NEAR(Image(), 22, 40, kRed, 8);
    EXPECT_PIXEL_NEAR(Image(), 42, 40, kBlue, 8);

    // Were the quad rebuilt, the sprite would move away and pixel (42, 40) would show the
    // background's dark red instead of blue.
    swarm.sprites[0].position.x = 12.0f;
    swarm.Update(0.2f);
    Frame();
    EXPECT_PIXEL_NEAR(Image(), 42, 40, kBlue, 8) << "a still picture does not rebuild static sprites";

    swarm.sprite->staticSprites.value = 0;
    // Removing the sprite directly, not through the count, leaves the buffer at one quad. With
    // static sprites off, only the difference in size keeps Update from rewriting the vertices.
    swarm.sprites.pop_back();   // mesh of one quad, no sprite
    swarm.Update(0.3f);
    Frame();
    EXPECT_PIXEL_NEAR(Image(), 42, 40, kBlue, 8) << "the mismatched mesh keeps its vertices";
}

TEST_F(SpriteArrayTest, DrawsThroughADeviceResetAndAllocatesNothingPerFrame)
{
    // The first update and frame run before the measured ones, so one-time setup is not counted as
    // a per-frame allocation.
    KR_SpriteArrayObj& swarm = AddSwarm(2);
    swarm.Update(0.05f);
    Frame(0.05f);
    testsupport::ExpectSteadyFramesAllocateNothing(
        [&](int i) {
            swarm.Update(0.1f + 0.05f * static_cast<float>(i));
            Frame(0.1f + 0.05f * static_cast<float>(i));
        },
        0, 10);
    // Two sprites moved once per update: one update before the measured frames and ten within
    // them, 2 * 11 = 22.
    EXPECT_EQ(Description(swarm).moves, 22);

    // Direct3D refuses a reset while default-pool objects are alive, so the document and the light
    // let go of theirs first. The swarm is not told to release anything, which makes the
    // successful reset a check on its own buffer.
    document->ReleaseDeviceResources();
    light->ReleaseDeviceResources();
    ASSERT_EQ(ResetDevice(), D3D_OK) << "the swarm holds no default-pool object";
    document->ResetDeviceResources();
    light->ResetDeviceResources();
    swarm.Update(0.7f);
    Frame(0.7f);
    EXPECT_PIXEL_NEAR(Image(), 86, 40, kRed, 8);
    EXPECT_PIXEL_NEAR(Image(), 106, 56, kBlue, 8);
}

TEST_F(SpriteArrayTest, BoundsAndFrameExport)
{
    KR_SpriteArrayObj& swarm = AddSwarm(2);
    std::vector<FloatRect> bounds;
    swarm.GetBounds(bounds);
    ASSERT_EQ(bounds.size(), 2u);
    // Bounds give the top left corner, not the centre: the second sprite is centred at (12, 4) and
    // 4 wide, so it starts at 12 - 2 = 10 and 4 - 2 = 2.
    EXPECT_FLOAT_EQ(bounds[1].x, 10.0f);
    EXPECT_FLOAT_EQ(bounds[1].y, 2.0f);
    EXPECT_FLOAT_EQ(bounds[1].w, 4.0f);
    EXPECT_FLOAT_EQ(bounds[1].h, 4.0f);

    // With an identity view the exported transform is simply 1,0,0 and 0,1,0.
    D3DXMatrixIdentity(&context.view);
    FrameTextExport text;
    swarm.ExportFrame(text, false);
    EXPECT_EQ(text.output, "[ [0,1,");
    EXPECT_EQ(text.run, "[ [ {x:2,y:2,cx:4,cy:4,tr:[1,0,0,0,1,0],a:1},{x:10,y:2,cx:4,cy:4,tr:[1,0,0,0,1,0],a:1}, ],");
    swarm.ExportFrame(text, false);   // counted only
    EXPECT_EQ(text.output, "[ [0,1,");
    // The true flag ends the export: the open frame list is completed with 3, after three calls,
    // and the brackets of both texts are closed.
    swarm.ExportFrame(text, true);
    EXPECT_EQ(text.output, "[ [0,1,3] ]");
    EXPECT_EQ(text.run.substr(text.run.size() - 4), "], ]");
}
