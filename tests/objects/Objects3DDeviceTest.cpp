// The 3D object layers on the device: a clock whose hands show the time, butterflies and streaming leaves over a
// green picture, each through a real device reset, and steady frames that allocate nothing.
#include "support/AllocationCounter.h"
#include "support/LayerSlideFixture.h"
#include "support/XMeshText.h"

#include "objects/KR_3D_in_2D_array.h"
#include "objects/KR_ButterflyConstructor.h"
#include "objects/KR_ClockConstructor.h"
#include "render/RenderGlobals.h"
#include "scene/KR_2D_Light.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kGreen = 0x00FF00, kWhite = 0xFFFFFF, kBlack = 0x000000, kRed = 0xFF0000, kBlue = 0x0000FF;

// A 256 x 256 slide over a green picture of the same design size, fitted one design pixel to one screen pixel.
class Objects3DDevice : public testsupport::LayerSlideDeviceTest {
protected:
    int TargetWidth() const override { return 256; }
    int TargetHeight() const override { return 256; }

    void SetUp() override
    {
        LayerSlideDeviceTest::SetUp();
        if (HasFatalFailure())
            return;
        testsupport::FilePicture(device(), *document, kPicture, 256, 256, {testsupport::Texels(0xFF00FF00, 4, 4)});
        StartLight(kPicture);
        ASSERT_EQ(KR_ViewObjCtrl::DesignWidth(), 256.0f);
        ASSERT_EQ(KR_ViewObjCtrl::DesignHeight(), 256.0f);
    }
    void TearDown() override
    {
        AC_ClockArrow::timeSource = savedTimeSource;
        LayerSlideDeviceTest::TearDown();
    }

    // Mesh bytes stored in the document under the key.
    void FileMesh(const ResourceKey& key, const std::string& text)
    {
        StoredResource record(static_cast<int>(key.stamp), key.name);
        record.SetData(text.data(), static_cast<int>(text.size()));
        document->storedResources[key] = {record};
    }

    void ResetAll() { ResetUnit(*light); }

    int CountNear(const testsupport::CpuImage& image, std::uint32_t colour, int left, int top, int right, int bottom)
    {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                n += testsupport::ColorDistance(image.At(x, y), colour) <= 40;
        return n;
    }

    const ResourceKey kPicture{L"C:\\pictures\\meadow.png", 3};
    AC_ClockArrow::TimeSource savedTimeSource = AC_ClockArrow::timeSource;
};

// A quarter past three, every time it is asked.
bool QuarterPastThree(SYSTEMTIME& time)
{
    time = SYSTEMTIME{};
    time.wHour = 15;
    time.wMinute = 15;
    return true;
}

} // namespace

// The dial is the plate with the face picture, 200 pixels wide about the centre; at a quarter past three the hour
// hand points right (a little past the three) and the minute hand right, the minute hand longer.
TEST_F(Objects3DDevice, TheClockShowsItsFaceAndHandsAtTheTimeThroughAReset)
{
    AC_ClockArrow::timeSource = &QuarterPastThree;
    KR_ClockConstructor clock;
    ASSERT_EQ(clock.CentreX(), 128);
    clock.size.Assign(200);
    FileMesh(clock.mesh.Key(), testsupport::XPlateText(50.0f, 0, 2));
    testsupport::FilePicture(device(), *document, clock.texture.Key(), 4, 4, {testsupport::Texels(0xFFFFFFFF, 4, 4)});
    testsupport::FilePicture(device(), *document, clock.handsTexture.Key(), 4, 4,
                             {testsupport::Texels(0xFF000000, 4, 4)});
    AddLayer(clock);
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        if (pass == 1)
            ResetAll();
        Frame(0.1f * static_cast<float>(pass + 1));
        const testsupport::CpuImage image = Image();
        EXPECT_PIXEL_NEAR(image, 10, 10, kGreen, 8) << "outside the dial";
        EXPECT_PIXEL_NEAR(image, 128 - 60, 128 + 60, kWhite, 8) << "the dial";
        EXPECT_PIXEL_NEAR(image, 128 - 95, 128, kWhite, 8);
        // Minute hand at 90 degrees: 2 pixels wide, reaching 64 pixels right; nothing up or left.
        EXPECT_GT(CountNear(image, kBlack, 128 + 50, 124, 128 + 62, 132), 8);
        EXPECT_EQ(CountNear(image, kBlack, 124, 128 - 62, 132, 128 - 30), 0) << "no hand points up";
        EXPECT_EQ(CountNear(image, kBlack, 128 - 62, 124, 128 - 30, 132), 0) << "no hand points left";
        // Hour hand at 97.5 degrees: below the minute hand, 20 to 45 pixels out.
        EXPECT_GT(CountNear(image, kBlack, 128 + 20, 131, 128 + 45, 136), 4);
    }
}

