// The player's own census (app/PlayerCensus.h) over loops of a short show: the demo's slides, every family it
// plays, each cut to a tenth of its time, moved on in steps of 0.1 s and drawn frame by frame on the real device.
// What a slide makes when it comes is released or reused when it goes, so the census is the same at the end of
// every loop, and the second loop makes no effect again (each one made again leaves the platform's memory behind;
// bench/PlatformSoak.cpp shows it).
#include "tools/DemoProjectFixture.h"

#include "app/PlayerCensus.h"
#include "archive/document/CheckedEffect.h"

namespace {

using namespace demotest;

constexpr float kTimeScale = 0.1f;
constexpr float kStep = 0.1f;

int g_effectsMade = 0;

HRESULT CountingEffectCreate(IDirect3DDevice9* device, const void* bytes, UINT size, ID3DXEffect** effect)
{
    ++g_effectsMade;
    return D3DXCreateEffect(device, bytes, size, nullptr, nullptr, 0, nullptr, effect, nullptr);
}

class DemoLoopCensusTest : public DemoProjectTest {
protected:
    void SetUp() override
    {
        DemoProjectTest::SetUp();
        m_replaced = SetEffectCreator(CountingEffectCreate);
        g_effectsMade = 0;
    }
    void TearDown() override
    {
        SetEffectCreator(m_replaced);
        DemoProjectTest::TearDown();
    }

    // Every slide of the prepared show cut to a tenth of its fade-in, hold and fade-out; answers the loop's time.
    float ShortenSlides()
    {
        float loop = 0.0f;
        for (const KR_SafePtr<KR_SlideContainer>& slide : show->Slides()) {
            slide->fadeIn.SetValue(slide->FadeIn() * kTimeScale);
            slide->hold.SetValue(slide->Hold() * kTimeScale);
            slide->fadeOut.SetValue(slide->FadeOut() * kTimeScale);
            loop += slide->FadeIn() + slide->Hold() + slide->FadeOut();
        }
        return loop;
    }

    // Draws frames kStep apart until the show has played `loops` loops; false when it takes longer than that.
    bool PlayUntilLoop(unsigned loops, float loopSeconds)
    {
        const int most = static_cast<int>(loopSeconds / kStep) * 2 + 100;
        for (int frame = 0; show->LoopsPlayed() < loops; ++frame) {
            if (frame > most)
                return false;
            show->FrameMove(now += kStep);
            if (FAILED(device()->BeginScene()))
                return false;
            show->Render();
            device()->EndScene();
        }
        return true;
    }

    // The census as the player takes it at a loop's end, for its one unit.
    PlayerCensus Census(unsigned loop)
    {
        PlayerCensus census = TakeHeapCensus(loop);
        AddUnitCensus(census, device(), document.get());
        return census;
    }

private:
    EffectCreator m_replaced = nullptr;
};

TEST_F(DemoLoopCensusTest, TheCountsAreTheSameAtTheEndOfEachLoopOfAShortShow)
{
    Prepare();
    ASSERT_GE(show->Slides().size(), 20u) << "every family's slide";
    const float loop = ShortenSlides();
    show->FrameMove(now = kStart);

    ASSERT_TRUE(PlayUntilLoop(1, loop));
    const PlayerCensus first = Census(1);
    const int effectsOfTheFirstLoop = g_effectsMade;
    EXPECT_GT(effectsOfTheFirstLoop, 0) << "the show draws with effects";
    ASSERT_TRUE(PlayUntilLoop(2, loop));
    const PlayerCensus second = Census(2);

    EXPECT_GT(first[CensusCount::HeapBlocks], 0u) << "the tests count their heap";
    EXPECT_GT(first[CensusCount::DeviceReferences], 0u);
    for (int i = 0; i < static_cast<int>(CensusCount::Count); ++i) {
        const CensusCount count = static_cast<CensusCount>(i);
        EXPECT_EQ(second[count], first[count]) << CensusCountName(count) << " at the end of the second loop";
    }
    EXPECT_EQ(g_effectsMade, effectsOfTheFirstLoop) << "effects made again in the second loop";
}

} // namespace
