/*
 * Checks the renderer's layout maths without creating a device: fitting a picture into an area,
 * the view, projection, camera and parallax matrices of a render context, and the fit and zoom
 * values of a view transform. Most tests push known points through a matrix and compare where they
 * land. Order matters in the context: the projection setup stores the visible size that the camera
 * centres on, and the camera sets the offset that the parallax scales. Empty sizes must leave the
 * earlier layout in place.
 */
#include "render/RenderContext.h"
#include "render/RenderGlobals.h"
#include "render/SpriteArray.h"
#include "render/ViewTransform.h"

#include <gtest/gtest.h>

namespace {

// D3DX multiplies a row vector by the matrix and divides by w, so in a product A * B the transform
// A acts first.
D3DXVECTOR3 Apply(const D3DXMATRIX& m, float x, float y)
{
    const D3DXVECTOR3 p(x, y, 0);
    D3DXVECTOR3 out;
    D3DXVec3TransformCoord(&out, &p, &m);
    return out;
}

// Compares x and y only; the tolerance of a thousandth absorbs float rounding, and the text names
// the failing point.
void ExpectPoint(const D3DXVECTOR3& p, float x, float y, const char* what)
{
    EXPECT_NEAR(p.x, x, 1e-3f) << what;
    EXPECT_NEAR(p.y, y, 1e-3f) << what;
}

// Walks the 16 elements with i / 4 as row and i % 4 as column. The tolerance lets a computed
// identity pass as well as an assigned one.
bool IsIdentity(const D3DXMATRIX& m)
{
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    for (int i = 0; i < 16; ++i)
        if (std::abs(m.m[i / 4][i % 4] - identity.m[i / 4][i % 4]) > 1e-5f)
            return false;
    return true;
}

} // namespace

TEST(RenderContextTest, StartsWithIdentityLayoutAndFitPosition)
{
    RenderContext context;
    EXPECT_TRUE(IsIdentity(context.view));
    EXPECT_TRUE(IsIdentity(context.projection));
    EXPECT_TRUE(IsIdentity(context.inverseView));
    EXPECT_TRUE(IsIdentity(context.camera));
    EXPECT_TRUE(IsIdentity(context.parallax));
    EXPECT_EQ(context.picturePosition, PictureFit);
    EXPECT_FALSE(context.cameraActive);
    // Zero means that no layout has been set yet.
    EXPECT_EQ(context.visibleWidth, 0.0f);
    for (const ColorQuad& bar : context.borders)
        EXPECT_EQ(bar.vertexBuffer, nullptr);
}

TEST(RenderContextTest, SlotPublishesTheCurrentContext)
{
    // The slot has to be allocated before a context can be published through it.
    ASSERT_TRUE(AllocateRenderContextSlot());
    RenderContext context;
    SetCurrentRenderContext(&context);
    EXPECT_EQ(CurrentRenderContext(), &context);
    // The context is a local, so the slot must be emptied before it goes out of scope or it would
    // dangle.
    SetCurrentRenderContext(nullptr);
    EXPECT_EQ(CurrentRenderContext(), nullptr);
}