// Frozen butterflies (speed 0) at the placement's single point, pitched up 25 degrees: heading right they show the
// red body from the side with the wings nearly edge on; heading into the picture the blue wings spread across it.
// Then flying (speed 50) they move.
TEST_F(Objects3DDevice, ButterfliesShowTheirBodyAndWingsAndFlyThroughAReset)
{
    KR_ButterflyConstructor butterflies;
    FileMesh(butterflies.bodyMesh.Key(), testsupport::XPlateText(16.0f, 1, 2));
    butterflies.texture.key = ResourceKey(L"C:\\pictures\\wing.png", 4);
    FileMesh(butterflies.mesh.Key(), testsupport::XMeshText({{0, 0, -25, 0, 0}, {0, 0, 25, 0, 1}, {60, 0, 25, 1, 1},
                                                             {60, 0, -25, 1, 0}},
                                                            {{0, 1, 2}, {0, 2, 3}}));
    testsupport::FilePicture(device(), *document, butterflies.bodyTexture.Key(), 4, 4,
                             {testsupport::Texels(0xFFFF0000, 4, 4)});
    testsupport::FilePicture(device(), *document, butterflies.texture.Key(), 4, 4,
                             {testsupport::Texels(0xFF0000FF, 4, 4)});
    butterflies.leftFraction = butterflies.rightFraction = 0.5f;
    butterflies.topFraction = butterflies.bottomFraction = 0.5f;
    butterflies.speed.Assign(0);
    auto& array = static_cast<KR_3DObjArray&>(AddLayer(butterflies));
    auto* flight = static_cast<AC_Butterfly*>(array.Instances()[0]->controller);
    const struct {
        float heading;
        int redAtLeast, redAtMost, blueAtLeast, blueAtMost;
    } cases[] = {{0.0f, 120, 400, 0, 80}, {90.0f, 0, 80, 300, 1000}};
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1)
            ResetAll();
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::Message() << "pass " << pass << ", heading " << c.heading);
            flight->heading = flight->headingTarget = c.heading;
            Frame(0.1f * static_cast<float>(pass + 1));
            const testsupport::CpuImage image = Image();
            const int red = CountNear(image, kRed, 88, 88, 168, 168), blue = CountNear(image, kBlue, 88, 88, 168, 168);
            EXPECT_GE(red, c.redAtLeast);
            EXPECT_LE(red, c.redAtMost);
            EXPECT_GE(blue, c.blueAtLeast);
            EXPECT_LE(blue, c.blueAtMost);
            EXPECT_EQ(CountNear(image, kGreen, 0, 0, 256, 256), 256 * 256 - red - blue) << "nothing else drawn";
        }
    }
    static_cast<KR_3D_Obj_Ctrl&>(*array.Description()).speed.Assign(50);
    const testsupport::CpuImage before = Image();
    for (float t = 0.3f; t < 1.5f; t += 0.05f)
        Frame(t);
    const testsupport::CpuImage after = Image();
    int changed = 0;
    for (int y = 0; y < 256; y += 2)
        for (int x = 0; x < 256; x += 2)
            changed += testsupport::ColorDistance(before.At(x, y), after.At(x, y)) > 40;
    EXPECT_GT(changed, 20) << "the butterfly stood still";
}

