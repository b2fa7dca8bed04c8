/*
 * Checks the way from a resource identifier or name to bytes, and from bytes to Direct3D textures
 * and meshes held by a cache. Modules are mapped as data and searched for a resource, with the
 * program's own resources or the record's stored bytes as fallbacks that differ from call to call.
 * What the cache makes for a module resource is kept and shared, while a named record with bytes
 * is built anew on each call; the tests tell the two apart by comparing pointers and counting
 * references. The fixture makes the cache after the device and destroys it before the device goes.
 */
#include "ResourceTestSupport.h"

#include "archive/document/ResourceCache.h"
#include "archive/ResourceModule.h"
#include "archive/document/ResourcePack.h"
#include "render/D3DUtils.h"
#include "render/RenderGlobals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>

using resourcetest::FirstPixel;
using resourcetest::FixtureBytes;
using resourcetest::RefCount;
using Bytes = std::vector<unsigned char>;

namespace {

// The first module must lie beside the test program and hold the identifiers used below. The
// second must not be found by the loader, because several tests depend on that load failing.
constexpr const wchar_t* FixtureModule = L"fixture_res.dll";
constexpr const wchar_t* AbsentModule = L"common_res.dll";

// A cache that lives within the device's lifetime.
class ResourceCacheTest : public resourcetest::CurrentDeviceTest {
protected:
    void SetUp() override
    {
        CurrentDeviceTest::SetUp();
        cache = std::make_unique<ResourceCache>();
    }
    void TearDown() override
    {
        // The cache holds Direct3D objects, so it goes before the base class takes down the
        // device. A test may already have reset it, in which case this does nothing.
        cache.reset();
        CurrentDeviceTest::TearDown();
    }
    std::unique_ptr<ResourceCache> cache;
};

std::uint32_t Rgb(IDirect3DTexture9* texture)
{
    // The top byte is masked off so that a colour compares equal whether or not the loader chose a
    // format with alpha.
    return FirstPixel(texture) & 0x00FFFFFF;
}

StoredResource NamedRecord(const std::wstring& name, const Bytes& bytes)
{
    // The name need not lead to a file, since the loaders use the bytes when the record has them.
    StoredResource record(name);
    record.SetData(bytes.data(), static_cast<int>(bytes.size()));
    return record;
}

Bytes Copy(const ResourceBytes& bytes)
{
    const auto* data = static_cast<const unsigned char*>(bytes.data);
    return Bytes(data, data + bytes.size);
}

// Eight floats without padding, 32 bytes, so vertices can be copied straight out of a buffer. The
// strides written as 32 further down are this size.
struct MeshVertex {
    float x, y, z, nx, ny, nz, u, v;
};

// The vertex buffer's bytes (managed buffers keep a readable copy).
Bytes VertexBytes(const MeshBuffers& mesh)
{
    // Stays empty when there is no buffer or a call fails, so callers check the size before they
    // index into the result. Lock with offset and size 0 covers the whole buffer.
    Bytes bytes;
    D3DVERTEXBUFFER_DESC desc = {};
    void* data = nullptr;
    if (mesh.vertices && SUCCEEDED(mesh.vertices->GetDesc(&desc)) &&
        SUCCEEDED(mesh.vertices->Lock(0, 0, &data, D3DLOCK_READONLY))) {
        bytes.assign(static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + desc.Size);
        mesh.vertices->Unlock();
    }
    return bytes;
}

} // namespace