TEST(FitPictureRectTest, FitFillStretchAndAsIs)
{
    struct Case {
        float sw, sh, W, H;
        int mode;
        FloatRect want;
    };
    // Fit takes the smaller of the two ratios and fill the larger, then both centre. For 200 x 100
    // in 100 x 100 the ratios are 0.5 and 1: fit gives 100 x 50 at y (100 - 50) / 2 = 25, fill
    // gives 200 x 100 at x (100 - 200) / 2 = -50. For 1600 x 900 in 1280 x 1024 fit scales by 0.8
    // to 1280 x 720, at y (1024 - 720) / 2 = 152.
    const Case cases[] = {
        // wider picture: fit gives full width with bars above and below, fill full height cropped left and right
        {200, 100, 100, 100, PictureFit, {0, 25, 100, 50}},
        {200, 100, 100, 100, PictureFill, {-50, 0, 200, 100}},
        // taller picture: fit gives bars left and right, fill crops top and bottom (negative y)
        {100, 200, 100, 100, PictureFit, {25, 0, 50, 100}},
        {100, 200, 100, 100, PictureFill, {0, -50, 100, 200}},
        {1600, 900, 1280, 1024, PictureFit, {0, 152, 1280, 720}},
        // equal aspects: both give the whole area
        {320, 240, 640, 480, PictureFit, {0, 0, 640, 480}},
        {320, 240, 640, 480, PictureFill, {0, 0, 640, 480}},
        // stretch and as is map onto the whole area whatever the aspect
        {200, 100, 100, 100, PictureStretch, {0, 0, 100, 100}},
        {100, 200, 300, 100, PictureAsIs, {0, 0, 300, 100}},
        // an empty source does not divide by zero
        {0, 0, 100, 80, PictureFit, {0, 0, 100, 80}},
    };
    for (const Case& c : cases) {
        const FloatRect r = FitPictureRect(FloatRect{0, 0, c.sw, c.sh}, c.W, c.H, c.mode);
        EXPECT_FLOAT_EQ(r.x, c.want.x) << c.sw << "x" << c.sh << " mode " << c.mode;
        EXPECT_FLOAT_EQ(r.y, c.want.y) << c.sw << "x" << c.sh << " mode " << c.mode;
        EXPECT_FLOAT_EQ(r.w, c.want.w) << c.sw << "x" << c.sh << " mode " << c.mode;
        EXPECT_FLOAT_EQ(r.h, c.want.h) << c.sw << "x" << c.sh << " mode " << c.mode;
    }
}

TEST(RenderContextTest, ProjectionViewAndInverseMapVisibleOntoTheFittedRectangle)
{
    RenderContext context;
    // The visible 200 x 100 scales by 0.64 to 128 x 64, centred in the 128 x 128 area at y 32. The
    // area's origin (10, 20) then moves the top left to (10, 52) and the bottom right to (138,
    // 116).
    context.SetupProjection(FloatRect{10, 20, 128, 128}, FloatRect{0, 0, 200, 100}, PictureFit, 256, 128);
    ExpectPoint(Apply(context.view, 0, 0), 10, 52, "view top left");
    ExpectPoint(Apply(context.view, 200, 100), 138, 116, "view bottom right");
    ExpectPoint(Apply(context.areaView, 0, 0), 0, 32, "areaView has no area origin");
    ExpectPoint(Apply(context.areaView, 200, 100), 128, 96, "areaView bottom right");
    ExpectPoint(Apply(context.inverseView, 10, 52), 0, 0, "inverse");
    // The projection works on pixels of the whole 256 x 128 target, not of the area, and flips y
    // because clip space points up.
    ExpectPoint(Apply(context.projection, 0, 0), -1, 1, "projection of the target's top left");
    ExpectPoint(Apply(context.projection, 256, 128), 1, -1, "projection of the target's bottom right");
    EXPECT_EQ(context.visibleWidth, 200.0f);
    EXPECT_EQ(context.areaHeight, 128.0f);
    EXPECT_EQ(context.picturePosition, PictureFit);

    // A second setup replaces the first entirely: 100 x 200 is scaled by 3 across and 0.5 down.
    context.SetupProjection(FloatRect{0, 0, 300, 100}, FloatRect{0, 0, 100, 200}, PictureStretch, 300, 100);
    ExpectPoint(Apply(context.view, 100, 200), 300, 100, "stretch ignores the aspect");
}

