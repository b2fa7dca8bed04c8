// The image effects' records: every class read back through its registered reader with its values, and the
// conversions of older versions.
#include "ImageEffectTestSupport.h"

#include "support/RecordRoundTrip.h"

#include "archive/IOF_Readers.h"
#include "effects/image/KR_CloudFX.h"
#include "effects/image/KR_DayToNight.h"
#include "effects/image/KR_ExpandFX.h"
#include "effects/image/KR_FireFX.h"
#include "effects/image/KR_LightFX.h"
#include "effects/image/KR_MoveFX.h"
#include "effects/image/KR_PatternBrush.h"
#include "effects/image/KR_PerspectiveFX.h"
#include "effects/image/KR_Sarnik.h"
#include "effects/image/KR_WaterFX.h"
#include "effects/image/KR_WavesFX.h"
#include "archive/document/KR_DocResManager.h"
#include "archive/ResourceKey.h"
#include "effects/lights/FakeUndervater.h"
#include "effects/lights/KR_FlameLight.h"
#include "timing/ZEL_RandomTimeLine.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using ImageEffectRecords = imagetest::EffectRecords;

// The base record of one version, from its own tag on, with the fields the version has.
void WriteFXBase(KR_IOF_Archive& archive, int version, unsigned int speed, unsigned int scale,
                 const GuidResourceKey& mask = GuidResourceKey(GUID{}))
{
    // The writes follow the order in which the reader takes the fields, with nothing in the record
    // to mark one from the next. The version checks add up: version 1 ends with the file link,
    // version 2 adds the scale, version 3 the twelve floats and a number. The phase of version 4
    // is left to the caller to append.
    archive.WriteBlockHeader(L"KR_FX_Constructor", version);
    archive->WriteUInt(speed);
    archive->WriteInt(1);
    archive.WriteGuid(mask.guid);
    archive->WriteWString(mask.name);
    archive->WriteByte(mask.flag);
    WriteFileLink(archive, KR_FileLink3(77, L"common_res.dll"));
    if (version >= 2)
        archive->WriteUInt(scale);
    if (version >= 3) {
        // The floats count 0 to 11 as four corners of x, y and z, so the x of corner 3 is number
        // 9. The 5 after them comes back as optionValue.
        for (int i = 0; i < 12; ++i)
            archive->WriteFloat(static_cast<float>(i));
        archive->WriteInt(5);
    }
}

// A mask key unlike the default one: its own GUID, a name and flag 0.
GuidResourceKey MaskKey()
{
    // A key equal to the default would compare equal even if a reader skipped it.
    GuidResourceKey key(GUID{0x12345678, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, 8}}, L"mask");
    key.flag = 0;
    return key;
}

::testing::AssertionResult SameKey(const GuidResourceKey& read, const GuidResourceKey& written)
{
    if (IsEqualGUID(read.guid, written.guid) && read.name == written.name && read.flag == written.flag)
        return ::testing::AssertionSuccess();
    // The name is narrowed character by character for the message, which is enough for the plain
    // ASCII names used here.
    return ::testing::AssertionFailure() << "mask \"" << std::string(read.name.begin(), read.name.end()) << "\" flag "
                                         << int(read.flag);
}

// Every image effect with the mask key set, saved and read back through its reader.
template <class T>
void ExpectMaskKeyReadsBack(const char* name)
{
    T saved;
    saved.maskKey = MaskKey();
    const std::vector<unsigned char> bytes = testsupport::SaveToBytes(saved);
    std::unique_ptr<T> back = testsupport::ReadBack<T>(bytes);
    // This leaves only the helper, not the test that calls it, so one class that fails to read
    // does not hide the results of the others.
    ASSERT_TRUE(back) << name;
    EXPECT_TRUE(SameKey(back->maskKey, saved.maskKey)) << name;
    // The link is stored after the key, whose name varies in length. If the reader took too much
    // or too little for the key, the link would come out wrong.
    EXPECT_EQ(back->effectLink.key, saved.effectLink.key) << name << ": the fields after the mask";
}
} // namespace

