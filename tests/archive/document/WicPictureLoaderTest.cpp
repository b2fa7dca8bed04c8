/*
 * Checks that pictures decoded with WIC become the same texture, texel for texel, as D3DX makes
 * from the same bytes, and that pictures the WIC path declines still load. A table of encoded
 * pictures goes straight through the loader, through the cache from memory and from files, and
 * through the decoder that works ahead of the load. D3DXPicture supplies the reference texture.
 * The fixture publishes the current device and holds COM on the test's thread, without which the
 * loader declines to decode.
 */
#include "PictureForms.h"
#include "ResourceTestSupport.h"

#include "archive/document/PictureDecodeAhead.h"
#include "archive/document/ResourceCache.h"
#include "archive/document/WicPictureLoader.h"
#include "render/D3DUtils.h"
#include "support/CpuImage.h"

#include <d3dx9.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace pictureforms;
using resourcetest::D3DXPicture;
using resourcetest::ExpectSameTexture;
using resourcetest::Reference;

namespace {

struct PictureCase {
    const char* name;
    Bytes bytes;
    // False means the loader is expected to decline and the cache to reach the D3DX result without
    // it.
    bool decodedWithWic; // at the image's own size
    // What IsOpaqueTexture must say of the loaded texture; an alpha channel whose texels are all
    // opaque still counts as opaque.
    bool opaque;
};

class WicPictureLoaderTest : public resourcetest::CurrentDeviceTest {
protected:
    void SetUp() override
    {
        CurrentDeviceTest::SetUp();
        // A failed assertion here keeps the test body from running, so a missing apartment does
        // not show up as a series of declined pictures.
        ASSERT_TRUE(com.ready);
    }

    // Built on each call rather than kept as a static table, because the JPEG cases need the
    // fixture's device.
    std::vector<PictureCase> Cases()
    {
        Bytes firstMarker = Jpeg(device(), 40, 30);
        firstMarker[2] = 0xFE; // FF D8 FE E0: the decoder skips to the next marker
        return {
            {"JPEG, a damaged first marker", firstMarker, true, true},
            {"PNG RGB past the largest texture (declined, D3DX scales it)", Png(17000, 3, 2), false, true},
            {"PNG RGB, powers of two", Png(64, 32, 2), true, true},
            {"PNG RGB, odd size", Png(37, 23, 2), true, true},
            {"PNG RGBA", Png(16, 16, 6), true, false},
            {"PNG RGBA, every texel opaque", Png(8, 4, 6, true), true, true},
            {"PNG RGBA, 1 x 1", Png(1, 1, 6), true, false},
            {"PNG grey", Png(12, 9, 0), false, true},
            {"PNG palette", Png(10, 6, 3), false, true},
            {"JPEG", Jpeg(device(), 40, 30), true, true},
            {"BMP 24-bit", Bmp(13, 7, 24), false, true},
            {"BMP 32-bit", Bmp(8, 8, 32), false, false},
        };
    }

    // As a member it is set up before SetUp runs and ends after TearDown, so COM outlasts the
    // device work of the test.
    resourcetest::ComApartment com;
};

bool IsPowerOfTwo(UINT value)
{
    // Clearing the lowest set bit leaves nothing for a power of two: 64 & 63 is 0, while 40 & 39
    // is 32. Zero would pass that test too, so it is refused first.
    return value && !(value & (value - 1));
}

} // namespace

TEST_F(WicPictureLoaderTest, CommonPicturesDecodeToTheTextureD3DXMakes)
{
    ResourceCache cache;
    for (const PictureCase& picture : Cases()) {
        SCOPED_TRACE(picture.name);
        ASSERT_FALSE(picture.bytes.empty());
        // D3DX_DEFAULT rounds each side up to a power of two and D3DX_DEFAULT_NONPOW2 keeps the
        // size, so the same bytes can have two different references.
        for (const UINT extent : {UINT(D3DX_DEFAULT_NONPOW2), UINT(D3DX_DEFAULT)}) {
            SCOPED_TRACE(extent == D3DX_DEFAULT ? "powers of two only" : "any size");
            const Reference reference = D3DXPicture(device(), picture.bytes, extent);
            ASSERT_TRUE(reference.texture);
            // The loader does not scale. With D3DX_DEFAULT the 37 x 23 picture would have to
            // become 64 x 32 and must be declined, while 64 x 32 already fits and is decoded under
            // both extents.
            const bool asIs = extent == D3DX_DEFAULT_NONPOW2 ||
                              (IsPowerOfTwo(reference.image.Width) && IsPowerOfTwo(reference.image.Height));
            TextureInfo decoded;
            EXPECT_EQ(LoadWicPicture(device(), picture.bytes.data(), static_cast<UINT>(picture.bytes.size()), extent,
                                     decoded),
                      picture.decodedWithWic && asIs);
            if (decoded.texture) {
                ExpectSameTexture(reference, decoded);
                // Nothing to filter at the image's own size.
                ExpectSameTexture(D3DXPicture(device(), picture.bytes, extent, D3DX_FILTER_NONE), decoded);
            }
        }
        // The cache has to match for every case, also for those the loader has just declined.
        const Reference reference = D3DXPicture(device(), picture.bytes, PictureTextureExtent());
        const TextureInfo loaded =
            cache.LoadTextureFromMemory(picture.bytes.data(), static_cast<int>(picture.bytes.size()));
        ExpectSameTexture(reference, loaded);
        EXPECT_EQ(IsOpaqueTexture(loaded.texture.Get()), picture.opaque);
    }
}

