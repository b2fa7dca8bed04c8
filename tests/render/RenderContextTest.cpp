#include "render/RenderContext.h"
#include "render/RenderGlobals.h"
#include "render/SpriteArray.h"
#include "render/ViewTransform.h"

#include <gtest/gtest.h>

TEST(RenderContextTest, StartsWithIdentityLayoutAndFitPosition)
{
    RenderContext context;
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    EXPECT_TRUE(context.view == identity);
    EXPECT_TRUE(context.projection == identity);
    EXPECT_EQ(context.picturePosition, 1);
    EXPECT_FALSE(context.cameraActive);
    EXPECT_EQ(context.borders[0].vertexBuffer, nullptr);
}

TEST(RenderContextTest, SlotPublishesTheCurrentContext)
{
    ASSERT_TRUE(AllocateRenderContextSlot());
    RenderContext context;
    SetCurrentRenderContext(&context);
    EXPECT_EQ(CurrentRenderContext(), &context);
    SetCurrentRenderContext(nullptr);
    EXPECT_EQ(CurrentRenderContext(), nullptr);
}

template class KR_SpriteArrayT<DX_V::PCT>;
template class KR_IndexedMesh<DX_V::PT>;
template class KR_IndexedMesh<DX_V::PNT>;
template class KR_SimpleMesh<DX_V::PRCT>;