TEST_F(ImageEffectRecords, MaskKeysReadBackInEveryClassAndEveryBaseVersion)
{
    ExpectMaskKeyReadsBack<KR_BackgroundCopy>("background copy");
    ExpectMaskKeyReadsBack<KR_BendFX>("bend");
    ExpectMaskKeyReadsBack<KR_BumpFX>("bump");
    ExpectMaskKeyReadsBack<KR_CloudFX>("cloud");
    ExpectMaskKeyReadsBack<KR_DayToNight>("day to night");
    ExpectMaskKeyReadsBack<KR_ExpandFX>("expand");
    ExpectMaskKeyReadsBack<KR_FireFX>("fire");
    ExpectMaskKeyReadsBack<KR_HeatDistortion>("heat");
    ExpectMaskKeyReadsBack<KR_LightFX>("light");
    ExpectMaskKeyReadsBack<KR_LightFX_II>("light II");
    ExpectMaskKeyReadsBack<KR_MoveFX>("move");
    ExpectMaskKeyReadsBack<KR_PatternBrush>("pattern brush");
    ExpectMaskKeyReadsBack<KR_PatternBrushC>("pattern brush C");
    ExpectMaskKeyReadsBack<KR_PerspectiveFX>("perspective");
    ExpectMaskKeyReadsBack<KR_RadialWaveFX>("radial wave");
    ExpectMaskKeyReadsBack<KR_RotationFX>("rotation");
    ExpectMaskKeyReadsBack<KR_SarnikLinear>("linear");
    ExpectMaskKeyReadsBack<KR_SarnikRadial>("radial");
    ExpectMaskKeyReadsBack<KR_SarnikVortical>("vortical");
    ExpectMaskKeyReadsBack<KR_StretchFX>("stretch");
    ExpectMaskKeyReadsBack<KR_WaterFX>("water");
    ExpectMaskKeyReadsBack<KR_WaterfallFX>("waterfall");
    ExpectMaskKeyReadsBack<KR_WavesFX>("waves");

    // The effects inside lights.
    FakeUndervater underwater;
    // The effect is a part of the light and has no record of its own at the top, so the light is
    // saved as a whole and read back with ReadLight instead of the default reader.
    underwater.effect.maskKey = MaskKey();
    auto underwaterBack = testsupport::ReadBack<FakeUndervater>(underwater, &KR_IOF_Archive::ReadLight);
    ASSERT_TRUE(underwaterBack);
    EXPECT_TRUE(SameKey(underwaterBack->effect.maskKey, MaskKey())) << "underwater";
    KR_FlameLight flame;
    flame.fire->maskKey = MaskKey();
    auto flameBack = testsupport::ReadBack<KR_FlameLight>(flame, &KR_IOF_Archive::ReadLight);
    // The fire is held by pointer and may be missing after a read, so it is checked along with the
    // light before its key is used.
    ASSERT_TRUE(flameBack && flameBack->fire);
    EXPECT_TRUE(SameKey(flameBack->fire->maskKey, MaskKey())) << "flame";

    // Every version of the base record keeps the key, and the fields after it.
    for (int version = 1; version <= 4; ++version) {
        SCOPED_TRACE(version);
        KR_WavesFX saved;
        // The start of the record is written by hand, the waves' own fields and then the effect
        // base. From KR_ABObj_Constructor on, the bytes are those of the saved object.
        const std::vector<unsigned char> bytes =
            imagetest::OlderRecord(saved, L"KR_ABObj_Constructor", [&](KR_IOF_Archive& archive) {
                archive.WriteBlockHeader(L"KR_WavesFX", 1);
                archive->WriteUInt(50);
                archive->WriteUInt(50);
                archive->WriteUInt(0);
                archive->WriteInt(0);
                // The scale of 70 reaches the record only from version 2 on; for version 1 the
                // argument has no effect.
                WriteFXBase(archive, version, 30, 70, MaskKey());
                // The last field of version 4, the phase. It must follow the base fields directly,
                // because the saved block is joined on right after it.
                if (version >= 4)
                    archive->WriteUInt(12);
            });
        auto read = testsupport::ReadBack<KR_WavesFX>(bytes);
        ASSERT_TRUE(read);
        EXPECT_TRUE(SameKey(read->maskKey, MaskKey()));
        // Link 77 is written only by WriteFXBase, so finding it proves that the base fields came
        // from the handwritten part.
        EXPECT_EQ(read->effectLink.key, KR_FileLink3(77, L"common_res.dll").key);
        EXPECT_EQ(read->speed.value, 30u);
        EXPECT_EQ(read->phase.value, version >= 4 ? 12u : 0u);
    }
}

