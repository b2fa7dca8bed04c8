/*
 * Exercises KR_DocResManager, the store that turns the links of a project into Direct3D textures,
 * mesh buffers, effects and render target sets. The usual path is to put bytes into the store's
 * maps or import them, ask for the object through its getter, then check both the pixels and what
 * the maps hold afterwards. Many checks ask twice, because a repeated request has to give the
 * object already made. Two globals, the current document and the current device, decide where
 * objects come from, so tests that make or read a second store publish the right document again.
 * The tests without the fixture set and clear these globals themselves.
 */
#include "DocStoreTestSupport.h"

#include "support/MemoryWriteStream.h"

#include "archive/KR_IOF_Archive.h"
#include "archive/ResourceModule.h"
#include "render/D3DUtils.h"
#include "render/PingPongTarget.h"
#include "support/CpuImage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <tuple>

using docstoretest::AbsentModule;
using docstoretest::Bytes;
using docstoretest::DocumentTest;
using docstoretest::EffectBytes;
using docstoretest::EffectId;
using docstoretest::FixtureModule;
using docstoretest::Record;
using resourcetest::FirstPixel;
using resourcetest::FixtureBytes;
using resourcetest::RefCount;
using testsupport::ArchiveReader;
using testsupport::ArchiveWriter;

namespace {

// Colours are written 0xRRGGBB, the form Rgb returns once the alpha byte is masked off: an opaque
// green texel 0xFF00FF00 compares as 0x00FF00.
constexpr std::uint32_t Green = 0x00FF00;
constexpr std::uint32_t Blue = 0x0000FF;
constexpr std::uint32_t Yellow = 0xFFFF00;

// The colour of a texture's first pixel (the fixtures have no alpha).
std::uint32_t Rgb(IDirect3DTexture9* texture)
{
    return FirstPixel(texture) & 0x00FFFFFF;
}

// The description starts zeroed, so a null texture reads as width 0 and an unknown format and
// fails the comparison that follows instead of crashing the test.
D3DSURFACE_DESC LevelDesc(IDirect3DTexture9* texture)
{
    D3DSURFACE_DESC desc = {};
    if (texture)
        texture->GetLevelDesc(0, &desc);
    return desc;
}

// A file beside the test programs, removed with the object.
class TempFile {
public:
    // Mode wb replaces a file left under the same name. If the file cannot be opened, the path
    // stays set and nothing exists there, which shows up as missing frames in the test that uses
    // it.
    TempFile(const std::wstring& name, const Bytes& bytes) : path(testsupport::ProgramDir() + name)
    {
        FILE* file = _wfopen(path.c_str(), L"wb");
        if (file) {
            // An empty byte list still creates the file, with length 0.
            if (!bytes.empty())
                fwrite(bytes.data(), 1, bytes.size(), file);
            fclose(file);
        }
    }
    // Windows refuses to remove a file that is still open, and the result is not checked here, so
    // whoever reads the file has to close it before this object goes.
    ~TempFile() { _wremove(path.c_str()); }
    std::wstring path;
};

// Builds an image pack in memory in the order the store reads it: the five marker characters, the
// string IMG, the frame count, then each frame with its delay. For the pack of green at 0.5 and
// blue at 0.75 the count is 2 and two frame blocks follow.
Bytes ImagePackBytes(const std::vector<std::pair<Bytes, float>>& frames)
{
    ArchiveWriter writer;
    for (char c : std::string(":ZEL:"))
        writer.Archive()->WriteChar(c);
    writer.Archive()->WriteWString(L"IMG");
    writer.Archive()->WriteInt(static_cast<int>(frames.size()));
    for (const auto& [bytes, delay] : frames)
        ImageFrameBuffer::FromBytes(bytes.data(), static_cast<int>(bytes.size()), delay, L"").Write(writer.Archive());
    return writer.Bytes();
}

} // namespace

// Follows the two globals through four states: no document, two stores made but none published,
// each store published in turn, and the published store destroyed.
TEST(DesignFrame, NoDocumentGivesTheDefaultFrameAndTheCacheFollowsTheDocument)
{
    SetCurrentDocument(nullptr);
    // Kept as a reference because its address is compared again at the end: without a document the
    // same default frame has to be handed out every time.
    const DesignFrame& none = GetDesignFrame();
    EXPECT_EQ(none.designWidth, 0);
    EXPECT_EQ(none.designHeight, 0);
    EXPECT_EQ(none.scaleX, 0.0f);
    EXPECT_EQ(none.scaleY, 0.0f);
    // The default frame is not simply zeroed: its sizes and scales are 0, yet the quad already has
    // a depth of 1 and texture coordinates at its corners.
    EXPECT_EQ(none.pictureQuad.corners[0].z, 1.0f);
    EXPECT_EQ(none.pictureQuad.corners[0].v, 1.0f);
    EXPECT_EQ(none.pictureQuad.corners[3].u, 1.0f);
    EXPECT_EQ(ResourceCache::Current(), nullptr);

    auto first = std::make_unique<KR_DocResManager>();
    auto second = std::make_unique<KR_DocResManager>();
    // The store made last owns the current cache until a document is published.
    EXPECT_EQ(ResourceCache::Current(), second->resourceCache.get());
    SetCurrentDocument(first.get());
    EXPECT_EQ(CurrentDocument(), first.get());
    // Publishing a document brings its own cache with it, so the first store's cache takes over
    // although the second store was made later.
    EXPECT_EQ(ResourceCache::Current(), first->resourceCache.get());
    EXPECT_EQ(&GetDesignFrame(), &first->designFrame);
    // Writes through the returned reference into the first store's own frame. The second store
    // still reads 0 afterwards, and the 640 is found again in the first one after the switch.
    GetDesignFrame().designWidth = 640;
    SetCurrentDocument(second.get());
    EXPECT_EQ(ResourceCache::Current(), second->resourceCache.get());
    EXPECT_EQ(GetDesignFrame().designWidth, 0);

    // A current document that is destroyed is no longer current.
    second.reset();
    // Destroying the current store leaves no document at all. It does not fall back to the first
    // store, although that one is still alive.
    EXPECT_EQ(CurrentDocument(), nullptr);
    EXPECT_EQ(ResourceCache::Current(), nullptr);
    EXPECT_EQ(&GetDesignFrame(), &none);
    EXPECT_EQ(first->designFrame.designWidth, 640);
}