TEST(ResourceModules, ModulesAreMappedAsDataOnceAndAbsentOnesFallBackToTheProgram)
{
    HMODULE module = LoadResourceModule(FixtureModule);
    ASSERT_NE(module, nullptr);
    // Windows aligns a loaded library's base address, so its low bits are zero. A handle from a
    // data-file mapping has a low bit set as a marker, and that is what is tested here.
    EXPECT_NE(reinterpret_cast<std::uintptr_t>(module) & 3, 0u) << "a data-file mapping, not a loaded library";
    EXPECT_EQ(GetModuleHandleW(FixtureModule), nullptr) << "the module must not be loaded as code";
    EXPECT_EQ(LoadResourceModule(testsupport::ProgramDir() + FixtureModule), module) << "one handle per file name";
    EXPECT_EQ(LoadResourceModule(AbsentModule), nullptr);
    EXPECT_EQ(LoadResourceModule(L""), nullptr);
    // Identifier 5 exists both in the module, as the blue picture, and in the program, as the
    // green one. The picture found therefore tells which of the two was searched; a null module
    // means the program.
    EXPECT_EQ(Copy(FindResourceBytes(module, 5, QrnResourceType)), FixtureBytes(L"blue_8x4.png"));
    EXPECT_EQ(Copy(FindResourceBytes(nullptr, 5, QrnResourceType)), FixtureBytes(L"green_16x8.png"));
    EXPECT_FALSE(FindResourceBytes(module, 99, QrnResourceType));
}

TEST(ResourceModules, StoredResourceBytesFromModuleResources)
{
    // Covers the order of the search: the named module first, or the program when the module is
    // absent or the name is empty. 0x70005 keeps 5 in its low 16 bits and so finds the same
    // picture as 5. Identifier 99 is in neither place.
    const struct {
        int id;
        std::wstring module;
        bool found;
        std::wstring fixture;
    } cases[] = {
        {5, FixtureModule, true, L"blue_8x4.png"},
        {0x70005, FixtureModule, true, L"blue_8x4.png"}, // only the low 16 bits name the resource
        {12, FixtureModule, true, L"rcdata.bin"},         // RT_RCDATA when there is no "QRN" resource
        {5, AbsentModule, true, L"green_16x8.png"},       // the program's own resources
        {5, L"", true, L"green_16x8.png"},
        {99, FixtureModule, false, L""},
        {99, AbsentModule, false, L""},
    };
    for (const auto& c : cases) {
        StoredResource record(c.id, c.module);
        EXPECT_EQ(record.LoadBytes(), c.found) << c.id << " in '" << std::string(c.module.begin(), c.module.end());
        if (c.found)
            EXPECT_EQ(Bytes(record.Data(), record.Data() + record.Size()), FixtureBytes(c.fixture)) << c.id;
        else
            EXPECT_EQ(record.Data(), nullptr);
    }
}

TEST(ResourcePacks, ModulePackGivesDelaysAndRecordsAndAPictureIsNoPack)
{
    const ResourceBytes pack = FindResourceBytes(LoadResourceModule(FixtureModule), 9, QrnResourceType);
    ASSERT_TRUE(pack);
    std::vector<float> delays;
    std::vector<StoredResource> records;
    ASSERT_TRUE(ReadResourcePack(pack.data, pack.size, delays, records));
    EXPECT_EQ(delays, (std::vector<float>{0.1f, 0.25f}));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].resourceId, 5);
    EXPECT_EQ(records[1].resourceId, 7);
    // Each record gets the name of the module its picture is to be loaded from, and no name of its
    // own, so it can be passed on as a module record.
    EXPECT_EQ(records[1].sourcePath, FixtureModule);
    EXPECT_TRUE(records[1].name.empty());

    // With the module absent, a pack's identifier can find one of the program's own pictures instead.
    const ResourceBytes picture = FindResourceBytes(nullptr, 6, QrnResourceType);
    ASSERT_TRUE(picture);
    // Both lists still hold the values of the good pack at this point, so a failed read has to
    // clear them and not merely leave them as they were.
    EXPECT_FALSE(ReadResourcePack(picture.data, picture.size, delays, records));
    EXPECT_TRUE(delays.empty());
    EXPECT_TRUE(records.empty());

    // The cuts are one byte before the end and after 4 and 13 bytes. A pack that breaks off part
    // way must not leave the records read so far behind.
    for (DWORD cut : {pack.size - 1, DWORD(4), DWORD(13)}) {
        EXPECT_FALSE(ReadResourcePack(pack.data, cut, delays, records)) << cut;
        EXPECT_TRUE(records.empty());
    }
}

