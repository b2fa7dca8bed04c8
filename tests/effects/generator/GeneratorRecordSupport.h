#pragma once
// What the generator record tests share: a fixture reading records back through the registered readers, a record
// with one block replaced (older versions, faulty fields), values in every block of the textured chain, and an
// effect that records the textures it is given.
#include "effects/image/ImageEffectTestSupport.h"
#include "support/RecordRoundTrip.h"

#include "archive/IOF_Readers.h"
#include "effects/generator/GeneratorEffectReaders.h"
#include "effects/generator/KR_ParticleGenerator.h"
#include "render/FakeEffect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace gentest
{
// Records the textures it is given; draws nothing (the recording renderer runs no passes).
class RecordingEffect : public FakeEffect {
public:
    RecordingEffect() : FakeEffect(nullptr) {}
    HRESULT STDMETHODCALLTYPE SetTexture(D3DXHANDLE name, LPDIRECT3DBASETEXTURE9 texture) override
    {
        textures[name] = texture;
        return D3D_OK;
    }
    std::map<std::string, IDirect3DBaseTexture9*> textures;
};

inline std::vector<unsigned char> StringBytes(const std::wstring& text)
{
    return imagetest::ArchiveStringBytes(text);
}

// The saved record with the block headed by tag (up to the block headed by nextTag) replaced by what write writes.
inline std::vector<unsigned char> ReplaceBlock(KR_IOF_Item& item, const std::wstring& tag,
                                               const std::wstring& nextTag,
                                               const std::function<void(KR_IOF_Archive&)>& write)
{
    const std::vector<unsigned char> saved = testsupport::SaveToBytes(item);
    const std::vector<unsigned char> head = StringBytes(tag), next = StringBytes(nextTag);
    const auto from = std::search(saved.begin(), saved.end(), head.begin(), head.end());
    const auto to = std::search(from, saved.end(), next.begin(), next.end());
    EXPECT_NE(to, saved.end()) << "no such blocks in the record";
    std::vector<unsigned char> bytes(saved.begin(), from);
    testsupport::ArchiveWriter writer;
    write(writer.Archive());
    bytes.insert(bytes.end(), writer.Bytes().begin(), writer.Bytes().end());
    bytes.insert(bytes.end(), to, saved.end());
    return bytes;
}

class GeneratorRecords : public ::testing::Test
{
protected:
    void SetUp() override { RegisterGeneratorEffectReaders(); }
};

// Values in every block of the chain.
inline void FillTextured(KR_TexParticleGenerator& g)
{
    g.name = L"layer";
    g.live.emplace_back(D3DXVECTOR3(1.0f, 2.0f, 3.0f));
    g.life.SetValue(4);
    g.rate.SetValue(5);
    g.sizeFactor.SetValue(6);
    g.speed.SetValue(7);
    g.trails.value = 1;
    g.images.emplace_back(ResourceKey(L"C:\\a.png", 11));
    g.images.emplace_back(ResourceKey(L"C:\\b.png", 12));
    g.effectLink = KR_HLSLEffectFile(102, kGeneratorResources);
    g.colour1.colour.value = 0x112233;
    g.colour1.transparency.SetValue(20);
    g.colour2.colour.value = 0x445566;
    g.colour2.transparency.SetValue(40);
    g.blend.value = 3;
    g.flipVertically.value = 1;
    g.flipHorizontally.value = 1;
    g.resourcePacks = 1;
}

inline void ExpectTextured(const KR_TexParticleGenerator& g)
{
    EXPECT_EQ(g.name, L"layer");
    ASSERT_EQ(g.live.size(), 1u);
    EXPECT_EQ(g.live[0].position, D3DXVECTOR3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(g.life.value, 4u);
    EXPECT_EQ(g.rate.value, 5u);
    EXPECT_FLOAT_EQ(g.rate.cached, 5.0f * g.rate.scale + g.rate.offset) << "the class's own scale";
    EXPECT_EQ(g.sizeFactor.value, 6u);
    EXPECT_EQ(g.speed.value, 7u);
    EXPECT_EQ(g.trails.value, 1);
    ASSERT_EQ(g.images.size(), 2u);
    EXPECT_EQ(g.images[1].key.stamp, 12);
    EXPECT_EQ(g.effectLink.key.stamp, 102);
    EXPECT_EQ(g.colour1.colour.value, 0x112233u);
    EXPECT_EQ(g.colour1.transparency.value, 20u);
    EXPECT_EQ(g.colour2.colour.value, 0x445566u);
    EXPECT_EQ(g.colour2.Alpha(), 153);
    EXPECT_EQ(g.blend.value, 3);
    EXPECT_EQ(g.flipVertically.value, 1);
    EXPECT_EQ(g.flipHorizontally.value, 1);
    EXPECT_EQ(g.resourcePacks, 1);
}
} // namespace gentest
