/*
 * Measures how damaged compiled effects fare against the effect check and D3DX. EffectFields runs
 * the check over a good effect to learn which offsets it reads, DamageFields overwrites a few of
 * them in a copy, and RunEffectCampaign checks each copy and makes an effect of those that pass.
 * UseEffectAsLayers then drives the made effect through its techniques, parameters and passes on
 * the device. One generator seeded by the caller makes the random choices, so the same effects,
 * number of copies and seed give the same damage again.
 */
#include "EffectCampaign.h"

#include "archive/document/CheckedEffect.h"
#include "archive/SafeRelease.h"

#include <cstring>
#include <set>
#include <string>

namespace testsupport {

namespace {

// Collects the fields the check reports, in the order it first reads them. An offset read again is
// dropped and keeps the kind it was first reported with, so that fields read often are not damaged
// more often than others.
class FieldList : public EffectFieldVisitor {
public:
    void Field(std::size_t offset, EffectField kind) override
    {
        if (m_seen.insert(offset).second)
            fields.push_back({offset, kind});
    }
    std::vector<std::pair<std::size_t, EffectField>> fields;

private:
    std::set<std::size_t> m_seen;
};

// The arithmetic is unsigned and wraps: a value of 0 less 1 gives 0xFFFFFFFF. The size passed in
// is that of the whole effect, which as an offset is the first one past its end.
std::uint32_t DamagedValue(std::uint32_t value, std::uint32_t size, std::mt19937& random)
{
    switch (random() % 12) {
    case 0: return 0;
    case 1: return 0xFFFFFFFF;
    case 2: return value + 1;
    case 3: return value - 1;
    case 4: return value + 4;
    case 5: return size;
    case 6: return 0x7FFFFFFF;
    case 7: return value ^ (1u << (random() % 32));
    case 8: return random() % 64;
    case 9: return random();
    case 10: return value ^ (random() & 0xFF);
    // Changes bits within one hex digit: a draw of 5 for digit 2 flips 0x500. A draw of 0 leaves
    // the value as it was, as it can in the case above.
    default: return value ^ ((random() & 0xF) << (4 * (random() % 8)));
    }
}

} // namespace

std::vector<std::pair<std::size_t, EffectField>> EffectFields(const EffectBytes& effect)
{
    FieldList list;
    // The verdict is not needed here; the call is made for the fields it reports to the list.
    EffectFault(effect.data(), effect.size(), &list);
    return list.fields;
}

// The offsets must have four bytes behind them in the copy. They hold for a copy of the effect
// they were listed from, because damage overwrites in place and never changes the size. One field
// may be drawn twice, and the second damage then builds on the first.
void DamageFields(EffectBytes& copy, const std::vector<std::pair<std::size_t, EffectField>>& fields,
                  std::mt19937& random)
{
    if (fields.empty())
        return;
    const int damages = 1 + static_cast<int>(random() % 3);
    for (int d = 0; d < damages; ++d) {
        const std::size_t at = fields[random() % fields.size()].first;
        std::uint32_t value;
        // Copied bytewise, so that the offset need not be aligned.
        std::memcpy(&value, &copy[at], 4);
        value = DamagedValue(value, static_cast<std::uint32_t>(copy.size()), random);
        std::memcpy(&copy[at], &value, 4);
    }
}

int UseEffectAsLayers(IDirect3DDevice9* device, ID3DXEffect* effect, IDirect3DTexture9* texture)
{
    D3DXEFFECT_DESC desc = {};
    if (FAILED(effect->GetDesc(&desc)))
        return 0;
    std::vector<std::string> techniques;
    for (UINT t = 0; t < desc.Techniques; ++t) {
        D3DXTECHNIQUE_DESC technique = {};
        const D3DXHANDLE handle = effect->GetTechnique(t);
        if (handle && SUCCEEDED(effect->GetTechniqueDesc(handle, &technique)) && technique.Name)
            techniques.push_back(technique.Name);
    }
    // No technique is expected under this name; SetTechnique should refuse it, and the loop goes
    // on after a refusal.
    techniques.push_back("NoSuchTechnique");
    // The 60 values not listed are zero. The array's 256 bytes also bound what SetValue may be
    // given below.
    static const float values[64] = {0.5f, 0.25f, 1.0f, 0.75f};
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    struct Vertex {
        float x, y, z, w, u, v;
    };
    // Corners already in screen pixels, 64 x 64, in strip order: four vertices make the two
    // triangles.
    const Vertex quad[] = {
        {0, 0, 0.5f, 1, 0, 0}, {64, 0, 0.5f, 1, 1, 0}, {0, 64, 0.5f, 1, 0, 1}, {64, 64, 0.5f, 1, 1, 1}};
    int drawn = 0;
    device->BeginScene();
    for (const std::string& technique : techniques) {
        if (FAILED(effect->SetTechnique(technique.c_str())))
            continue;
        for (UINT p = 0; p < desc.Parameters; ++p) {
            D3DXPARAMETER_DESC parameter = {};
            const D3DXHANDLE handle = effect->GetParameter(nullptr, p);
            if (!handle || FAILED(effect->GetParameterDesc(handle, &parameter)) || !parameter.Name)
                continue;
            // The range takes in the plain, 1D, 2D, 3D and cube texture types, which follow one
            // another in the enumeration. All get the same 2D texture, whatever kind they declare.
            if (parameter.Type >= D3DXPT_TEXTURE && parameter.Type <= D3DXPT_TEXTURECUBE) {
                effect->SetTexture(parameter.Name, texture);
            } else if (parameter.Class <= D3DXPC_MATRIX_COLUMNS) {
                // Scalars, vectors and both matrix classes get each setter in turn, fitting or
                // not, and the results are ignored: a refused call is an acceptable outcome here.
                effect->SetFloat(parameter.Name, 0.5f);
                effect->SetFloatArray(parameter.Name, values, 4);
                effect->SetMatrix(parameter.Name, &identity);
                // SetValue reads as many bytes as the parameter has, so one larger than the array
                // is left out; otherwise the read would run past its end.
                if (parameter.Bytes <= sizeof values)
                    effect->SetValue(parameter.Name, values, parameter.Bytes);
            }
        }
        effect->SetTexture("NoSuchTexture", texture);
        effect->SetFloat("NoSuchValue", 1.0f);
        // Clears what the previous technique bound, so each starts without its textures.
        for (DWORD stage = 0; stage < 8; ++stage)
            device->SetTexture(stage, nullptr);
        UINT passes = 0;
        // A technique that does not begin must not be ended, so End is skipped as well.
        if (FAILED(effect->Begin(&passes, 0)))
            continue;
        for (UINT p = 0; p < passes; ++p) {
            if (FAILED(effect->BeginPass(p)))
                continue;
            effect->CommitChanges();
            device->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1);
            device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex));
            effect->EndPass();
            ++drawn;
        }
        effect->End();
    }
    device->EndScene();
    // Only the effect is told of a loss and a recovery; the device itself is not reset.
    effect->OnLostDevice();
    effect->OnResetDevice();
    return drawn;
}

