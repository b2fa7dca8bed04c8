#pragma once
// Shared helpers of the document store tests: a device test with a live current document, fixture bytes and
// stored records, and a device-loss object that counts its calls.
#include "archive/document/ResourceTestSupport.h"

#include "archive/document/KR_DocResManager.h"
#include "archive/document/ResourceCache.h"
#include "render/ZEL_LosableObj.h"

#include <memory>

namespace docstoretest {

constexpr const wchar_t* FixtureModule = L"docstore_res.dll";
constexpr const wchar_t* AbsentModule = L"common_res.dll";
constexpr int EffectId = 185;

using Bytes = std::vector<unsigned char>;

// A device whose unit has a live document, published as current with its cache.
class DocumentTest : public resourcetest::CurrentDeviceTest {
protected:
    void SetUp() override
    {
        CurrentDeviceTest::SetUp();
        document = std::make_unique<KR_DocResManager>();
        SetCurrentDocument(document.get());
    }
    void TearDown() override
    {
        SetCurrentDocument(nullptr);
        document.reset();
        CurrentDeviceTest::TearDown();
    }
    std::unique_ptr<KR_DocResManager> document;
};

inline Bytes EffectBytes()
{
    std::ifstream file(std::filesystem::path(testsupport::FixturePath(L"effects\\tinted_texture.fxo")),
                       std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline StoredResource Record(const std::wstring& name, const Bytes& bytes)
{
    StoredResource record(name);
    record.SetData(bytes.data(), static_cast<int>(bytes.size()));
    return record;
}

// Counts its calls; with a size, owns one default-pool render target between reset and loss.
class CountingLosable : public ZEL_LosableObj {
public:
    explicit CountingLosable(UINT size = 0) : size(size) {}
    ~CountingLosable() { OnLostDevice(); }

    void OnLostDevice() override
    {
        ++losses;
        if (target) {
            target->Release();
            target = nullptr;
        }
    }
    void OnResetDevice() override
    {
        ++resets;
        OnLostDevice();
        --losses;
        if (size && CurrentDevice)
            CurrentDevice->CreateTexture(size, size, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                         &target, nullptr);
    }

    UINT size;
    IDirect3DTexture9* target = nullptr;
    int losses = 0;
    int resets = 0;
};

} // namespace docstoretest