// Leaves carried in the layer's own record stream down over the picture, tumbling, and survive a reset.
TEST_F(Objects3DDevice, StreamingLeavesFromTheirOwnRecordFallThroughAReset)
{
    IDirect3DTexture9* yellow = nullptr;
    {
        const std::vector<D3DCOLOR> texels(16, 0xFFFFFF00);
        yellow = testsupport::MakeTexture(device(), 4, 4, texels.data());
    }
    ASSERT_NE(yellow, nullptr);
    ID3DXBuffer* file = nullptr;
    ASSERT_EQ(D3DXSaveTextureToFileInMemory(&file, D3DXIFF_BMP, yellow, nullptr), D3D_OK);
    yellow->Release();
    KR_3D_in_2D_array_Constructor leaves;
    leaves.texture.name = L"leaf.bmp";
    leaves.texture.SetData(file->GetBufferPointer(), static_cast<int>(file->GetBufferSize()));
    file->Release();
    const std::string mesh = testsupport::XPlateText(10.0f, 0, 1);
    leaves.mesh.name = L"leaf.x";
    leaves.mesh.SetData(mesh.data(), static_cast<int>(mesh.size()));
    leaves.count.Assign(12);
    leaves.stream.size.Assign(24);
    leaves.stream.direction.SetAngle(270);
    auto& array = static_cast<KR_3D_in_2D_array&>(AddLayer(leaves));
    ASSERT_EQ(array.Node().mesh.children.size(), 12u);
    EXPECT_GT(array.Node().mesh.pivot[3], 14.0f) << "the plate's bounding sphere";
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        if (pass == 1)
            ResetAll();
        Frame(0.1f + 0.1f * static_cast<float>(pass));
        const testsupport::CpuImage a = Image();
        // Twelve leaves of up to 24 x 24 pixels, some of them partly off the picture.
        EXPECT_GT(CountNear(a, 0xFFFF00, 0, 0, 256, 256), 200);
        Frame(0.3f + 0.1f * static_cast<float>(pass));
        const testsupport::CpuImage b = Image();
        EXPECT_GT(testsupport::DifferingPixels(a, b, 0, 0, 256, 256, 40), 50) << "the leaves stood still";
    }
}

TEST_F(Objects3DDevice, SteadyFramesOfEveryKindAllocateNothing)
{
    KR_ClockConstructor clock;
    FileMesh(clock.mesh.Key(), testsupport::XPlateText(50.0f, 0, 2));
    testsupport::FilePicture(device(), *document, clock.texture.Key(), 4, 4, {testsupport::Texels(0xFFFFFFFF, 4, 4)});
    testsupport::FilePicture(device(), *document, clock.handsTexture.Key(), 4, 4,
                             {testsupport::Texels(0xFF000000, 4, 4)});
    AddLayer(clock);
    KR_ButterflyConstructor butterflies;
    butterflies.count.Assign(5);
    FileMesh(butterflies.bodyMesh.Key(), testsupport::XPlateText(16.0f, 1, 2));
    FileMesh(butterflies.mesh.Key(), testsupport::XPlateText(30.0f, 0, 2));
    AddLayer(butterflies);
    KR_3D_in_2D_array_Constructor leaves;
    const std::string mesh = testsupport::XPlateText(10.0f, 0, 1);
    leaves.mesh.name = L"leaf.x";
    leaves.mesh.SetData(mesh.data(), static_cast<int>(mesh.size()));
    leaves.count.Assign(50);
    leaves.stream.size.Assign(20);
    AddLayer(leaves);
    Frame(0.0f);
    Frame(0.05f);
    testsupport::ExpectSteadyFramesAllocateNothing([&](int i) { Frame(0.1f + 0.05f * static_cast<float>(i)); }, 0, 20);
}