// A loaded project saved again keeps the mask picture stored under an effect's mask key, byte for byte; an effect
// whose key holds no picture stages nothing.
TEST_F(ImageEffectRecords, ALoadedEffectSavesItsMaskPictureAgain)
{
    // The zero in the middle would cut the data short if it were handled as a string anywhere on
    // the way.
    const std::vector<unsigned char> mask = {'m', 'a', 's', 'k', 0, 1, 2, 3};
    KR_WavesFX waves;
    waves.maskKey = MaskKey();
    KR_DocResManager saved;
    GuidPicture picture;
    picture.key = waves.maskKey;
    picture.picture.SetData(mask.data(), static_cast<int>(mask.size()));
    saved.savedGuidPictures.insert(std::move(picture));
    // The picture goes through bytes and ReadBlock first, so that loaded holds it as a document
    // read from a file does, not as one that was just filled in.
    testsupport::ArchiveReader block(testsupport::SaveToBytes(saved));
    std::unique_ptr<KR_DocResManager> loaded(KR_DocResManager::ReadBlock(block.Archive()));
    ASSERT_NE(loaded, nullptr);

    // Saving an effect looks for its mask picture in the current document, so the document has to
    // be set before the first save below.
    SetCurrentDocument(loaded.get());
    KR_LightFX other;
    testsupport::SaveToBytes(other);
    EXPECT_TRUE(loaded->savedGuidPictures.empty()) << "an effect whose key holds no picture stages nothing";
    // ReadBack saves the waves first, and that save stages the mask picture in the loaded
    // document. The document therefore has to be saved after the effect, or its bytes would lack
    // the picture.
    auto back = testsupport::ReadBack<KR_WavesFX>(waves);
    testsupport::ArchiveReader again(testsupport::SaveToBytes(*loaded));
    std::unique_ptr<KR_DocResManager> reloaded(KR_DocResManager::ReadBlock(again.Archive()));
    // Cleared before the assertions that follow: a failed one returns at once and destroys loaded,
    // and the current document would then point to a deleted object.
    SetCurrentDocument(nullptr);
    ASSERT_TRUE(back);
    ASSERT_NE(reloaded, nullptr);
    // The picture is looked up by a key made from the GUID alone, without the mask key's name or
    // flag.
    const auto frames = reloaded->frameLists.find(ResourceKeyFromGuid(waves.maskKey.guid));
    ASSERT_NE(frames, reloaded->frameLists.end()) << "the mask picture is lost";
    ASSERT_EQ(frames->second.size(), 1u);
    const ImageFrameBuffer& frame = frames->second.front();
    // The sizes must agree before the bytes are compared, since std::equal reads as many bytes
    // from the frame as the mask has.
    ASSERT_EQ(frame.size, static_cast<int>(mask.size()));
    EXPECT_TRUE(std::equal(mask.begin(), mask.end(), frame.Data()));
}

