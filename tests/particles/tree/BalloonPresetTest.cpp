/*
 * Tests two particle tree layers through their public fields and their saved records. Most cases
 * set fields, save the object and compare what is read back. The last case instead writes preset
 * records by hand, one layout per version, to show what the reader leaves empty for an older
 * version and how it treats a count larger than the data behind it.
 */
#include "TreeTestSupport.h"

#include "support/MemoryWriteStream.h"
#include "support/RecordRoundTrip.h"

#include "archive/KR_IOF_Archive.h"
#include "particles/tree/ZEL_PartyBalloon.h"
#include "particles/tree/ZEL_PtclSysPreset.h"

#include <memory>

TEST(PartyBalloon, TheLightMapWeightsAreOneAndBothOpacities)
{
    ZEL_PartyBalloon balloon;
    float weights[3] = {};
    balloon.LightMapWeights(weights);
    EXPECT_FLOAT_EQ(weights[0], 1.0f);
    EXPECT_FLOAT_EQ(weights[1], 0.0f) << "both opacities 0: the balloon's picture alone";
    EXPECT_FLOAT_EQ(weights[2], 0.0f);
    // Opacities are set as percentages and come out as fractions: 40 gives 0.4 and 75 gives 0.75.
    balloon.firstLightMap.SetValue(40);
    balloon.secondLightMap.SetValue(75);
    balloon.LightMapWeights(weights);
    EXPECT_FLOAT_EQ(weights[1], 0.4f);
    EXPECT_FLOAT_EQ(weights[2], 0.75f);
}

TEST(PartyBalloon, TheRecordRoundTripsWithItsLeaf)
{
    ZEL_PartyBalloon balloon(ZEL_PtclSys_GeometryHandle(new ZEL_PSGeometry_Point()));
    balloon.firstLightMap.SetValue(30);
    balloon.secondLightMap.SetValue(60);
    balloon.size.value = 24;
    balloon.glowMode.value = 2;
    auto back = testsupport::RoundTrip<ZEL_PartyBalloon>(balloon, L"ZEL_PartyBalloon", 1);
    EXPECT_EQ(back->firstLightMap.value, 30u);
    EXPECT_EQ(back->secondLightMap.value, 60u);
    EXPECT_EQ(back->size.value, 24u);
    EXPECT_EQ(back->glowMode.value, 2);
    EXPECT_TRUE(back->IsUsable());
}

TEST(ParticlePreset, TheRecordRoundTripsAndItsCloneIsAPlainTreeLayer)
{
    ZEL_PtclSysPreset preset;
    preset.presetValue = 7;
    preset.presetFloats = {1.5f, -2.0f};
    preset.presetParams.emplace_back(11u);
    preset.presetParams.emplace_back(22u);
    preset.spareWord = 5;
    EXPECT_EQ(preset.GetKind(), 3);

    std::unique_ptr<ZEL_PtclSysPreset> back =
        testsupport::ReadBack<ZEL_PtclSysPreset>(testsupport::SaveToBytes(preset));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->presetValue, 7u);
    EXPECT_EQ(back->presetFloats, (std::vector<float>{1.5f, -2.0f}));
    ASSERT_EQ(back->presetParams.size(), 2u);
    EXPECT_EQ(back->presetParams[1].value, 22u);
    EXPECT_EQ(back->spareWord, 5u);

    // Clone returns a raw pointer that the caller owns. The copy reports kind 8 instead of the
    // preset's 3 and fails the cast, so code that needs the preset lists must not go through a
    // clone.
    std::unique_ptr<ZEL_PSTree_Root> clone(back->Clone());
    EXPECT_EQ(clone->GetKind(), 8);
    EXPECT_FALSE(dynamic_cast<ZEL_PtclSysPreset*>(clone.get()));
}

TEST(ParticlePreset, OlderRecordsHaveEmptyListsAndCountsStayInsideTheRecord)
{
    struct Case {
        int version;
        int floatCount;   // written count (only 1 float follows)
        std::size_t floats;
    };
    for (const Case& c : {Case{1, 0, 0}, Case{2, 1, 1}, Case{3, 1, 1}, Case{3, 1000000, 0}}) {
        ZEL_PSTree_Root layer;
        testsupport::ArchiveWriter writer;
        KR_IOF_Archive& out = writer.Archive();
        out.WriteBlockHeader(L"ZEL_PtclSysPreset", c.version);
        out->WriteUInt(3);
        if (c.version >= 2) {
            out->WriteInt(c.floatCount);
            out->WriteFloat(0.5f);
        }
        // Each version only adds to the one before: 1 has the value, 2 adds the float list, 3 adds
        // the parameter list, here with a count of 0.
        if (c.version >= 3)
            out->WriteInt(0);
        // The oversized case leaves the layer out, so the record ends soon after its count of
        // 1000000 and cannot satisfy it.
        if (c.floatCount <= 1)
            layer.Save(out);
        bool clean = false;
        auto back = testsupport::ReadFaulty<ZEL_PtclSysPreset>(writer.Bytes(), &clean);
        if (c.floatCount > 1) {
            // Either outcome passes: no object at all, or an object with at most the one float
            // that was written.
            EXPECT_FALSE(back && back->presetFloats.size() > 1) << "a count beyond the record reads nothing";
            continue;
        }
        ASSERT_TRUE(back) << "version " << c.version;
        EXPECT_TRUE(clean);
        EXPECT_EQ(back->presetValue, 3u);
        EXPECT_EQ(back->presetFloats.size(), c.floats);
        EXPECT_TRUE(back->presetParams.empty());
    }
}