TEST_F(DocumentTest, PicturesOfTheProgramAndOfModulesWithAndWithoutTheModule)
{
    // One link and what it must give. The colour counts only where a texture is expected, and the
    // size is that of the picture record, which is set even when no texture could be made.
    struct Case {
        ResourceKey link;
        bool texture;
        std::uint32_t colour;
        UINT width, height;
    } cases[] = {
        {ResourceKey(L"", 5), true, Green, 16, 8},               // the program's own resource
        {ResourceKey(FixtureModule, 5), true, Blue, 8, 4},        // the module's
        {ResourceKey(AbsentModule, 5), false, 0, 800, 600},      // no module: no texture, the cache's placeholder size
    };
    for (const Case& c : cases) {
        // The wide name is narrowed character by character for the trace message only, which is
        // enough for the plain ASCII names used here.
        SCOPED_TRACE(testing::Message() << c.link.stamp << " " << std::string(c.link.name.begin(), c.link.name.end()));
        PictureTextures& picture = document->GetImageTexture(c.link);
        // An absent module still gives one entry, holding null, so the length of the list does not
        // say whether there is a picture to draw. Callers have to look at the texture itself.
        ASSERT_EQ(picture.textures.size(), 1u);
        EXPECT_EQ(picture.textures[0] != nullptr, c.texture);
        EXPECT_EQ(picture.width, c.width);
        EXPECT_EQ(picture.height, c.height);
        if (c.texture) {
            EXPECT_EQ(Rgb(picture.textures[0].Get()), c.colour);
        }
        // What a layer reads of it: a picture without texture has no size, whatever the placeholder says.
        const TextureInfo info = picture.GetTextureInfo();
        EXPECT_EQ(info.texture, picture.textures[0]);
        EXPECT_EQ(info.width, c.texture ? c.width : 0u);
        EXPECT_EQ(info.height, c.texture ? c.height : 0u);
        const auto& stored = document->storedResources[c.link];
        // A stored record is filed for the absent module as well, carrying the id and module name
        // of the link. Indexing a missing key would give an empty list, so a size of 1 proves that
        // the request filed it.
        ASSERT_EQ(stored.size(), 1u);
        EXPECT_EQ(stored[0].resourceId, 5);
        EXPECT_EQ(stored[0].sourcePath, c.link.name);
        // Made once.
        EXPECT_EQ(&document->GetImageTexture(c.link), &picture);
        EXPECT_EQ(document->GetImageTexture(c.link).textures[0], picture.textures[0]);
    }

    // A file link is filed but nothing is loaded for it.
    const ResourceKey file(L"C:\\show\\sun.png", 99);
    EXPECT_TRUE(document->GetImageTexture(file).textures.empty());
    // A record without any textures has to give an empty description rather than read a first
    // entry that is not there.
    EXPECT_EQ(document->GetImageTexture(file).GetTextureInfo().width, 0u);
    EXPECT_EQ(document->GetImageTexture(ResourceKey()).GetTextureInfo().texture, nullptr) << "the empty link";
    // Uses count because indexing would insert the key and make the check pass by itself. Only
    // after this is it sound to index the map on the next line.
    EXPECT_EQ(document->storedResources.count(file), 1u);
    EXPECT_TRUE(document->storedResources[file].empty());

    const std::vector<KR_ImageFileLink> links = {KR_ImageFileLink(cases[0].link), KR_ImageFileLink(file)};
    // The result keeps one place for each link, in the order of the links. The file link gives an
    // empty picture instead of being left out, so an index into the links also fits the result.
    const std::vector<PictureTextures> pictures = document->GetImageTextures(links);
    ASSERT_EQ(pictures.size(), 2u);
    EXPECT_EQ(pictures[0].textures.size(), 1u);
    EXPECT_TRUE(pictures[1].textures.empty());
}

TEST_F(DocumentTest, ResourcePacksFromTheModuleOrTheProgram)
{
    // Both names lead to the same pack, because a link to an absent module falls back to the
    // program's own resource 9. GetImageTexture does not do this: for an absent module it gives a
    // null texture even though the program has a resource 5.
    for (const wchar_t* module : {FixtureModule, AbsentModule}) {
        const ResourceKey link(module, 9);
        PictureTextures& picture = document->GetResourcePackTextures(link);
        ASSERT_EQ(picture.textures.size(), 2u);
        EXPECT_EQ(Rgb(picture.textures[0].Get()), Blue);
        EXPECT_EQ(Rgb(picture.textures[1].Get()), Yellow);
        EXPECT_EQ(picture.delays, (std::vector<float>{0.1f, 0.25f}));
        EXPECT_EQ(picture.width, 4u); // the last texture's
        // Each frame of the pack becomes a stored record of its own under the one link, so two
        // frames give two records.
        EXPECT_EQ(document->storedResources[link].size(), 2u);
        EXPECT_EQ(document->GetResourcePackTextures(link).textures[1], picture.textures[1]);
    }
    // A resource that is no pack gives no frames.
    EXPECT_TRUE(document->GetResourcePackTextures(ResourceKey(FixtureModule, 7)).textures.empty());
    EXPECT_EQ(document->GetResourcePacks({KR_ImageFileLink(ResourceKey(FixtureModule, 9))}).size(), 1u);
}

