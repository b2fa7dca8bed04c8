// The compiled effects stored in the demo project and in the catalogue: every one passes the effect check, and
// copies of them damaged field by field (counts, offsets, sizes, types, shader tokens) are refused, or made and used
// on the device as the layers use them without harm.
#include "DemoProjectFixture.h"

#include "support/EffectCampaign.h"

#include <chrono>
#include <cstring>
#include <iostream>
#include <set>

namespace demotest {
namespace {

constexpr std::uint32_t kEffectTag = 0xFEFF0901;

std::uint32_t DwordAt(const unsigned char* bytes)
{
    std::uint32_t value;
    std::memcpy(&value, bytes, 4);
    return value;
}

class StoredEffectsTest : public DemoProjectTest {
protected:
    // The distinct effects stored in the demo project and the catalogue.
    std::vector<Bytes> StoredEffects()
    {
        std::set<Bytes> distinct;
        for (const Bytes& project : {GeneratedProject(), CatalogueProject()}) {
            Load(project.data(), project.size());
            EXPECT_TRUE(show);
            if (!document)
                continue;
            for (const auto& [key, records] : document->storedResources)
                for (const StoredResource& record : records)
                    if (record.Size() >= 4 && DwordAt(record.Data()) == kEffectTag)
                        distinct.emplace(record.Data(), record.Data() + record.Size());
            show.reset();
            SetCurrentDocument(nullptr);
            document.reset();
        }
        return std::vector<Bytes>(distinct.begin(), distinct.end());
    }
};

TEST_F(StoredEffectsTest, EveryStoredEffectPassesTheCheck)
{
    const std::vector<Bytes> effects = StoredEffects();
    EXPECT_GE(effects.size(), 20u);
    for (const Bytes& effect : effects) {
        const char* fault = EffectFault(effect.data(), effect.size());
        EXPECT_EQ(fault, nullptr) << fault << " in an effect of " << effect.size() << " bytes";
    }
}

// Thousands of damaged copies, one to three fields each; the ones that pass are made and used on the device.
TEST_F(StoredEffectsTest, DamagedCopiesAreRefusedOrUsedWithoutHarm)
{
    const std::vector<Bytes> effects = StoredEffects();
    ASSERT_FALSE(effects.empty());
    const auto started = std::chrono::steady_clock::now();
    const testsupport::EffectCampaign tally = testsupport::RunEffectCampaign(device(), effects, 10000, 42);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::cout << tally.refused << " damaged effects refused, " << tally.made << " made and used (" << tally.passesDrawn
              << " passes drawn), " << tally.failed << " refused by D3DX, in " << seconds << " s\n";
    EXPECT_GT(tally.refused, 0);
    EXPECT_GT(tally.made, 0);
    EXPECT_GT(tally.passesDrawn, tally.made);
}

} // namespace
} // namespace demotest