TEST_F(WicPictureLoaderTest, PictureFilesDecodeToTheTextureD3DXMakes)
{
    ResourceCache cache;
    wchar_t folder[MAX_PATH] = {};
    ASSERT_NE(GetTempPathW(MAX_PATH, folder), 0u);
    int index = 0;
    for (const PictureCase& picture : Cases()) {
        SCOPED_TRACE(picture.name);
        // The running index gives each case its own file name.
        const std::wstring path = std::wstring(folder) + L"velmora_picture_" + std::to_wstring(index++) + L".img";
        FILE* file = _wfopen(path.c_str(), L"wb");
        ASSERT_TRUE(file);
        ASSERT_EQ(std::fwrite(picture.bytes.data(), 1, picture.bytes.size(), file), picture.bytes.size());
        // Closing flushes the buffered bytes; the load below opens the file by its path and would
        // otherwise find it incomplete.
        std::fclose(file);
        const Reference reference = D3DXPicture(device(), picture.bytes, PictureTextureExtent());
        ExpectSameTexture(reference, cache.LoadTextureFromFile(path));
        // A failed ASSERT inside ExpectSameTexture returns from that helper alone, so the file is
        // deleted even when the textures differ.
        DeleteFileW(path.c_str());
    }
    EXPECT_FALSE(cache.LoadTextureFromFile(L"no_such_picture.png").texture);
}

TEST_F(WicPictureLoaderTest, BrokenPicturesStillMakeNoTexture)
{
    const Bytes png = Png(64, 48, 2);
    const Bytes jpeg = Jpeg(device(), 64, 48);
    Bytes garbage(png.begin(), png.begin() + 8);
    // The 8 signature bytes stay intact and 192 bytes of filler follow, so the data is recognised
    // as PNG but holds no valid chunk.
    garbage.resize(200, 0x5A);
    Bytes bmpHeader = Bmp(4, 4, 24);
    // The file header takes 14 bytes, which leaves 16 for the info header and none for pixels.
    bmpHeader.resize(30);
    const std::vector<std::pair<const char*, Bytes>> broken = {
        {"PNG cut in its pixels", Bytes(png.begin(), png.begin() + png.size() / 2)},
        {"PNG cut in its header", Bytes(png.begin(), png.begin() + 20)},
        {"PNG signature and noise", garbage},
        {"JPEG cut in its header", Bytes(jpeg.begin(), jpeg.begin() + 40)},
        {"BMP cut in its header", bmpHeader},
    };
    ResourceCache cache;
    for (const auto& [name, bytes] : broken) {
        SCOPED_TRACE(name);
        // D3DX must refuse the bytes as well, otherwise the cache could still get a texture from
        // it.
        EXPECT_FALSE(D3DXPicture(device(), bytes, PictureTextureExtent()).texture);
        TextureInfo decoded;
        EXPECT_FALSE(
            LoadWicPicture(device(), bytes.data(), static_cast<UINT>(bytes.size()), PictureTextureExtent(), decoded));
        EXPECT_FALSE(decoded.texture);
        EXPECT_FALSE(cache.LoadTextureFromMemory(bytes.data(), static_cast<int>(bytes.size())).texture);
    }
}

TEST_F(WicPictureLoaderTest, ThreadsWithoutComLeaveThePictureToD3DX)
{
    const Bytes png = Png(8, 8, 6);
    // Starts as true so that the expected false can only come from the loader's answer.
    bool decoded = true;
    // COM is initialised per thread, and this one never does it; the fixture's apartment belongs
    // to the test's thread. The join makes the result readable without a lock.
    std::thread([&] {
        TextureInfo info;
        decoded = LoadWicPicture(device(), png.data(), static_cast<UINT>(png.size()), PictureTextureExtent(), info);
    }).join();
    EXPECT_FALSE(decoded);
}

