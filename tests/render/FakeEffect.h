/*
 * Lets code that draws through ID3DXEffect run without a compiled shader while a test watches its
 * calls. A draw chooses a technique, learns the pass count from Begin, puts its geometry between
 * BeginPass and EndPass for each pass, and finishes with End. Begin, BeginPass, EndPass and End
 * each raise a public counter, and BeginPass also sets up the real device. The order is not
 * enforced, so a test finds a missing or doubled call by comparing the counters afterwards.
 */
#pragma once
#include <d3dx9.h>
#include <string>

// An effect without shaders for draw tests: every pass selects the vertex colour in the fixed pipeline and the
// calls that a draw makes are recorded. Everything else answers E_NOTIMPL.
class FakeEffect : public ID3DXEffect {
public:
    // The device pointer is stored without AddRef, so the device must live for as long as passes
    // are begun. With passes above 1, a caller that loops over the count from Begin draws its
    // geometry that many times, each time under the same state.
    explicit FakeEffect(IDirect3DDevice9* device, UINT passes = 1) : device_(device), passes_(passes) {}

    // Holds the name from the latest SetTechnique call and is empty before the first one.
    std::string technique;
    // One complete draw with two passes leaves 1, 2, 2, 1. The counts add up over draws, and the
    // class does not reset them, so a test that draws twice compares differences or clears them
    // itself.
    int begins = 0, passesBegun = 0, passesEnded = 0, ends = 0;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override
    {
        *out = nullptr;
        // The out pointer is cleared first, as COM expects when an interface is refused. Every
        // request is refused, whatever the identifier.
        return E_NOINTERFACE;
    }
    // There is no reference counting: Release does not delete the object, so it can live on the
    // stack or as a member. Its owner must keep it alive until the last user has finished with the
    // pointer.
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE SetTechnique(D3DXHANDLE name) override
    {
        // A D3DXHANDLE is a const char pointer, so a technique name passed in place of a handle
        // can be copied as text. The copy stays valid after the caller's string is gone. Null
        // gives an empty name, which is also what a caller gets if it first looks the handle up
        // here, because the lookups return null.
        technique = name ? name : "";
        return D3D_OK;
    }
    HRESULT STDMETHODCALLTYPE Begin(UINT* passes, DWORD) override
    {
        // The flags are ignored and no device state is saved, unlike a real effect's default, so
        // what BeginPass sets is still in force after End. The caller must supply a valid pointer
        // for the count.
        ++begins;
        *passes = passes_;
        return D3D_OK;
    }
    HRESULT STDMETHODCALLTYPE BeginPass(UINT) override
    {
        ++passesBegun;
        // Stage 0 passes its first argument through alone, and that argument is the interpolated
        // vertex colour, so a bound texture does not change the colour. The alpha operation is
        // left as the device has it. This works only while no pixel shader is set, since one would
        // replace the texture stages.
        device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
        return D3D_OK;
    }
    HRESULT STDMETHODCALLTYPE EndPass() override
    {
        // Only counted: the stage states stay on the device for whatever is drawn next.
        ++passesEnded;
        return D3D_OK;
    }
    HRESULT STDMETHODCALLTYPE End() override
    {
        ++ends;
        return D3D_OK;
    }
    D3DXHANDLE STDMETHODCALLTYPE GetFunction(UINT) override { return nullptr; }
    D3DXHANDLE STDMETHODCALLTYPE GetFunctionByName(const char*) override { return nullptr; }

