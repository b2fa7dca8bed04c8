/*
 * Compiles small effect sources held in the tests and judges the result by what D3DX and the
 * fixture's device make of it, not by its bytes. Compile turns a source into bytes, Load hands
 * them to fxtest::CreateEffect and keeps the effect in effect_, and a test then asks the effect
 * for its descriptions or begins a pass and reads the device back. Device values have to be read
 * between BeginPass and End, because D3DX puts the saved device state back at End. The last test
 * needs no device: it compiles malformed sources and checks the line and text of the SourceError
 * they raise.
 */
#include "EffectTestSupport.h"
#include "support/DeviceFixture.h"

#include "fxpack/EffectParser.h"
#include "fxpack/EffectWriter.h"
#include "fxpack/ShaderAssembler.h"

#include <d3dx9.h>

#include <cstring>

namespace {

using testsupport::DeviceTest;

// Runs the whole path from source to effect bytes. Nothing is caught here, so a SourceError
// reaches the caller: Load turns it into a test failure, while the test of malformed sources
// expects it.
std::vector<uint8_t> Compile(const std::string& source)
{
    // Declared before the parser that is handed it, so it is destroyed after the parser.
    fxpack::ShaderAssembler assembler;
    fxpack::EffectParser parser(source, assembler);
    return fxpack::EffectWriter().Write(parser.Parse());
}

// The bit pattern of a float as a DWORD, the form in which Direct3D 9 keeps float-valued render,
// stage and sampler states. Bits(0.5f) is 0x3F000000. It also lets floats and integers share one
// table column and be compared exactly.
DWORD Bits(float f)
{
    DWORD d;
    // Copying the bytes keeps the pattern; a cast to DWORD would convert the value (0.5 to 0), and
    // reading through a cast pointer would break the aliasing rules.
    std::memcpy(&d, &f, 4);
    return d;
}

class EffectCompilerTest : public DeviceTest {
protected:
    // The effect holds resources of the device, so it is released before the base fixture tears
    // down. effect_ is null here if nothing was loaded or a test released it itself.
    void TearDown() override
    {
        if (effect_)
            effect_->Release();
        DeviceTest::TearDown();
    }

    // Compiles the source and creates the effect from it on the fixture's device. It returns void
    // because FAIL and ASSERT_NE return from the function they stand in. A second Load in one test
    // overwrites effect_, so the effect held before must be released first.
    void Load(const std::string& source)
    {
        // Outside the try block because the bytes are still needed after it.
        std::vector<uint8_t> bytes;
        try {
            bytes = Compile(source);
        } catch (const fxpack::SourceError& e) {
            FAIL() << "line " << e.Line() << ": " << e.what();
        }
        std::string error;
        effect_ = fxtest::CreateEffect(device(), bytes, error);
        ASSERT_NE(effect_, nullptr) << error;
    }

    // Begins the technique's first pass (the states are then on the device); EndPassAndEnd finishes it.
    void BeginFirstPass(const char* technique)
    {
        // A misspelt technique name gives a null handle, which SetTechnique rejects, so the test
        // stops here instead of running another technique.
        ASSERT_EQ(effect_->SetTechnique(effect_->GetTechniqueByName(technique)), D3D_OK);
        UINT passes = 0;
        // With flags 0 D3DX saves the device state now and restores it at End. Begin must come
        // after SetTechnique and before BeginPass.
        ASSERT_EQ(effect_->Begin(&passes, 0), D3D_OK);
        ASSERT_EQ(effect_->BeginPass(0), D3D_OK);
    }
    // Closes the pass and then the technique, the reverse of BeginFirstPass. EXPECT is used so
    // that End is still called when EndPass reports an error; another Begin on this effect needs
    // the previous one ended.
    void EndPassAndEnd()
    {
        EXPECT_EQ(effect_->EndPass(), D3D_OK);
        EXPECT_EQ(effect_->End(), D3D_OK);
    }

