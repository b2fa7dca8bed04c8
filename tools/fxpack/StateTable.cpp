/*
 * Maps effect state names to the state numbers of the compiled container, along with the kind of
 * value a state takes and the symbolic names it accepts. The data sits in constexpr tables: small
 * name/value lists for the Direct3D 9 enums, and one ordered list of states that points into them.
 * A state's number is not written down but follows from its position, and static_asserts pin that
 * order at compile time. On first use the list is expanded into an array of StateInfo, which
 * FindState searches by name and StateOf indexes by number. Both hand out entries of that one
 * array.
 */
#include "StateTable.h"

#include "Text.h"

#include <d3d9.h>

#include <array>
#include <iterator>

namespace fxpack {

namespace {

using K = StateKind;

// These lists pair the spelling used in effect source with the Direct3D value. The value comes
// from the SDK constant and not from the position in the list, so the names inside a list may be
// reordered freely, unlike the states further down.
constexpr EnumName kZBuffer[] = {{"False", D3DZB_FALSE}, {"True", D3DZB_TRUE}, {"UseW", D3DZB_USEW}};
constexpr EnumName kFill[] = {{"Point", D3DFILL_POINT}, {"Wireframe", D3DFILL_WIREFRAME}, {"Solid", D3DFILL_SOLID}};
constexpr EnumName kShade[] = {{"Flat", D3DSHADE_FLAT}, {"Gouraud", D3DSHADE_GOURAUD}, {"Phong", D3DSHADE_PHONG}};
// Shared by the colour factors SrcBlend and DestBlend and by their alpha twins SrcBlendAlpha and
// DestBlendAlpha, so a name added here becomes known to all four.
constexpr EnumName kBlend[] = {
    {"Zero", D3DBLEND_ZERO}, {"One", D3DBLEND_ONE}, {"SrcColor", D3DBLEND_SRCCOLOR},
    {"InvSrcColor", D3DBLEND_INVSRCCOLOR}, {"SrcAlpha", D3DBLEND_SRCALPHA}, {"InvSrcAlpha", D3DBLEND_INVSRCALPHA},
    {"DestAlpha", D3DBLEND_DESTALPHA}, {"InvDestAlpha", D3DBLEND_INVDESTALPHA}, {"DestColor", D3DBLEND_DESTCOLOR},
    {"InvDestColor", D3DBLEND_INVDESTCOLOR}, {"SrcAlphaSat", D3DBLEND_SRCALPHASAT},
    {"BothSrcAlpha", D3DBLEND_BOTHSRCALPHA}, {"BothInvSrcAlpha", D3DBLEND_BOTHINVSRCALPHA},
    {"BlendFactor", D3DBLEND_BLENDFACTOR}, {"InvBlendFactor", D3DBLEND_INVBLENDFACTOR},
    {"SrcColor2", D3DBLEND_SRCCOLOR2}, {"InvSrcColor2", D3DBLEND_INVSRCCOLOR2}};
// "None" is no synonym for zero: D3DCULL_NONE is 1, while the "None" of the fog and filter lists
// is 0.
constexpr EnumName kCull[] = {{"None", D3DCULL_NONE}, {"CW", D3DCULL_CW}, {"CCW", D3DCULL_CCW}};
// Serves the depth, alpha and both stencil tests; the values run from 1 (Never) to 8 (Always), so
// 0 is not a valid comparison.
constexpr EnumName kCmp[] = {{"Never", D3DCMP_NEVER}, {"Less", D3DCMP_LESS}, {"Equal", D3DCMP_EQUAL},
                             {"LessEqual", D3DCMP_LESSEQUAL}, {"Greater", D3DCMP_GREATER},
                             {"NotEqual", D3DCMP_NOTEQUAL}, {"GreaterEqual", D3DCMP_GREATEREQUAL},
                             {"Always", D3DCMP_ALWAYS}};
// IncrSat and DecrSat stop at the ends of the stencil range, whereas Incr and Decr wrap around.
// The list serves the front-face states and the CCW_ ones alike.
constexpr EnumName kStencilOp[] = {{"Keep", D3DSTENCILOP_KEEP}, {"Zero", D3DSTENCILOP_ZERO},
                                   {"Replace", D3DSTENCILOP_REPLACE}, {"IncrSat", D3DSTENCILOP_INCRSAT},
                                   {"DecrSat", D3DSTENCILOP_DECRSAT}, {"Invert", D3DSTENCILOP_INVERT},
                                   {"Incr", D3DSTENCILOP_INCR}, {"Decr", D3DSTENCILOP_DECR}};
constexpr EnumName kFog[] = {{"None", D3DFOG_NONE}, {"Exp", D3DFOG_EXP}, {"Exp2", D3DFOG_EXP2},
                             {"Linear", D3DFOG_LINEAR}};
constexpr EnumName kMaterialSource[] = {{"Material", D3DMCS_MATERIAL}, {"Color1", D3DMCS_COLOR1},
                                        {"Color2", D3DMCS_COLOR2}};
// D3DVBF_TWEENING is 255, not 1; the small values in between are Direct3D's blend weight counts,
// which have no names in this list.
constexpr EnumName kVertexBlend[] = {{"Disable", D3DVBF_DISABLE}, {"Tweening", D3DVBF_TWEENING}};
constexpr EnumName kPatchEdge[] = {{"Discrete", D3DPATCHEDGE_DISCRETE}, {"Continuous", D3DPATCHEDGE_CONTINUOUS}};
// The value is the degree of the curve, so it jumps from 3 for Cubic to 5 for Quintic.
constexpr EnumName kDegree[] = {{"Linear", D3DDEGREE_LINEAR}, {"Quadratic", D3DDEGREE_QUADRATIC},
                                {"Cubic", D3DDEGREE_CUBIC}, {"Quintic", D3DDEGREE_QUINTIC}};
// Bit flags, meant to be or'ed: Red | Green | Alpha is 1 | 2 | 8 = 11 and leaves blue unwritten.
// The same list serves ColorWriteEnable and its numbered variants for further render targets.
constexpr EnumName kColorWrite[] = {{"Red", D3DCOLORWRITEENABLE_RED}, {"Green", D3DCOLORWRITEENABLE_GREEN},
                                    {"Blue", D3DCOLORWRITEENABLE_BLUE}, {"Alpha", D3DCOLORWRITEENABLE_ALPHA}};
constexpr EnumName kBlendOp[] = {{"Add", D3DBLENDOP_ADD}, {"Subtract", D3DBLENDOP_SUBTRACT},
                                 {"RevSubtract", D3DBLENDOP_REVSUBTRACT}, {"Min", D3DBLENDOP_MIN},
                                 {"Max", D3DBLENDOP_MAX}};
// Used by ColorOp and AlphaOp. The underscores in names such as ModulateAlpha_AddColor are part of
// the spelling, since EqualsNoCase ignores nothing but letter case.
constexpr EnumName kTextureOp[] = {
    {"Disable", D3DTOP_DISABLE}, {"SelectArg1", D3DTOP_SELECTARG1}, {"SelectArg2", D3DTOP_SELECTARG2},
    {"Modulate", D3DTOP_MODULATE}, {"Modulate2x", D3DTOP_MODULATE2X}, {"Modulate4x", D3DTOP_MODULATE4X},
    {"Add", D3DTOP_ADD}, {"AddSigned", D3DTOP_ADDSIGNED}, {"AddSigned2x", D3DTOP_ADDSIGNED2X},
    {"Subtract", D3DTOP_SUBTRACT}, {"AddSmooth", D3DTOP_ADDSMOOTH},
    {"BlendDiffuseAlpha", D3DTOP_BLENDDIFFUSEALPHA}, {"BlendTextureAlpha", D3DTOP_BLENDTEXTUREALPHA},
    {"BlendFactorAlpha", D3DTOP_BLENDFACTORALPHA}, {"BlendTextureAlphaPM", D3DTOP_BLENDTEXTUREALPHAPM},
    {"BlendCurrentAlpha", D3DTOP_BLENDCURRENTALPHA}, {"PreModulate", D3DTOP_PREMODULATE},
    {"ModulateAlpha_AddColor", D3DTOP_MODULATEALPHA_ADDCOLOR},
    {"ModulateColor_AddAlpha", D3DTOP_MODULATECOLOR_ADDALPHA},
    {"ModulateInvAlpha_AddColor", D3DTOP_MODULATEINVALPHA_ADDCOLOR},
    {"ModulateInvColor_AddAlpha", D3DTOP_MODULATEINVCOLOR_ADDALPHA}, {"BumpEnvMap", D3DTOP_BUMPENVMAP},
    {"BumpEnvMapLuminance", D3DTOP_BUMPENVMAPLUMINANCE}, {"DotProduct3", D3DTOP_DOTPRODUCT3},
    {"MultiplyAdd", D3DTOP_MULTIPLYADD}, {"Lerp", D3DTOP_LERP}};
// Diffuse to Constant are sources numbered 0 to 6, of which an argument takes one. Complement
// (0x10) and AlphaReplicate (0x20) are modifiers or'ed onto a source: Texture | Complement is 2 |
// 0x10 = 0x12.
constexpr EnumName kTextureArg[] = {{"Diffuse", D3DTA_DIFFUSE}, {"Current", D3DTA_CURRENT},
                                    {"Texture", D3DTA_TEXTURE}, {"TFactor", D3DTA_TFACTOR},
                                    {"Specular", D3DTA_SPECULAR}, {"Temp", D3DTA_TEMP},
                                    {"Constant", D3DTA_CONSTANT}, {"Complement", D3DTA_COMPLEMENT},
                                    {"AlphaReplicate", D3DTA_ALPHAREPLICATE}};
// These modes occupy the high 16 bits and leave the low ones for the number of the texture
// coordinate set: CameraSpaceNormal | 1 is 0x10001. PassThru is 0, so a plain number means the
// vertex's own coordinates.
constexpr EnumName kTexCoordIndex[] = {{"PassThru", D3DTSS_TCI_PASSTHRU},
                                       {"CameraSpaceNormal", D3DTSS_TCI_CAMERASPACENORMAL},
                                       {"CameraSpacePosition", D3DTSS_TCI_CAMERASPACEPOSITION},
                                       {"CameraSpaceReflectionVector", D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR},
                                       {"SphereMap", D3DTSS_TCI_SPHEREMAP}};
// Count1 to Count4 are plain numbers, of which one is chosen; Projected is a separate flag of 256.
// Count3 | Projected gives 259, which divides the first two coordinates by the third.
constexpr EnumName kTextureTransform[] = {{"Disable", D3DTTFF_DISABLE}, {"Count1", D3DTTFF_COUNT1},
                                          {"Count2", D3DTTFF_COUNT2}, {"Count3", D3DTTFF_COUNT3},
                                          {"Count4", D3DTTFF_COUNT4}, {"Projected", D3DTTFF_PROJECTED}};
// A mix of flags and small fields. XYZ | Normal | Tex1 is 0x002 | 0x010 | 0x100 = 0x112. Tex0 to
// Tex8 are a count stored from bit 8 up and not one flag per set, so a format names just the
// highest: Tex1 | Tex2 would read as Tex3.
constexpr EnumName kFvf[] = {{"XYZ", D3DFVF_XYZ}, {"XYZRHW", D3DFVF_XYZRHW}, {"XYZW", D3DFVF_XYZW},
                             {"Normal", D3DFVF_NORMAL}, {"PSize", D3DFVF_PSIZE}, {"Diffuse", D3DFVF_DIFFUSE},
                             {"Specular", D3DFVF_SPECULAR}, {"Tex0", D3DFVF_TEX0}, {"Tex1", D3DFVF_TEX1},
                             {"Tex2", D3DFVF_TEX2}, {"Tex3", D3DFVF_TEX3}, {"Tex4", D3DFVF_TEX4},
                             {"Tex5", D3DFVF_TEX5}, {"Tex6", D3DFVF_TEX6}, {"Tex7", D3DFVF_TEX7},
                             {"Tex8", D3DFVF_TEX8}};
// Direct3D numbers the light types from 1, so a zero value is not a point light.
constexpr EnumName kLightType[] = {{"Point", D3DLIGHT_POINT}, {"Spot", D3DLIGHT_SPOT},
                                   {"Directional", D3DLIGHT_DIRECTIONAL}};
constexpr EnumName kAddress[] = {{"Wrap", D3DTADDRESS_WRAP}, {"Mirror", D3DTADDRESS_MIRROR},
                                 {"Clamp", D3DTADDRESS_CLAMP}, {"Border", D3DTADDRESS_BORDER},
                                 {"MirrorOnce", D3DTADDRESS_MIRRORONCE}};
// PyramidalQuad and GaussianQuad are 6 and 7; the values 4 and 5 have no name here. None is
// chiefly of use for MipFilter, where it turns mipmapping off.
constexpr EnumName kFilter[] = {{"None", D3DTEXF_NONE}, {"Point", D3DTEXF_POINT}, {"Linear", D3DTEXF_LINEAR},
                                {"Anisotropic", D3DTEXF_ANISOTROPIC}, {"PyramidalQuad", D3DTEXF_PYRAMIDALQUAD},
                                {"GaussianQuad", D3DTEXF_GAUSSIANQUAD}};

// The empty list, for states without symbolic names. In the rows below it also fills the third
// position when the flags after it have to be given.
constexpr std::span<const EnumName> kNone;

// One row of the state list, filled by position. A new field belongs at the end with a default, or
// the existing rows would shift their values into the wrong members. The two bools are easy to
// swap unnoticed, as either order compiles.
struct Entry {
    // Views a string literal, which lives as long as the program, so the copies in StateInfo stay
    // valid.
    std::string_view name;
    K kind;
    // Points at one of the constexpr lists above without copying it; those lists therefore need
    // static storage.
    std::span<const EnumName> values = kNone;
    bool indexed = false;
    // Set for the run of states from Texture to DMAPOffset, 0xa4 to 0xb1. Sampler itself takes an
    // index but stays false, so a sampler_state block cannot hold another sampler.
    bool inSampler = false;
};

// In the order of the container's state numbers: the position of an entry is its operation.
constexpr Entry kStates[] = {
    // Render states.
    {"ZEnable", K::Dword, kZBuffer},
    {"FillMode", K::Dword, kFill},
    {"ShadeMode", K::Dword, kShade},
    {"ZWriteEnable", K::Bool},
    {"AlphaTestEnable", K::Bool},
    {"LastPixel", K::Bool},
    {"SrcBlend", K::Dword, kBlend},
    {"DestBlend", K::Dword, kBlend},
    {"CullMode", K::Dword, kCull},
    {"ZFunc", K::Dword, kCmp},
    {"AlphaRef", K::Dword},
    {"AlphaFunc", K::Dword, kCmp},
    {"DitherEnable", K::Bool},
    {"AlphaBlendEnable", K::Bool},
    {"FogEnable", K::Bool},
    {"SpecularEnable", K::Bool},
    {"FogColor", K::Dword}, // 0x10
    {"FogTableMode", K::Dword, kFog},
    {"FogStart", K::Float},
    {"FogEnd", K::Float},
    {"FogDensity", K::Float},
    {"RangeFogEnable", K::Bool},
    {"StencilEnable", K::Bool},
    {"StencilFail", K::Dword, kStencilOp},
    {"StencilZFail", K::Dword, kStencilOp},
    {"StencilPass", K::Dword, kStencilOp},
    {"StencilFunc", K::Dword, kCmp},
    {"StencilRef", K::Dword},
    {"StencilMask", K::Dword},
    {"StencilWriteMask", K::Dword},
    {"TextureFactor", K::Dword},
    {"Wrap0", K::Dword},
    {"Wrap1", K::Dword}, // 0x20
    {"Wrap2", K::Dword},
    {"Wrap3", K::Dword},
    {"Wrap4", K::Dword},
    {"Wrap5", K::Dword},
    {"Wrap6", K::Dword},
    {"Wrap7", K::Dword},
    {"Wrap8", K::Dword},
    {"Wrap9", K::Dword},
    {"Wrap10", K::Dword},
    {"Wrap11", K::Dword},
    {"Wrap12", K::Dword},
    {"Wrap13", K::Dword},
    {"Wrap14", K::Dword},
    {"Wrap15", K::Dword},
    {"Clipping", K::Bool},
    {"Lighting", K::Bool}, // 0x30
    {"Ambient", K::Dword},
    {"FogVertexMode", K::Dword, kFog},
    {"ColorVertex", K::Bool},
    {"LocalViewer", K::Bool},
    {"NormalizeNormals", K::Bool},
    {"DiffuseMaterialSource", K::Dword, kMaterialSource},
    {"SpecularMaterialSource", K::Dword, kMaterialSource},
    {"AmbientMaterialSource", K::Dword, kMaterialSource},
    {"EmissiveMaterialSource", K::Dword, kMaterialSource},
    {"VertexBlend", K::Dword, kVertexBlend},
    {"ClipPlaneEnable", K::Dword},
    {"PointSize", K::Float},
    {"PointSize_Min", K::Float},
    {"PointSize_Max", K::Float},
    {"PointSpriteEnable", K::Bool},
    {"PointScaleEnable", K::Bool}, // 0x40
    {"PointScale_A", K::Float},
    {"PointScale_B", K::Float},
    {"PointScale_C", K::Float},
    {"MultiSampleAntialias", K::Bool},
    {"MultiSampleMask", K::Dword},
    {"PatchEdgeStyle", K::Dword, kPatchEdge},
    {"DebugMonitorToken", K::Dword},
    {"IndexedVertexBlendEnable", K::Bool},
    {"ColorWriteEnable", K::Dword, kColorWrite},
    {"TweenFactor", K::Float},
    {"BlendOp", K::Dword, kBlendOp},
    {"PositionDegree", K::Dword, kDegree},
    {"NormalDegree", K::Dword, kDegree},
    {"ScissorTestEnable", K::Bool},
    {"SlopeScaleDepthBias", K::Float},
    {"AntialiasedLineEnable", K::Bool}, // 0x50
    {"MinTessellationLevel", K::Float},
    {"MaxTessellationLevel", K::Float},
    {"AdaptiveTess_X", K::Float},
    {"AdaptiveTess_Y", K::Float},
    {"AdaptiveTess_Z", K::Float},
    {"AdaptiveTess_W", K::Float},
    {"EnableAdaptiveTessellation", K::Bool},
    {"TwoSidedStencilMode", K::Bool},
    {"CCW_StencilFail", K::Dword, kStencilOp},
    {"CCW_StencilZFail", K::Dword, kStencilOp},
    {"CCW_StencilPass", K::Dword, kStencilOp},
    {"CCW_StencilFunc", K::Dword, kCmp},
    {"ColorWriteEnable1", K::Dword, kColorWrite},
    {"ColorWriteEnable2", K::Dword, kColorWrite},
    {"ColorWriteEnable3", K::Dword, kColorWrite},
    {"BlendFactor", K::Dword}, // 0x60
    {"SRGBWriteEnable", K::Bool},
    {"DepthBias", K::Float},
    {"SeparateAlphaBlendEnable", K::Bool},
    {"SrcBlendAlpha", K::Dword, kBlend},
    {"DestBlendAlpha", K::Dword, kBlend},
    {"BlendOpAlpha", K::Dword, kBlendOp},
    // Texture stage states, [stage].
    {"ColorOp", K::Dword, kTextureOp, true},
    {"ColorArg0", K::Dword, kTextureArg, true},
    {"ColorArg1", K::Dword, kTextureArg, true},
    {"ColorArg2", K::Dword, kTextureArg, true},
    {"AlphaOp", K::Dword, kTextureOp, true},
    {"AlphaArg0", K::Dword, kTextureArg, true},
    {"AlphaArg1", K::Dword, kTextureArg, true},
    {"AlphaArg2", K::Dword, kTextureArg, true},
    {"ResultArg", K::Dword, kTextureArg, true},
    {"BumpEnvMat00", K::Float, kNone, true}, // 0x70
    {"BumpEnvMat01", K::Float, kNone, true},
    {"BumpEnvMat10", K::Float, kNone, true},
    {"BumpEnvMat11", K::Float, kNone, true},
    {"TexCoordIndex", K::Dword, kTexCoordIndex, true},
    {"BumpEnvLScale", K::Float, kNone, true},
    {"BumpEnvLOffset", K::Float, kNone, true},
    {"TextureTransformFlags", K::Dword, kTextureTransform, true},
    {"Constant", K::Dword, kNone, true},
    {"NPatchMode", K::Float},
    {"FVF", K::Dword, kFvf},
    // Transforms.
    {"ProjectionTransform", K::Matrix},
    {"ViewTransform", K::Matrix},
    {"WorldTransform", K::Matrix, kNone, true},
    {"TextureTransform", K::Matrix, kNone, true},
    // Material.
    {"MaterialDiffuse", K::Vector4},
    {"MaterialAmbient", K::Vector4}, // 0x80
    {"MaterialSpecular", K::Vector4},
    {"MaterialEmissive", K::Vector4},
    {"MaterialPower", K::Float},
    // Lights, [light].
    {"LightType", K::Dword, kLightType, true},
    {"LightDiffuse", K::Vector4, kNone, true},
    {"LightSpecular", K::Vector4, kNone, true},
    {"LightAmbient", K::Vector4, kNone, true},
    {"LightPosition", K::Vector3, kNone, true},
    {"LightDirection", K::Vector3, kNone, true},
    {"LightRange", K::Float, kNone, true},
    {"LightFalloff", K::Float, kNone, true},
    {"LightAttenuation0", K::Float, kNone, true},
    {"LightAttenuation1", K::Float, kNone, true},
    {"LightAttenuation2", K::Float, kNone, true},
    {"LightTheta", K::Float, kNone, true},
    {"LightPhi", K::Float, kNone, true}, // 0x90
    {"LightEnable", K::Bool, kNone, true},
    // Shaders and their constant registers, [first register].
    {"VertexShader", K::VertexShader},
    {"PixelShader", K::PixelShader},
    {"VertexShaderConstantF", K::ConstantF, kNone, true},
    {"VertexShaderConstantB", K::ConstantB, kNone, true},
    {"VertexShaderConstantI", K::ConstantI, kNone, true},
    {"VertexShaderConstant", K::ConstantF, kNone, true},
    {"VertexShaderConstant1", K::ConstantF, kNone, true},
    {"VertexShaderConstant2", K::ConstantF, kNone, true},
    {"VertexShaderConstant3", K::ConstantF, kNone, true},
    {"VertexShaderConstant4", K::ConstantF, kNone, true},
    {"PixelShaderConstantF", K::ConstantF, kNone, true},
    {"PixelShaderConstantB", K::ConstantB, kNone, true},
    {"PixelShaderConstantI", K::ConstantI, kNone, true},
    {"PixelShaderConstant", K::ConstantF, kNone, true},
    {"PixelShaderConstant1", K::ConstantF, kNone, true}, // 0xa0
    {"PixelShaderConstant2", K::ConstantF, kNone, true},
    {"PixelShaderConstant3", K::ConstantF, kNone, true},
    {"PixelShaderConstant4", K::ConstantF, kNone, true},
    // Textures and sampler states, [sampler]; in a sampler_state block without index.
    {"Texture", K::Texture, kNone, true, true},
    {"AddressU", K::Dword, kAddress, true, true},
    {"AddressV", K::Dword, kAddress, true, true},
    {"AddressW", K::Dword, kAddress, true, true},
    {"BorderColor", K::Dword, kNone, true, true},
    {"MagFilter", K::Dword, kFilter, true, true},
    {"MinFilter", K::Dword, kFilter, true, true},
    {"MipFilter", K::Dword, kFilter, true, true},
    {"MipMapLodBias", K::Float, kNone, true, true},
    {"MaxMipLevel", K::Dword, kNone, true, true},
    {"MaxAnisotropy", K::Dword, kNone, true, true},
    {"SRGBTexture", K::Bool, kNone, true, true},
    {"ElementIndex", K::Dword, kNone, true, true}, // 0xb0
    {"DMAPOffset", K::Dword, kNone, true, true},
    {"Sampler", K::Sampler, kNone, true},
};

// Compile-time lookup for the asserts below. Unlike FindState it compares case exactly, so a
// landmark has to be spelled as in the list.
constexpr size_t IndexOf(std::string_view name)
{
    for (size_t i = 0; i < std::size(kStates); ++i)
        if (kStates[i].name == name)
            return i;
    // The largest size_t equals no landmark number, so a renamed or deleted landmark stops the
    // build instead of passing by chance.
    return ~size_t(0);
}

// Landmarks of the numbering (every sixteenth state and the last).
static_assert(IndexOf("FogColor") == 0x10 && IndexOf("Wrap1") == 0x20 && IndexOf("Lighting") == 0x30);
// A row added or lost shifts all rows after it: one extra state after Wrap1 would put Lighting at
// 0x31 and PointScaleEnable at 0x41. The first landmark that fails tells which group of sixteen to
// look at. The order inside a group rests on the rows themselves.
static_assert(IndexOf("PointScaleEnable") == 0x40 && IndexOf("AntialiasedLineEnable") == 0x50);
static_assert(IndexOf("BlendFactor") == 0x60 && IndexOf("BumpEnvMat00") == 0x70);
static_assert(IndexOf("MaterialAmbient") == 0x80 && IndexOf("LightPhi") == 0x90);
static_assert(IndexOf("PixelShaderConstant1") == 0xa0 && IndexOf("ElementIndex") == 0xb0);
// The size is checked as well as the last position, so a row appended after Sampler also fails
// until this line is changed.
static_assert(IndexOf("Sampler") == 0xb2 && std::size(kStates) == 0xb3);

// Joins a row with its position, which becomes the operation: FogColor is row 16 and so gets 0x10.
// The index has to be below the size of kStates, as it is not checked here.
StateInfo MakeInfo(size_t i)
{
    const Entry& e = kStates[i];
    return StateInfo{e.name, static_cast<uint32_t>(i), e.kind, e.values, e.indexed, e.inSampler};
}

// Returns a reference to the one shared array, so pointers and references to its elements stay
// good until the program ends.
const std::array<StateInfo, std::size(kStates)>& Infos()
{
    // Built once, on the first call; C++ makes other threads wait for that initialisation. Being
    // local, it is also ready when a static initialiser elsewhere calls in early.
    static const auto infos = [] {
        std::array<StateInfo, std::size(kStates)> all{};
        for (size_t i = 0; i < all.size(); ++i)
            all[i] = MakeInfo(i);
        return all;
    }();
    return infos;
}

} // namespace

// Searches in list order and compares whole names, so "zenable" finds ZEnable with operation 0,
// and "wrap1" does not stop at Wrap10. Operation 0 is a real state; an unknown or empty name is
// told by the null pointer alone.
const StateInfo* FindState(std::string_view name)
{
    for (const StateInfo& info : Infos())
        if (EqualsNoCase(info.name, name))
            return &info;
    return nullptr;
}

// The way back from a number to its description: 0x7a gives FVF. No search is needed, because
// array position and operation are the same by construction.
const StateInfo& StateOf(uint32_t operation)
{
    // at() checks the range and throws std::out_of_range from 0xb3 up, where operator[] would read
    // past the array.
    return Infos().at(operation);
}

} // namespace fxpack
