// Update and draw time per frame of a through-space layer of 1,000, 10,000 and 16,383 particles and of a fountain
// of 10,000, each beside a bare loop that moves the same number of points, writes their quads into one vertex buffer and draws them with the
// same effect technique. Prints both and their ratio. Run under Wine on the test display: see README.
#include "support/DeviceFixture.h"

#include "app/Startup.h"
#include "archive/document/KR_DocResManager.h"
#include "effects/particle/ZEL_BurstPtclSys.h"
#include "particles/classic/ZEL_ParticleSystemMech.h"
#include "particles/classic/ZEL_ThroughSpaceCtrl.h"
#include "render/RenderContext.h"
#include "render/RenderGlobals.h"
#include "render/SpriteArray.h"

#include <d3dx9.h>
#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
// 200 steps of 0.02 s make 4 s, longer than a particle's 2.5 s life. Births and deaths are
// therefore in balance before timing starts.
constexpr int kWarmFrames = 200;
constexpr int kTimedFrames = 200;
constexpr float kFrameStep = 0.02f;

// Seconds from an arbitrary origin, so only the difference of two calls has a meaning.
double Now()
{
    LARGE_INTEGER count, frequency;
    QueryPerformanceCounter(&count);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(count.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// The bare loop's particle: a point flying towards the viewer, as the layer's particles do.
struct Point {
    // x and y are window pixels before perspective; z is the depth that Frame divides by.
    float x, y, z;
    // Runs from 0 to 5 at two units a second, which makes a life of 2.5 s.
    float age;
};

// The yardstick for a layer: one array of points and one vertex buffer, with all the work of a
// frame done in Frame. The number of points is fixed at construction, and a point that dies is
// reused in place.
class BareLoop {
public:
    explicit BareLoop(int n) : points(static_cast<std::size_t>(n))
    {
        // Starting ages are spread evenly over a life, so respawns are spread over the frames too.
        // With 1000 points, point 500 starts at age 2.5 and z 0.5.
        for (std::size_t i = 0; i < points.size(); ++i)
            Respawn(points[i], static_cast<float>(i) / static_cast<float>(n) * 5.0f);
        quads.CreateQuads(n);
        // Texture coordinates are written once. Frame rewrites only position and colour, so it
        // relies on the buffer keeping them from one lock to the next.
        if (DX_V::PCT* v = quads.LockVertices()) {
            FillQuadTexCoords(v, n, 1.0f, 1.0f, false, false);
            quads.UnlockVertices();
        }
    }
    void Respawn(Point& p, float age)
    {
        // 32767 is the largest value rand gives in the Windows C runtime, so x covers 0 to 640.
        p.x = static_cast<float>(std::rand()) / 32767.0f * kWidth;
        p.y = static_cast<float>(std::rand()) / 32767.0f * kHeight;
        p.age = age;
        // Depth follows age: 1 at birth, 0 at age 5. The factor 0.2 must agree with the rates in
        // Frame, where z loses 0.4 while age gains 2.
        p.z = 1.0f - 0.2f * age;
    }
    void Frame(float dt, ID3DXEffect* effect)
    {
        DX_V::PCT* v = quads.LockVertices();
        if (!v)
            return;
        const float cx = kWidth * 0.5f, cy = kHeight * 0.5f, half = 2.0f;
        for (Point& p : points) {
            // At the 0.02 s step, age grows by 0.04 and z falls by 0.008, so a life lasts about
            // 125 frames.
            p.age += 2.0f * dt;
            p.z -= 0.4f * dt;
            if (p.age > 5.0f)
                Respawn(p, 0.0f);
            // Perspective scale, with a floor on z that caps it at 1000 as the point reaches the
            // viewer. At z = 0.5 the scale is 2, so a point at x = 420 spreads from 516 to 524
            // around the centre at 320.
            const float s = 1.0f / std::fmax(p.z, 0.001f);
            const float corners[4][2] = {{-half, half}, {-half, -half}, {half, half}, {half, -half}};
            // v moves on with each corner, so a point fills exactly four vertices and the loop
            // ends at four times the number of points.
            for (int k = 0; k < 4; ++k, ++v) {
                v->x = (p.x + corners[k][0] - cx) * s + cx;
                v->y = (p.y + corners[k][1] - cy) * s + cy;
                v->z = p.z;
                v->color = 0xFFFFFFFF;
            }
        }
        quads.UnlockVertices();
        // The qualified name picks the base class's draw directly. The last argument is the
        // triangle count, two per quad.
        quads.KR_IndexedMesh<DX_V::PCT>::DrawWithTechnique(effect, "BlendNormal", 2 * static_cast<int>(points.size()));
    }

    std::vector<Point> points;
    KR_SpriteArrayT<DX_V::PCT> quads;
};

// A file that cannot be opened gives an empty result, which wmain tests for.
std::vector<unsigned char> ReadFile(const std::wstring& path)
{
    std::ifstream file(path.c_str(), std::ios::binary);
    return std::vector<unsigned char>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// The share of the back buffer's pixels that particles lit.
double LitShare(IDirect3DDevice9* device)
{
    const testsupport::CpuImage image = testsupport::ReadBackBuffer(device);
    if (image.pixels.empty())
        return 0.0;
    // Counts pixels whose low byte is above 64. The background is cleared to black and the
    // particles are white, so this separates them while leaving out faint edges.
    std::size_t lit = 0;
    for (std::uint32_t p : image.pixels)
        lit += (p & 0xFF) > 0x40;
    return static_cast<double>(lit) / static_cast<double>(image.pixels.size());
}

// Ends the frame; with measure, first reads back the share of pixels that particles lit (a check that both loops
// draw alike).
double Present(IDirect3DDevice9* device, bool measure = false)
{
    device->EndScene();
    // Read before Present, after which the back buffer's contents may be undefined. Timed frames
    // leave measure off, because a read-back makes the processor wait for the device.
    const double lit = measure ? LitShare(device) : 0.0;
    device->Present(nullptr, nullptr, nullptr, nullptr);
    return lit;
}


// A layer of about n particles living 2.5 s: the flight through space over the whole window, or a fountain shooting
// up from the bottom middle and falling back.
std::unique_ptr<ZEL_ParticleSystemCtrl> MakeLayer(const std::string& kind, int n)
{
    // Any kind other than "fountain" gives the flight through space.
    if (kind == "fountain") {
        auto fountain = std::make_unique<ZEL_FontainPtclSys>();
        fountain->emitter.point.value = D3DXVECTOR3(kWidth * 0.5f, kHeight, 0.0f);
        fountain->direction.SetValue(90);
        fountain->direction.spread.SetValue(30);
        fountain->launchSpeed.SetValue(50);   // 200 pixels a second
        fountain->distance.value = 500;       // 2.5 s
        // The population settles where births match deaths: for n = 10,000, 4000 a second living
        // 2.5 s make 10,000.
        fountain->rate.rate.SetValue(static_cast<unsigned>(2 * n));  // 0.4 n a second
        fountain->settings.flags |= ParticleSettings::Accelerate;
        fountain->settings.accelerationDirection.value = 1;
        // A particle launched straight up at 200 pixels a second slows by 100 each second. It
        // peaks 200 pixels up after 2 s and has just begun to fall when its life ends.
        fountain->settings.acceleration.SetValue(20);  // 100 pixels a second squared
        return fountain;
    }
    auto space = std::make_unique<ZEL_ThroughSpaceCtrl>();
    space->simulationSpeed.SetValue(100);
    space->emitter.counter.rate.SetValue(static_cast<unsigned>(2 * n));  // 0.4 n a second living 2.5 s
    space->emitter.geometry.region.corners[3].value = D3DXVECTOR3(kWidth, kHeight, 0.0f);
    space->centre.value = D3DXVECTOR3(kWidth * 0.5f, kHeight * 0.5f, 0.0f);
    return space;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    RunStartupInitialisers();  // the current-document and render-context slots
    const std::wstring effectPath = argc > 1 ? argv[1] : L"particle_system.fxo";
    testsupport::TestDevice testDevice;
    std::string error;
    if (!testDevice.Create(kWidth, kHeight, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    IDirect3DDevice9* device = testDevice.Device();
    CurrentDevice = device;
    BackBufferWidth = kWidth;
    BackBufferHeight = kHeight;
    RenderContext context;
    SetCurrentRenderContext(&context);
    context.pictureWidth = kWidth;
    context.pictureHeight = kHeight;
    D3DXMatrixIdentity(&context.view);
    D3DXMatrixIdentity(&context.baseWorld);
    // One unit is one pixel, with y growing downwards. The depth range of -10 to 10 holds the bare
    // points' z, and since the projection adds no perspective, Frame has to scale the corners
    // itself.
    D3DXMatrixOrthoOffCenterLH(&context.projection, 0.0f, kWidth, kHeight, 0.0f, -10.0f, 10.0f);
    KR_DocResManager document;
    SetCurrentDocument(&document);

    const std::vector<unsigned char> bytes = ReadFile(effectPath);
    ID3DXEffect* effect = nullptr;
    if (bytes.empty() || FAILED(D3DXCreateEffect(device, bytes.data(), static_cast<UINT>(bytes.size()), nullptr,
                                                 nullptr, 0, nullptr, &effect, nullptr))) {
        std::fprintf(stderr, "cannot make the particle effect from %ls\n", effectPath.c_str());
        return 1;
    }
    // Both draw the same white particle picture.
    IDirect3DTexture9* white = nullptr;
    if (FAILED(device->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &white, nullptr)))
        return 1;
    D3DLOCKED_RECT locked = {};
    white->LockRect(0, &locked, nullptr, 0);
    *static_cast<DWORD*>(locked.pBits) = 0xFFFFFFFF;
    white->UnlockRect(0);
    effect->SetTexture("Texture0", white);
    const ResourceKey effectKey(L"common_res.dll", 185);
    // Registered under the key that each layer description is given below, before any layer object
    // is created.
    document.effects[effectKey].Attach(effect);

    std::printf("%-9s %8s %14s %14s %8s %10s %10s\n", "layer", "quads", "layer ms", "bare ms", "ratio", "layer lit",
                "bare lit");
    struct Case {
        const char* kind;
        int quads;
    };
    // 16,383 quads have 65,532 vertices, which a 16-bit index can still address.
    for (const Case& c : {Case{"space", 1000}, Case{"space", 10000}, Case{"space", 16383}, Case{"fountain", 10000}}) {
        // Seeding again for each case makes its random sequence independent of the cases before
        // it.
        std::srand(1);
        std::unique_ptr<ZEL_ParticleSystemCtrl> description = MakeLayer(c.kind, c.quads);
        description->settings.effectLink.key = effectKey;
        description->settings.size.value = 4;
        // The cast is unchecked, so CreateObject must return this type for both kinds. The object
        // is deleted by hand below, while its description is still alive.
        auto* mech = static_cast<ZEL_ParticleSystemMech*>(description->CreateObject());
        ID3DXEffect* layerEffect = mech->controller->settings.effect.Get();
        float t = 0.0f;
        // t is captured by reference and keeps running through warm-up and timing: 4 s after the
        // first 200 frames, 8 s after the next 200.
        auto layerFrame = [&] {
            mech->Update(t += kFrameStep);
            device->BeginScene();
            device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
            layerEffect->SetTexture("Texture0", white);
            mech->DrawBatch(layerEffect, "BlendNormal", 0);
            Present(device);
        };
        for (int i = 0; i < kWarmFrames; ++i)
            layerFrame();
        // The bare loop gets the number of particles actually alive after warm-up, not the number
        // asked for, so both sides move the same amount. This is also the figure printed under
        // quads.
        const unsigned live = mech->counts[0];
        double start = Now();
        for (int i = 0; i < kTimedFrames; ++i)
            layerFrame();
        const double layerMs = (Now() - start) * 1000.0 / kTimedFrames;
        // One more frame, outside the timed span, is drawn for the lit share so that the read-back
        // does not count.
        mech->Update(t += kFrameStep);
        device->BeginScene();
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        layerEffect->SetTexture("Texture0", white);
        mech->DrawBatch(layerEffect, "BlendNormal", 0);
        const double layerLit = Present(device, true);
        delete mech;

        // Built after the layer is deleted, then taken through the same warm-up, timing and
        // measured frame.
        BareLoop bare(static_cast<int>(live));
        for (int i = 0; i < kWarmFrames; ++i) {
            device->BeginScene();
            device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
            bare.Frame(kFrameStep, effect);
            Present(device);
        }
        start = Now();
        for (int i = 0; i < kTimedFrames; ++i) {
            device->BeginScene();
            device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
            bare.Frame(kFrameStep, effect);
            Present(device);
        }
        const double bareMs = (Now() - start) * 1000.0 / kTimedFrames;
        device->BeginScene();
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        bare.Frame(kFrameStep, effect);
        const double bareLit = Present(device, true);
        // A ratio above 1 means the layer takes longer than the bare loop. The lit shares should
        // be of similar size; otherwise the two sides are filling different amounts of the window
        // and the ratio says little.
        std::printf("%-9s %8u %14.3f %14.3f %8.2f %9.1f%% %9.1f%%\n", c.kind, live, layerMs, bareMs, layerMs / bareMs,
                    100.0 * layerLit, 100.0 * bareLit);
    }
    white->Release();
    // The globals point at locals of this function, so they are cleared before those go out of
    // scope.
    SetCurrentDocument(nullptr);
    SetCurrentRenderContext(nullptr);
    CurrentDevice = nullptr;
    return 0;
}