TEST_F(WicPictureLoaderTest, PicturesDecodedAheadMakeTheTextureD3DXMakes)
{
    for (const PictureCase& picture : Cases()) {
        SCOPED_TRACE(picture.name);
        const UINT size = static_cast<UINT>(picture.bytes.size());
        PictureDecodeAhead ahead;
        ahead.Request(picture.bytes.data(), size);
        // A declined picture also ends the wait with false, so the answer is the same as Take
        // gives next.
        EXPECT_EQ(ahead.WaitDecoded(10000), picture.decodedWithWic);
        DecodedPicture decoded;
        ASSERT_EQ(ahead.Take(picture.bytes.data(), size, decoded), picture.decodedWithWic);
        if (!picture.decodedWithWic)
            continue;
        TextureInfo made;
        ASSERT_TRUE(LoadDecodedPicture(device(), decoded, PictureTextureExtent(), made));
        ExpectSameTexture(D3DXPicture(device(), picture.bytes, PictureTextureExtent()), made);
        // Taking hands the decoded picture over, so a second call with the same bytes finds
        // nothing.
        EXPECT_FALSE(ahead.Take(picture.bytes.data(), size, decoded)) << "taken once";
    }
}

TEST_F(WicPictureLoaderTest, OnlyTheLastRequestedBytesAreHandedOut)
{
    const Bytes first = Png(32, 16, 2);
    const Bytes second = Png(16, 32, 6);
    const Bytes same = first; // equal bytes elsewhere are other bytes
    DecodedPicture decoded;
    {
        PictureDecodeAhead ahead;
        ahead.Request(first.data(), static_cast<UINT>(first.size()));
        // The second request replaces the first, whether or not the first was already decoded.
        ahead.Request(second.data(), static_cast<UINT>(second.size()));
        ASSERT_TRUE(ahead.WaitDecoded(10000));
        EXPECT_FALSE(ahead.Take(first.data(), static_cast<UINT>(first.size()), decoded));
        // The size has to match as well as the address. A refused Take leaves the picture in
        // place, which the successful call below relies on.
        EXPECT_FALSE(ahead.Take(second.data(), static_cast<UINT>(second.size()) - 1, decoded));
        ASSERT_TRUE(ahead.Take(second.data(), static_cast<UINT>(second.size()), decoded));
        // The two pictures have swapped sides, 32 x 16 and 16 x 32, so the size tells which one
        // was handed out.
        EXPECT_EQ(decoded.width, 16u);
        EXPECT_EQ(decoded.height, 32u);
        // The same object accepts a new request after its picture was taken.
        ahead.Request(first.data(), static_cast<UINT>(first.size()));
        ASSERT_TRUE(ahead.WaitDecoded(10000));
        EXPECT_FALSE(ahead.Take(same.data(), static_cast<UINT>(same.size()), decoded));
    }
    // Let go of while its worker may still be decoding: the worker ends on its own.
    for (int i = 0; i < 8; ++i) {
        PictureDecodeAhead ahead;
        ahead.Request(first.data(), static_cast<UINT>(first.size()));
    }
    // With no request made, both calls answer false instead of waiting.
    PictureDecodeAhead never;
    EXPECT_FALSE(never.Take(first.data(), static_cast<UINT>(first.size()), decoded));
    EXPECT_FALSE(never.WaitDecoded(0));
}

TEST_F(WicPictureLoaderTest, TheCacheLoadsBytesDecodedAheadAsAnyOther)
{
    ResourceCache cache;
    for (const PictureCase& picture : Cases()) {
        SCOPED_TRACE(picture.name);
        // Nothing waits for the decoder here, so the load may come before, during or after
        // decoding, and its result must be the same in each case. The load passes the same address
        // and size, by which the decoded picture is found.
        cache.DecodeAhead(picture.bytes.data(), static_cast<int>(picture.bytes.size()));
        const TextureInfo loaded =
            cache.LoadTextureFromMemory(picture.bytes.data(), static_cast<int>(picture.bytes.size()));
        ExpectSameTexture(D3DXPicture(device(), picture.bytes, PictureTextureExtent()), loaded);
        EXPECT_EQ(IsOpaqueTexture(loaded.texture.Get()), picture.opaque);
    }
}