// Pictures keep their own size only where the device has no rule on texture sizes at all.
TEST(PictureTextureSize, OwnSizeOnlyWithoutAnyConditionOnTextureSizes)
{
    // Alpha and mipmap support say nothing about sizes and do not count. The conditional flag
    // allows other sizes under conditions only, so it counts as a rule even without the
    // power-of-two flag.
    const struct {
        DWORD textureCaps;
        bool anySize;
    } cases[] = {
        {0, true},
        {D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_MIPMAP, true},
        {D3DPTEXTURECAPS_POW2, false},
        {D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_NONPOW2CONDITIONAL, false},
        {D3DPTEXTURECAPS_NONPOW2CONDITIONAL, false},
        {D3DPTEXTURECAPS_SQUAREONLY, false},
    };
    for (const auto& c : cases) {
        D3DCAPS9 caps = {};
        caps.TextureCaps = c.textureCaps;
        EXPECT_EQ(AllowsAnyTextureSize(caps), c.anySize) << std::hex << c.textureCaps;
    }
}

TEST(ResourceCacheCurrent, TheNewestCacheIsCurrentUntilItIsDestroyed)
{
    auto first = std::make_unique<ResourceCache>();
    EXPECT_EQ(ResourceCache::Current(), first.get());
    {
        ResourceCache second;
        EXPECT_EQ(ResourceCache::Current(), &second);
        // Constructing second made it current, so first is put back before second ends. The
        // destructor may clear the current pointer only if it points at the cache being destroyed,
        // otherwise first would be lost here.
        ResourceCache::MakeCurrent(first.get());
    }
    EXPECT_EQ(ResourceCache::Current(), first.get()) << "destroying another cache leaves the current one";
    first.reset();
    EXPECT_EQ(ResourceCache::Current(), nullptr);
}

TEST_F(ResourceCacheTest, ModuleTexturesAreMadeOnceAndShared)
{
    // Two separate record objects with the same identifier and module share one entry, so the
    // lookup goes by value. The three references are those of the cache, a and b.
    TextureInfo a = cache->LoadTexture(StoredResource(5, FixtureModule));
    TextureInfo b = cache->LoadTexture(StoredResource(5, FixtureModule));
    ASSERT_NE(a.texture, nullptr);
    EXPECT_EQ(a.texture, b.texture);
    EXPECT_EQ(RefCount(a.texture.Get()), 3u) << "the cache's reference and one per caller";
    EXPECT_EQ(a.width, 8u);
    EXPECT_EQ(a.height, 4u);
    EXPECT_FLOAT_EQ(a.aspect, 0.5f);
    EXPECT_EQ(Rgb(a.texture.Get()), 0x0000FFu);

    // An empty source path names the program's own resource.
    TextureInfo own = cache->LoadTexture(StoredResource(5, L""));
    ASSERT_NE(own.texture, nullptr);
    EXPECT_EQ(own.width, 16u);
    EXPECT_EQ(own.height, 8u);
    EXPECT_EQ(Rgb(own.texture.Get()), 0x00FF00u);
    EXPECT_EQ(cache->moduleTextures.size(), 2u);

    // A module (or the program) without that resource falls back to the record's bytes.
    const Bytes yellow = FixtureBytes(L"yellow_4x4.png");
    // Neither the module nor the program has identifier 77, so both rounds end at the stored
    // bytes.
    for (const wchar_t* path : {FixtureModule, L""}) {
        StoredResource missing(77, path);
        missing.SetData(yellow.data(), static_cast<int>(yellow.size()));
        TextureInfo fallback = cache->LoadTexture(missing);
        ASSERT_NE(fallback.texture, nullptr);
        EXPECT_EQ(fallback.width, 4u);
        EXPECT_EQ(Rgb(fallback.texture.Get()), 0xFFFF00u);
    }

    // The cache lets go of its references when it is destroyed; the callers' stay valid.
    b.Reset();
    cache.reset();
    EXPECT_EQ(RefCount(a.texture.Get()), 1u);
}

