#pragma once
// The values an image effect sends its compiled effect go through EffectParams, so that they can be recorded
// without a device; D3DXEffectParams hands them to the effect. The draws go through Effect().
#include <d3dx9.h>

class EffectParams {
public:
    virtual void SetFloats(const char* name, const float* values, unsigned count) = 0;
    virtual void SetTexture(const char* name, IDirect3DBaseTexture9* texture) = 0;
    virtual void SetTechnique(const char* name) = 0;
    // A matrix row by row; recorded as its 16 floats.
    virtual void SetMatrix(const char* name, const D3DXMATRIX& matrix) { SetFloats(name, &matrix._11, 16); }
    // The effect the draws use; null while only recording.
    virtual ID3DXEffect* Effect() const = 0;

    void SetFloat(const char* name, float value) { SetFloats(name, &value, 1); }
    void SetFloat2(const char* name, float x, float y)
    {
        const float values[2] = {x, y};
        SetFloats(name, values, 2);
    }
    void SetFloat3(const char* name, float x, float y, float z)
    {
        const float values[3] = {x, y, z};
        SetFloats(name, values, 3);
    }
    void SetFloat4(const char* name, float x, float y, float z, float w)
    {
        const float values[4] = {x, y, z, w};
        SetFloats(name, values, 4);
    }

protected:
    ~EffectParams() = default;
};

// Forwards to a compiled effect (borrowed); a variable the effect lacks is skipped by the library.
class D3DXEffectParams final : public EffectParams {
public:
    explicit D3DXEffectParams(ID3DXEffect* effect) : m_effect(effect) {}

    void SetFloats(const char* name, const float* values, unsigned count) override
    {
        m_effect->SetFloatArray(name, values, count);
    }
    void SetTexture(const char* name, IDirect3DBaseTexture9* texture) override { m_effect->SetTexture(name, texture); }
    void SetTechnique(const char* name) override { m_effect->SetTechnique(name); }
    void SetMatrix(const char* name, const D3DXMATRIX& matrix) override { m_effect->SetMatrix(name, &matrix); }
    ID3DXEffect* Effect() const override { return m_effect; }

private:
    ID3DXEffect* m_effect;
};