TEST_F(ImageEffectRecords, EveryClassReadsBackThroughItsReader)
{
    // The fields set here differ from their defaults, so a field that is not read shows up.
    KR_WavesFX waves;
    waves.amplitude.SetValue(70);
    waves.angle.SetValue(90);
    waves.fxMode.value = 2;
    waves.phase.SetValue(25);
    waves.region.corners[3].value = D3DXVECTOR3(10, 20, 0);
    auto wavesBack = testsupport::ReadBack<KR_WavesFX>(waves);
    ASSERT_TRUE(wavesBack);
    EXPECT_EQ(wavesBack->amplitude.value, 70u);
    // The direction follows from the angle. Checking it rather than the stored 90 shows that
    // reading also brings the derived value up to date; the water and move effects below are
    // checked the same way.
    EXPECT_NEAR(wavesBack->direction.y, -1.0f, 1e-5f);
    EXPECT_EQ(wavesBack->fxMode.value, 2);
    EXPECT_EQ(wavesBack->phase.value, 25u);
    EXPECT_EQ(wavesBack->region.corners[3].value, D3DXVECTOR3(10, 20, 0));
    EXPECT_EQ(wavesBack->effectLink.key, waves.effectLink.key);
    EXPECT_EQ(wavesBack->maskKey.guid, waves.maskKey.guid);

    KR_LightFX light;
    light.pulseMode.value = 2;
    auto lightBack = testsupport::ReadBack<KR_LightFX>(light);
    ASSERT_TRUE(lightBack);
    EXPECT_EQ(lightBack->pulseMode.value, 2);
    // Left at its default, this shows that the effect's base fields survive next to its own.
    EXPECT_EQ(lightBack->speed.value, 40u);

    KR_LightFX_II second;
    second.blendMode.value = 3;
    second.colour.value = 0x123456;
    auto secondBack = testsupport::ReadBack<KR_LightFX_II>(second);
    ASSERT_TRUE(secondBack);
    EXPECT_EQ(secondBack->blendMode.value, 3) << "version 2 keeps its blend mode";
    EXPECT_EQ(secondBack->colour.value, 0x123456u);

    KR_WaterFX water;
    water.angle.SetValue(0);
    water.colour.value = 0x00FF00;
    auto waterBack = testsupport::ReadBack<KR_WaterFX>(water);
    ASSERT_TRUE(waterBack);
    EXPECT_NEAR(waterBack->flowDirection.x, 1.0f, 1e-5f);
    EXPECT_EQ(waterBack->colour.value, 0x00FF00u);
    EXPECT_EQ(waterBack->bumpImage.key, KR_FileLink3(89, L"common_res.dll").key);
    // Water's own default scale is 30, not the 50 of the waves, and it must come back from the
    // record as such.
    EXPECT_EQ(waterBack->scale.value, 30u);

    KR_MoveFX move;
    move.motionKind.value = 4;
    move.backAmount.SetValue(9);
    move.angle.SetValue(180);
    auto moveBack = testsupport::ReadBack<KR_MoveFX>(move);
    ASSERT_TRUE(moveBack);
    EXPECT_EQ(moveBack->motionKind.value, 4);
    EXPECT_EQ(moveBack->backAmount.value, 9u);
    EXPECT_NEAR(moveBack->direction.x, -1.0f, 1e-5f);

    KR_WaterfallFX fall;
    fall.layers.value = 3;
    fall.hidden.value = 1;
    fall.threshold.SetValue(100);
    auto fallBack = testsupport::ReadBack<KR_WaterfallFX>(fall);
    ASSERT_TRUE(fallBack);
    EXPECT_EQ(fallBack->layers.value, 3u);
    EXPECT_EQ(fallBack->hidden.value, 1);
    // The cached value is checked because it is derived from the stored one: a threshold of 100
    // becomes 0.9.
    EXPECT_NEAR(fallBack->threshold.cached, 0.9f, 1e-5f);
}

// A version 3 base leaves the phase at 0; version 1 keeps the scale's default 50 and the region's corners.
TEST_F(ImageEffectRecords, OlderBaseRecordsKeepTheirDefaults)
{
    // Each row adds what its version stores. Version 1 has no scale and falls back to 50, version
    // 2 reads the 70, and version 3 also reads corner 3, whose x is the 9 written by the counting
    // loop, and the option 5.
    struct Case {
        int version;
        unsigned int scale;
        float corner3x;
        int option;
    } cases[] = {{1, 50, 0.0f, 0}, {2, 70, 0.0f, 0}, {3, 70, 9.0f, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        KR_WavesFX saved;
        // The 40 sits in the part of the saved record that the handwritten fields replace, so it
        // must not come back; the phase is expected to be 0 in all three versions.
        saved.phase.SetValue(40);
        const std::vector<unsigned char> bytes = imagetest::OlderRecord(saved, L"KR_ABObj_Constructor",
                                                                        [&](KR_IOF_Archive& archive) {
            archive.WriteBlockHeader(L"KR_WavesFX", 1);
            archive->WriteUInt(50);
            archive->WriteUInt(50);
            archive->WriteUInt(0);
            archive->WriteInt(0);
            WriteFXBase(archive, c.version, 30, 70);
        });
        auto read = testsupport::ReadBack<KR_WavesFX>(bytes);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->speed.value, 30u);
        EXPECT_EQ(read->scale.value, c.scale);
        EXPECT_EQ(read->phase.value, 0u);
        EXPECT_EQ(read->region.corners[3].value.x, c.corner3x);
        EXPECT_EQ(read->optionValue.value, c.option);
    }
}