// Runs GetImageFrames over each kind of source it knows, then over frames filed by hand and over
// the texture scales that depend on the filter.
TEST_F(DocumentTest, FramesOfFilesPacksModulesAndStoredGifs)
{
    const Bytes green = FixtureBytes(L"green_16x8.png");
    const Bytes blue = FixtureBytes(L"blue_8x4.png");
    // The temporary files are locals of the whole test, so they are still on disk while the loop
    // below asks for them.
    const TempFile picture(L"docstore_picture.png", green);
    const TempFile tiny(L"docstore_tiny.png", Bytes{1, 2, 3, 4, 5});
    const TempFile pack(L"docstore_pack.zel", ImagePackBytes({{green, 0.5f}, {blue, 0.75f}}));

    // The number of colours is also the number of frames expected, so an empty list means that the
    // link gives none. A null frame name skips the check of the frame list for links that load
    // nothing.
    struct Case {
        ResourceKey link;
        std::vector<std::uint32_t> colours;
        std::vector<float> delays;
        const wchar_t* frameName;
    } cases[] = {
        {ResourceKey(picture.path, 1), {Green}, {0.0f}, L"docstore_picture.png"},
        {ResourceKey(tiny.path, 1), {}, {}, nullptr},
        {ResourceKey(pack.path, 1), {Green, Blue}, {0.5f, 0.75f}, L""},
        {ResourceKey(FixtureModule, 7), {Yellow}, {0.0f}, L""},
        {ResourceKey(AbsentModule, 5), {Green}, {0.0f}, L""},
        {ResourceKey(L"C:\\missing\\file.png", 1), {}, {}, nullptr},
        {ResourceKey(L"C:\\show\\anim.gif", 1), {}, {}, nullptr}, // a gif file is never read
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.link.name.begin(), c.link.name.end()));
        const TextureFrames& frames = document->GetImageFrames(KR_FileLink3(c.link), D3DX_FILTER_NONE);
        ASSERT_EQ(frames.textures.size(), c.colours.size());
        for (std::size_t i = 0; i < c.colours.size(); ++i)
            EXPECT_EQ(Rgb(frames.textures[i].Get()), c.colours[i]);
        EXPECT_EQ(frames.delays, c.delays);
        if (c.frameName) {
            // The request also leaves the undecoded frames in frameLists under the same link. A
            // picture read from a file is named after the file without its folder, while frames
            // from packs and modules have an empty name.
            ASSERT_FALSE(document->frameLists[c.link].empty());
            EXPECT_EQ(document->frameLists[c.link][0].name, c.frameName);
        }
        // Also holds for the links that gave nothing: their empty record is handed out again at
        // the same address.
        EXPECT_EQ(&document->GetImageFrames(KR_FileLink3(c.link), D3DX_FILTER_NONE), &frames);
    }

    // Pictures filed in the project (no file behind their names) give their stored records, with their delays.
    const KR_ImageFileLink filed = document->ImportImageList(
        {Record(L"C:\\show\\f1.png", FixtureBytes(L"green_16x8.png")),
         Record(L"C:\\show\\f2.png", FixtureBytes(L"blue_8x4.png"))},
        {0.2f, 0.3f});
    // There is no file behind either name, so the pixels can come only from the two records
    // ImportImageList filed, and the delays from the list given to it.
    const TextureFrames& filedFrames = document->GetImageFrames(filed, D3DX_FILTER_NONE);
    ASSERT_EQ(filedFrames.textures.size(), 2u);
    EXPECT_EQ(Rgb(filedFrames.textures[0].Get()), Green);
    EXPECT_EQ(Rgb(filedFrames.textures[1].Get()), Blue);
    EXPECT_EQ(filedFrames.delays, (std::vector<float>{0.2f, 0.3f}));

    // Stored frames of a gif link are made as DXT1.
    const ResourceKey gif(L"C:\\show\\stored.gif", 2);
    // The frame is placed in the list by hand, since a request would not read a gif from disk.
    // GetImageFrames makes its textures from a list that is already there.
    document->frameLists[gif] = {ImageFrameBuffer::FromBytes(green.data(), static_cast<int>(green.size()), 0.1f, L"")};
    const TextureFrames& gifFrames = document->GetImageFrames(KR_FileLink3(gif), D3DX_FILTER_NONE);
    ASSERT_EQ(gifFrames.textures.size(), 1u);
    ASSERT_NE(gifFrames.textures[0], nullptr);
    EXPECT_EQ(LevelDesc(gifFrames.textures[0].Get()).Format, D3DFMT_DXT1);

    // Without a filter the scales say which part of the texture the picture covers; with one they are 1.
    const Bytes red = FixtureBytes(L"red_300x200.png");
    const TempFile large(L"docstore_red.png", red);
    const TextureFrames& unfiltered = document->GetImageFrames(KR_FileLink3(ResourceKey(large.path, 1)),
                                                               D3DX_FILTER_NONE);
    ASSERT_EQ(unfiltered.textures.size(), 1u);
    EXPECT_EQ(unfiltered.imageWidth, 300u);
    EXPECT_EQ(unfiltered.imageHeight, 200u);
    // The expected scale is worked out from the width the texture really has, so the check holds
    // whether or not the device rounds sizes up. A texture 512 texels wide would give 300 / 512,
    // about 0.586, and one of 300 would give 1.
    EXPECT_NEAR(unfiltered.uScale, 300.0f / LevelDesc(unfiltered.textures[0].Get()).Width, 1e-6);
    // The stamp 2 makes this a key of its own for the same file, so the frames are made afresh
    // with this filter and the record under stamp 1 is not handed out instead.
    const TextureFrames& filtered = document->GetImageFrames(KR_FileLink3(ResourceKey(large.path, 2)),
                                                             D3DX_DEFAULT);
    EXPECT_EQ(filtered.uScale, 1.0f);
    EXPECT_EQ(filtered.vScale, 1.0f);
}

