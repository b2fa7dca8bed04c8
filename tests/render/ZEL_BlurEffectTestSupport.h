#pragma once
// Shared parts of the blur tests: a device with a live document that holds the blur effect as its built-in
// effect 202, a scene renderer whose picture covers the back buffer, and a reference of the blur on the CPU.
#include "support/DeviceFixture.h"
#include "support/TestPaths.h"

#include "archive/document/KR_DocResManager.h"
#include "render/RenderContext.h"
#include "render/RenderGlobals.h"
#include "scene/KR_2D_Light.h"

#include <d3d9.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

namespace blurtest {

// The blur effect's kernel: Gaussian, sigma 2 texels, taps -6..6 (weights of taps 0..6).
constexpr float kKernel[7] = {0.199676f, 0.176213f, 0.121109f, 0.064825f, 0.027023f, 0.008773f, 0.002218f};

inline const ResourceKey& BlurEffectKey()
{
    static const ResourceKey key(L"common_res.dll", 202);
    return key;
}

// One 8-bit channel of an image, rows top to bottom.
struct Plane {
    int width = 0;
    int height = 0;
    std::vector<int> values;
    int& At(int x, int y) { return values[static_cast<std::size_t>(y) * width + x]; }
    int At(int x, int y) const { return values[static_cast<std::size_t>(y) * width + x]; }
    long Sum() const
    {
        long sum = 0;
        for (int v : values)
            sum += v;
        return sum;
    }
};

inline Plane EmptyPlane(int width, int height)
{
    return Plane{width, height, std::vector<int>(static_cast<std::size_t>(width) * height, 0)};
}

// A channel of a read-back image (shift 24 alpha, 16 red, 8 green, 0 blue).
inline Plane Channel(const testsupport::CpuImage& image, int shift)
{
    Plane plane = EmptyPlane(image.width, image.height);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            plane.At(x, y) = static_cast<int>((image.At(x, y) >> shift) & 0xFF);
    return plane;
}

// One pass of the kernel along x or y with clamped addressing, each result rounded to 8 bits as a target keeps it.
inline Plane BlurPassCpu(const Plane& from, bool vertical)
{
    Plane into = EmptyPlane(from.width, from.height);
    for (int y = 0; y < from.height; ++y)
        for (int x = 0; x < from.width; ++x) {
            float sum = 0;
            for (int k = -6; k <= 6; ++k) {
                const int sx = vertical ? x : std::clamp(x + k, 0, from.width - 1);
                const int sy = vertical ? std::clamp(y + k, 0, from.height - 1) : y;
                sum += kKernel[std::abs(k)] * static_cast<float>(from.At(sx, sy));
            }
            into.At(x, y) = std::clamp(static_cast<int>(std::lround(sum)), 0, 255);
        }
    return into;
}

// 1 + extra vertical-horizontal pairs.
inline Plane BlurCpu(Plane plane, int extra)
{
    for (int pair = 0; pair <= extra; ++pair)
        plane = BlurPassCpu(BlurPassCpu(plane, true), false);
    return plane;
}

// The largest difference between two planes of one size, and where it is.
inline int MaxDifference(const Plane& a, const Plane& b, int* atX = nullptr, int* atY = nullptr)
{
    int worst = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const int d = std::abs(a.At(x, y) - b.At(x, y));
            if (d > worst) {
                worst = d;
                if (atX)
                    *atX = x;
                if (atY)
                    *atY = y;
            }
        }
    return worst;
}

inline std::vector<unsigned char> BlurEffectBytes()
{
    std::ifstream file(std::filesystem::path(testsupport::FixturePath(L"effects\\blur_effect.fxo")),
                       std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// A device whose unit has a live document and a render context; the renderer's picture quad is the picture,
// laid out over the whole back buffer. The document serves the blur effect as the built-in effect 202.
class BlurDeviceTest : public testsupport::DeviceTest {
protected:
    int TargetWidth() const override { return 64; }
    int TargetHeight() const override { return 48; }

    void SetUp() override
    {
        DeviceTest::SetUp();
        ASSERT_NE(device(), nullptr);
        CurrentDevice = device();
        ASSERT_TRUE(AllocateRenderContextSlot());
        SetCurrentRenderContext(&context);
        document = std::make_unique<KR_DocResManager>();
        SetCurrentDocument(document.get());

        const std::vector<unsigned char> bytes = BlurEffectBytes();
        ASSERT_FALSE(bytes.empty());
        StoredResource record(L"blur_effect.fxo");
        record.SetData(bytes.data(), static_cast<int>(bytes.size()));
        document->GetStoredResources(BlurEffectKey()).push_back(record);
        effect = document->GetEffect(BlurEffectKey());
        ASSERT_NE(effect, nullptr) << "the project's stored effect stands in for the absent module";

        light = std::make_unique<KR_2D_Light>();
        light->pictureQuad.Create();
        light->pictureQuad.SetSize(static_cast<float>(TargetWidth()), static_cast<float>(TargetHeight()));
        QuadRect view;
        view.SetEdges(0, 0, static_cast<float>(TargetWidth()), static_cast<float>(TargetHeight()));
        light->SetViewRect(view);
        ASSERT_EQ(context.pictureWidth, static_cast<float>(TargetWidth()));
        ASSERT_EQ(device()->BeginScene(), D3D_OK);
    }

    void TearDown() override
    {
        if (device())
            device()->EndScene();
        light.reset();
        effect.Release();
        SetCurrentDocument(nullptr);
        document.reset();
        SetCurrentRenderContext(nullptr);
        CurrentDevice = nullptr;
        DeviceTest::TearDown();
    }

    // Paints a rectangle of render target 0 in one colour.
    void Paint(long x1, long y1, long x2, long y2, D3DCOLOR colour)
    {
        const D3DRECT rect = {x1, y1, x2, y2};
        device()->Clear(1, &rect, D3DCLEAR_TARGET, colour, 1.0f, 0);
    }

    IDirect3DSurface9* RenderTarget()
    {
        IDirect3DSurface9* surface = nullptr;
        device()->GetRenderTarget(0, &surface);
        if (surface)
            surface->Release(); // compared only
        return surface;
    }

    RenderContext context;
    std::unique_ptr<KR_DocResManager> document;
    std::unique_ptr<KR_2D_Light> light;
    SafeRelease<ID3DXEffect> effect;
};

} // namespace blurtest