    // Methods that answer E_NOTIMPL leave their output arguments unwritten, so a caller that
    // ignores the result goes on with whatever its variable held before.
    HRESULT STDMETHODCALLTYPE GetDesc(D3DXEFFECT_DESC* desc) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetParameterDesc(D3DXHANDLE parameter, D3DXPARAMETER_DESC* desc) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTechniqueDesc(D3DXHANDLE technique, D3DXTECHNIQUE_DESC* desc) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetPassDesc(D3DXHANDLE pass, D3DXPASS_DESC* desc) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetFunctionDesc(D3DXHANDLE shader, D3DXFUNCTION_DESC* desc) override { return E_NOTIMPL; }
    // Null is the usual "not found" answer of a handle lookup. It can be passed on to the setters
    // and getters below, which do not look at the handle.
    D3DXHANDLE STDMETHODCALLTYPE GetParameter(D3DXHANDLE parameter, UINT index) override { return nullptr; }
    D3DXHANDLE STDMETHODCALLTYPE GetParameterByName(D3DXHANDLE parameter, const char *name) override { return nullptr; }
    D3DXHANDLE STDMETHODCALLTYPE GetParameterBySemantic(D3DXHANDLE parameter, const char *semantic) override { return nullptr; }
    D3DXHANDLE STDMETHODCALLTYPE GetParameterElement(D3DXHANDLE parameter, UINT index) override { return nullptr; }
    D3DXHANDLE STDMETHODCALLTYPE GetTechnique(UINT index) override { return nullptr; }
    D3DXHANDLE STDMETHODCALLTYPE GetTechniqueByName(const char *name) override { return nullptr; }
    D3DXHANDLE STDMETHODCALLTYPE GetPass(D3DXHANDLE technique, UINT index) override { return nullptr; }
    D3DXHANDLE STDMETHODCALLTYPE GetPassByName(D3DXHANDLE technique, const char *name) override { return nullptr; }
    D3DXHANDLE STDMETHODCALLTYPE GetAnnotation(D3DXHANDLE object, UINT index) override { return nullptr; }
    D3DXHANDLE STDMETHODCALLTYPE GetAnnotationByName(D3DXHANDLE object, const char *name) override { return nullptr; }
    // The setters drop their values. A draw that ignores their results carries on, while one that
    // checks them sees a failure.
    HRESULT STDMETHODCALLTYPE SetValue(D3DXHANDLE parameter, const void *data, UINT bytes) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetValue(D3DXHANDLE parameter, void *data, UINT bytes) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetBool(D3DXHANDLE parameter, WINBOOL b) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetBool(D3DXHANDLE parameter, WINBOOL* b) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetBoolArray(D3DXHANDLE parameter, const WINBOOL *b, UINT count) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetBoolArray(D3DXHANDLE parameter, WINBOOL* b, UINT count) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetInt(D3DXHANDLE parameter, INT n) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetInt(D3DXHANDLE parameter, INT* n) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetIntArray(D3DXHANDLE parameter, const INT *n, UINT count) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIntArray(D3DXHANDLE parameter, INT* n, UINT count) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetFloat(D3DXHANDLE parameter, FLOAT f) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetFloat(D3DXHANDLE parameter, FLOAT* f) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetFloatArray(D3DXHANDLE parameter, const FLOAT *f, UINT count) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetFloatArray(D3DXHANDLE parameter, FLOAT* f, UINT count) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetVector(D3DXHANDLE parameter, const D3DXVECTOR4 *vector) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetVector(D3DXHANDLE parameter, D3DXVECTOR4* vector) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetVectorArray(D3DXHANDLE parameter, const D3DXVECTOR4 *vector, UINT count) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetVectorArray(D3DXHANDLE parameter, D3DXVECTOR4* vector, UINT count) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetMatrix(D3DXHANDLE parameter, const D3DXMATRIX *matrix) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMatrix(D3DXHANDLE parameter, D3DXMATRIX* matrix) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetMatrixArray(D3DXHANDLE parameter, const D3DXMATRIX *matrix, UINT count) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMatrixArray(D3DXHANDLE parameter, D3DXMATRIX* matrix, UINT count) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetMatrixPointerArray(D3DXHANDLE parameter, const D3DXMATRIX **matrix, UINT count) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMatrixPointerArray(D3DXHANDLE parameter, D3DXMATRIX** matrix, UINT count) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetMatrixTranspose(D3DXHANDLE parameter, const D3DXMATRIX *matrix) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMatrixTranspose(D3DXHANDLE parameter, D3DXMATRIX* matrix) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetMatrixTransposeArray(D3DXHANDLE parameter, const D3DXMATRIX *matrix, UINT count) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMatrixTransposeArray(D3DXHANDLE parameter, D3DXMATRIX* matrix, UINT count) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetMatrixTransposePointerArray(D3DXHANDLE parameter, const D3DXMATRIX **matrix, UINT count) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMatrixTransposePointerArray(D3DXHANDLE parameter, D3DXMATRIX** matrix, UINT count) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetString(D3DXHANDLE parameter, const char *string) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetString(D3DXHANDLE parameter, const char **string) override { return E_NOTIMPL; }
    // The texture is neither bound to the device nor given a reference, so its lifetime stays with
    // the caller.
    HRESULT STDMETHODCALLTYPE SetTexture(D3DXHANDLE parameter, struct IDirect3DBaseTexture9 *texture) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTexture(D3DXHANDLE parameter, struct IDirect3DBaseTexture9 **texture) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetPixelShader(D3DXHANDLE parameter, struct IDirect3DPixelShader9 **shader) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetVertexShader(D3DXHANDLE parameter, struct IDirect3DVertexShader9 **shader) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetArrayRange(D3DXHANDLE parameter, UINT start, UINT end) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetPool(ID3DXEffectPool **pool) override { return E_NOTIMPL; }
    // Stays null even after SetTechnique; a test reads the technique member instead.
    D3DXHANDLE STDMETHODCALLTYPE GetCurrentTechnique() override { return nullptr; }
    // Code that picks the first technique to validate finds none here.
    HRESULT STDMETHODCALLTYPE ValidateTechnique(D3DXHANDLE technique) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE FindNextValidTechnique(D3DXHANDLE technique, D3DXHANDLE* next_technique) override { return E_NOTIMPL; }
    WINBOOL STDMETHODCALLTYPE IsParameterUsed(D3DXHANDLE parameter, D3DXHANDLE technique) override { return FALSE; }
    HRESULT STDMETHODCALLTYPE CommitChanges() override { return E_NOTIMPL; }
    // Fails although a device is held, so drawing code must get its device from elsewhere.
    HRESULT STDMETHODCALLTYPE GetDevice(struct IDirect3DDevice9 **device) override { return E_NOTIMPL; }
    // Nothing needs restoring around a device reset: the stage states it wipes are set again by
    // the next BeginPass.
    HRESULT STDMETHODCALLTYPE OnLostDevice() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnResetDevice() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetStateManager(ID3DXEffectStateManager *manager) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetStateManager(ID3DXEffectStateManager **manager) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE BeginParameterBlock() override { return E_NOTIMPL; }
    D3DXHANDLE STDMETHODCALLTYPE EndParameterBlock() override { return nullptr; }
    HRESULT STDMETHODCALLTYPE ApplyParameterBlock(D3DXHANDLE parameter_block) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DeleteParameterBlock(D3DXHANDLE parameter_block) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CloneEffect(struct IDirect3DDevice9 *device, struct ID3DXEffect **effect) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetRawValue(D3DXHANDLE parameter, const void *data, UINT byte_offset, UINT bytes) override { return E_NOTIMPL; }
private:
    IDirect3DDevice9* device_;
    // Only reported by Begin, not checked against the number of BeginPass calls.
    UINT passes_;
};