// Compares the store's textures with those D3DX makes itself from the same PNG bytes, for two
// pixel formats with and without a filter, four cases in all.
TEST_F(DocumentTest, PictureFramesAreTheTexturesD3DXMakesWithOrWithoutAFilter)
{
    const resourcetest::ComApartment com;
    ASSERT_TRUE(com.ready);
    // An RGB and an RGBA picture of varying texels.
    std::vector<Bytes> pictures;
    // Each tuple is width, height, PNG colour type and channels. Type 2 is RGB and type 6 is RGBA,
    // so the sample buffers are 24 x 10 x 3 = 720 and 16 x 16 x 4 = 1024 bytes long.
    for (const auto& [width, height, type, channels] : {std::tuple{24, 10, 2, 3}, std::tuple{16, 16, 6, 4}}) {
        Bytes samples(static_cast<std::size_t>(width) * height * channels);
        // The cast keeps the low byte, so byte 7 is 287 + 1 = 288, stored as 32. The slow i / 7
        // term stops the pattern from repeating every 256 bytes: byte 256 is 36 where byte 0 is 0.
        // Rows that were shifted or swapped would therefore show.
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<unsigned char>(i * 41 + i / 7);
        pictures.push_back(testsupport::EncodePng(width, height, type, samples));
    }
    int id = 1;
    for (const Bytes& picture : pictures)
        for (const DWORD filter : {DWORD(D3DX_FILTER_NONE), DWORD(D3DX_FILTER_TRIANGLE)}) {
            // The stamp counts up so that each picture and filter pair has its own key. With a
            // shared key, the frames made for the first filter could be handed out for the second.
            const ResourceKey key(L"C:\\show\\still.png", id++);
            document->frameLists[key] = {
                ImageFrameBuffer::FromBytes(picture.data(), static_cast<int>(picture.size()), 0.0f, L"")};
            const TextureFrames& frames = document->GetImageFrames(KR_FileLink3(key), filter);
            ASSERT_EQ(frames.textures.size(), 1u);
            TextureInfo made;
            made.Assign(frames.textures[0].Get(), frames.imageWidth, frames.imageHeight);
            // The reference gets the same bytes, size rule and filter, so a difference can come
            // only from the way the store makes its texture.
            const auto reference = resourcetest::D3DXPicture(device(), picture, PictureTextureExtent(), filter);
            resourcetest::ExpectSameTexture(reference, made);
            EXPECT_EQ(frames.uScale, 1.0f);
            EXPECT_EQ(frames.vScale, 1.0f);
        }
}

// Covers the three ways an effect request can go: from bytes stored in the project, from a
// module's resource, and failing until bytes arrive.
TEST_F(DocumentTest, EffectsFromTheModuleOrTheProjectMadeOncePerKey)
{
    // Stored in the project: no module of that name exists.
    const ResourceKey stored(AbsentModule, EffectId);
    StoredResource record(EffectId, AbsentModule);
    const Bytes bytes = EffectBytes();
    ASSERT_FALSE(bytes.empty());
    record.SetData(bytes.data(), static_cast<int>(bytes.size()));
    document->storedResources[stored] = {record};

    SafeRelease<ID3DXEffect> first = document->GetEffect(stored);
    ASSERT_NE(first, nullptr);
    // Counted after the first request, so the next request must raise it by exactly one. Each
    // GetEffect hands the caller a reference of its own, which the caller has to release.
    const ULONG references = RefCount(first.Get());
    SafeRelease<ID3DXEffect> second = document->GetEffect(stored);
    EXPECT_EQ(second, first);
    EXPECT_EQ(RefCount(first.Get()), references + 1);
    second.Release();
    first.Release();
    // The effect stays in the map after both callers have let go, because the document holds its
    // own reference. Two requests for one key made one entry.
    EXPECT_EQ(document->effects.size(), 1u);

    // From the module's RT_RCDATA resource, whose bytes the document keeps.
    const ResourceKey module(FixtureModule, EffectId);
    SafeRelease<ID3DXEffect> fromModule = document->GetEffect(module);
    ASSERT_NE(fromModule, nullptr);
    EXPECT_NE(fromModule, first);
    ASSERT_EQ(document->storedResources[module].size(), 1u);
    EXPECT_EQ(document->storedResources[module][0].Size(), static_cast<int>(bytes.size()));
    fromModule.Release();

    // Nothing to make it from: null, and tried again once the bytes are there.
    const ResourceKey missing(AbsentModule, 186);
    EXPECT_EQ(document->GetEffect(missing), nullptr);
    EXPECT_EQ(document->GetEffect(missing), nullptr);
    // Two failed requests leave a single record without usable bytes. Filling that record is
    // enough for the next request to succeed, since the failure itself is not remembered.
    ASSERT_EQ(document->storedResources[missing].size(), 1u);
    document->storedResources[missing][0].SetData(bytes.data(), static_cast<int>(bytes.size()));
    SafeRelease<ID3DXEffect> late = document->GetEffect(missing);
    EXPECT_NE(late, nullptr);
    late.Release();
}