// A version 1 light II plays with the built-in effect 190 and turns blend mode 3 into "Blend_Sum" (4).
TEST_F(ImageEffectRecords, OldLightIIRecordsTakeTheBuiltInEffect)
{
    struct Case {
        int stored, read;
    } cases[] = {{3, 4}, {2, 2}};
    for (const Case& c : cases) {
        KR_LightFX_II saved;
        // The saved part starts at KR_FX_Constructor this time, so this link stays in the record.
        // Reading version 1 has to replace it with the built-in effect; with a default link that
        // replacement could go unnoticed.
        saved.effectLink = KR_HLSLEffectFile(L"C:\\effects\\light.fxo");
        const std::vector<unsigned char> bytes = imagetest::OlderRecord(saved, L"KR_FX_Constructor",
                                                                        [&](KR_IOF_Archive& archive) {
            archive.WriteBlockHeader(L"KR_LightFX_II", 1);
            archive->WriteUInt(60);
            archive->WriteInt(1);
            // Only 3 is converted, to 4. The row with 2 makes sure that the other value stays as
            // stored.
            archive->WriteInt(c.stored);
            archive->WriteInt(0x0000FF);
        });
        auto read = testsupport::ReadBack<KR_LightFX_II>(bytes);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->blendMode.value, c.read);
        EXPECT_EQ(read->effectLink.key, ResourceKey(L"common_res.dll", 190));
        EXPECT_EQ(read->intensity.value, 60u);
    }
}

// Version 1 takes the amount as its back amount and, like version 2, raises the kind by 3.
TEST_F(ImageEffectRecords, OldMoveRecordsConvertKindAndBackAmount)
{
    // Version 1 turns kind 0 into 3 and takes its back amount, 50, from the amount. Version 2
    // turns 1 into 4 and has its own back amount of 7. Version 3 is current and keeps both values.
    struct Case {
        int version;
        int storedKind;
        int kind;
        unsigned int back;
    } cases[] = {{1, 0, 3, 50}, {2, 1, 4, 7}, {3, 1, 1, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        KR_MoveFX saved;   // amount 50
        // The amount lies in the KR_DirectionBased block, behind the move effect's own fields.
        // When version 1 is read, the back amount can be taken over only after that block has been
        // read.
        const std::vector<unsigned char> bytes = imagetest::OlderRecord(saved, L"KR_DirectionBased",
                                                                        [&](KR_IOF_Archive& archive) {
            archive.WriteBlockHeader(L"KR_MoveFX", c.version);
            archive->WriteInt(c.storedKind);
            if (c.version >= 2)
                archive->WriteUInt(7);
        });
        auto read = testsupport::ReadBack<KR_MoveFX>(bytes);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->motionKind.value, c.kind);
        EXPECT_EQ(read->backAmount.value, c.back);
        // The cached number has to follow as well as the stored one, or the value would show 50
        // while the effect moved by something else.
        if (c.version == 1) {
            EXPECT_FLOAT_EQ(read->backAmount.cached, read->amount.cached);
        }
    }
}

