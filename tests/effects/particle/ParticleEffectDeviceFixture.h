#pragma once
// The classic-engine effects on the classic particle rig (its white picture 8 x 8 texels), with the sprite picture
// filed as frames too.
#include "support/ClassicParticleDeviceTest.h"

#include "support/DocumentFixtures.h"

#include <cstdint>

namespace particletest {

using testsupport::kGreyPicture;
using testsupport::kParticleEffect;
using testsupport::kWhitePicture;
constexpr std::uint32_t kGrey = testsupport::kPictureGrey;

class ParticleEffectDeviceTest : public testsupport::ClassicParticleDeviceTest {
protected:
    void SetUp() override
    {
        ClassicParticleDeviceTest::SetUp();
        if (HasFatalFailure())
            return;
        // The particles draw frames.
        testsupport::FilePicture(device(), *document, kSpritePicture, 2, 2, {kSpriteTexels},
                                 testsupport::Filed::AsPictureAndFrames);
    }
};

} // namespace particletest