// Target sets are asked for by GUID, first for one without a picture and then for one whose
// picture has to be copied into the set.
TEST_F(DocumentTest, TargetSetsOfGuidPictures)
{
    const GuidResourceKey unknown(GUID{0x11, 0, 0, {1}});
    // The document keeps the set and hands out a plain pointer, so the caller must not delete it.
    PingPongTarget* set = document->GetTargetSurface(unknown);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->width, 512);
    EXPECT_EQ(set->height, 512);
    for (const SafeRelease<IDirect3DTexture9>& texture : set->textures) {
        ASSERT_NE(texture, nullptr);
        // Direct3D 9 allows render targets only in the default pool. A device reset fails while
        // such textures exist, so they have to be released before it and made again after it.
        EXPECT_EQ(LevelDesc(texture.Get()).Pool, D3DPOOL_DEFAULT);
        EXPECT_EQ(LevelDesc(texture.Get()).Width, 512u);
    }
    // Making a target set for a GUID does not invent a picture for it: without a stored frame the
    // texture stays null.
    EXPECT_EQ(document->GetGuidTexture(unknown), nullptr);
    EXPECT_EQ(document->GetTargetSurface(unknown), set);

    // A GUID picture's one frame becomes its texture, which the set holds a copy of.
    const GuidResourceKey known(GUID{0x22, 0, 0, {2}});
    const Bytes green = FixtureBytes(L"green_16x8.png");
    // The frame is filed under the key derived from the GUID, which is where GetGuidTexture looks
    // for it.
    document->frameLists[ResourceKeyFromGuid(known.guid)] = {
        ImageFrameBuffer::FromBytes(green.data(), static_cast<int>(green.size()), 0.0f, L"")};
    IDirect3DTexture9* texture = document->GetGuidTexture(known);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(document->GetGuidTexture(known), texture);
    PingPongTarget* copy = document->GetTargetSurface(known);
    ASSERT_NE(copy->currentTexture, nullptr);
    const testsupport::CpuImage image = testsupport::ReadTexture(device(), copy->currentTexture.Get());
    ASSERT_FALSE(image.Empty());
    // Texel 256, 256 lies far outside a 16 x 8 picture, so it is green only if the picture was
    // stretched over the target and not copied texel for texel.
    EXPECT_PIXEL_NEAR(image, 256, 256, 0x00FF00, 8);
}

// Meshes are built from a link's stored bytes, so the test looks at the buffers and at the raw
// record side by side.
TEST_F(DocumentTest, MeshesAndStoredBytes)
{
    const ResourceKey link(FixtureModule, 30);
    const MeshBuffers& mesh = document->GetMesh(link, 32);
    ASSERT_NE(mesh.vertices, nullptr);
    EXPECT_GT(mesh.vertexCount, 0u);
    EXPECT_EQ(mesh.faceCount, 2u);
    // The same vertex buffer comes back, so a mesh that was made is kept and not built twice.
    EXPECT_EQ(document->GetMesh(link, 32).vertices, mesh.vertices);

    // The record loaded for the mesh is the link's stored resource.
    const StoredResource* stored = document->GetStoredResource(KR_FileLink3(link));
    ASSERT_NE(stored, nullptr);
    // The record keeps the file exactly as it was, not the converted vertices, so the mesh can be
    // built from it again.
    EXPECT_EQ(Bytes(stored->Data(), stored->Data() + stored->Size()), FixtureBytes(L"quad.x"));

    // Bytes that hold no mesh give empty buffers, made again on the next request.
    const ResourceKey bad(L"C:\\show\\bad.x", 4);
    document->storedResources[bad] = {Record(bad.name, Bytes{'n', 'o'})};
    EXPECT_EQ(document->GetMesh(bad, 32).vertexCount, 0u);
    const Bytes quad = FixtureBytes(L"quad.x");
    // Replacing the bytes in the record is all it takes. Empty buffers do not count as a finished
    // mesh, so no stale result has to be cleared first.
    document->storedResources[bad][0].SetData(quad.data(), static_cast<int>(quad.size()));
    EXPECT_GT(document->GetMesh(bad, 32).vertexCount, 0u);

    // A link of any other kind without stored bytes has none, and is not filed.
    EXPECT_EQ(document->GetStoredResource(KR_FileLink3(ResourceKey(L"C:\\a.wav", 1))), nullptr);
    // Asked with count, since indexing would file the very key that must not be there.
    EXPECT_EQ(document->storedResources.count(ResourceKey(L"C:\\a.wav", 1)), 0u);
    document->storedResources[ResourceKey(L"C:\\b.wav", 1)] = {Record(L"C:\\b.wav", Bytes{1, 2, 3})};
    EXPECT_EQ(document->GetStoredResource(KR_FileLink3(ResourceKey(L"C:\\b.wav", 1)))->Size(), 3);
}