// Old motions: expand's version 1 raises them by 2, bend's by 3; a version 1 radial wave has no own fields.
TEST_F(ImageEffectRecords, OldCentralRecordsConvertTheirMotion)
{
    KR_ExpandFX expand;
    auto expandRead =
        testsupport::ReadBack<KR_ExpandFX>(imagetest::OlderRecord(expand, L"KR_CentralBased", [](KR_IOF_Archive& a) {
            a.WriteBlockHeader(L"KR_ExpandFX", 1);
            a->WriteUInt(50);
            a->WriteUInt(0);
            // The stored motion 1 becomes 1 + 2 = 3.
            a->WriteInt(1);
        }));
    ASSERT_TRUE(expandRead);
    EXPECT_EQ(expandRead->motion.value, 3);

    KR_BendFX bend;
    auto bendRead =
        testsupport::ReadBack<KR_BendFX>(imagetest::OlderRecord(bend, L"KR_CentralBased", [](KR_IOF_Archive& a) {
            a.WriteBlockHeader(L"KR_BendFX", 1);
            // Three different numbers in a row, so that a field read from the wrong place shows:
            // the third must arrive in bend.
            a->WriteUInt(1);
            a->WriteUInt(2);
            a->WriteUInt(3);
            a->WriteInt(0);
        }));
    ASSERT_TRUE(bendRead);
    EXPECT_EQ(bendRead->motion.value, 3);
    EXPECT_EQ(bendRead->bend.value, 3u);

    KR_RadialWaveFX wave;
    wave.centre.value = D3DXVECTOR3(5, 6, 0);
    // The record has a head and then goes straight on to the KR_CentralBased block. The wave's own
    // values must be its defaults, and the centre (5, 6, 0) arrives only if the reader took
    // nothing for them from the bytes of the base.
    auto waveRead = testsupport::ReadBack<KR_RadialWaveFX>(imagetest::OlderRecord(
        wave, L"KR_CentralBased", [](KR_IOF_Archive& a) { a.WriteBlockHeader(L"KR_RadialWaveFX", 1); }));
    ASSERT_TRUE(waveRead);
    EXPECT_EQ(waveRead->amplitude.value, 50u);
    EXPECT_EQ(waveRead->waveScale.value, 50u);
    EXPECT_EQ(waveRead->waveDirection.value, 0);
    EXPECT_EQ(waveRead->centre.value, D3DXVECTOR3(5, 6, 0));
}

TEST_F(ImageEffectRecords, PatternBrushesAndCentralEffectsReadBack)
{
    KR_PatternBrushC brush;
    brush.patternImage.key = ResourceKey(L"C:\\pictures\\tile.png", 4);
    brush.angle.value = 30;
    brush.size.SetValue(70);
    const std::vector<unsigned char> bytes = testsupport::SaveToBytes(brush);
    // The raw bytes are checked because the derived class must save under its own name; under the
    // name of KR_PatternBrush another reader would take the record.
    EXPECT_TRUE(testsupport::StartsWithRecordHead(bytes, L"KR_PatternBrushC", 1));
    auto brushBack = testsupport::ReadBack<KR_PatternBrushC>(brush);
    ASSERT_TRUE(brushBack);
    EXPECT_EQ(brushBack->patternImage.key, brush.patternImage.key);
    EXPECT_EQ(brushBack->angle.value, 30u);
    EXPECT_EQ(brushBack->size.value, 70u);
    // A description that was read has to clone as completely as one built in code; the size of 70
    // stands for the values carried over.
    std::unique_ptr<KR_FX_Constructor> copy(brushBack->Clone());
    EXPECT_EQ(static_cast<KR_PatternBrush&>(*copy).size.value, 70u);

    KR_BackgroundCopy background;
    background.placement.extraA.value = 400;
    background.verticalFlag.value = 1;
    auto backgroundBack = testsupport::ReadBack<KR_BackgroundCopy>(background);
    ASSERT_TRUE(backgroundBack);
    EXPECT_EQ(backgroundBack->placement.extraA.value, 400);
    EXPECT_EQ(backgroundBack->verticalFlag.value, 1);

    KR_RotationFX rotation;
    rotation.axisAngle.value = 45;
    rotation.centre.value = D3DXVECTOR3(1, 2, 3);
    auto rotationBack = testsupport::ReadBack<KR_RotationFX>(rotation);
    ASSERT_TRUE(rotationBack);
    EXPECT_EQ(rotationBack->axisAngle.value, 45u);
    EXPECT_EQ(rotationBack->centre.value, D3DXVECTOR3(1, 2, 3));

    KR_ExpandFX expand;
    // A motion of 4 in the current version must come back as 4, without the 2 that version 1
    // records get added. The bend below is the same case with 5.
    expand.motion.value = 4;
    auto expandBack = testsupport::ReadBack<KR_ExpandFX>(expand);
    ASSERT_TRUE(expandBack);
    EXPECT_EQ(expandBack->motion.value, 4);

    KR_RadialWaveFX wave;
    wave.waveDirection.value = 1;
    auto waveBack = testsupport::ReadBack<KR_RadialWaveFX>(wave);
    ASSERT_TRUE(waveBack);
    EXPECT_EQ(waveBack->waveDirection.value, 1);

    KR_BendFX bend;
    bend.motion.value = 5;
    auto bendBack = testsupport::ReadBack<KR_BendFX>(bend);
    ASSERT_TRUE(bendBack);
    EXPECT_EQ(bendBack->motion.value, 5);
}

