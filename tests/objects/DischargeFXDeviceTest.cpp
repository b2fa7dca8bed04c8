// The glowing discharge on a real device: its bolt drawn through effect 97 with pictures 95 and 98 from the
// document, its glow over the picture, through a device reset; without its effect it leaves the picture alone;
// its steady frames allocate nothing.
#include "PinnedSwarmDeviceTest.h"
#include "support/AllocationCounter.h"
#include "support/DocumentFixtures.h"

#include "objects/KR_DischargeFX.h"
#include "scene/KR_FXObj.h"

#include <gtest/gtest.h>

#include <cstdint>

using objectstest::PinnedSwarmDeviceTest;

namespace
{
// Key of the discharge's second picture. The tests file one opaque white pixel under it, so the
// picture adds no pattern of its own to the colours compared.
const ResourceKey kGlowPicture(L"C:\\pictures\\glow.png", 1);

// Storing the effect and adding the bolt are separate steps, so that a test can leave the effect
// out while the pictures and the bolt stay the same.
class DischargeFXDevice : public PinnedSwarmDeviceTest
{
protected:
    // The compiled glow effect stored in the project under ("common_res.dll", 97).
    void StoreGlowEffect()
    {
        testsupport::StoreEffectFixture(*document, ResourceKey(L"common_res.dll", KR_DischargeFXConstructor::kEffectId),
                                        L"effects\\glow_sprites.fxo", KR_DischargeFXConstructor::kEffectId);
    }
    // A straight bolt of three sprites 2 pixels high along picture row 2, from x 2 to 14, white, glowing.
    KR_GlowingObj& AddBolt(KR_DischargeFXConstructor& discharge)
    {
        discharge.start.value = D3DXVECTOR3(2.0f, 2.0f, 0.0f);
        discharge.end.value = D3DXVECTOR3(14.0f, 2.0f, 0.0f);
        // Without jaggedness the sprites lie on the straight line in equal lengths, here 12 / 3 =
        // 4 pixels, so the pixels that the bolt covers are known beforehand.
        discharge.jaggedness.SetValue(0);
        discharge.spriteCount.value = 3;
        discharge.spriteSize.value = 2;
        discharge.colour.SetValue(0xFFFFFF);
        discharge.transparency.SetValue(0);
        discharge.secondPicture.key = kGlowPicture;
        // The cast is not checked at run time: it relies on a discharge creating a KR_GlowingObj.
        // All settings are made before this call, so the object starts out with them.
        auto* glow = static_cast<KR_GlowingObj*>(discharge.CreateObject());
        layers.emplace_back(glow);
        return *glow;
    }
};
}