// Checks what importing files at once: the link is named after the record, the textures exist
// without a further request, and the bytes are kept for saving.
TEST_F(DocumentTest, ImportedPicturesAndFilesGivenToLinks)
{
    const KR_ImageFileLink still = document->ImportImage(Record(L"C:\\show\\still.png", FixtureBytes(L"blue_8x4.png")));
    EXPECT_EQ(still.key.name, L"C:\\show\\still.png");
    ASSERT_EQ(document->pictureRecords[still].textures.size(), 1u);
    EXPECT_EQ(Rgb(document->pictureRecords[still].textures[0].Get()), Blue);
    EXPECT_EQ(document->storedResources[still].size(), 1u);

    // An empty list is an empty link and files nothing.
    const std::size_t filed = document->pictureRecords.size();
    const KR_ImageFileLink none = document->ImportImageList({}, {0.5f});
    EXPECT_EQ(none.key, ResourceKey());
    EXPECT_EQ(document->pictureRecords.size(), filed);

    const KR_ImageFileLink animated = document->ImportImageList(
        {Record(L"C:\\show\\a1.png", FixtureBytes(L"green_16x8.png")),
         Record(L"C:\\show\\a2.png", FixtureBytes(L"yellow_4x4.png"))},
        {0.2f, 0.3f});
    // A list of pictures shares one link, named after its first picture. The size, in contrast, is
    // that of the last one, here 4 for the yellow picture.
    EXPECT_EQ(animated.key.name, L"C:\\show\\a1.png");
    const PictureTextures& frames = document->pictureRecords[animated];
    ASSERT_EQ(frames.textures.size(), 2u);
    EXPECT_EQ(Rgb(frames.textures[1].Get()), Yellow);
    EXPECT_EQ(frames.width, 4u);
    EXPECT_EQ(frames.delays, (std::vector<float>{0.2f, 0.3f}));
    EXPECT_EQ(document->storedResources[animated].size(), 2u);

    // Delays a file takes: 0 leaves them; a positive one is added to none, replaces one, and leaves two alone.
    KR_ImageFileLink link;
    // SetImageFile rewrites the link passed to it. The records below are therefore looked up
    // through the changed link, whose stamp is 0.
    document->SetImageFile(link, L"C:\\show\\file.png", 0.0f);
    EXPECT_EQ(link.key, ResourceKey(L"C:\\show\\file.png", 0));
    EXPECT_TRUE(document->pictureRecords[link].delays.empty());
    document->SetImageFile(link, L"C:\\show\\file.png", 0.5f);
    EXPECT_EQ(document->pictureRecords[link].delays, std::vector<float>{0.5f});
    document->SetImageFile(link, L"C:\\show\\file.png", 0.25f);
    EXPECT_EQ(document->pictureRecords[link].delays, std::vector<float>{0.25f});
    // Set directly, because SetImageFile by itself leaves at most one delay. It stands for an
    // animated picture, whose own timing a single delay must not overwrite.
    document->pictureRecords[link].delays = {1.0f, 2.0f};
    document->SetImageFile(link, L"C:\\show\\file.png", 0.25f);
    EXPECT_EQ(document->pictureRecords[link].delays, (std::vector<float>{1.0f, 2.0f}));
}

// Goes the whole way round: import or file the resources, mark those in use, save the block, read
// it into a second store and ask that store for the same links.
TEST_F(DocumentTest, MarkedResourcesSaveAndLoadAgain)
{
    const KR_ImageFileLink animated = document->ImportImageList(
        {Record(L"C:\\show\\b1.png", FixtureBytes(L"green_16x8.png")),
         Record(L"C:\\show\\b2.png", FixtureBytes(L"blue_8x4.png"))},
        {0.4f, 0.6f});
    const ResourceKey effect(AbsentModule, EffectId);
    StoredResource record(EffectId, AbsentModule);
    const Bytes bytes = EffectBytes();
    record.SetData(bytes.data(), static_cast<int>(bytes.size()));
    document->storedResources[effect] = {record};
    const ResourceKey framed(L"C:\\show\\framed.png", 3);
    const Bytes yellow = FixtureBytes(L"yellow_4x4.png");
    document->frameLists[framed] = {ImageFrameBuffer::FromBytes(yellow.data(), static_cast<int>(yellow.size()),
                                                                0.3f, L"")};
    // Asks for the frames before saving, so the save has to cope with a list whose textures are
    // already made.
    document->GetImageFrames(KR_FileLink3(framed), D3DX_FILTER_NONE);
    // A filed picture whose frames were asked for keeps its stored bytes, for the layers that take its textures.
    const KR_ImageFileLink still = document->ImportImage(Record(L"C:\\show\\still.png", yellow));
    document->GetImageFrames(still, D3DX_FILTER_NONE);

    // Marking comes before the save, as the marks tell the store what is in use. An empty link
    // counts as a success, so a caller may mark a layer without a picture and need not test for
    // it.
    EXPECT_TRUE(document->MarkImageUsed(animated));
    EXPECT_TRUE(document->MarkImageUsed(framed));
    EXPECT_TRUE(document->MarkImageUsed(still));
    EXPECT_TRUE(document->MarkImageUsed(ResourceKey()));
    EXPECT_TRUE(document->MarkEffectUsed(effect));
    EXPECT_TRUE(document->MarkEffectUsed(ResourceKey()));
    const Bytes saved = testsupport::SaveToBytes(*document);
    // A finished save leaves both of these empty, so nothing gathered for one save carries over
    // into the next.
    EXPECT_TRUE(document->savedImages.empty());
    EXPECT_TRUE(document->loadedFrameLists.empty());

    ArchiveReader reader(saved);
    std::unique_ptr<KR_DocResManager> loaded(KR_DocResManager::ReadBlock(reader.Archive()));
    // Reading has just made a second store, and a new store can take over the current cache.
    // Publishing the fixture's document again settles which one is current before the checks go
    // on.
    SetCurrentDocument(document.get());
    ASSERT_NE(loaded, nullptr);
    EXPECT_FALSE(reader.Archive().Failed());
    // No bytes may be left over: a field written but not read, or read in the wrong size, would
    // show here.
    EXPECT_EQ(reader.BytesLeft(), 0u);
    // Pictures are filed with their delays, and made when they are asked for.
    EXPECT_TRUE(loaded->pictureRecords[animated].textures.empty());
    EXPECT_EQ(loaded->pictureRecords[animated].delays, (std::vector<float>{0.4f, 0.6f}));
    const PictureTextures& picture = loaded->GetImageTexture(animated);
    ASSERT_EQ(picture.textures.size(), 2u);
    EXPECT_EQ(Rgb(picture.textures[1].Get()), Blue);
    EXPECT_EQ(picture.delays, (std::vector<float>{0.4f, 0.6f}));
    EXPECT_EQ(loaded->frameLists[framed].size(), 1u);
    ASSERT_EQ(loaded->GetImageTexture(still).textures.size(), 1u);
    EXPECT_EQ(Rgb(loaded->pictureRecords[still].textures[0].Get()), Yellow);
    const TextureFrames& stillFrames = loaded->GetImageFrames(still, D3DX_FILTER_NONE);
    ASSERT_EQ(stillFrames.textures.size(), 1u);
    EXPECT_EQ(Rgb(stillFrames.textures[0].Get()), Yellow);
    // The module does not exist, so the effect can be made only from the bytes that went through
    // the saved block.
    SafeRelease<ID3DXEffect> reloaded = loaded->GetEffect(effect);
    EXPECT_NE(reloaded, nullptr);
    reloaded.Release();

    // Another class's block is not read as a document.
    ArchiveWriter other;
    other.Archive().WriteBlockHeader(L"KR_SlideShow_Light", 1);
    ArchiveReader otherReader(other.Bytes());
    // A block header with another class name gives null, so the caller has to test the result
    // before using it.
    EXPECT_EQ(KR_DocResManager::ReadBlock(otherReader.Archive()), nullptr);
}