// A bar is drawn only when it reaches into the target: fit leaves bars beside the picture, fill and stretch none,
// a picture in a smaller area leaves all four, and before any projection the target is unknown.
TEST(RenderContextTest, BorderBarsCoverTheTargetOnlyBesideThePicture)
{
    // In 128 x 96, a 16 x 8 picture scales by 8 to 128 x 64 and leaves 16 pixels above and below;
    // an 8 x 16 one scales by 6 to 48 x 96 and leaves 40 on each side. In the last case the area
    // spans x 64 to 192, past the target's right edge at 128, so only the left bar from 0 to 64 is
    // visible.
    struct Case {
        const char* name;
        FloatRect area, visible;
        int mode;
        float targetWidth, targetHeight;
        bool top, left, bottom, right;
    } cases[] = {
        {"fit, wide picture", {0, 0, 128, 96}, {0, 0, 16, 8}, PictureFit, 128, 96, true, false, true, false},
        {"fit, tall picture", {0, 0, 128, 96}, {0, 0, 8, 16}, PictureFit, 128, 96, false, true, false, true},
        {"fit, same aspect", {0, 0, 128, 96}, {0, 0, 32, 24}, PictureFit, 128, 96, false, false, false, false},
        {"fill", {0, 0, 128, 96}, {0, 0, 16, 8}, PictureFill, 128, 96, false, false, false, false},
        {"stretch", {0, 0, 128, 96}, {0, 0, 16, 8}, PictureStretch, 128, 96, false, false, false, false},
        {"area inside the target", {8, 8, 64, 48}, {0, 0, 16, 12}, PictureStretch, 128, 96, true, true, true, true},
        {"area half off the target", {64, 0, 128, 96}, {0, 0, 16, 12}, PictureStretch, 128, 96, false, true, false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RenderContext context;
        context.SetupProjection(c.area, c.visible, c.mode, c.targetWidth, c.targetHeight);
        // Bars are numbered 0 top, 1 left, 2 bottom, 3 right.
        EXPECT_EQ(context.BorderCoversTarget(0), c.top);
        EXPECT_EQ(context.BorderCoversTarget(1), c.left);
        EXPECT_EQ(context.BorderCoversTarget(2), c.bottom);
        EXPECT_EQ(context.BorderCoversTarget(3), c.right);
    }
    // With no target size to compare against, the answer is true for each bar, so none is wrongly
    // skipped.
    RenderContext unknown;
    for (int bar = 0; bar < 4; ++bar)
        EXPECT_TRUE(unknown.BorderCoversTarget(bar));
}

TEST(RenderContextTest, EmptySizesKeepThePreviousLayout)
{
    RenderContext context;
    context.SetupProjection(FloatRect{0, 0, 128, 128}, FloatRect{0, 0, 200, 100}, PictureFit, 128, 128);
    const D3DXMATRIX view = context.view, projection = context.projection;

    // Each of these four calls has at least one zero size. They pass PictureFill, so a call that
    // stored the mode before noticing the empty size would fail the picturePosition check below.
    context.SetupProjection(FloatRect{0, 0, 128, 128}, FloatRect{0, 0, 0, 100}, PictureFill, 128, 128);
    context.SetupProjection(FloatRect{0, 0, 0, 0}, FloatRect{0, 0, 200, 100}, PictureFill, 128, 128);
    QuadRect screen;
    screen.SetEdges(0, 0, 128, 128);
    context.SetLayout(screen, 0, 0, 0, 0, PictureFill, true);
    context.SetLayout(screen, 200, 100, 0, 100, PictureFill, true);
    // Exact comparison is right here, because an untouched matrix must not differ even by
    // rounding.
    EXPECT_TRUE(context.view == view);
    EXPECT_EQ(context.visibleWidth, 200.0f);
    EXPECT_EQ(context.picturePosition, PictureFit);

    // A target without size (a failed query) keeps the projection but still lays out.
    context.SetupProjection(FloatRect{0, 0, 64, 64}, FloatRect{0, 0, 64, 64}, PictureFit, 0, 0);
    EXPECT_TRUE(context.projection == projection);
    EXPECT_EQ(context.visibleWidth, 64.0f);
    // isfinite rejects both infinity and NaN, which dividing by an empty size would leave in the
    // matrix.
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(std::isfinite(context.view.m[i / 4][i % 4]));
}

TEST(RenderContextTest, CameraMovesItsPointToTheCentreAndZoomsAboutIt)
{
    RenderContext context;
    context.SetupProjection(FloatRect{0, 0, 200, 100}, FloatRect{0, 0, 200, 100}, PictureFit, 200, 100);
    // The centre is that of the visible 200 x 100, so (150, 60) lands on (100, 50). With zoom 2, a
    // point 10 to the right of it lands 20 to the right, at x 120, and one 20 above lands 40
    // above, at y 10.
    context.SetCamera(400, 200, D3DXVECTOR2(150, 60), 2, true);
    EXPECT_TRUE(context.cameraActive);
    ExpectPoint(Apply(context.camera, 150, 60), 100, 50, "camera point to the centre");
    ExpectPoint(Apply(context.camera, 160, 60), 120, 50, "zoomed about the centre");
    ExpectPoint(Apply(context.camera, 150, 40), 100, 10, "zoomed about the centre");
    // The offset is the picture's centre minus the camera point, (200 - 150, 100 - 60), and the
    // zoom does not enter into it.
    EXPECT_FLOAT_EQ(context.cameraOffset.x, 50);
    EXPECT_FLOAT_EQ(context.cameraOffset.y, 40);
    EXPECT_FLOAT_EQ(context.cameraOffset.z, 0);

    context.SetCamera(400, 200, D3DXVECTOR2(200, 100), 1, false);
    EXPECT_FALSE(context.cameraActive);
    ExpectPoint(Apply(context.camera, 200, 100), 100, 50, "still computed while inactive");
    EXPECT_FLOAT_EQ(context.cameraOffset.x, 0);
}

TEST(RenderContextTest, ParallaxFactorByDepth)
{
    // The factor is 100 / depth - 1: depth 100 stays still, nearer layers (50 gives 1, 25 gives 3)
    // move with the offset and farther ones (200 gives -0.5) against it. Depth 0 gives 0 instead
    // of dividing by zero.
    const struct {
        float depth, factor;
    } cases[] = {{100, 0}, {50, 1}, {200, -0.5f}, {25, 3}, {0, 0}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(RenderContext::ParallaxFactor(c.depth), c.factor) << c.depth;

    RenderContext context;
    // The offset is set by hand, so this tests the parallax apart from the camera: -0.5 * (50, 40)
    // = (-25, -20).
    context.cameraOffset = D3DXVECTOR3(50, 40, 0);
    context.SetParallaxDepth(200);
    ExpectPoint(Apply(context.parallax, 0, 0), -25, -20, "depth 200 moves half the offset the other way");
}

TEST(RenderContextTest, ComposeWorldByPicturePositionAndCameraFlag)
{
    RenderContext context;
    context.SetupProjection(FloatRect{0, 0, 200, 100}, FloatRect{0, 0, 200, 100}, PictureFit, 200, 100);
    context.SetCamera(200, 100, D3DXVECTOR2(150, 50), 2, true); // (x, y) -> (2 (x - 150) + 100, 2 (y - 50) + 50)
    context.SetParallaxDepth(50);                               // parallax (-50, 0)
    D3DXMATRIX object;
    D3DXMatrixTranslation(&object, 10, 0, 0);

    struct Case {
        int position;
        bool active;
        float x, y; // where the object's origin lands
    };
    // The object matrix puts the origin at (10, 0), the camera takes that to (-180, -50), and the
    // parallax shifts it to (-230, -50). Parallax comes last, so the zoom does not scale it. As is
    // skips only the camera, while an inactive camera switches off the parallax too.
    const Case cases[] = {
        {PictureFit, true, 2 * (10 - 150) + 100 - 50, -50}, // object, camera, parallax
        {PictureFill, true, 2 * (10 - 150) + 100 - 50, -50},
        {PictureAsIs, true, 10 - 50, 0},             // no camera, parallax still
        {PictureFit, false, 10, 0},                  // neither
        {PictureAsIs, false, 10, 0},
    };
    for (const Case& c : cases) {
        // Writing the fields directly leaves the camera and parallax matrices as set above, so
        // only the mode and the flag decide which of them are used.
        context.picturePosition = c.position;
        context.cameraActive = c.active;
        D3DXMATRIX world;
        ExpectPoint(Apply(context.ComposeWorld(world, object), 0, 0), c.x, c.y, "compose");
    }
}

TEST(ViewTransformTest, ConstructedValues)
{
    ViewTransform vt;
    EXPECT_TRUE(IsIdentity(vt.pictureScale));
    EXPECT_TRUE(IsIdentity(vt.pictureToArea));
    EXPECT_EQ(vt.picturePosition, 1);
    EXPECT_EQ(vt.inverseScaleX, 1.0f);
    const D3DXVECTOR3 p = Apply(vt.view, 3, 4);
    EXPECT_FLOAT_EQ(p.x, 3);
    EXPECT_FLOAT_EQ(p.y, 4);
    EXPECT_FLOAT_EQ(p.z, 1); // eye at z -1 looking at the origin
}

TEST(ViewTransformTest, FittedRectangleScalesAndFillFactors)
{
    // a x b is the area and pw x ph the picture; backW and backH matter only when keepArea is
    // false. u and v are the zoom expected in pictureScale, and the transform stores their
    // inverses.
    struct Case {
        int a, b;
        UINT pw, ph;
        int mode;
        bool keepArea;
        float backW, backH;
        int left, top, right, bottom;
        float ppp, scaleX, scaleY, u, v;
    };
    // The fitted rectangle, ppp and the two scales do not depend on the mode. For 200 x 100 in 100
    // x 100 the rectangle is 100 x 50, ppp is 200 / 100 = 2, and the scales that fill the area are
    // 100 / 100 = 1 and 100 / 50 = 2. The mode picks u and v from them: 1 and 1 for fit, the
    // larger scale twice for fill, and both as they are for stretch and as is.
    const Case cases[] = {
        {100, 100, 200, 100, PictureFit, true, 0, 0, 0, 25, 100, 75, 2, 1, 2, 1, 1},
        {100, 100, 200, 100, PictureFill, true, 0, 0, 0, 25, 100, 75, 2, 1, 2, 2, 2},
        {100, 100, 100, 200, PictureFill, true, 0, 0, 25, 0, 75, 100, 2, 2, 1, 2, 2},
        {100, 100, 200, 100, PictureStretch, true, 0, 0, 0, 25, 100, 75, 2, 1, 2, 1, 2},
        {100, 100, 100, 200, PictureAsIs, true, 0, 0, 25, 0, 75, 100, 2, 2, 1, 2, 1},
        // the fitted rectangle scaled to a 200 x 200 back buffer
        {100, 100, 200, 100, PictureStretch, false, 200, 200, 0, 25, 100, 75, 2, 1, 2, 1, 2},
    };
    for (const Case& c : cases) {
        ViewTransform vt;
        ASSERT_TRUE(vt.Compute(c.a, c.b, c.pw, c.ph, c.mode, c.keepArea, c.backW, c.backH));
        const std::string what = std::to_string(c.pw) + "x" + std::to_string(c.ph) + " mode " + std::to_string(c.mode);
        EXPECT_EQ(vt.fittedLeft, c.left) << what;
        EXPECT_EQ(vt.fittedTop, c.top) << what;
        EXPECT_EQ(vt.fittedRight, c.right) << what;
        EXPECT_EQ(vt.fittedBottom, c.bottom) << what;
        EXPECT_FLOAT_EQ(vt.ppp, c.ppp) << what;
        EXPECT_FLOAT_EQ(vt.scaleX, c.scaleX) << what;
        EXPECT_FLOAT_EQ(vt.scaleY, c.scaleY) << what;
        EXPECT_FLOAT_EQ(vt.inverseScaleX, 1 / c.u) << what;
        EXPECT_FLOAT_EQ(vt.inverseScaleY, 1 / c.v) << what;
        // pictureToArea puts the picture's corners on the fitted rectangle
        ExpectPoint(Apply(vt.pictureToArea, 0, 0), static_cast<float>(c.left), static_cast<float>(c.top), "p2a");
        // Together with the origin this fixes both scale and offset, since the mapping has no
        // rotation.
        ExpectPoint(Apply(vt.pictureToArea, static_cast<float>(c.pw), static_cast<float>(c.ph)),
                    static_cast<float>(c.right), static_cast<float>(c.bottom), "p2a");
        // pictureScale scales about the picture's centre
        const float cx = c.pw / 2.0f, cy = c.ph / 2.0f;
        ExpectPoint(Apply(vt.pictureScale, cx, cy), cx, cy, "centre stays");
        // A point p goes to c + u * (p - c), so the corner of a 200 x 100 picture filled by 2
        // lands at (100 - 200, 50 - 100) = (-100, -50).
        ExpectPoint(Apply(vt.pictureScale, 0, 0), cx - c.u * cx, cy - c.v * cy, "corner scaled");
    }
}

// Screen points mapped back to the picture through the pan and the inverse zoom, as the text links and the glass
// ball do.
TEST(ViewTransformTest, PanAndInverseZoomUndoThePictureScale)
{
    // One transform serves all the cases, so each Compute must fully replace the values of the one
    // before.
    ViewTransform vt;
    EXPECT_EQ(vt.Pan(), D3DXVECTOR2(0, 0));
    EXPECT_EQ(vt.InverseZoom(), D3DXVECTOR2(1, 1));

    struct Case {
        UINT pw, ph;
        int mode;
        float panX, panY, inverseZoom;
    };
    // Undoing the scale is p = scaled * inverseZoom - pan. For zoom 2 about (100, 50), scaled is
    // 2p - (100, 50); halving gives p - (50, 25), so the pan has to be (-50, -25).
    const Case cases[] = {
        {200, 100, PictureFit, 0, 0, 1},
        {200, 100, PictureFill, -50, -25, 0.5f},   // zoomed by 2 about the centre (100, 50)
        {100, 200, PictureFill, -25, -50, 0.5f},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(vt.Compute(100, 100, c.pw, c.ph, c.mode, true, 0, 0));
        const std::string what = std::to_string(c.pw) + "x" + std::to_string(c.ph) + " mode " + std::to_string(c.mode);
        const D3DXVECTOR2 pan = vt.Pan(), inverseZoom = vt.InverseZoom();
        EXPECT_FLOAT_EQ(pan.x, c.panX) << what;
        EXPECT_FLOAT_EQ(pan.y, c.panY) << what;
        EXPECT_FLOAT_EQ(inverseZoom.x, c.inverseZoom) << what;
        EXPECT_FLOAT_EQ(inverseZoom.y, c.inverseZoom) << what;
        // The last point lies outside the 100 x 200 picture; the mapping has to hold there as
        // well.
        for (const D3DXVECTOR2 p : {D3DXVECTOR2(0, 0), D3DXVECTOR2(30, 70), D3DXVECTOR2(200, 100)}) {
            const D3DXVECTOR3 scaled = Apply(vt.pictureScale, p.x, p.y);
            ExpectPoint(D3DXVECTOR3(scaled.x * inverseZoom.x - pan.x, scaled.y * inverseZoom.y - pan.y, 0), p.x, p.y,
                        what.c_str());
        }
    }
}

TEST(ViewTransformTest, EmptyPictureOrAreaKeepsThePreviousLayout)
{
    ViewTransform vt;
    // Fill is the layout to be kept; the refused calls below ask for fit, so a mode stored too
    // early would show.
    ASSERT_TRUE(vt.Compute(100, 100, 200, 100, PictureFill, true, 0, 0));
    const D3DXMATRIX scale = vt.pictureScale;
    EXPECT_FALSE(vt.Compute(100, 100, 0, 100, PictureFit, true, 0, 0));
    EXPECT_FALSE(vt.Compute(0, 100, 200, 100, PictureFit, true, 0, 0));
    // Without keepArea the back buffer's size is needed, so 0 x 0 has to be refused even though
    // the area and the picture are valid.
    EXPECT_FALSE(vt.Compute(100, 100, 200, 100, PictureFit, false, 0, 0)); // back buffer unreadable
    EXPECT_TRUE(vt.pictureScale == scale);
    EXPECT_EQ(vt.picturePosition, PictureFill);
}

// Explicit instantiation compiles each member of these templates for the given vertex type, even
// those that no test calls, so an error in one breaks the build. The lines must stay outside the
// unnamed namespace, since an instantiation has to appear in a namespace enclosing its template.
template class KR_SpriteArrayT<DX_V::PCT>;
template class KR_IndexedMesh<DX_V::PT>;
template class KR_IndexedMesh<DX_V::PNT>;
template class KR_SimpleMesh<DX_V::PRCT>;