TEST_F(ResourceCacheTest, AbsentModuleUsesStoredBytesOrReportsTheDefaultSize)
{
    // The program has a picture 5 too, but LoadTexture does not turn to it when the named module
    // is absent, unlike StoredResource::LoadBytes. Without stored bytes the result is a null
    // texture with 800 x 600 and aspect 600 / 800 = 0.75.
    StoredResource record(5, AbsentModule);
    TextureInfo none = cache->LoadTexture(record);
    EXPECT_EQ(none.texture, nullptr);
    EXPECT_EQ(none.width, 800u);
    EXPECT_EQ(none.height, 600u);
    EXPECT_FLOAT_EQ(none.aspect, 0.75f);

    // Asking again tries again: with bytes now, the texture is made from them.
    const Bytes red = FixtureBytes(L"red_300x200.png");
    record.SetData(red.data(), static_cast<int>(red.size()));
    TextureInfo made = cache->LoadTexture(record);
    ASSERT_NE(made.texture, nullptr);
    EXPECT_EQ(made.width, 300u);
    EXPECT_EQ(made.height, 200u);
    EXPECT_EQ(Rgb(made.texture.Get()), 0xFF0000u);
    // Made from bytes, yet kept, because the record names a module resource. A named record with
    // bytes gets a new texture each time.
    EXPECT_EQ(cache->LoadTexture(record).texture, made.texture);
    EXPECT_TRUE(cache->modules.find(AbsentModule) == cache->modules.end()) << "a failed module is not remembered";
}

TEST_F(ResourceCacheTest, NamedRecordsFromBytesEveryTimeAndFromFilesOnce)
{
    const Bytes red = FixtureBytes(L"red_300x200.png");
    const StoredResource withBytes = NamedRecord(L"C:\\somewhere\\red.png", red);
    TextureInfo first = cache->LoadTexture(withBytes);
    TextureInfo second = cache->LoadTexture(withBytes);
    ASSERT_NE(first.texture, nullptr);
    ASSERT_NE(second.texture, nullptr);
    EXPECT_NE(first.texture, second.texture);
    EXPECT_EQ(RefCount(first.texture.Get()), 1u) << "not cached";
    EXPECT_EQ(first.width, 300u);
    EXPECT_NEAR(first.aspect, 0.6666667f, 1e-6f);
    D3DSURFACE_DESC desc = {};
    first.texture->GetLevelDesc(0, &desc);
    // At its own size where the device allows any size, else stretched to powers of two.
    D3DCAPS9 caps = {};
    ASSERT_EQ(CurrentDevice->GetDeviceCaps(&caps), D3D_OK);
    const bool anySize = AllowsAnyTextureSize(caps);
    // Rounding up to powers of two takes 300 to 512 and 200 to 256. The info still gives 300 x
    // 200, so callers must not take its size for that of the texture.
    EXPECT_EQ(desc.Width, anySize ? 300u : 512u);
    EXPECT_EQ(desc.Height, anySize ? 200u : 256u);
    EXPECT_EQ(first.texture->GetLevelCount(), 1u);
    EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);

    // This record has a path and no bytes, so the file itself is read. The second call returns the
    // same texture, in contrast to the record with bytes above.
    const StoredResource file(testsupport::FixturePath(L"resources\\red_300x200.png"));
    TextureInfo fromFile = cache->LoadTexture(file);
    ASSERT_NE(fromFile.texture, nullptr);
    EXPECT_EQ(cache->LoadTexture(file).texture, fromFile.texture);
    EXPECT_EQ(fromFile.height, 200u);

    const StoredResource noFile(testsupport::FixturePath(L"resources\\no_such.png"));
    EXPECT_EQ(cache->LoadTexture(noFile).texture, nullptr);
    // Bytes that are no picture give a null texture, and so does a length of 0 even where the
    // pointer leads to a good picture.
    EXPECT_EQ(cache->LoadTextureFromMemory("not a picture", 13).texture, nullptr);
    EXPECT_EQ(cache->LoadTextureFromMemory(red.data(), 0).texture, nullptr);
}