// A document read from bytes that stay refers to them for its stored pictures and their frames instead of holding
// copies; it makes the same textures and saves the same block.
TEST_F(DocumentTest, ADocumentReadFromLastingBytesRefersToThem)
{
    const Bytes yellow = FixtureBytes(L"yellow_4x4.png");
    const KR_ImageFileLink still = document->ImportImage(Record(L"C:\\show\\still.png", yellow));
    const KR_ImageFileLink animated = document->ImportImageList(
        {Record(L"C:\\show\\b1.png", FixtureBytes(L"green_16x8.png")),
         Record(L"C:\\show\\b2.png", FixtureBytes(L"blue_8x4.png"))},
        {0.4f, 0.6f});
    EXPECT_TRUE(document->MarkImageUsed(still));
    EXPECT_TRUE(document->MarkImageUsed(animated));
    const Bytes saved = testsupport::SaveToBytes(*document);

    // The second argument says that the bytes will last. The loaded store then points into the
    // reader's buffer, so the reader must outlive it: being declared first, it is destroyed last.
    ArchiveReader reader(saved, true);
    std::unique_ptr<KR_DocResManager> loaded(KR_DocResManager::ReadBlock(reader.Archive()));
    ASSERT_NE(loaded, nullptr);
    ASSERT_FALSE(reader.Archive().Failed());
    // True for a pointer inside the reader's buffer, with the end excluded. Null is ruled out
    // first, so a record without data does not count as referring to the buffer.
    const auto within = [&](const unsigned char* p) {
        return p && p >= reader.Bytes().data() && p < reader.Bytes().data() + reader.Bytes().size();
    };
    ASSERT_EQ(loaded->storedResources[still].size(), 1u);
    EXPECT_TRUE(within(loaded->storedResources[still][0].Data()));
    ASSERT_EQ(loaded->storedResources[animated].size(), 2u);
    EXPECT_TRUE(within(loaded->storedResources[animated][1].Data()));

    const PictureTextures& picture = loaded->GetImageTexture(animated);
    ASSERT_EQ(picture.textures.size(), 2u);
    EXPECT_EQ(Rgb(picture.textures[0].Get()), Green);
    EXPECT_EQ(Rgb(picture.textures[1].Get()), Blue);
    const TextureFrames& frames = loaded->GetImageFrames(still, D3DX_FILTER_NONE);
    ASSERT_EQ(frames.textures.size(), 1u);
    EXPECT_EQ(Rgb(frames.textures[0].Get()), Yellow);
    ASSERT_EQ(loaded->frameLists[still].size(), 1u);
    // The frame list points at the same bytes as the stored record, so asking for frames adds no
    // second copy of the picture.
    EXPECT_EQ(loaded->frameLists[still][0].Data(), loaded->storedResources[still][0].Data());
    EXPECT_EQ(loaded->frameLists[still][0].size, static_cast<std::int32_t>(yellow.size()));

    EXPECT_TRUE(loaded->MarkImageUsed(still));
    EXPECT_TRUE(loaded->MarkImageUsed(animated));
    // Byte for byte equality also shows that making textures and adding a frame list in the
    // meantime put nothing extra into the block.
    EXPECT_EQ(testsupport::SaveToBytes(*loaded), saved);
    SetCurrentDocument(document.get());
}

