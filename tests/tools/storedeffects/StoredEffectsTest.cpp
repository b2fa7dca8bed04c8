// The compiled effects stored in the demo project and in the catalogue: every one passes the effect check, and
// copies of them damaged field by field (counts, offsets, sizes, types, shader tokens) are refused, or made and used
// on the device as the layers use them without harm.
#include "tools/DemoProjectFixture.h"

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

std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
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

    // A frame of every slide of the prepared show, a second into it; the same random numbers for each.
    std::vector<CpuImage> SlideFrames()
    {
        std::vector<CpuImage> frames;
        for (const KR_SafePtr<KR_SlideContainer>& slide : show->Slides()) {
            std::srand(1);
            frames.push_back(GoToSlide(slide->name.GetValue(), 1.0f));
        }
        return frames;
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

// The catalogue with every stored effect damaged so that the check refuses it plays as the catalogue without its
// effects: each slide's frame is the one it draws when its effects are missing. (The first play in the process is
// left out, and so is a slide whose frames differ between two plays without effects: a clock's.)
TEST_F(StoredEffectsTest, ARefusedEffectIsAMissingEffect)
{
    bytes = CatalogueProject();
    std::vector<std::vector<CpuImage>> played; // missing (the first play), missing, refused, missing
    for (const bool damaged : {false, false, true, false}) {
        show.reset();
        SetCurrentDocument(nullptr);
        document.reset();
        now = 0.0f;
        Prepare();
        int effects = 0;
        for (auto& [key, records] : document->storedResources)
            for (StoredResource& record : records) {
                if (record.Size() < 8 || DwordAt(record.Data()) != kEffectTag)
                    continue;
                ++effects;
                if (!damaged) {
                    record.ClearData();
                    continue;
                }
                // The data block's size past the end.
                Bytes copy(record.Data(), record.Data() + record.Size());
                const std::uint32_t size = static_cast<std::uint32_t>(copy.size());
                std::memcpy(&copy[4], &size, 4);
                ASSERT_NE(EffectFault(copy.data(), copy.size()), nullptr);
                record.SetData(copy.data(), static_cast<int>(copy.size()));
            }
        EXPECT_GE(effects, 10);
        played.push_back(SlideFrames());
    }
    std::size_t compared = 0;
    for (std::size_t i = 0; i < played[1].size(); ++i) {
        if (testsupport::DifferingPixels(played[1][i], played[3][i], 0, 0, kWidth, kHeight, 0) != 0)
            continue;
        ++compared;
        EXPECT_EQ(testsupport::DifferingPixels(played[2][i], played[3][i], 0, 0, kWidth, kHeight, 0), 0)
            << Narrow(show->Slides()[i]->name.GetValue()) << ": "
            << Narrow(testsupport::SaveFailureImage(played[2][i], "refused")) << " against "
            << Narrow(testsupport::SaveFailureImage(played[3][i], "missing"));
    }
    EXPECT_GE(compared, played[1].size() - 2);
}

// Damaged copies, one to three fields each; the ones that pass are made and used on the device. (Each effect made
// keeps some memory of the process under Wine: a few thousand copies stay well inside the 32-bit address space.)
TEST_F(StoredEffectsTest, DamagedCopiesAreRefusedOrUsedWithoutHarm)
{
    const std::vector<Bytes> effects = StoredEffects();
    ASSERT_FALSE(effects.empty());
    const auto started = std::chrono::steady_clock::now();
    const testsupport::EffectCampaign tally = testsupport::RunEffectCampaign(device(), effects, 2500, 42);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::cout << tally.refused << " damaged effects refused, " << tally.made << " made and used (" << tally.passesDrawn
              << " passes drawn), " << tally.failed << " refused by D3DX, in " << seconds << " s\n";
    EXPECT_GT(tally.refused, 0);
    EXPECT_GT(tally.made, 0);
    EXPECT_GT(tally.passesDrawn, tally.made);
}

} // namespace
} // namespace demotest