TEST_F(DischargeFXDevice, TheBoltAndItsGlowShowThroughADeviceReset)
{
    testsupport::FilePicture(device(), *document, kGlowPicture, 1, 1, {0xFFFFFFFF});
    testsupport::FilePicture(device(), *document,
                             ResourceKey(L"common_res.dll", KR_DischargeFXConstructor::kGlowPictureId), 1, 1,
                             {0xFFFFFFFF});
    // A fully transparent pixel: sprites with this picture cover nothing, and what changes on the
    // bolt comes from the glow.
    testsupport::FilePicture(device(), *document,
                             ResourceKey(L"common_res.dll", KR_DischargeFXConstructor::kPlainPictureId), 1, 1,
                             {0x00000000});
    StoreGlowEffect();
    // Drawn before a bolt is added, so this image is the reference for the points that the bolt
    // must not touch.
    Frame();
    const testsupport::CpuImage background = Image();
    // Opaque sprites hide the picture, so both columns turn white. With clear sprites both columns
    // fit one added amount, 0x0099FF: it takes red 0xFF0000 to 0xFF99FF, and green 0x00FF00 to
    // 0x00FFFF, its green channel being full already.
    const struct {
        const char* name;
        int glowKind;
        std::uint32_t overRed, overGreen;   // on the bolt, over the picture's red and green columns
    } cases[] = {
        {"opaque sprites (picture 95)", 1, 0xFFFFFF, 0xFFFFFF},
        {"clear sprites (picture 98): the glow alone, added in orange", 0, 0xFF99FF, 0x00FFFF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Takes the previous case's bolt out of the scene; its opaque sprites would otherwise
        // still cover the pixels on which the second case measures the glow.
        layers.clear();
        KR_DischargeFXConstructor discharge;
        // The kind decides which sprite picture is loaded, so it is set before AddBolt creates the
        // object.
        discharge.glowKind.SetValue(c.glowKind);
        KR_GlowingObj& glow = AddBolt(discharge);
        ASSERT_NE(glow.glow->effect, nullptr) << "effect 97 from the project";
        EXPECT_EQ(glow.NeedsComposedPicture(), 1);
        // The first pass draws on the device as created, the second after a reset. The time moves
        // on from 0.05 to 0.1 and the expected pixels stay the same, as the bolt is straight.
        for (int pass = 0; pass < 2; ++pass) {
            if (pass == 1)
                ResetAll();
            glow.Update(0.05f + 0.05f * static_cast<float>(pass));
            Frame();
            const testsupport::CpuImage image = Image();
            EXPECT_PIXEL_NEAR(image, 24, 32, c.overRed, 10) << "pass " << pass;
            EXPECT_PIXEL_NEAR(image, 88, 32, c.overGreen, 10) << "pass " << pass;
            // One point above the bolt, two below it and one beyond each end: glow spilling past
            // the sprites would show here.
            for (const POINT& p : {POINT{24, 18}, POINT{24, 56}, POINT{88, 56}, POINT{8, 32}, POINT{120, 32}})
                EXPECT_PIXEL_NEAR(image, p.x, p.y, background.At(p.x, p.y), 8) << p.x << ", " << p.y;
        }
    }
}

TEST_F(DischargeFXDevice, WithoutItsEffectTheDischargeLeavesThePictureAlone)
{
    testsupport::FilePicture(device(), *document, kGlowPicture, 1, 1, {0xFFFFFFFF});
    testsupport::FilePicture(device(), *document,
                             ResourceKey(L"common_res.dll", KR_DischargeFXConstructor::kGlowPictureId), 1, 1,
                             {0xFFFFFFFF});
    Frame();
    const testsupport::CpuImage background = Image();
    KR_DischargeFXConstructor discharge;
    // The pictures are filed but the effect is not, so the missing effect alone accounts for the
    // null pointer and for the object not asking for the composed picture.
    KR_GlowingObj& glow = AddBolt(discharge);
    EXPECT_EQ(glow.glow->effect, nullptr);
    EXPECT_EQ(glow.NeedsComposedPicture(), 0);
    glow.Update(0.05f);
    Frame();
    const testsupport::CpuImage image = Image();
    // The first two points are those on which the bolt shows when the effect is present.
    for (const POINT& p : {POINT{24, 32}, POINT{88, 32}, POINT{64, 64}})
        EXPECT_PIXEL_NEAR(image, p.x, p.y, background.At(p.x, p.y), 8) << p.x << ", " << p.y;
}

TEST_F(DischargeFXDevice, SteadyFramesAllocateNothing)
{
    testsupport::FilePicture(device(), *document, kGlowPicture, 1, 1, {0xFFFFFFFF});
    testsupport::FilePicture(device(), *document,
                             ResourceKey(L"common_res.dll", KR_DischargeFXConstructor::kGlowPictureId), 1, 1,
                             {0xFFFFFFFF});
    StoreGlowEffect();
    KR_DischargeFXConstructor discharge;
    KR_GlowingObj& glow = AddBolt(discharge);
    auto& bolt = static_cast<KR_DischargeFXConstructor&>(*glow.glow);
    bolt.jaggedness.SetValue(60);
    // The object was made with 3 sprites and now has to grow to 12. The update and the frame below
    // run before the counting starts, so that this growth is not charged to the steady frames.
    bolt.spriteCount.SetValue(12);
    glow.Update(0.05f);
    Frame(0.05f);
    testsupport::ExpectSteadyFramesAllocateNothing(
        [&](int i) {
            // Goes on from the 0.05 used above: 0.1 for i = 0, then 0.05 more per frame. At the
            // default morph speed of 5 a frame moves the bolt on by 0.05 * 5 = 0.25, so a few
            // frames are enough to need a new bolt.
            const float now = 0.05f * static_cast<float>(2 + i);
            glow.Update(now);
            Frame(now);
        },
        0, 38);
}