TEST_F(ResourceCacheTest, BuiltinTextureIsMadeOnceWithAFullMipChain)
{
    SafeRelease<IDirect3DTexture9> first = cache->GetBuiltinTexture();
    SafeRelease<IDirect3DTexture9> second = cache->GetBuiltinTexture();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(RefCount(first.Get()), 3u);
    D3DSURFACE_DESC desc = {};
    first->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Width, 512u);
    EXPECT_EQ(desc.Height, 512u);
    // Halving 512 down to 1 gives 512, 256, 128, 64, 32, 16, 8, 4, 2 and 1, which is ten levels.
    EXPECT_EQ(first->GetLevelCount(), 10u);
    EXPECT_EQ(Rgb(first.Get()), 0xFF00FFu);
    first.Release();
    second.Release();

    SafeRelease<IDirect3DTexture9> holder;
    // With false as the last argument the texture gets a single level instead of a chain.
    EXPECT_EQ(LoadTextureResource(5, holder, false), S_OK);
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->GetLevelCount(), 1u);
    EXPECT_EQ(LoadTextureResource(99, holder, false), E_FAIL);
    EXPECT_EQ(holder, nullptr) << "the holder lets go of what it held";
}

TEST_F(ResourceCacheTest, MeshesFromModulesAreSharedAndCopiedWithTheirOwnStride)
{
    const StoredResource moduleMesh(30, FixtureModule);
    MeshBuffers mesh = cache->LoadMesh(moduleMesh, sizeof(MeshVertex));
    ASSERT_NE(mesh.vertices, nullptr);
    ASSERT_NE(mesh.indices, nullptr);
    EXPECT_EQ(mesh.vertexCount, 4u);
    EXPECT_EQ(mesh.faceCount, 2u);
    // The quad spans x 1 to 3 and y -1 to 1, so its middle is (2, 0). The corner (3, 1) lies 1
    // away on both axes, which makes the radius the square root of 2.
    EXPECT_NEAR(mesh.boundingCentre.x, 2.0f, 1e-5f);
    EXPECT_NEAR(mesh.boundingCentre.y, 0.0f, 1e-5f);
    EXPECT_NEAR(mesh.boundingRadius, std::sqrt(2.0f), 1e-5f);

    MeshBuffers again = cache->LoadMesh(moduleMesh, sizeof(MeshVertex));
    EXPECT_EQ(again.vertices, mesh.vertices);
    EXPECT_EQ(again.indices, mesh.indices);
    // The lists are found by resource identifier. A second entry here would mean that the repeated
    // call had built the mesh again.
    EXPECT_EQ(cache->meshLists[30].size(), 1u);

    // Positions, normals and texture coordinates of the quad at x 1..3, y -1..1 facing the viewer.
    const Bytes vertexBytes = VertexBytes(mesh);
    ASSERT_EQ(vertexBytes.size(), 4 * sizeof(MeshVertex));
    // Corners are collected in a set because the order of the vertices in the buffer is not part
    // of what is promised.
    std::set<std::pair<float, float>> corners;
    for (std::size_t i = 0; i < 4; ++i) {
        MeshVertex v;
        std::memcpy(&v, &vertexBytes[i * sizeof(MeshVertex)], sizeof(v));
        corners.insert({v.x, v.y});
        EXPECT_NEAR(std::fabs(v.nz), 1.0f, 1e-5f) << i;
        // u runs from 0 at x = 1 to 1 at x = 3. v runs downwards, from 0 at y = 1 to 1 at y = -1,
        // as Direct3D counts texture rows from the top.
        EXPECT_FLOAT_EQ(v.u, v.x == 1.0f ? 0.0f : 1.0f) << i;
        EXPECT_FLOAT_EQ(v.v, v.y == 1.0f ? 0.0f : 1.0f) << i;
    }
    EXPECT_EQ(corners, (std::set<std::pair<float, float>>{{1, -1}, {3, -1}, {3, 1}, {1, 1}}));

    // A caller's vertex larger than the mesh's: every vertex keeps its place, the extra bytes are zero.
    const Bytes quad = FixtureBytes(L"quad.x");
    // 40 bytes per vertex leave 8 beyond the mesh's 32. Vertices must start at 0, 40, 80 and 120;
    // copied as one block, the second would land at 32 and its corner would be read wrongly.
    MeshBuffers wide = cache->LoadMesh(NamedRecord(L"quad.x", quad), 40);
    const Bytes wideBytes = VertexBytes(wide);
    ASSERT_EQ(wideBytes.size(), 4u * 40);
    std::set<std::pair<float, float>> wideCorners;
    for (std::size_t i = 0; i < 4; ++i) {
        MeshVertex v;
        std::memcpy(&v, &wideBytes[i * 40], sizeof(v));
        wideCorners.insert({v.x, v.y});
        EXPECT_NEAR(std::fabs(v.nz), 1.0f, 1e-5f) << i;
        for (std::size_t b = sizeof(MeshVertex); b < 40; ++b)
            EXPECT_EQ(wideBytes[i * 40 + b], 0) << i;
    }
    EXPECT_EQ(wideCorners, corners);

    // Indices are 16-bit and address the four vertices.
    void* indexData = nullptr;
    ASSERT_EQ(mesh.indices->Lock(0, 0, &indexData, D3DLOCK_READONLY), D3D_OK);
    // Two faces of three indices each make six.
    for (int i = 0; i < 6; ++i)
        EXPECT_LT(static_cast<const WORD*>(indexData)[i], 4) << i;
    mesh.indices->Unlock();
}

