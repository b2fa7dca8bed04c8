// Every sprite layer on the sprite chain at the largest count a record keeps with a huge size (a damaged project)
// draws within its fill budget on the real device: the pixels its drawing writes, counted by the device with an
// occlusion query, are those of the budget's sprites, however many the record holds; below the budget every sprite
// draws.
#include "SpriteSwarmDeviceFixture.h"

#include "effects/generator/KR_ExplosionConstructor.h"
#include "objects/KR_DischargeFX.h"
#include "objects/KR_FishSwarms.h"
#include "objects/KR_FlowSwarms.h"
#include "objects/KR_PulseSwarms.h"
#include "objects/KR_StaticSwarms.h"
#include "render/FillBudget.h"
#include "render/SpriteArray.h"
#include "scene/KR_BaseSpriteProp.h"
#include "scene/ParticleGeomArray.h"
#include "text/KR_StaticTextConstructor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

namespace {

constexpr unsigned int kMostSprites = kMaxQuadsPerBuffer; // the largest count a record keeps
constexpr unsigned int kHugeSize = 8355711;
constexpr unsigned int kBudgetSprites = static_cast<unsigned int>(FillBudget::kFrames);
constexpr DWORD kTargetPixels = 128 * 96;

const KR_HLSLEffectFile kTextEffect{ResourceKey(L"C:\\effects\\text_constructors.fxo", 31)};
const KR_HLSLEffectFile kExplosionEffect{ResourceKey(L"C:\\effects\\generator_explosion.fxo", 32)};

class SpriteFillDevice : public scenetest::SpriteSwarmDeviceTest {
protected:
    void SetUp() override
    {
        SpriteSwarmDeviceTest::SetUp();
        if (HasFatalFailure())
            return;
        StoreEffect(kTextEffect, L"effects\\text_constructors.fxo");
        StoreEffect(kExplosionEffect, L"effects\\generator_explosion.fxo");
    }

    // The description's runtime object with the count, alone in the slide, stepped twice (its sprites placed and
    // moved as in any frame); the random draws start alike for every count.
    void Play(KR_BaseSpriteProp& description, unsigned int count)
    {
        layers.clear();
        description.spriteCount.value = count;
        std::srand(1);
        layers.emplace_back(description.CreateObject());
        layers.back()->Update(0.05f);
        layers.back()->Update(0.1f);
    }
};

// A class on the sprite chain: its description as made, its effect where it draws through one; the test gives it
// the sprite picture (the text sprites draw their plain one), the size and no transparency.
struct LayerCase {
    const char* name;
    std::function<KR_BaseSpriteProp*()> make;
    unsigned int size = kHugeSize;
};

template <class T>
std::function<KR_BaseSpriteProp*()> Plain()
{
    return [] { return new T(); };
}

template <class T>
std::function<KR_BaseSpriteProp*()> Text()
{
    return [] {
        auto* text = new T();
        text->effectLink = kTextEffect;
        text->width.value = kHugeSize;
        text->height.value = kHugeSize;
        return text;
    };
}

} // namespace

TEST_F(SpriteFillDevice, EveryLayerClassDrawsItsBudgetOfHugeSpritesHoweverManyItHolds)
{
    const LayerCase cases[] = {
        {"god rays", Plain<KR_GodRayConstructor>()},
        {"sparkles", Plain<KR_SparkleConstructor>()},
        {"sparkles of size 256", Plain<KR_SparkleConstructor>(), 256},
        {"fog", Plain<KR_FogConstructor>()},
        {"lighting", Plain<KR_LightingConstructor>()},
        {"flow", Plain<KR_FlowConstructor>()},
        {"rain", Plain<KR_RainConstructor>()},
        {"grass", Plain<KR_GrassConstructor>()},
        {"fish", Plain<KR_FishConstructor>()},
        {"ghosts", Plain<KR_GhostConstructor>()},
        {"birds", Plain<KR_BirdConstructor>()},
        {"static object", Plain<KR_StatObjConstructor>()},
        {"flower", Plain<KR_FlowerConstructor>()},
        {"discharge", Plain<KR_DischargeConstructor>()},
        {"static text", Text<KR_StaticTextConstructor>()},
        {"scrolling text", Text<KR_ScrollingTextConstructor>()},
        {"text link", Text<KR_TextLinkConstructor>()},
        {"explosion",
         [] {
             auto* explosion = new KR_ExplosionConstructor();
             explosion->effectLink = kExplosionEffect;
             return explosion;
         }},
    };
    Frame();
    const testsupport::CpuImage background = Image();
    for (const LayerCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<KR_BaseSpriteProp> description(c.make());
        description->spriteSize.value = c.size;
        description->transparency.SetValue(0);
        description->picture.key = kSpritePicture;
        // One sprite's pixels measure the others': each covers the picture, a random one up to a few edge pixels
        // less (or, turned or placed at random, a little less of it).
        Play(*description, 1);
        const DWORD one = LayerSamples();
        ASSERT_GT(one, kTargetPixels / 2) << "a huge sprite covers the picture";
        for (unsigned int count : {kBudgetSprites, kMostSprites}) {
            SCOPED_TRACE(count);
            Play(*description, count);
            const DWORD samples = LayerSamples();
            EXPECT_NEAR(static_cast<double>(samples) / one, kBudgetSprites, 0.1 * kBudgetSprites) << "sprites drawn";
            EXPECT_LE(samples, kBudgetSprites * kTargetPixels) << "pixels covered";
        }
        const testsupport::CpuImage image = Image();
        EXPECT_GT(testsupport::DifferingPixels(image, background, 0, 16, 128, 80, 8), 0) << "the sprites show";
    }
}

