#pragma once
// The image effects without a device: a recorder of the values an effect is sent, a scene renderer that records
// its draws into the same list, records read back through the readers, and older records made from newer ones.
#include "support/MemoryWriteStream.h"
#include "support/RecordRoundTrip.h"

#include "archive/KR_IOF_Archive.h"
#include "effects/image/EffectParams.h"
#include "effects/image/ImageEffectReaders.h"
#include "effects/lights/LightReaders.h"
#include "render/KR_ABRender.h"
#include "render/SimpleMesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace imagetest {

// One call in the order made: a value ("name" and floats), a texture, a technique or a draw ("draw quad",
// "draw grid").
struct Sent {
    std::string what;
    std::string name;
    std::vector<float> values;
    IDirect3DBaseTexture9* texture = nullptr;
};

class RecordingParams final : public EffectParams {
public:
    void SetFloats(const char* name, const float* values, unsigned count) override
    {
        calls.push_back(Sent{"floats", name, std::vector<float>(values, values + count), nullptr});
    }
    void SetTexture(const char* name, IDirect3DBaseTexture9* texture) override
    {
        calls.push_back(Sent{"texture", name, {}, texture});
    }
    void SetTechnique(const char* name) override { calls.push_back(Sent{"technique", name, {}, nullptr}); }
    ID3DXEffect* Effect() const override { return nullptr; }

    // The last floats sent under the name; empty when none were.
    std::vector<float> Floats(const std::string& name) const
    {
        for (auto it = calls.rbegin(); it != calls.rend(); ++it)
            if (it->what == "floats" && it->name == name)
                return it->values;
        return {};
    }
    bool SentTexture(const std::string& name, IDirect3DBaseTexture9** texture = nullptr) const
    {
        for (auto it = calls.rbegin(); it != calls.rend(); ++it)
            if (it->what == "texture" && it->name == name) {
                if (texture)
                    *texture = it->texture;
                return true;
            }
        return false;
    }
    // The techniques and draws in order, as "technique Main", "draw quad".
    std::vector<std::string> Sequence() const
    {
        std::vector<std::string> out;
        for (const Sent& s : calls)
            if (s.what == "technique")
                out.push_back("technique " + s.name);
            else if (s.what.rfind("draw", 0) == 0)
                out.push_back(s.what);
        return out;
    }

    std::vector<Sent> calls;
};

// A scene renderer of a picture size and a composed texture that records its draws into a recorder.
class RecordingRenderer final : public KR_ABRender {
public:
    explicit RecordingRenderer(RecordingParams& sink, std::uint32_t width = 800, std::uint32_t height = 600)
        : pictureWidth(width), pictureHeight(height), m_sink(sink)
    {
    }

    void PushViewState(int, int, int) override {}
    void PopViewState() override {}
    void DrawIndexedTextured(KR_IndexedMesh<DX_V::PT>&, ID3DXEffect*) override { Record("draw grid"); }
    void DrawTextured(KR_SimpleMesh<DX_V::PT>&, ID3DXEffect*) override { Record("draw quad"); }
    void DrawIndexedRange(KR_IndexedMesh<DX_V::PCT>&, ID3DXEffect*, int, int) override { Record("draw range"); }
    void DrawIndexedSprites(KR_IndexedMesh<DX_V::PCT>&, ID3DXEffect*) override { Record("draw sprites"); }
    void DrawFrameTree(KR_IndexedMesh<DX_V::PNT>&, IDirect3DTexture9*, bool, const std::vector<KR_Frame*>&) override
    {
        Record("draw frames");
    }
    void DrawSpriteArray(KR_SpriteArrayT<DX_V::PCT>&, IDirect3DTexture9*, IDirect3DTexture9*, int, int) override
    {
        Record("draw sprite array");
    }
    void DrawTwoSided(KR_IndexedMesh<DX_V::PNT>&, IDirect3DTexture9*) override { Record("draw two-sided"); }
    void DrawMirroredMesh(KR_PreparedMesh&, int) override { Record("draw mirrored"); }
    void ComposeLayer(int& count, bool inPlace) override
    {
        --count;
        Record(inPlace ? "draw compose in place" : "draw compose over");
    }
    void DrawWithTechnique(KR_IndexedMesh<DX_V::PCT>&, ID3DXEffect*, const char*, int) override
    {
        Record("draw technique");
    }
    bool HasComposedPicture() override { return true; }
    IDirect3DTexture9* GetComposedTexture() override { return composed; }
    KR_SimpleMesh<DX_V::PT>& GetPictureQuad() override { return m_quad; }
    std::uint32_t GetPictureWidth() override { return pictureWidth; }
    std::uint32_t GetPictureHeight() override { return pictureHeight; }
    void DrawColorQuad(ScreenQuad*) override {}
    void DrawTexturedQuad(TexturedScreenQuad&) override {}
    void SetPassFlag(PassFlag, bool) override {}

    std::uint32_t pictureWidth;
    std::uint32_t pictureHeight;
    IDirect3DTexture9* composed = reinterpret_cast<IDirect3DTexture9*>(0x1234);   // never dereferenced

private:
    void Record(const char* what) { m_sink.calls.push_back(Sent{what, "", {}, nullptr}); }

    RecordingParams& m_sink;
    KR_SimpleMesh<DX_V::PT> m_quad;
};

// What an effect sends when drawn once by a recording renderer over a picture of the size.
template <class Effect>
RecordingParams Sent(Effect& effect, std::uint32_t width = 800, std::uint32_t height = 600)
{
    RecordingParams recorder;
    RecordingRenderer renderer(recorder, width, height);
    effect.Draw(recorder, renderer);
    return recorder;
}

// Records of the image effects and lights, saved and read back through the readers they are registered with.
class EffectRecords : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterImageEffectReaders();
        RegisterLightReaders();
    }
};

// The bytes of an archive string, as the archive writes it.
inline std::vector<unsigned char> ArchiveStringBytes(const std::wstring& text)
{
    testsupport::ArchiveWriter writer;
    writer.Archive()->WriteWString(text);
    return writer.Bytes();
}

// A record of an older version: the head (tag, version) and the own fields that writeOwn writes, then the saved
// record of item from its base block (whose tag is baseTag) on.
inline std::vector<unsigned char> OlderRecord(KR_IOF_Item& item, const std::wstring& baseTag,
                                              const std::function<void(KR_IOF_Archive&)>& writeOwn)
{
    const std::vector<unsigned char> saved = testsupport::SaveToBytes(item);
    const std::vector<unsigned char> tag = ArchiveStringBytes(baseTag);
    const auto at = std::search(saved.begin() + 1, saved.end(), tag.begin(), tag.end());
    EXPECT_NE(at, saved.end()) << "no base block in the record";
    testsupport::ArchiveWriter writer;
    writeOwn(writer.Archive());
    std::vector<unsigned char> bytes = writer.Bytes();
    bytes.insert(bytes.end(), at, saved.end());
    return bytes;
}

// Every float near its expected value.
inline ::testing::AssertionResult FloatsNear(const std::vector<float>& actual, const std::vector<float>& expected,
                                             float tolerance = 1e-4f)
{
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure() << actual.size() << " floats sent, " << expected.size() << " expected";
    for (std::size_t i = 0; i < actual.size(); ++i)
        if (!(std::fabs(actual[i] - expected[i]) <= tolerance))
            return ::testing::AssertionFailure()
                   << "float " << i << " is " << actual[i] << ", expected " << expected[i];
    return ::testing::AssertionSuccess();
}

} // namespace imagetest