TEST_F(ResourceCacheTest, MeshesFromBytesOrFilesAreNotCachedAndBadBytesGiveAnEmptyMesh)
{
    const Bytes quad = FixtureBytes(L"quad.x");
    const StoredResource withBytes = NamedRecord(L"quad.x", quad);
    MeshBuffers a = cache->LoadMesh(withBytes, sizeof(MeshVertex));
    MeshBuffers b = cache->LoadMesh(withBytes, sizeof(MeshVertex));
    ASSERT_NE(a.vertices, nullptr);
    EXPECT_NE(a.vertices, b.vertices);
    // The caller holds the sole reference, so the buffers go away with the returned mesh and not
    // with the cache.
    EXPECT_EQ(RefCount(a.vertices.Get()), 1u);

    MeshBuffers fromFile = cache->LoadMesh(StoredResource(testsupport::FixturePath(L"resources\\quad.x")), 32);
    EXPECT_EQ(fromFile.faceCount, 2u);

    // The bytes begin with the signature of an .x file, so a look at the first four characters is
    // not enough to turn them down; the loader has to cope with a failed parse.
    const Bytes garbage = {'x', 'o', 'f', ' ', '?', '?'};
    MeshBuffers bad = cache->LoadMesh(NamedRecord(L"bad.x", garbage), 32);
    EXPECT_EQ(bad.vertices, nullptr);
    EXPECT_EQ(bad.indices, nullptr);
    EXPECT_EQ(bad.vertexCount, 0u);
    EXPECT_EQ(cache->LoadMesh(StoredResource(99, FixtureModule), 32).vertices, nullptr);
    // Looking up 99 this way creates an empty list if there is none, so the check holds whether or
    // not the failed load left an entry.
    EXPECT_TRUE(cache->meshLists[99].empty());
}