    // One owned reference, or null while no effect is loaded.
    ID3DXEffect* effect_ = nullptr;
};

// Checks declarations through D3DX's own descriptions: class, type, size and array length, and the
// initial values bit by bit.
TEST_F(EffectCompilerTest, ParametersKeepTheirTypesSemanticsAndInitialValues)
{
    // The initialisers cover several spellings. A single scalar fills a vector (Z becomes 0.5,
    // 0.5), nested braces are flattened (W becomes 1, 2, 3), constructors supply a vector per
    // array element (A), and integers may be hexadecimal (0x10 is 16).
    Load(R"(
        float F : TIME = 0.5;
        half H = 2;
        float3 V = {1, 2, 3};
        float4 C = float4(0.25, 0.5, 0.75, 1);
        float2 Z = 0.5;
        float4x4 M = { 1,  2,  3,  4,
                       5,  6,  7,  8,
                       9, 10, 11, 12,
                      13, 14, 15, 16 };
        row_major float4x3 N = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
        float W[3] = {1, {2, 3}};
        float4 A[2] = {float4(1, 2, 3, 4), float4(5, 6, 7, 8)};
        int I = -3;
        int2 IV = {4, 0x10};
        bool B = true;
        texture T;
        texture2D T2;
        shared textureCUBE TC;
        sampler2D S = sampler_state { Texture = <T>; MinFilter = Linear; };
        technique Main { pass { } }
    )");

    // One row per declared parameter. Elements is 0 for a parameter that is not an array, and an
    // empty value list means that the value is not compared.
    struct Expected {
        const char* name;
        D3DXPARAMETER_CLASS cls;
        D3DXPARAMETER_TYPE type;
        UINT rows, columns, elements;
        std::vector<DWORD> value; // numeric parameters
    };
    // Rows are looked up by name, so their order is free. A half is expected to be reported as a
    // float, and a matrix as D3DXPC_MATRIX_ROWS with or without row_major.
    const Expected cases[] = {
        {"F", D3DXPC_SCALAR, D3DXPT_FLOAT, 1, 1, 0, {Bits(0.5f)}},
        {"H", D3DXPC_SCALAR, D3DXPT_FLOAT, 1, 1, 0, {Bits(2.0f)}},
        {"V", D3DXPC_VECTOR, D3DXPT_FLOAT, 1, 3, 0, {Bits(1), Bits(2), Bits(3)}},
        {"C", D3DXPC_VECTOR, D3DXPT_FLOAT, 1, 4, 0, {Bits(0.25f), Bits(0.5f), Bits(0.75f), Bits(1)}},
        {"Z", D3DXPC_VECTOR, D3DXPT_FLOAT, 1, 2, 0, {Bits(0.5f), Bits(0.5f)}},
        {"M", D3DXPC_MATRIX_ROWS, D3DXPT_FLOAT, 4, 4, 0, {}},
        {"N", D3DXPC_MATRIX_ROWS, D3DXPT_FLOAT, 4, 3, 0, {}},
        {"W", D3DXPC_SCALAR, D3DXPT_FLOAT, 1, 1, 3, {Bits(1), Bits(2), Bits(3)}},
        {"A", D3DXPC_VECTOR, D3DXPT_FLOAT, 1, 4, 2, {Bits(1), Bits(2), Bits(3), Bits(4), Bits(5), Bits(6), Bits(7), Bits(8)}},
        {"I", D3DXPC_SCALAR, D3DXPT_INT, 1, 1, 0, {static_cast<DWORD>(-3)}},
        {"IV", D3DXPC_VECTOR, D3DXPT_INT, 1, 2, 0, {4, 16}},
        {"B", D3DXPC_SCALAR, D3DXPT_BOOL, 1, 1, 0, {1}},
        {"T", D3DXPC_OBJECT, D3DXPT_TEXTURE, 0, 0, 0, {}},
        {"T2", D3DXPC_OBJECT, D3DXPT_TEXTURE2D, 0, 0, 0, {}},
        {"TC", D3DXPC_OBJECT, D3DXPT_TEXTURECUBE, 0, 0, 0, {}},
        {"S", D3DXPC_OBJECT, D3DXPT_SAMPLER2D, 0, 0, 0, {}},
    };
    D3DXEFFECT_DESC effectDesc;
    ASSERT_EQ(effect_->GetDesc(&effectDesc), D3D_OK);
    // Ties the table to the source: a parameter added to one and not to the other fails here. Both
    // have 16 now.
    EXPECT_EQ(effectDesc.Parameters, std::size(cases));
    EXPECT_EQ(effectDesc.Techniques, 1u);
    for (const Expected& e : cases) {
        SCOPED_TRACE(e.name);
        D3DXHANDLE h = effect_->GetParameterByName(nullptr, e.name);
        ASSERT_NE(h, nullptr);
        D3DXPARAMETER_DESC d;
        ASSERT_EQ(effect_->GetParameterDesc(h, &d), D3D_OK);
        EXPECT_STREQ(d.Name, e.name);
        EXPECT_EQ(d.Class, e.cls);
        EXPECT_EQ(d.Type, e.type);
        EXPECT_EQ(d.Elements, e.elements);
        // Objects have no numeric shape, so the zeros in their rows are placeholders and are not
        // compared.
        if (e.cls != D3DXPC_OBJECT) {
            EXPECT_EQ(d.Rows, e.rows);
            EXPECT_EQ(d.Columns, e.columns);
        }
        if (!e.value.empty()) {
            // D3DX hands out floats, ints and BOOLs as 4 bytes per component, so one DWORD buffer
            // serves them. For A that is 2 elements of 4 components, 8 DWORDs or 32 bytes.
            std::vector<DWORD> got(e.value.size());
            ASSERT_EQ(effect_->GetValue(h, got.data(), static_cast<UINT>(got.size() * 4)), D3D_OK);
            EXPECT_EQ(got, e.value);
        }
    }
    D3DXPARAMETER_DESC f, tc;
    effect_->GetParameterDesc(effect_->GetParameterByName(nullptr, "F"), &f);
    EXPECT_STREQ(f.Semantic, "TIME");
    effect_->GetParameterDesc(effect_->GetParameterByName(nullptr, "TC"), &tc);
    // Masked, since Flags may carry other bits as well.
    EXPECT_EQ(tc.Flags & D3DX_PARAMETER_SHARED, static_cast<DWORD>(D3DX_PARAMETER_SHARED));

    // Matrices are written row by row.
    D3DXMATRIX m;
    ASSERT_EQ(effect_->GetMatrix(effect_->GetParameterByName(nullptr, "M"), &m), D3D_OK);
    // Together with _21 this tells the two orders apart: a transposed matrix would have 5 in _12
    // and 2 in _21.
    EXPECT_EQ(m._12, 2.0f);
    EXPECT_EQ(m._21, 5.0f);
    EXPECT_EQ(m._41, 13.0f);
    EXPECT_EQ(m._44, 16.0f);
}

// Checks that names, annotations and pass order survive compilation, then runs both passes of one
// technique in a single Begin and End.
TEST_F(EffectCompilerTest, TechniquesPassesAndAnnotationsAreFoundByName)
{
    Load(R"(
        float4 Color < string UIName = "Tint"; float UIMax = 2.5; int Steps = 4; > = {1, 1, 1, 1};
        technique First < string Group = "basic"; > { pass Only { Lighting = false; } }
        technique Second
        {
            pass Back < bool Enabled = true; > { CullMode = CW; }
            pass Front { CullMode = CCW; }
        }
    )");
    D3DXHANDLE second = effect_->GetTechniqueByName("Second");
    ASSERT_NE(second, nullptr);
    D3DXTECHNIQUE_DESC t;
    ASSERT_EQ(effect_->GetTechniqueDesc(second, &t), D3D_OK);
    EXPECT_STREQ(t.Name, "Second");
    EXPECT_EQ(t.Passes, 2u);
    D3DXHANDLE front = effect_->GetPassByName(second, "Front");
    ASSERT_NE(front, nullptr);
    // The index and the name must lead to the same handle, so passes keep their source order: Back
    // is 0 and Front is 1.
    EXPECT_EQ(effect_->GetPass(second, 1), front);

    LPCSTR text = nullptr;
    D3DXHANDLE color = effect_->GetParameterByName(nullptr, "Color");
    // GetString returns a pointer into the effect's own data, so text is not freed and is valid
    // only while the effect lives.
    ASSERT_EQ(effect_->GetString(effect_->GetAnnotationByName(color, "UIName"), &text), D3D_OK);
    EXPECT_STREQ(text, "Tint");
    float uiMax = 0;
    EXPECT_EQ(effect_->GetFloat(effect_->GetAnnotationByName(color, "UIMax"), &uiMax), D3D_OK);
    EXPECT_EQ(uiMax, 2.5f);
    INT steps = 0;
    EXPECT_EQ(effect_->GetInt(effect_->GetAnnotationByName(color, "Steps"), &steps), D3D_OK);
    EXPECT_EQ(steps, 4);
    ASSERT_EQ(effect_->GetString(effect_->GetAnnotationByName(effect_->GetTechniqueByName("First"), "Group"), &text),
              D3D_OK);
    EXPECT_STREQ(text, "basic");
    BOOL enabled = FALSE;
    EXPECT_EQ(effect_->GetBool(effect_->GetAnnotationByName(effect_->GetPass(second, 0), "Enabled"), &enabled), D3D_OK);
    EXPECT_TRUE(enabled);

    // Each pass applies its own states.
    ASSERT_EQ(effect_->SetTechnique(second), D3D_OK);
    UINT passes = 0;
    ASSERT_EQ(effect_->Begin(&passes, 0), D3D_OK);
    // The loop below takes its bound from Begin, so the count is asserted first; with 0 passes the
    // loop would check nothing.
    ASSERT_EQ(passes, 2u);
    DWORD cull = 0;
    for (UINT i = 0; i < passes; ++i) {
        ASSERT_EQ(effect_->BeginPass(i), D3D_OK);
        device()->GetRenderState(D3DRS_CULLMODE, &cull);
        // CCW is also the Direct3D 9 default, so Back's CW is what shows that a state was applied
        // at all, and Front's CCW that the second pass replaced it.
        EXPECT_EQ(cull, static_cast<DWORD>(i == 0 ? D3DCULL_CW : D3DCULL_CCW));
        // A pass has to be ended before the next BeginPass.
        effect_->EndPass();
    }
    effect_->End();
}

// Applies one pass with many states and reads them back from the device, covering named values,
// combined flags, numbers, and parameters referenced in angle brackets. The index in brackets
// after a state name selects the texture stage, sampler, light or register.
TEST_F(EffectCompilerTest, StatesReachTheDeviceWithTheirValues)
{
    Load(R"(
        int Ref = 32;
        bool Write = true;
        float End = 10.0;
        technique States
        {
            pass P
            {
                FillMode = Wireframe;            ShadeMode = Flat;
                ZWriteEnable = <Write>;          AlphaTestEnable = TRUE;
                SrcBlend = DestColor;            DestBlend = InvSrcColor;
                CullMode = CW;                   ZFunc = GreaterEqual;
                AlphaRef = <Ref>;                AlphaFunc = Greater;
                FogColor = 0xFF102030;           FogStart = 0.25;
                FogEnd = <End>;                  StencilFail = Replace;
                StencilRef = 7;                  TextureFactor = 0x80FF00FF;
                Lighting = false;                Ambient = 0x00112233;
                PointSize = 4;                   ColorWriteEnable = Red | Alpha;
                BlendOp = RevSubtract;           ScissorTestEnable = true;
                DepthBias = -0.5;                SrcBlendAlpha = Zero;
                BlendOpAlpha = Max;              CCW_StencilFunc = Never;
                FVF = XYZRHW | Diffuse | Tex1;   LightEnable[1] = true;
                ColorOp[1] = AddSigned;          ColorArg1[1] = Texture | Complement;
                AlphaArg2[1] = Current | AlphaReplicate;
                TexCoordIndex[1] = CameraSpaceNormal | 1;
                TextureTransformFlags[1] = Count2 | Projected;
                BumpEnvMat01[1] = 0.5;           ResultArg[1] = Temp;
                Constant[1] = 0x11223344;
                AddressU[2] = Mirror;            AddressV[2] = Border;
                BorderColor[2] = 0xFF00FF00;     MagFilter[2] = Linear;
                MinFilter[2] = Anisotropic;      MipFilter[2] = Point;
                MaxAnisotropy[2] = 4;            MipMapLodBias[2] = -1.0;
                SRGBTexture[2] = true;           MaxMipLevel[2] = 2;
                MaterialDiffuse = {1, 0.5, 0.25, 1};
                MaterialPower = 8;
            }
        }
    )");
    BeginFirstPass("States");

    // Selects the device getter, since render, texture stage and sampler states are numbered
    // separately and the same number can occur in more than one group.
    enum Where { RS, TSS, SAMP };
    struct Case {
        Where where;
        // The stage or sampler index; render states have none and ignore it.
        DWORD unit;
        DWORD state;
        DWORD expected;
    };
    // Expected values are the raw DWORDs the device stores. Float states therefore go through
    // Bits: PointSize = 4 in the source must arrive as Bits(4.0f), not as the integer 4, whereas
    // StencilRef = 7 stays 7.
    const Case cases[] = {
        {RS, 0, D3DRS_FILLMODE, D3DFILL_WIREFRAME},
        {RS, 0, D3DRS_SHADEMODE, D3DSHADE_FLAT},
        {RS, 0, D3DRS_ZWRITEENABLE, TRUE},
        {RS, 0, D3DRS_ALPHATESTENABLE, TRUE},
        {RS, 0, D3DRS_SRCBLEND, D3DBLEND_DESTCOLOR},
        {RS, 0, D3DRS_DESTBLEND, D3DBLEND_INVSRCCOLOR},
        {RS, 0, D3DRS_CULLMODE, D3DCULL_CW},
        {RS, 0, D3DRS_ZFUNC, D3DCMP_GREATEREQUAL},
        {RS, 0, D3DRS_ALPHAREF, 32},
        {RS, 0, D3DRS_ALPHAFUNC, D3DCMP_GREATER},
        {RS, 0, D3DRS_FOGCOLOR, 0xFF102030},
        {RS, 0, D3DRS_FOGSTART, Bits(0.25f)},
        {RS, 0, D3DRS_FOGEND, Bits(10.0f)},
        {RS, 0, D3DRS_STENCILFAIL, D3DSTENCILOP_REPLACE},
        {RS, 0, D3DRS_STENCILREF, 7},
        {RS, 0, D3DRS_TEXTUREFACTOR, 0x80FF00FF},
        {RS, 0, D3DRS_LIGHTING, FALSE},
        {RS, 0, D3DRS_AMBIENT, 0x00112233},
        {RS, 0, D3DRS_POINTSIZE, Bits(4.0f)},
        {RS, 0, D3DRS_COLORWRITEENABLE, D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_ALPHA},
        {RS, 0, D3DRS_BLENDOP, D3DBLENDOP_REVSUBTRACT},
        {RS, 0, D3DRS_SCISSORTESTENABLE, TRUE},
        {RS, 0, D3DRS_DEPTHBIAS, Bits(-0.5f)},
        {RS, 0, D3DRS_SRCBLENDALPHA, D3DBLEND_ZERO},
        {RS, 0, D3DRS_BLENDOPALPHA, D3DBLENDOP_MAX},
        {RS, 0, D3DRS_CCW_STENCILFUNC, D3DCMP_NEVER},
        {TSS, 1, D3DTSS_COLOROP, D3DTOP_ADDSIGNED},
        {TSS, 1, D3DTSS_COLORARG1, D3DTA_TEXTURE | D3DTA_COMPLEMENT},
        {TSS, 1, D3DTSS_ALPHAARG2, D3DTA_CURRENT | D3DTA_ALPHAREPLICATE},
        {TSS, 1, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACENORMAL | 1},
        {TSS, 1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2 | D3DTTFF_PROJECTED},
        {TSS, 1, D3DTSS_BUMPENVMAT01, Bits(0.5f)},
        {TSS, 1, D3DTSS_RESULTARG, D3DTA_TEMP},
        {TSS, 1, D3DTSS_CONSTANT, 0x11223344},
        {SAMP, 2, D3DSAMP_ADDRESSU, D3DTADDRESS_MIRROR},
        {SAMP, 2, D3DSAMP_ADDRESSV, D3DTADDRESS_BORDER},
        {SAMP, 2, D3DSAMP_BORDERCOLOR, 0xFF00FF00},
        {SAMP, 2, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR},
        {SAMP, 2, D3DSAMP_MINFILTER, D3DTEXF_ANISOTROPIC},
        {SAMP, 2, D3DSAMP_MIPFILTER, D3DTEXF_POINT},
        {SAMP, 2, D3DSAMP_MAXANISOTROPY, 4},
        {SAMP, 2, D3DSAMP_MIPMAPLODBIAS, Bits(-1.0f)},
        {SAMP, 2, D3DSAMP_SRGBTEXTURE, TRUE},
        {SAMP, 2, D3DSAMP_MAXMIPLEVEL, 2},
    };
    for (const Case& c : cases) {
        // A start value that no row expects, so a getter that writes nothing cannot pass for a
        // state whose expected value is 0.
        DWORD got = 0xDEADBEEF;
        if (c.where == RS)
            device()->GetRenderState(static_cast<D3DRENDERSTATETYPE>(c.state), &got);
        else if (c.where == TSS)
            device()->GetTextureStageState(c.unit, static_cast<D3DTEXTURESTAGESTATETYPE>(c.state), &got);
        else
            device()->GetSamplerState(c.unit, static_cast<D3DSAMPLERSTATETYPE>(c.state), &got);
        EXPECT_EQ(got, c.expected) << "kind " << c.where << ", unit " << c.unit << ", state " << c.state;
    }
    // The vertex format, lights and material are not states with a number, so they are read with
    // getters of their own.
    DWORD fvf = 0;
    device()->GetFVF(&fvf);
    EXPECT_EQ(fvf, static_cast<DWORD>(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1));
    BOOL light = FALSE;
    device()->GetLightEnable(1, &light);
    EXPECT_TRUE(light);
    D3DMATERIAL9 material = {};
    device()->GetMaterial(&material);
    // Green and blue differ from each other and from red, so swapped components would show.
    EXPECT_EQ(material.Diffuse.g, 0.5f);
    EXPECT_EQ(material.Diffuse.b, 0.25f);
    EXPECT_EQ(material.Power, 8.0f);

    // Referenced parameters are read again when they change.
    ASSERT_EQ(effect_->SetInt(effect_->GetParameterByName(nullptr, "Ref"), 99), D3D_OK);
    ASSERT_EQ(effect_->SetBool(effect_->GetParameterByName(nullptr, "Write"), FALSE), D3D_OK);
    // Inside an active pass D3DX sends changed parameters to the device only on CommitChanges;
    // without it the reads below would still find 32 and TRUE.
    ASSERT_EQ(effect_->CommitChanges(), D3D_OK);
    // Both start at values other than the expected 99 and FALSE, so they have to be overwritten
    // for the checks to pass.
    DWORD ref = 0, write = TRUE;
    device()->GetRenderState(D3DRS_ALPHAREF, &ref);
    device()->GetRenderState(D3DRS_ZWRITEENABLE, &write);
    EXPECT_EQ(ref, 99u);
    EXPECT_EQ(write, static_cast<DWORD>(FALSE));
    EndPassAndEnd();
}

// Checks that constant states fill the registers named in brackets, in a pass with shaders and in
// one without, and that they follow later parameter changes.
TEST_F(EffectCompilerTest, ShaderConstantsFollowTheirParameters)
{
    Load(R"(
        float4x4 M;
        float4 A[2] = {float4(1, 2, 3, 4), float4(5, 6, 7, 8)};
        float4 C = {0.5, 0.25, 0.125, 1};
        float S = 3;
        int4 Loop = {4, 0, 1, 0};
        bool Flag = true;
        technique Shaders
        {
            pass P
            {
                VertexShaderConstantF[4] = <M>;
                VertexShaderConstantF[8] = <A>;
                PixelShaderConstantF[2] = <C>;
                PixelShaderConstantF[3] = {1, 2, 3, 4};
                PixelShaderConstantF[5] = <S>;
                PixelShaderConstantI[1] = <Loop>;
                PixelShaderConstantB[3] = <Flag>;
                VertexShader = asm { vs_2_0
                                     dcl_position v0
                                     mov oPos, v0 };
                PixelShader = asm { ps_2_0
                                    mov oC0, c2 };
            }
        }
        technique NoShader { pass P { PixelShaderConstantF[6] = <C>; } }
    )");
    // M has no initial value in the source, so it is set here, before the pass begins and sends
    // it. The values 1 to 16 run along the rows, which makes the register order visible.
    D3DXMATRIX m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    ASSERT_EQ(effect_->SetMatrix(effect_->GetParameterByName(nullptr, "M"), &m), D3D_OK);
    BeginFirstPass("Shaders");
    // Six registers of four floats, c4 to c9: the matrix takes c4 to c7 (values 0 to 15) and the
    // array c8 and c9 (values 16 to 23).
    float vs[24] = {};
    device()->GetVertexShaderConstantF(4, vs, 6);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(vs[i], static_cast<float>(i + 1)) << "matrix rows in c4..c7, value " << i;
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(vs[16 + i], static_cast<float>(i + 1)) << "array in c8..c9, value " << i;
    // Four registers from c2: values 0 to 3 are C, 4 to 7 the literal in c3, 8 to 11 are c4, which
    // this pass does not set and the test does not check, and value 12 is c5.x, the scalar S.
    float ps[16] = {};
    device()->GetPixelShaderConstantF(2, ps, 4);
    EXPECT_EQ(ps[0], 0.5f);
    EXPECT_EQ(ps[3], 1.0f);
    EXPECT_EQ(ps[4], 1.0f);
    EXPECT_EQ(ps[7], 4.0f);
    EXPECT_EQ(ps[12], 3.0f);
    int loop[4] = {};
    device()->GetPixelShaderConstantI(1, loop, 1);
    EXPECT_EQ(loop[0], 4);
    EXPECT_EQ(loop[2], 1);
    BOOL flag = FALSE;
    device()->GetPixelShaderConstantB(3, &flag, 1);
    EXPECT_TRUE(flag);

    // A new value reaches the registers on CommitChanges.
    const D3DXVECTOR4 c(0.0f, 1.0f, 0.0f, 0.5f);
    ASSERT_EQ(effect_->SetVector(effect_->GetParameterByName(nullptr, "C"), &c), D3D_OK);
    ASSERT_EQ(effect_->CommitChanges(), D3D_OK);
    // Reads c2 again into the first four values. Its y goes from 0.25 to 1 and its w from 1 to
    // 0.5, so neither check can pass on the old contents.
    device()->GetPixelShaderConstantF(2, ps, 1);
    EXPECT_EQ(ps[1], 1.0f);
    EXPECT_EQ(ps[3], 0.5f);
    EndPassAndEnd();

    // Without a shader in the pass the constant state itself sets the register.
    BeginFirstPass("NoShader");
    // C keeps the value set above when another technique begins, so y of c6 is 1 and not its
    // initial 0.25.
    device()->GetPixelShaderConstantF(6, ps, 1);
    EXPECT_EQ(ps[1], 1.0f);
    EndPassAndEnd();
}

// Builds one effect per shader pair and checks that both shaders are bound and that their
// constants arrive, whatever the shader version.
TEST_F(EffectCompilerTest, EveryShaderModelAssemblesAndTakesItsConstants)
{
    struct Case {
        const char* vertex;
        const char* pixel;
    };
    // The versions differ in how a shader outputs: ps_1_x leaves its colour in r0 where later ones
    // write oC0, and vs_3_0 must declare its position output o0. vs_3_0 and ps_3_0 share a row
    // because Direct3D 9 accepts them only together.
    const Case cases[] = {
        {"vs_1_1\n dcl_position v0\n mov oPos, v0", "ps_1_1\n mov r0, c1"},
        {"vs_1_1\n dcl_position v0\n mov oPos, v0", "ps_1_4\n mov r0, c1"},
        {"vs_2_0\n dcl_position v0\n mov oPos, v0", "ps_2_0\n mov oC0, c1"},
        {"vs_3_0\n dcl_position v0\n dcl_position o0\n mov o0, v0", "ps_3_0\n mov oC0, c1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pixel);
        // C stays between -1 and 1, the range ps_1_x constants are limited to; P goes to a vertex
        // shader and may be larger. The line breaks inside the shader texts separate the
        // instructions.
        Load(std::string("float4 C = {0.25, 0.5, 0.75, 1};\nfloat4 P = {1, 2, 3, 4};\n") +
             "technique Main { pass P {\n VertexShaderConstantF[3] = <P>;\n PixelShaderConstantF[1] = <C>;\n"
             " VertexShader = asm { " + c.vertex + " };\n PixelShader = asm { " + c.pixel + " }; } }\n");
        BeginFirstPass("Main");
        IDirect3DVertexShader9* vs = nullptr;
        IDirect3DPixelShader9* ps = nullptr;
        // The getters add a reference to the shader they return, which is given back below. They
        // return null when no shader is bound.
        device()->GetVertexShader(&vs);
        device()->GetPixelShader(&ps);
        EXPECT_NE(vs, nullptr);
        EXPECT_NE(ps, nullptr);
        if (vs)
            vs->Release();
        if (ps)
            ps->Release();
        float v[4] = {}, p[4] = {};
        device()->GetVertexShaderConstantF(3, v, 1);
        device()->GetPixelShaderConstantF(1, p, 1);
        EXPECT_EQ(v[3], 4.0f);
        EXPECT_EQ(p[1], 0.5f);
        EndPassAndEnd();
        // Released only after the pass has ended, since the next round's Load overwrites the
        // pointer. Clearing it keeps TearDown from releasing the same effect twice should that
        // Load fail.
        effect_->Release();
        effect_ = nullptr;
    }
}

// A plain TEST without the device fixture, because the errors arise in Compile, before an effect
// is created.
TEST(EffectCompilerErrors, MalformedSourcesFailWithTheirLineAndWhatWasExpected)
{
    struct Case {
        const char* source;
        // Counted from 1 over the whole source, including the lines inside an asm block.
        int line;
        // A part of the expected message, so the wording around it may change freely.
        const char* message;
    };
    const Case cases[] = {
        {"technique T\n{\n  pass P { AlphaBlendEnabled = true; }\n}\n", 3, "unknown state 'AlphaBlendEnabled'"},
        {"technique T\n{\n  pass P\n  {\n    Lighting = false\n  }\n}\n", 6, "expected ';'"},
        {"technique T { pass P {\n Texture[0] = <Missing>; } }\n", 2, "unknown parameter 'Missing'"},
        {"float4 Color;\ntechnique T { pass P {\n Texture[0] = <Color>; } }\n", 3, "needs a texture parameter"},
        {"technique T { pass P {\n\n SrcBlend = Bogus; } }\n", 3, "unknown value 'Bogus' for SrcBlend"},
        {"float4 C = {1, 2};\ntechnique T { pass P { } }\n", 1, "needs 4 values, found 2"},
        {"int I = 1.5;\ntechnique T { pass P { } }\n", 1, "expected an integer"},
        {"float F;\nfloat F;\ntechnique T { pass P { } }\n", 2, "declared twice"},
        {"/* open\n\ntechnique T { pass P { } }\n", 1, "comment is not closed"},
        {"#include \"x.fx\"\ntechnique T { pass P { } }\n", 1, "preprocessor"},
        {"technique T { pass P {\n PixelShader = compile ps_2_0 Main(); } }\n", 2, "HLSL shaders cannot be compiled"},
        {"technique T { pass P {\n PixelShader = asm {\n  vs_2_0\n  mov oPos, c0\n }; } }\n", 2,
         "PixelShader needs a ps_* shader"},
        {"technique T { pass P {\n PixelShader = asm {\n  ps_2_0\n  mov r0, c0\n  bogus r0, r1\n }; } }\n", 5,
         "shader assembly failed"},
        {"float4 Main(float2 uv : TEXCOORD0) : COLOR { return 0; }\n", 1, "functions are not supported"},
        {"float4 C = {1, 1, 1, 1};\n", 2, "no technique"},
        {"float4x4 M;\ntechnique T { pass P {\n VertexShaderConstantF[254] = <M>;\n"
         " VertexShader = asm { vs_2_0\n dcl_position v0\n mov oPos, v0 }; } }\n",
         3, "needs registers 254 to 257"},
        {"float W[2] = 1;\ntechnique T { pass P { } }\n", 1, "needs 2 values, found 1"},
        {"texture T[2];\ntechnique T { pass P { } }\n", 1, "arrays of textures and samplers"},
        {"string Name = \"x\";\ntechnique T { pass P { } }\n", 1, "string parameters are not supported"},
        {"technique T\n{\n  pass P\n  {\n", 5, "expected a state or '}', found end of file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        try {
            Compile(c.source);
            // Reached only when Compile returns normally. It does not stop the test, so the
            // remaining sources are still tried.
            ADD_FAILURE() << "compiled";
        } catch (const fxpack::SourceError& e) {
            // Only SourceError is caught; an exception of another type leaves the loop and fails
            // the test.
            EXPECT_EQ(e.Line(), c.line) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

} // namespace