// A version 1 underwater light holds only the effect's speed, which plays at half; version 2 holds the effect's
// record, taken only when it reads.
TEST_F(ImageEffectRecords, UnderwaterLightRecords)
{
    FakeUndervater saved;
    saved.effect.amplitude.SetValue(80);
    saved.effect.fxMode.value = 1;
    auto back = testsupport::ReadBack<FakeUndervater>(saved, &KR_IOF_Archive::ReadLight);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->effect.amplitude.value, 80u);
    EXPECT_EQ(back->effect.fxMode.value, 1);
    EXPECT_EQ(back->effect.speed.value, 25u);

    // Everything before the KR_2D_Light block is replaced, and the saved effect with its amplitude
    // of 80 goes with it. What is left is the speed of 50, halved to 25, and the default amplitude
    // of 50.
    const std::vector<unsigned char> old = imagetest::OlderRecord(saved, L"KR_2D_Light", [](KR_IOF_Archive& a) {
        a.WriteBlockHeader(L"FakeUndervater", 1);
        a->WriteUInt(50);
    });
    auto read = testsupport::ReadBack<FakeUndervater>(old, &KR_IOF_Archive::ReadLight);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->effect.speed.value, 25u);
    EXPECT_EQ(read->effect.amplitude.value, 50u);
}

// A loaded underwater light saves again byte for byte what it loaded: its effect takes the whole record it read,
// the description's timing, GUID, name and depth as well as the effect's own values.
TEST_F(ImageEffectRecords, UnderwaterLightSavesItsLoadedEffectAgainByteForByte)
{
    FakeUndervater saved;
    // A reference into the light, so every value set below becomes part of what is saved.
    KR_UnderwaterFX& fx = saved.effect;
    fx.guid = GUID{0x600DF00D, 0x1234, 0x5678, {9, 8, 7, 6, 5, 4, 3, 2}};
    fx.name = L"Deep water";
    fx.depth.SetValue(140);
    // The kind has to be chosen first: Current gives the timeline that belongs to it, and the cast
    // below expects the random one.
    fx.timing.SetValue(TimelineRandom);
    fx.timing.timeScaling.SetValue(2);
    auto* random = dynamic_cast<ZEL_RandomTimeLine*>(fx.timing.Current());
    ASSERT_NE(random, nullptr);
    // Set through a pointer to the timeline inside the description. No single check below names
    // the fade-in; it is covered by the comparison of all the bytes at the end.
    random->fadeIn.SetValue(125);
    fx.speed.SetValue(40);
    fx.fxMode.value = 1;
    fx.scale.SetValue(60);
    fx.region.corners[3].value = D3DXVECTOR3(320, 240, 0);
    fx.optionValue.value = 3;
    fx.phase.SetValue(20);
    fx.maskKey = MaskKey();
    fx.amplitude.SetValue(70);
    fx.wavelength.SetValue(30);

    // Kept as the reference: the light is read from these bytes, and what it saves afterwards is
    // compared with them.
    const std::vector<unsigned char> first = testsupport::SaveToBytes(saved);
    auto back = testsupport::ReadBack<FakeUndervater>(first, &KR_IOF_Archive::ReadLight);
    ASSERT_TRUE(back);
    const KR_UnderwaterFX& read = back->effect;
    // GUID has no padding, so comparing its 16 bytes compares its value.
    EXPECT_EQ(std::memcmp(&read.guid, &fx.guid, sizeof(GUID)), 0) << "the GUID is kept";
    EXPECT_EQ(read.timing.Kind(), TimelineRandom) << "the timing is kept";
    EXPECT_EQ(read.timing.timeScaling.value, 2);
    EXPECT_EQ(read.name, L"Deep water");
    EXPECT_EQ(read.depth.value, 140u);
    EXPECT_EQ(read.phase.value, 20u);
    // The comparison of the whole record also covers the values without a check of their own, such
    // as wavelength, mask key and region. It is wrapped in EXPECT_TRUE so that a failure prints
    // the message rather than two long lists of bytes.
    EXPECT_TRUE(testsupport::SaveToBytes(*back) == first) << "the light saved again differs from what it loaded";
}