// What was not asked for under the newest use mark goes, where the store can make it again, and is made again when
// asked for. Effects stay: one made again leaves the platform's memory behind.
TEST_F(DocumentTest, ObjectsNotAskedForSinceAUseMarkAreLetGoOfAndMadeAgain)
{
    const KR_ImageFileLink picture = document->ImportImage(Record(L"C:\\show\\still.png", FixtureBytes(L"blue_8x4.png")));
    const ResourceKey framed(L"C:\\show\\framed.png", 3);
    const Bytes yellow = FixtureBytes(L"yellow_4x4.png");
    document->frameLists[framed] = {ImageFrameBuffer::FromBytes(yellow.data(), static_cast<int>(yellow.size()),
                                                                0.0f, L"")};
    ASSERT_EQ(document->GetImageFrames(KR_FileLink3(framed), D3DX_FILTER_NONE).textures.size(), 1u);
    const ResourceKey effect(AbsentModule, EffectId);
    const Bytes effectBytes = EffectBytes();
    StoredResource effectRecord(EffectId, AbsentModule);
    effectRecord.SetData(effectBytes.data(), static_cast<int>(effectBytes.size()));
    document->storedResources[effect] = {effectRecord};
    // Only the address is kept and the caller's reference is dropped. It stays meaningful because
    // the document goes on holding the effect, and it is compared again after the release.
    ID3DXEffect* const effectMade = document->GetEffect(effect).Get();
    ASSERT_NE(effectMade, nullptr);
    const ResourceKey mesh(FixtureModule, 30);
    ASSERT_GT(document->GetMesh(mesh, 32).vertexCount, 0u);
    const GuidResourceKey guid(GUID{0x33, 0, 0, {3}});
    ASSERT_NE(document->GetTargetSurface(guid), nullptr);
    // A picture given its texture by someone else cannot be made again: it stays.
    const ResourceKey given(L"C:\\show\\given.png", 1);
    IDirect3DTexture9* givenTexture = nullptr;
    ASSERT_EQ(device()->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &givenTexture, nullptr), D3D_OK);
    TextureInfo givenInfo;
    givenInfo.Adopt(givenTexture, 4, 4);
    document->pictureRecords[given].Assign(givenInfo);
    // Asked for under the old mark like the others, so what keeps this picture later is the lack
    // of a source to remake it from and not a recent use.
    document->GetImageTexture(given);

    // A new mark under which only the picture is asked for.
    document->BeginUse();
    const unsigned mark = document->UseMark();
    // Asking for the picture stamps it with the new mark. The at call throws if there is no
    // texture, which fails the test instead of reading past an empty list.
    IDirect3DTexture9* kept = document->GetImageTexture(picture).textures.at(0).Get();
    // Lets go of what was last asked for under an older mark, as long as it can be made again.
    // Here that is the framed picture's textures, the mesh and the target set.
    document->ReleaseUnused(mark);
    ASSERT_EQ(document->pictureRecords[picture].textures.size(), 1u);
    EXPECT_EQ(document->pictureRecords[picture].textures[0].Get(), kept);
    EXPECT_TRUE(document->frameRecords[framed].textures.empty());
    EXPECT_EQ(document->effects.count(effect), 1u);
    EXPECT_EQ(document->meshes.count(mesh), 0u);
    // Meshes and target sets leave their maps altogether. A pointer to a set obtained earlier must
    // not be used after this, so callers ask for it again.
    EXPECT_EQ(document->targetSets.count(guid), 0u);
    EXPECT_EQ(document->pictureRecords[given].textures.size(), 1u);

    // Asked for again, each is made again from what the store keeps.
    const TextureFrames& frames = document->GetImageFrames(KR_FileLink3(framed), D3DX_FILTER_NONE);
    ASSERT_EQ(frames.textures.size(), 1u);
    EXPECT_EQ(Rgb(frames.textures[0].Get()), Yellow);
    EXPECT_EQ(document->GetEffect(effect).Get(), effectMade) << "the same effect, not made again";
    EXPECT_GT(document->GetMesh(mesh, 32).vertexCount, 0u);
    PingPongTarget* set = document->GetTargetSurface(guid);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->width, 512);

    // The picture not asked for under the next mark goes too, and comes back with its pixels.
    document->BeginUse();
    // Nothing was asked for between the new mark and this call, so even the picture that survived
    // the first round is now unused.
    document->ReleaseUnused(document->UseMark());
    EXPECT_TRUE(document->pictureRecords[picture].textures.empty());
    const PictureTextures& again = document->GetImageTexture(picture);
    ASSERT_EQ(again.textures.size(), 1u);
    EXPECT_EQ(Rgb(again.textures[0].Get()), Blue);
    EXPECT_EQ(again.width, 8u);
}

// Draws two units in turn with a device and a document each, and checks through GetDevice that no
// texture made for one is handed to the other.
TEST(DocumentUnits, EachUnitIsHandedObjectsOfItsOwnDevice)
{
    testsupport::TestDevice first;
    testsupport::TestDevice second;
    std::string error;
    ASSERT_TRUE(first.Create(64, 64, error)) << error;
    ASSERT_TRUE(second.Create(64, 64, error)) << error;
    {
        // The documents live in an inner scope so that they release their textures while both
        // devices still exist.
        KR_DocResManager firstDocument;
        KR_DocResManager secondDocument; // made last: its cache was current
        const ResourceKey builtin(L"", 5);
        struct Unit {
            IDirect3DDevice9* device;
            KR_DocResManager* document;
        } units[] = {{first.Device(), &firstDocument}, {second.Device(), &secondDocument}};
        // The first pass makes the textures and the second gets the kept ones after switching
        // back. A store or cache shared between the units would then hand out a texture of the
        // wrong device.
        for (int pass = 0; pass < 2; ++pass) {
            for (const Unit& unit : units) {
                // The device and the document are switched as a pair before anything is asked for.
                // Changing only one would make objects for one unit on the device of the other.
                CurrentDevice = unit.device;
                SetCurrentDocument(unit.document);
                IDirect3DTexture9* texture = CurrentDocument()->GetImageTexture(builtin).textures[0].Get();
                ASSERT_NE(texture, nullptr);
                IDirect3DDevice9* owner = nullptr;
                texture->GetDevice(&owner);
                EXPECT_EQ(owner, unit.device) << pass;
                // GetDevice adds a reference to the device it returns, so each of the two calls
                // needs its own release or the device would outlive the test.
                owner->Release();
                SafeRelease<IDirect3DTexture9> shared = ResourceCache::Current()->GetBuiltinTexture();
                ASSERT_NE(shared, nullptr);
                shared->GetDevice(&owner);
                EXPECT_EQ(owner, unit.device) << pass;
                owner->Release();
                shared.Release();
            }
        }
        // Cleared while both documents are still alive, so the global does not point at either as
        // they are destroyed.
        SetCurrentDocument(nullptr);
    }
    // Reset before the two devices go at the end of the test, so that later tests do not find a
    // pointer to a destroyed device.
    CurrentDevice = nullptr;
}
