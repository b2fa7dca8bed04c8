#include "support/AllocationCounter.h"
#include "archive/document/DocStoreTestSupport.h"

#include "render/ZEL_AlerterTextureSRC.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using docstoretest::DocumentTest;
using resourcetest::FirstPixel;
using resourcetest::FixtureBytes;
using resourcetest::RefCount;

namespace {

class CountingControl : public MediaControl {
public:
    void OnChanged(MediaControl*) override { ++calls; }
    int calls = 0;
};

// A source that says when it is destroyed.
class WatchedSource : public ZEL_ResIDTex {
public:
    explicit WatchedSource(int* destroyed) : destroyed(destroyed) {}
    ~WatchedSource() override { ++*destroyed; }
    int* destroyed;
};

// A record of `delays.size()` frames without textures: the clock runs on the frame slots alone.
TextureFrames Slots(const std::vector<float>& delays)
{
    TextureFrames record;
    record.textures.assign(delays.size(), nullptr);
    record.delays = delays;
    return record;
}

TEST(AlerterTextureSource, StartsWithoutSourceAtSpeedOneForward)
{
    ZEL_AlerterTextureSRC texture;
    EXPECT_EQ(texture.Source(), nullptr);
    EXPECT_TRUE(texture.value.HasBox()) << "an empty handle, not a missing one";
    EXPECT_EQ(texture.speed.value, 100u);
    EXPECT_FLOAT_EQ(texture.speed.cached, 1.0f);
    EXPECT_EQ(texture.reverse.value, 0);
    EXPECT_TRUE(texture.frames.empty());
    EXPECT_EQ(texture.ControlCount(), 1u) << "its undo control";
}

TEST(AlerterTextureSource, SetSourceReplacesAndTellsOnlyWhenTheSourceDiffers)
{
    int destroyed = 0;
    ZEL_AlerterTextureSRC texture;
    CountingControl observer;
    texture.AddControl(&observer);

    auto* first = new WatchedSource(&destroyed);
    texture.SetSource(first);
    EXPECT_EQ(texture.Source(), first);
    EXPECT_EQ(observer.calls, 1);
    texture.SetSource(first);
    EXPECT_EQ(observer.calls, 1) << "the held source changes nothing";
    EXPECT_EQ(destroyed, 0);

    // A copy of the owner shares the source; replacing it here leaves the copy's alive.
    ZEL_AlerterTextureSRC copy(texture);
    texture.SetSource(new WatchedSource(&destroyed));
    EXPECT_EQ(observer.calls, 2);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(copy.Source(), first);
    copy.SetSource(nullptr);
    EXPECT_EQ(destroyed, 1) << "the last handle of the first source is gone";
    EXPECT_EQ(copy.Source(), nullptr);
    texture.RemoveControl(&observer);
}

// The clock takes dt clamped to 0.2 s times the speed; `last` sums dt unclamped.
TEST(AlerterTextureSource, AdvanceStepsTheClockByTheClampedStepTimesTheSpeed)
{
    const struct {
        unsigned int speed;
        std::vector<float> dts;
        float total, last;
    } cases[] = {
        {100, {0.5f}, 0.2f, 0.5f},
        {200, {0.5f}, 0.4f, 0.5f},
        {100, {0.05f, 0.05f, 0.05f}, 0.15f, 0.15f},
        {50, {0.1f, 1.0f}, 0.15f, 1.1f},
        {0, {0.1f, 0.1f}, 0.0f, 0.2f},
        {100, {0.0f}, 0.0f, 0.0f},
    };
    for (const auto& c : cases) {
        ZEL_AlerterTextureSRC texture;
        texture.speed.SetValue(c.speed);
        for (float dt : c.dts)
            texture.Advance(dt);
        EXPECT_NEAR(texture.speed.total, c.total, 1e-6f) << c.speed << " x " << c.dts.size();
        EXPECT_NEAR(texture.speed.last, c.last, 1e-6f) << c.speed << " x " << c.dts.size();
    }
}

// Frame tables over time (0.1 s per call): each record switches once more than its shown frame's delay has
// passed, forward or, with reverse set, backward; records of no frames or zero delays neither fail nor stall.
TEST(AlerterTextureSource, StepsEveryRecordWithTheSharedClock)
{
    const struct {
        const char* what;
        unsigned int speed;
        int reverse;
        std::vector<float> delays;
        std::vector<std::uint32_t> shown; // after each call
    } cases[] = {
        {"forward", 100, 0, {0.25f, 0.25f, 0.25f}, {0, 0, 1, 1, 1, 2, 2, 2, 0, 0}},
        {"backward", 100, 1, {0.25f, 0.25f, 0.25f}, {0, 0, 2, 2, 2, 1, 1, 1, 0, 0}},
        {"double speed", 200, 0, {0.25f, 0.25f, 0.25f}, {0, 1, 1, 2, 2, 0, 0, 1}},
        {"own delays", 100, 0, {0.05f, 0.35f}, {1, 1, 1, 1, 0, 1, 1, 1, 1, 0}},
        {"zero delays", 100, 0, {0.0f, 0.0f, 0.0f}, {1, 2, 0, 1}},
        {"zero delays backward", 100, 1, {0.0f, 0.0f}, {1, 0, 1}},
        {"one frame", 100, 0, {0.1f}, {0, 0, 0, 0}},
        {"stopped", 0, 0, {0.0f, 0.0f}, {0, 0, 0}},
        {"no frames", 100, 0, {}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ZEL_AlerterTextureSRC texture;
        texture.speed.SetValue(c.speed);
        texture.reverse.SetValue(c.reverse);
        texture.frames.push_back(Slots(c.delays));
        for (std::size_t i = 0; i < c.shown.size(); ++i) {
            texture.Advance(0.1f);
            EXPECT_EQ(texture.frames[0].current, c.shown[i]) << "after call " << i + 1;
        }
    }

    // Three records, each with its own clock state, stepped by one total.
    ZEL_AlerterTextureSRC texture;
    texture.frames = {Slots({0.15f, 0.15f}), Slots({0.05f, 0.05f, 0.05f}), Slots({})};
    texture.frames[0].current = 1;
    const std::vector<std::vector<std::uint32_t>> shown = {{1, 1, 0}, {0, 2, 0}, {0, 0, 0}, {1, 1, 0}};
    for (const auto& expected : shown) {
        texture.Advance(0.1f);
        for (std::size_t r = 0; r < expected.size(); ++r)
            EXPECT_EQ(texture.frames[r].current, expected[r]) << "record " << r;
    }
}

// No source, no links, no current document: nothing fails, and the records (if any) follow the links.
TEST(AlerterTextureSource, LoadsNothingItCannotAndStillAdvances)
{
    SetCurrentDocument(nullptr);
    ZEL_AlerterTextureSRC texture;
    texture.frames.push_back(Slots({0.1f}));
    texture.LoadFrames(CurrentDocument());
    EXPECT_TRUE(texture.frames.empty()) << "no source";

    auto* source = new ZEL_ImgFileTex();
    source->value.links.clear();
    texture.SetSource(source);
    texture.LoadFrames(CurrentDocument());
    EXPECT_TRUE(texture.frames.empty()) << "no links";

    source->value.links.resize(3);
    texture.LoadFrames(CurrentDocument());
    ASSERT_EQ(texture.frames.size(), 3u) << "no document: one empty record per link";
    for (const TextureFrames& record : texture.frames) {
        EXPECT_TRUE(record.textures.empty());
        EXPECT_EQ(record.CurrentTexture(), nullptr);
    }
    texture.Advance(0.1f);
    texture.Advance(5.0f);
    EXPECT_EQ(texture.frames[0].current, 0u);
}

TEST(AlerterTextureSource, AdvanceAllocatesNothing)
{
    ZEL_AlerterTextureSRC texture;
    texture.frames = {Slots({0.0f, 0.02f, 0.1f}), Slots({0.3f}), Slots({})};
    texture.reverse.SetValue(1);
    texture.Advance(0.016f);
    testsupport::ExpectSteadyFramesAllocateNothing([&](int i) { texture.Advance(i % 7 == 0 ? 0.5f : 0.016f); }, 0,
                                                   1000);
}

// A live document hands out the frames of every link of the source; the frames hold their own texture
// references and step through the pictures.
class AlerterDocumentTest : public DocumentTest {
protected:
    // Stored frames of a picture link: one fixture picture per (name, delay).
    ResourceKey Store(const std::wstring& path, const std::vector<std::pair<const wchar_t*, float>>& pictures)
    {
        const ResourceKey key(path, 1);
        ImageFrameList& list = document->frameLists[key];
        for (const auto& picture : pictures) {
            const std::vector<unsigned char> bytes = FixtureBytes(picture.first);
            list.push_back(ImageFrameBuffer::FromBytes(bytes.data(), static_cast<int>(bytes.size()), picture.second,
                                                       L""));
        }
        return key;
    }
    static std::uint32_t Rgb(IDirect3DTexture9* texture) { return FirstPixel(texture) & 0x00FFFFFF; }
};

constexpr std::uint32_t Green = 0x00FF00;
constexpr std::uint32_t Blue = 0x0000FF;
constexpr std::uint32_t Yellow = 0xFFFF00;
constexpr std::uint32_t Red = 0xFF0000;

TEST_F(AlerterDocumentTest, HandsOutTheFramesOfEveryLinkAndStepsThem)
{
    const ResourceKey animated = Store(L"C:\\show\\animated.png",
                                       {{L"green_16x8.png", 0.25f}, {L"blue_8x4.png", 0.15f}, {L"yellow_4x4.png", 0.25f}});
    const ResourceKey still = Store(L"C:\\show\\still.png", {{L"red_300x200.png", 0.0f}});
    const ResourceKey missing(L"C:\\show\\missing.png", 1);

    auto* source = new ZEL_ImgFileTex();
    source->value.links = {KR_ImageFileLink(animated), KR_ImageFileLink(still), KR_ImageFileLink(missing),
                           KR_ImageFileLink(animated)};
    ZEL_AlerterTextureSRC texture;
    texture.SetSource(source);
    texture.LoadFrames(CurrentDocument());
    ASSERT_EQ(texture.frames.size(), 4u);
    ASSERT_EQ(texture.frames[0].textures.size(), 3u);
    ASSERT_EQ(texture.frames[1].textures.size(), 1u);
    EXPECT_TRUE(texture.frames[2].textures.empty()) << "a link the store cannot load";
    ASSERT_EQ(texture.frames[3].textures.size(), 3u);
    EXPECT_EQ(texture.frames[0].delays, (std::vector<float>{0.25f, 0.15f, 0.25f}));
    EXPECT_EQ(texture.frames[1].imageWidth, 300u);
    EXPECT_NEAR(texture.frames[1].uScale, 300.0f / texture.frames[1].textureWidth, 1e-6f) << "unfiltered";

    // One texture shared by the store's record and both copies of the animated link.
    IDirect3DTexture9* green = texture.frames[0].textures[0].Get();
    ASSERT_NE(green, nullptr);
    EXPECT_EQ(texture.frames[3].textures[0], green);
    const ULONG held = RefCount(green);

    const std::vector<std::uint32_t> forward = {Green, Green, Green, Blue, Blue, Yellow, Yellow, Yellow, Green};
    for (std::size_t i = 0; i < forward.size(); ++i) {
        EXPECT_EQ(Rgb(texture.frames[0].CurrentTexture()), forward[i]) << "forward, before call " << i + 1;
        EXPECT_EQ(Rgb(texture.frames[1].CurrentTexture()), Red);
        EXPECT_EQ(texture.frames[2].CurrentTexture(), nullptr);
        texture.Advance(0.1f);
    }
    // The same link loaded twice keeps its own clock: set back, the second record runs behind the first.
    texture.frames[3].current = 0;
    texture.frames[3].lastSwitch = texture.speed.total;
    texture.reverse.SetValue(1);
    const std::vector<std::uint32_t> backward = {Green, Yellow, Yellow, Yellow, Blue, Blue, Green};
    const std::vector<std::uint32_t> second = {Green, Green, Yellow, Yellow, Yellow, Blue, Blue};
    for (std::size_t i = 0; i < backward.size(); ++i) {
        texture.Advance(0.1f);
        EXPECT_EQ(Rgb(texture.frames[0].CurrentTexture()), backward[i]) << "backward, after call " << i + 1;
        EXPECT_EQ(Rgb(texture.frames[3].CurrentTexture()), second[i]) << "second copy, after call " << i + 1;
    }

    // Loading again replaces the records; a source without links lets every reference go.
    texture.LoadFrames(CurrentDocument());
    EXPECT_EQ(RefCount(green), held);
    EXPECT_EQ(texture.frames[0].current, 0u) << "the new copy takes the store record's clock";
    auto* empty = new ZEL_ResIDTex();
    empty->value.links.clear();
    texture.SetSource(empty);
    texture.LoadFrames(CurrentDocument());
    EXPECT_TRUE(texture.frames.empty());
    EXPECT_EQ(RefCount(green), held - 2);
}

} // namespace
