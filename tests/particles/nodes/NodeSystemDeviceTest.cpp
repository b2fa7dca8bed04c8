// Node-system layers on a real device: picture nodes with and without the premultiply mark, and a device reset.
#include "particles/tree/TreeDeviceFixture.h"

#include "particles/nodes/ZEL_PtclSys_Constructor.h"
#include "particles/parts/ZEL_ParticlSystem_Effect.h"

using treetest::TreeDeviceTest;

namespace {

const ResourceKey kHalfRed{L"C:\\pictures\\half_red.png", 21};

class NodeSystemDeviceTest : public TreeDeviceTest {
protected:
    // A layer whose root point stands at the design point, with one picture node of one point, size 4.
    ZEL_PtclSysNode_Picture* Describe(ZEL_PtclSys_Constructor& layer, const D3DXVECTOR3& at, unsigned char flag)
    {
        layer.root->physics->position.value = at;
        auto* picture = new ZEL_PtclSysNode_Picture();
        picture->texture.SetSource(Source({kHalfRed}, flag));
        picture->size.value = 4;
        picture->parent = layer.root.Get();
        layer.root->children.value.push_back(KR_SafePtr<ZEL_PtclSys_Node>(picture));
        return picture;
    }
    ZEL_PtclSys_Obj* Add(ZEL_PtclSys_Constructor& description)
    {
        auto* object = static_cast<ZEL_PtclSys_Obj*>(description.CreateObject());
        layers.emplace_back(object);
        return object;
    }
};

} // namespace

// Half-transparent red over the dark grey picture is 0x80 + 0x10 red whichever way it is drawn right; drawing a
// premultiplied picture as straight alpha (or the other way round) would give about 0x50 or 0xA0.
TEST_F(NodeSystemDeviceTest, PicturesDrawWithTheTechniqueTheirPremultiplyMarkChooses)
{
    struct Case {
        const char* what;
        unsigned char flag;     // the source says its pictures carry premultiplied alpha
        D3DCOLOR texel;
        bool markedBefore;      // premultiplied and marked by an earlier user
        bool markedAfter;
    };
    const Case cases[] = {
        {"flag 0: premultiplied and marked here", 0, 0x80FF0000, false, true},
        {"flag 1: drawn as it is", 1, 0x80FF0000, false, false},
        {"flag 1 over a marked texture", 1, 0x807F0000, true, true},
    };
    for (const Case& c : cases) {
        layers.clear();
        document->frameRecords.clear();
        testsupport::FilePicture(device(), *document, kHalfRed, 2, 2, {testsupport::Texels(c.texel, 2, 2)},
                                 testsupport::Filed::AsFrames, {0.1f});
        IDirect3DTexture9* texture = document->frameRecords[kHalfRed].textures[0].Get();
        if (c.markedBefore)
            MarkPremultiplied(texture);
        ZEL_PtclSys_Constructor description;
        Describe(description, D3DXVECTOR3(8, 4, 0), c.flag);
        ZEL_PtclSys_Obj* object = Add(description);
        EXPECT_EQ(IsMarkedPremultiplied(texture), c.markedAfter) << c.what;
        object->Update(0.05f);
        ASSERT_EQ(object->BufferCount(), 1u);
        EXPECT_EQ(object->BufferAt(0)->drawTriangles, 2);
        Frame();
        const testsupport::CpuImage image = Image();
        EXPECT_NEAR(Channel(image, ScreenX(8), ScreenY(4), 16), 0x8F, 8) << c.what;
        EXPECT_NEAR(Channel(image, ScreenX(8), ScreenY(4), 8), 0x10, 6) << c.what;
        EXPECT_PIXEL_NEAR(image, ScreenX(12), ScreenY(4), 0x202020, 4) << c.what << ": outside the quad";
    }
}

TEST_F(NodeSystemDeviceTest, APictureNodeWithoutFramesOrEffectTakesItsBufferAndDrawsNothing)
{
    ZEL_PtclSys_Constructor description;
    ZEL_PtclSysNode_Picture* picture = Describe(description, D3DXVECTOR3(8, 4, 0), 0);
    picture->effectLink.key = ResourceKey(L"common_res.dll", 999); // not in the document
    ZEL_PtclSys_Obj* object = Add(description);
    object->Update(0.05f);
    EXPECT_EQ(object->BufferCount(), 1u);
    Frame();
    EXPECT_PIXEL_NEAR(Image(), ScreenX(8), ScreenY(4), 0x202020, 4);
}

TEST_F(NodeSystemDeviceTest, APictureNodeSurvivesADeviceReset)
{
    testsupport::FilePicture(device(), *document, kHalfRed, 2, 2, {testsupport::Texels(0xFFFF0000, 2, 2)},
                             testsupport::Filed::AsFrames, {0.1f});
    ZEL_PtclSys_Constructor description;
    Describe(description, D3DXVECTOR3(8, 4, 0), 0);
    ZEL_PtclSys_Obj* object = Add(description);
    object->Update(0.05f);
    Frame();
    EXPECT_PIXEL_NEAR(Image(), ScreenX(8), ScreenY(4), 0xFF0000, 8);
    ASSERT_TRUE(ResetThrough());
    object->Update(0.1f);
    Frame();
    EXPECT_PIXEL_NEAR(Image(), ScreenX(8), ScreenY(4), 0xFF0000, 8);
}

// A swarm of picture points that pulse, vibrate and turn with their motion: a steady frame of update and draw
// allocates nothing.
TEST_F(NodeSystemDeviceTest, ASteadyFrameOfMovingPicturePointsAllocatesNothing)
{
    testsupport::FilePicture(device(), *document, kHalfRed, 2, 2, {testsupport::Texels(0xFFFF0000, 2, 2)},
                             testsupport::Filed::AsFrames, {0.1f});
    ZEL_PtclSys_Constructor description;
    ZEL_PtclSysNode_Picture* picture = Describe(description, D3DXVECTOR3(8, 4, 0), 0);
    auto* swarm = new ZEL_PtclSysPhys_Swarm();
    swarm->count.value = 12;
    picture->physics = KR_SafePtr<ZEL_PtclSysPhys_Points>(swarm);
    for (ZEL_ParticlSystem_Effect* effect : std::initializer_list<ZEL_ParticlSystem_Effect*>{
             new ZEL_PulsationEffect(), new ZEL_VibrationEffect(), new ZEL_OrientationInMotionEffect()})
        picture->effects.value.push_back(KR_SafePtr<ZEL_ParticlSystem_Effect>(effect));
    ZEL_PtclSys_Obj* object = Add(description);
    testsupport::ExpectSteadyFramesAllocateNothing(LayerAloneFrames(*object), 30, 20);
    ASSERT_EQ(object->BufferCount(), 1u);
    EXPECT_EQ(object->BufferAt(0)->drawTriangles, 24);
}
