// The glowing generators on the device: falling stars, fireworks and lightning through generator_glow.fx, their
// layers drawn into the generator's pair of targets and laid over the picture composed so far.
#include "GeneratorDeviceFixture.h"

namespace
{
using namespace gentest;

// The layers set their techniques by name; what a freshly made effect starts with is its first technique.
TEST_F(GeneratorDeviceTest, GlowEffectStartsWithItsFirstTechnique)
{
    SafeRelease<ID3DXEffect> effect = document->GetEffect(kGlowFx.key);
    ASSERT_TRUE(effect);
    D3DXHANDLE first = effect->GetTechnique(0);
    ASSERT_NE(first, nullptr);
    D3DXTECHNIQUE_DESC desc = {};
    ASSERT_EQ(effect->GetTechniqueDesc(first, &desc), D3D_OK);
    EXPECT_STREQ(desc.Name, "BlendMask_Max");
    EXPECT_EQ(effect->GetCurrentTechnique(), first);
    EXPECT_NE(effect->GetTechniqueByName("Main"), nullptr);
}
} // namespace