// Where the budget ends, on sprites that cover the same pixels exactly (static objects, all at one place): a swarm
// of 64 sprites as large as the picture draws whole, one of 65 or of the most sprites draws 64 of them; the most
// sprites small enough to cover a fraction of the budget all draw.
TEST_F(SpriteFillDevice, TheBudgetDrawsTheFirstSpritesThatFitAndAllOfASwarmWithin)
{
    KR_StatObjConstructor still;
    still.bounding.extraA.value = 8;
    still.bounding.extraB.value = 4;
    still.transparency.SetValue(0);
    still.picture.key = kSpritePicture;
    still.spriteSize.value = 32; // 256 x 256 screen pixels about the picture's centre: the whole target
    Play(still, 1);
    const DWORD one = LayerSamples();
    EXPECT_EQ(one, kTargetPixels);
    const struct {
        unsigned int size;
        float scale;
        unsigned int count, drawn;
        DWORD pixels; // of each sprite
    } cases[] = {
        {32, 1.0f, kBudgetSprites, kBudgetSprites, kTargetPixels},
        {32, 1.0f, kBudgetSprites + 1, kBudgetSprites, kTargetPixels},
        {32, 1.0f, kMostSprites, kBudgetSprites, kTargetPixels},
        {kHugeSize, 1.0f, kMostSprites, kBudgetSprites, kTargetPixels},
        // Half a design pixel square: 4 x 4 screen pixels, 1/512 of the 16 x 8 design frame, 32 frames in all.
        {1, 0.5f, kMostSprites, kMostSprites, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " of size " << c.size * c.scale);
        still.spriteSize.value = c.size;
        still.sizeScaleMinimum = still.sizeScaleMaximum = c.scale;
        Play(still, c.count);
        EXPECT_EQ(LayerSamples(), c.drawn * c.pixels);
    }
}

// A bolt of the most segments, each one screen pixel long along the picture's middle row and a huge size high:
// every segment counts as a whole design frame, so the first 64 draw, in the first 64 columns, and no more.
TEST_F(SpriteFillDevice, AGlowingBoltOfHugeSegmentsDrawsItsFirstSegmentsWithinTheBudget)
{
    testsupport::StoreEffectFixture(*document, ResourceKey(L"common_res.dll", KR_DischargeFXConstructor::kEffectId),
                                    L"effects\\glow_sprites.fxo", KR_DischargeFXConstructor::kEffectId);
    testsupport::FilePicture(device(), *document,
                             ResourceKey(L"common_res.dll", KR_DischargeFXConstructor::kGlowPictureId), 1, 1,
                             {0xFFFFFFFF});
    Frame();
    const testsupport::CpuImage background = Image();
    KR_DischargeFXConstructor bolt;
    bolt.jaggedness.SetValue(0);
    bolt.start.value = D3DXVECTOR3(0.0f, 4.0f, 0.0f);
    bolt.end.value = D3DXVECTOR3(static_cast<float>(kMostSprites) / 8.0f, 4.0f, 0.0f); // 1/8 design pixel each
    bolt.spriteSize.value = kHugeSize;
    bolt.colour.SetValue(0xFFFFFF);
    bolt.transparency.SetValue(0);
    Play(bolt, kMostSprites);
    Frame(0.1f);
    const testsupport::CpuImage image = Image();
    for (int x : {0, 31, 63}) {
        EXPECT_PIXEL_NEAR(image, x, 20, 0xFFFFFF, 8) << "segment " << x;
        EXPECT_PIXEL_NEAR(image, x, 76, 0xFFFFFF, 8) << "segment " << x;
    }
    EXPECT_EQ(testsupport::DifferingPixels(image, background, 64, 16, 128, 80, 24), 0) << "no segment after the 64th";
}