// With at least one effect, refused, failed and made add up to the number of copies. With none the
// loop does not run, which also keeps the remainder below from dividing by zero.
EffectCampaign RunEffectCampaign(IDirect3DDevice9* device, const std::vector<EffectBytes>& effects, int copies,
                                 unsigned seed)
{
    EffectCampaign tally;
    std::vector<std::vector<std::pair<std::size_t, EffectField>>> fields;
    for (const EffectBytes& effect : effects)
        fields.push_back(EffectFields(effect));
    SafeRelease<IDirect3DTexture9> texture;
    device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, texture.Out(), nullptr);
    std::mt19937 random(seed);
    for (int n = 0; n < copies && !effects.empty(); ++n) {
        const std::size_t which = random() % effects.size();
        EffectBytes copy = effects[which];
        DamageFields(copy, fields[which], random);
        // A refused copy never reaches D3DX.
        if (EffectFault(copy.data(), copy.size())) {
            ++tally.refused;
            continue;
        }
        SafeRelease<ID3DXEffect> effect;
        if (FAILED(CreateCheckedEffect(device, copy.data(), copy.size(), effect.Out()))) {
            ++tally.failed;
            continue;
        }
        ++tally.made;
        tally.passesDrawn += UseEffectAsLayers(device, effect.Get(), texture.Get());
    }
    return tally;
}

} // namespace testsupport
