// The effect check: every fixture effect passes; effects of the forms our packer never writes pass, and D3DX makes
// and applies them; damaged effects, field by field, are refused before D3DX sees their bytes, and the store makes
// no effect of them.
#include "EffectBuilder.h"

#include "support/DeviceFixture.h"
#include "support/EffectCampaign.h"
#include "support/EffectRecords.h"
#include "support/TestPaths.h"

#include "archive/document/CheckedEffect.h"
#include "archive/EffectCheck.h"
#include "archive/document/KR_DocResManager.h"
#include "render/RenderGlobals.h"

#include <d3dx9.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

namespace {

using namespace fxbuild;

// State operations of the container.
enum : std::uint32_t {
    // These numbers go into a state's op field as they stand. The helpers below that take one do
    // not check that the type, index or value given with it suits the operation, so a test can
    // write a state the check should refuse as easily as one it should accept.
    OpZEnable = 0x00,
    OpCullMode = 0x08,
    OpAlphaRef = 0x0A,
    OpLighting = 0x30,
    OpColorOp = 0x67,
    OpWorld = 0x7D,
    OpMaterialDiffuse = 0x7F,
    OpLightEnable = 0x91,
    OpVertexShader = 0x92,
    OpPixelShader = 0x93,
    OpPsConstantF = 0x9C,
    OpTextureFactor = 0x1E,
    OpColorArg1 = 0x69,
    OpVsConstant1 = 0x98,
    OpVsConstant4 = 0x9B,
    OpPsConstant1 = 0xA0,
    OpTexture = 0xA4,
    OpAddressU = 0xA5,
    OpMinFilter = 0xAA,
    OpSampler = 0xB2,
};

// Numeric values are stored as dwords, so a float has to go in as its bit pattern and not be
// converted. Bits(1) gives 0x3F800000, where a cast would store 1. The copy through memcpy avoids
// the undefined behaviour of reading a float through an integer pointer.
std::uint32_t Bits(float f)
{
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// The type is one int whatever the operation, so the value is taken as an integer: a float needs
// Numbers with Bits instead. The same form with the value 0 also writes a shader or a texture set
// to NULL, as form B does.
State Literal(std::uint32_t op, std::uint32_t value, std::uint32_t index = 0)
{
    State s;
    s.op = op;
    s.index = index;
    s.type = Numeric(Int, 1, 1);
    s.value.numbers = {value};
    return s;
}

// Any operation other than OpVertexShader gives a pixel shader type, so pass one of the two shader
// operations. The state's own value stays without code; the code travels in a resource of usage 0,
// which belongs to this state.
State Code(std::uint32_t op, const Bytes& code)
{
    State s;
    s.op = op;
    s.type = ObjectType(op == OpVertexShader ? VertexShader : PixelShader);
    // One element without bytes: the value still holds an object for the shader, but no bytes are
    // given for it here. With an empty list the type would promise one object and the value
    // describe none.
    s.value.objects = {{}};
    s.resources = {{0, code}};
    return s;
}

// The placeholder value has to match the type, because the type is written beside it. A plain
// object gets one element without bytes, a numeric type gets rows x columns zeros (four for
// Look.Color), and the types from Sampler to Sampler + 4, 10 to 14, get neither. The name arrives
// in a resource of usage 1.
State Reference(std::uint32_t op, const Type& type, const std::string& name, std::uint32_t index = 0)
{
    State s;
    s.op = op;
    s.index = index;
    s.type = type;
    if (type.cls == Object && (type.type < Sampler || type.type > Sampler + 4))
        s.value.objects = {{}};
    else if (type.cls != Object)
        s.value.numbers.assign(type.rows * type.columns, 0);
    // Text adds the NUL, which belongs to the resource's size. One of the damages cuts the size to
    // 3 and so loses this end, and another writes a NUL into the middle of the name to make it a
    // shorter one.
    s.resources = {{1, Text(name)}};
    return s;
}

// The pass is named P0 and the technique has no annotations. A test that needs other names or
// annotations changes the returned technique, as form K does; one that needs a second technique
// puts two results in the effect's list.
Technique OnePass(const std::string& name, std::vector<State> states)
{
    Technique t;
    t.name = name;
    Pass pass;
    pass.name = "P0";
    pass.states = std::move(states);
    t.passes.push_back(pass);
    return t;
}

// A state of its own numbers, of the type rows x columns.
State Numbers(std::uint32_t op, std::uint32_t index, std::uint32_t type, std::uint32_t rows, std::uint32_t columns,
              const Dwords& values)
{
    // The caller must give rows x columns dwords, floats already turned into bits, since the count
    // is not compared with the type. Form E passes nine values for a 9 x 1 type, form C a single
    // value for 1 x 1.
    State s;
    s.op = op;
    s.index = index;
    s.type = Numeric(type, rows, columns);
    s.value.numbers = values;
    return s;
}

// Shader code assembled by D3DX, which must assemble.
Bytes Assembled(const std::string& source)
{
    // The expectation records a failure but does not stop the test, so an empty result goes on
    // into the effect being built. The source in the message tells which shader did not assemble.
    const Bytes code = Assemble(source);
    EXPECT_FALSE(code.empty()) << source;
    return code;
}

// The code with the first dword that equals from set to to.
Bytes Patched(Bytes code, std::uint32_t from, std::uint32_t to)
{
    // The search steps by whole dwords and compares each one, whether it is an instruction or an
    // operand, so from must be a value that first occurs at the place meant. The bound at + 4
    // leaves out a tail shorter than a dword. Without a match the test fails and the code comes
    // back unchanged.
    for (std::size_t at = 0; at + 4 <= code.size(); at += 4)
        if (DwordAt(code, at) == from) {
            SetDwordAt(code, at, to);
            return code;
        }
    ADD_FAILURE() << "no dword " << std::hex << from;
    return code;
}

// Preshader code: one instruction of the opcode (its width in the low bits) over the operands, each a table and an
// offset (tables: 1 literals, 2 inputs, 4 output, 7 temporaries), the output last.
Dwords Instruction(std::uint32_t opcode, std::vector<std::pair<std::uint32_t, std::uint32_t>> operands)
{
    // The layout is the instruction count, the opcode, the number of inputs, then three dwords an
    // operand. A multiplication of input 0 by literal 0 into output 0 becomes 1, 0x20500001, 2,
    // then 0 2 0, 0 1 0 and 0 4 0: twelve dwords. The operands must not be empty, because the
    // output is taken off their count. The leading 0 of an operand means that it is not addressed
    // relative; form G writes a 1 there by hand.
    Dwords code = {1, opcode, static_cast<std::uint32_t>(operands.size() - 1)};
    for (const auto& [table, offset] : operands)
        code.insert(code.end(), {0, table, offset});
    return code;
}

// Preshader code of several instructions, each as Instruction writes it.
Dwords Program(const std::vector<Dwords>& instructions)
{
    // Instruction puts a count of 1 in front of its own code, so that dword is skipped for each
    // part and one total is written instead. Three instructions of twelve dwords each become 1 + 3
    // x 11 = 34 dwords, starting with 3.
    Dwords code = {static_cast<std::uint32_t>(instructions.size())};
    for (const Dwords& one : instructions)
        code.insert(code.end(), one.begin() + 1, one.end());
    return code;
}

// A shader with its constant table first; code is where its first instruction lies.
struct Shader {
    Bytes bytes;
    // A byte offset from the shader's start, counted past the version token and the comment
    // blocks. It has to be moved on when another comment is inserted before the instructions, as
    // MakeSample does for its preshaded shader.
    std::size_t code = 0;
};

// The table is given the version token of the assembled shader itself, so the two agree. It is
// inserted after the first token, directly behind the version.
Shader WithTable(const std::string& source, const std::vector<Constant>& constants)
{
    const Bytes assembled = Assemble(source);
    EXPECT_FALSE(assembled.empty()) << source;
    const Bytes table = ConstantTable(constants, DwordAt(assembled, 0));
    // The instructions start after 4 bytes of version, 8 bytes of comment token and tag, and the
    // table rounded up to whole dwords. A table of 30 bytes takes 32, which puts the first
    // instruction at 44. Without the rounding the damages aimed at instructions would hit the
    // wrong bytes.
    return {WithComment(assembled, kTable, table), 4 + 8 + (table.size() + 3) / 4 * 4};
}

// A pixel shader whose preshader (code over the inputs, with the literals) computes some of its constants before
// it runs, as the compiler folds work on uniform values out of the shader.
Bytes Preshaded(const std::string& source, const std::vector<Constant>& inputs, const std::vector<double>& literals,
                const Dwords& code)
{
    // The constant table is inserted first and the preshader afterwards at the same place, so the
    // preshader ends up directly behind the version and the table follows it. The shader's own
    // table is empty: the inputs are listed in the preshader's table, and the constants it
    // computes have no names.
    return WithComment(WithTable(source, {}).bytes, kPreshader, Expression(inputs, literals, code), 1);
}

// if (Flags.x && Flags.y && Flags.z && Flags.w), folded by the compiler: the preshader multiplies the four and
// writes the product to the shader's bool constants (table 5) at the offset; the shader draws red when its b<n> is
// set, blue otherwise.
const Constant kFlags{"Flags", 2, 0, 1, Vector, Bool, 1, 4, 1};
// The first instruction puts Flags.x times Flags.y in a temporary, the second multiplies that by
// z, the third by w into the output, so a single zero makes the result zero. The register the
// shader tests and the offset the preshader writes are separate arguments: they meet when the
// offset is four times the register, as with 15 and 60. The refusal test keeps register 0 and
// passes offsets outside the range.
Bytes BranchOnFlags(int boolRegister, std::uint32_t table, std::uint32_t offset)
{
    const std::string source = "ps_2_x\ndef c0, 1, 0, 0, 1\ndef c1, 0, 0, 1, 1\nmov r0, c1\nif b" +
                               std::to_string(boolRegister) + "\nmov r0, c0\nendif\nmov oC0, r0\n";
    return Preshaded(
        source, {kFlags}, {},
        Program({Instruction(0x20500001, {{2, 0}, {2, 1}, {7, 0}}), Instruction(0x20500001, {{7, 0}, {2, 2}, {7, 0}}),
                 Instruction(0x20500001, {{7, 0}, {2, 3}, {table, offset}})}));
}

// The preshader writes Count + 1 to the shader's int constants (table 6) at the offset; the shader adds a quarter of
// green once for every repetition its i<n>.x asks for.
const Constant kCount{"Count", 2, 0, 1, Scalar, Int, 1, 1, 1};
// The single instruction adds literal 0, which is 1, to the input Count. A Count of 0 thus gives
// one repetition and a quarter of green, a Count of 3 gives four and full green. As in
// BranchOnFlags, the offset must be four times the register for the shader to read what the
// preshader wrote.
Bytes RepeatByCount(int intRegister, std::uint32_t table, std::uint32_t offset)
{
    const std::string source = "ps_2_x\ndef c0, 0, 0.25, 0, 0\ndef c1, 0, 0, 0, 1\nmov r0, c1\nrep i" +
                               std::to_string(intRegister) + "\nadd r0, r0, c0\nendrep\nmov oC0, r0\n";
    return Preshaded(source, {kCount}, {1, 0, 0, 0}, Instruction(0x20400001, {{2, 0}, {1, 0}, {table, offset}}));
}

// A small effect of every record kind the layers' effects hold: numbers with a string annotation, a texture and a
// sampler of it, a pass of render, texture stage and sampler states with a vertex and a pixel shader and their
// constant tables, a structure, and a second technique whose alpha reference is an expression, whose pixel shader
// computes its colour in a preshader and whose material takes a member of the structure. Resources: r0 the
// sampler's texture, r1 the pass's sampler, r2 and r3 the shaders, r4 the expression, r5 the preshaded shader, r6
// the member.
struct Sample {
    Effect effect;
    // These copies are kept beside the effect so that the damages can compute where to write:
    // pixel.code leads to the instructions of the pixel shader, and the size of expression lets
    // them count back from the end of that stream.
    Shader vertex, pixel, preshaded;
    Bytes expression;
};

// The fields are the name, register set, first register, register count, class, type, rows,
// columns and elements. World fills four float4 registers from c0, the ones m4x4 reads in the
// sample's vertex shader.
const Constant kWorld{"World", 2, 0, 4, MatrixRows, Float, 4, 4, 1};
const Constant kTint{"Tint", 2, 0, 1, Vector, Float, 1, 4, 1};
// Register set 3 with index 0 is s0, the sampler the sample's pixel shader declares. It is the
// second constant in that shader's table, which is why a damage finds it one record of 20 bytes
// after Tint.
const Constant kPictureSampler{"PictureSampler", 3, 0, 1, Object, Sampler2D, 1, 1, 1};
const Constant kAmount{"Amount", 2, 0, 1, Scalar, Float, 1, 1, 1};

// The tests reach into the built effect by position, so the order in here is fixed: parameters p0
// Tint, p1 Amount, p2 Picture, p3 PictureSampler, p4 World, p5 Look, and in technique t0 the
// states s0 to s5 as listed. Inserting anything before the end of a list moves the damages to
// other fields.
Sample MakeSample()
{
    Sample s;
    Parameter tint;
    tint.type = Numeric(Float, 1, 4, "Tint");
    tint.value.numbers = {Bits(1), Bits(0.5f), Bits(0.25f), Bits(1)};
    Annotation label;
    label.type = ObjectType(String, "UIName");
    // This string is the one object of the sample whose value has bytes, so it becomes object
    // record o0. The damages that change o0.id and o0.size count on that; another object with
    // bytes placed earlier would take its number.
    label.value.objects = {Text("Tint")};
    tint.annotations = {label};
    Parameter amount;
    amount.type = Numeric(Float, 1, 1, "Amount");
    amount.value.numbers = {Bits(0.5f)};
    Parameter picture;
    picture.type = ObjectType(Texture, "Picture");
    // One element without bytes: the parameter gets an object id but no texture. The test that
    // draws the sample with a picture sets one through SetTexture first.
    picture.value.objects = {{}};
    Parameter sampler;
    sampler.type = ObjectType(Sampler2D, "PictureSampler");
    // The texture reference is the sampler's first state and resource r0. The two literals after
    // it are s1 and s2, which the damages and the unusual values address as p3.v.s1 and p3.v.s2.
    sampler.value.samplers = {
        {Reference(OpTexture, ObjectType(Texture), "Picture"), Literal(OpMinFilter, 2), Literal(OpAddressU, 3)}};
    Parameter world;
    world.type = Numeric(Float, 4, 4, "World");
    world.value.numbers = {Bits(1), 0, 0, 0, 0, Bits(1), 0, 0, 0, 0, Bits(1), 0, 0, 0, 0, Bits(1)};
    Parameter look;
    look.type = StructType("Look", {Numeric(Float, 1, 4, "Color"), Numeric(Float, 1, 1, "Scale")});
    // The members' numbers lie one after the other with no padding: the first four are Color, the
    // fifth is Scale. The count must equal the sum over the members, here 4 + 1.
    look.value.numbers = {Bits(0.25f), Bits(0.5f), Bits(0.75f), Bits(1), Bits(2)};
    s.effect.parameters = {tint, amount, picture, sampler, world, look};

    // The table's entries must fit what the instructions read: m4x4 with c0 takes c0 to c3, and
    // World is listed with four registers from 0.
    s.vertex = WithTable("vs_2_0\ndcl_position v0\ndcl_texcoord v1\nm4x4 oPos, v0, c0\nmov oT0, v1\n", {kWorld});
    s.pixel = WithTable("ps_2_0\ndcl t0\ndcl_2d s0\ntexld r0, t0, s0\nmul r0, r0, c0\nmov oC0, r0\n",
                        {kTint, kPictureSampler});
    // The states' order also sets the resource numbers: the sampler reference is r1, the vertex
    // shader r2 and the pixel shader r3. Here s0 to s2 are plain integers, which makes them easy
    // to turn into other states by changing op and index.
    s.effect.techniques.push_back(
        OnePass("Main", {Literal(OpZEnable, 0), Literal(OpCullMode, 1), Literal(OpColorOp, 4),
                         Reference(OpSampler, ObjectType(Sampler2D), "PictureSampler"),
                         Code(OpVertexShader, s.vertex.bytes), Code(OpPixelShader, s.pixel.bytes)}));

    // AlphaRef = Amount * 255; the pixel shader's c0 = Tint * (1, 0.5, 0.25, 1), computed before it runs.
    s.expression = Expression({kAmount}, {255, 0, 0, 0}, Instruction(0x20500001, {{2, 0}, {1, 0}, {4, 0}}));
    // The literal 0 holds the place of the value that the expression computes. Usage 0, which
    // carries code for a shader state, carries an expression's stream for a numeric one.
    State alphaRef = Literal(OpAlphaRef, 0);
    alphaRef.resources = {{0, s.expression}};
    // The low bits of this opcode are 4, so one instruction multiplies four components: Tint from
    // input offset 0 on by the literals from offset 0 on, into output offsets 0 to 3, which are
    // the shader's c0.
    const Bytes preshader = Expression({kTint}, {1, 0.5, 0.25, 1}, Instruction(0x20500004, {{2, 0}, {1, 0}, {4, 0}}));
    s.preshaded = WithTable("ps_2_0\nmov oC0, c0\n", {});
    s.preshaded.bytes = WithComment(s.preshaded.bytes, kPreshader, preshader, 1);
    // The preshader was inserted in front of the constant table, so the instructions moved back by
    // its comment token and tag, 8 bytes, and its content rounded up to whole dwords. The offset
    // from WithTable alone would point into the comments.
    s.preshaded.code += 8 + (preshader.size() + 3) / 4 * 4;
    // The order matters here too: the expression becomes r4, the preshaded shader r5 and the
    // reference to the member r6. The reference is written with a dot, Look.Color, and its numeric
    // type has the member's 1 x 4 form.
    s.effect.techniques.push_back(OnePass("Lit", {alphaRef, Code(OpPixelShader, s.preshaded.bytes),
                                                  Reference(OpMaterialDiffuse, Numeric(Float, 1, 4), "Look.Color")}));
    return s;
}

// A file that cannot be opened gives an empty vector and no error, since the stream iterators then
// meet the end at once. The caller asserts that the result is not empty.
std::vector<unsigned char> ReadFile(const std::wstring& path)
{
    std::ifstream file(std::filesystem::path(path), std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Null means that the check found no fault; otherwise the result is text that tests print in their
// messages.
const char* FaultOf(const Bytes& bytes)
{
    return EffectFault(bytes.data(), bytes.size());
}

TEST(EffectCheckTest, EveryFixtureEffectPasses)
{
    WIN32_FIND_DATAW found = {};
    // The search returns the first match together with the handle, which is why the loop below
    // handles a file before it asks for the next. The assertion catches a missing folder or one
    // with no match.
    HANDLE search = FindFirstFileW(testsupport::FixturePath(L"effects\\*.fxo").c_str(), &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    int effects = 0;
    do {
        const std::vector<unsigned char> bytes = ReadFile(testsupport::FixturePath(L"effects\\") + found.cFileName);
        ASSERT_FALSE(bytes.empty());
        // Each wide character is cut down to a char. The narrow name serves in failure messages
        // and nowhere else, so characters lost that way do not matter.
        const std::string name(found.cFileName, found.cFileName + wcslen(found.cFileName));
        const char* fault = EffectFault(bytes.data(), bytes.size());
        EXPECT_EQ(fault, nullptr) << name << ": " << fault;
        // And as the vendor's compiler writes its textures.
        const Bytes compiled = testsupport::WithNullTextureRecords(bytes);
        fault = FaultOf(compiled);
        EXPECT_EQ(fault, nullptr) << name << " with records for its textures: " << fault;
        ++effects;
    } while (FindNextFileW(search, &found));
    FindClose(search);
    // A lower bound on the number of files keeps the test from passing when most of the fixtures
    // were not found. More fixtures may be added without touching it.
    EXPECT_GE(effects, 30);
}

// D3DX's creation, counted.
int g_created = 0;
// The call is counted before D3DX runs, so a creation that fails counts as well. A count of 0
// therefore proves that D3DX was not handed the bytes through this creator, and a count of 1 that
// it was asked once.
HRESULT CountingCreate(IDirect3DDevice9* device, const void* bytes, UINT size, ID3DXEffect** effect)
{
    ++g_created;
    return D3DXCreateEffect(device, bytes, size, nullptr, nullptr, 0, nullptr, effect, nullptr);
}

// Creation is routed through CountingCreate for the length of a test, so that the tests can tell a
// refusal by the check from a refusal by D3DX. The helpers build an effect, apply it on the device
// and read back either the colour drawn or the state a pass has set.
class CheckedEffectTest : public testsupport::DeviceTest {
protected:
    // The 16 x 16 target is tied to Drawn: its quad in screen coordinates ends at 15.5 and the
    // pixel it reads is at 8, 8. A different size needs both changed.
    int TargetWidth() const override { return 16; }
    int TargetHeight() const override { return 16; }

    void SetUp() override
    {
        DeviceTest::SetUp();
        CurrentDevice = device();
        g_created = 0;
        // The creator that was in place is kept and put back in TearDown. Without that, tests that
        // run later in the same process would still go through the counter.
        m_replaced = SetEffectCreator(CountingCreate);
    }
    void TearDown() override
    {
        // The creator and the global device pointer are reset before the base class tears down, so
        // that neither outlives what SetUp prepared.
        SetEffectCreator(m_replaced);
        CurrentDevice = nullptr;
        DeviceTest::TearDown();
    }

    // A failed creation is recorded but does not end the test, and the result is then an empty
    // holder. Callers have to look at it before they use the effect.
    SafeRelease<ID3DXEffect> Create(const Bytes& bytes)
    {
        SafeRelease<ID3DXEffect> effect;
        EXPECT_EQ(CreateCheckedEffect(device(), bytes.data(), bytes.size(), effect.Out()), D3D_OK);
        return effect;
    }

    // The colour the effect's first pass of the technique draws over the whole target; through its vertex shader
    // (positions in clip space) when throughShader.
    std::uint32_t Drawn(ID3DXEffect* effect, const char* technique, bool throughShader = false)
    {
        struct Vertex {
            float x, y, z, w, u, v;
        };
        // Positions already in screen space. Direct3D 9 puts pixel centres at whole coordinates,
        // so a target of 16 pixels reaches from -0.5 to 15.5; with 0 to 16 the texture coordinates
        // would be shifted by half a pixel.
        const Vertex quad[] = {{-0.5f, -0.5f, 0.5f, 1, 0, 0},
                               {15.5f, -0.5f, 0.5f, 1, 1, 0},
                               {-0.5f, 15.5f, 0.5f, 1, 0, 1},
                               {15.5f, 15.5f, 0.5f, 1, 1, 1}};
        const Vertex clip[] = {
            {-1, 1, 0.5f, 1, 0, 0}, {1, 1, 0.5f, 1, 1, 0}, {-1, -1, 0.5f, 1, 0, 1}, {1, -1, 0.5f, 1, 1, 1}};
        // The target starts black, so a pass that draws nothing reads as 0 and cannot be taken for
        // the colour of an earlier call.
        device()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0);
        EXPECT_EQ(effect->SetTechnique(technique), D3D_OK);
        UINT passes = 0;
        EXPECT_EQ(device()->BeginScene(), D3D_OK);
        EXPECT_EQ(effect->Begin(&passes, 0), D3D_OK);
        EXPECT_EQ(effect->BeginPass(0), D3D_OK);
        // The vertex format is set after BeginPass, once the pass has its shaders in place.
        // Positions of the XYZRHW kind skip vertex processing, so a pass's vertex shader has no
        // effect on them; to see what it does, the vertices must be of the XYZW kind and lie in
        // clip space.
        device()->SetFVF((throughShader ? D3DFVF_XYZW : D3DFVF_XYZRHW) | D3DFVF_TEX1);
        device()->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, throughShader ? clip : quad, sizeof(Vertex));
        effect->EndPass();
        effect->End();
        device()->EndScene();
        // The pixel lies well inside the quad, away from its edges and near the diagonal the two
        // triangles share. Alpha is masked off, so results compare as 0xRRGGBB.
        return testsupport::ReadBackBuffer(device()).At(8, 8) & 0xFFFFFF;
    }

    // The value of a render state inside the technique's first pass.
    DWORD StateInPass(ID3DXEffect* effect, const char* technique, D3DRENDERSTATETYPE state)
    {
        UINT passes = 0;
        DWORD value = 0;
        effect->SetTechnique(technique);
        effect->Begin(&passes, 0);
        effect->BeginPass(0);
        // The state has to be read between BeginPass and End: begun with flags of 0, the effect
        // saves the device's state and End restores it, so afterwards the old value would be back.
        // A failed call leaves 0 as the result.
        device()->GetRenderState(state, &value);
        effect->EndPass();
        effect->End();
        return value;
    }

    // Effects of the forms our packer never writes, each with what it does when applied; edit, when set, changes
    // the bytes as built.
    struct Form {
        const char* name;
        Effect effect;
        // The check that belongs to the form, run once the effect has been made and its passes
        // applied. Many of these functions hold the fixture's this, so a form must not be used
        // after its test.
        std::function<void(ID3DXEffect*)> holds;
        // Empty unless a form needs bytes that Build does not write by itself. Form H uses it to
        // change one field of a resource record.
        std::function<void(Built&)> edit = nullptr;

        // The effect is built anew for each call and the edit works on that fresh copy, so
        // repeated calls give the same bytes and the description stays untouched.
        fxbuild::Bytes Written() const
        {
            Built built = Build(effect);
            if (edit)
                edit(built);
            return built.bytes;
        }
    };

    // The form passes the check, D3DX makes it once, every pass applies and it does what it says.
    void ExpectMadeAndHolding(const Form& form)
    {
        SCOPED_TRACE(form.name);
        const fxbuild::Bytes bytes = form.Written();
        EXPECT_EQ(FaultOf(bytes), nullptr) << FaultOf(bytes);
        // The count is set back for each form, because one test runs many of them; otherwise the
        // expectation of exactly one creation would hold for the first form and fail for the next.
        g_created = 0;
        SafeRelease<ID3DXEffect> effect = Create(bytes);
        EXPECT_EQ(g_created, 1);
        // Creation has already been reported as failed, or gave success without an effect. Leaving
        // here keeps the null pointer out of the calls below, and the loop in the test goes on to
        // the next form.
        if (!effect) {
            ADD_FAILURE() << "no effect";
            return;
        }
        ApplyAll(effect.Get());
        form.holds(effect.Get());
    }

    std::vector<Form> OtherForms()
    {
        const Bytes red = Assembled("ps_2_0\ndef c0, 1, 0, 0, 1\nmov oC0, c0\n");
        const Bytes green = Assembled("ps_2_0\ndef c0, 0, 1, 0, 1\nmov oC0, c0\n");
        std::vector<Form> forms;
        {
            Effect e;
            Parameter label;
            label.type = ObjectType(String, "Label");
            label.value.objects = {Text("a string parameter")};
            e.parameters = {label};
            e.techniques = {OnePass("Main", {Literal(OpLighting, 0)})};
            forms.push_back({"a string parameter", e, [](ID3DXEffect* effect) {
                                 LPCSTR text = nullptr;
                                 ASSERT_EQ(effect->GetString("Label", &text), D3D_OK);
                                 EXPECT_STREQ(text, "a string parameter");
                             }});
        }
        {
            Effect e;
            Parameter shader;
            shader.type = ObjectType(PixelShader, "Shade");
            // The code lies in the parameter's own value, and the state below refers to the
            // parameter by name. That is the reverse of Code, where the state owns the code
            // through a resource.
            shader.value.objects = {green};
            e.parameters = {shader};
            e.techniques = {OnePass("Main", {Reference(OpPixelShader, ObjectType(PixelShader), "Shade")})};
            forms.push_back({"a shader parameter", e,
                             [this](ID3DXEffect* effect) { EXPECT_EQ(Drawn(effect, "Main"), 0x00FF00u); }});
        }
        {
            // PixelShader = (Shaders[Which]): an array of shaders, the element chosen by an expression.
            Effect e;
            Parameter shaders;
            shaders.type = ObjectType(PixelShader, "Shaders", 2);
            shaders.value.objects = {red, green};
            Parameter which;
            which.type = Numeric(Float, 1, 1, "Which");
            which.value.numbers = {Bits(1)};
            e.parameters = {shaders, which};
            // The array's name with its NUL is 8 bytes. The length is taken before the name is
            // padded to whole dwords, so it counts the NUL but no padding; here both are 8, but
            // with a longer name they would differ.
            Bytes selector = Text("Shaders");
            const std::uint32_t length = static_cast<std::uint32_t>(selector.size());
            selector.resize((selector.size() + 3) / 4 * 4, 0);
            Bytes bytes(4);
            std::memcpy(bytes.data(), &length, 4);
            bytes.insert(bytes.end(), selector.begin(), selector.end());
            const Bytes index = Expression({{"Which", 2, 0, 1, Scalar, Float, 1, 1, 1}}, {0, 0, 0, 0},
                                           Instruction(0x10000001, {{2, 0}, {4, 0}}));
            // The selector's bytes are complete now: 4 bytes of length, the padded name, then the
            // stream of the index expression, which copies Which to its output. Expression data
            // must start on a whole dword, hence the padding above.
            bytes.insert(bytes.end(), index.begin(), index.end());
            State state;
            state.op = OpPixelShader;
            state.type = ObjectType(PixelShader);
            state.value.objects = {{}};
            // Usage 2 marks the resource as an array selector: a name and an index expression, not
            // shader code. With Which at 1 the second shader, green, is drawn, and setting it to 0
            // switches to red, which shows that the index is evaluated on each use.
            state.resources = {{2, bytes}};
            e.techniques = {OnePass("Main", {state})};
            forms.push_back({"an array selector", e, [this](ID3DXEffect* effect) {
                                 EXPECT_EQ(Drawn(effect, "Main"), 0x00FF00u);
                                 ASSERT_EQ(effect->SetFloat("Which", 0), D3D_OK);
                                 EXPECT_EQ(Drawn(effect, "Main"), 0xFF0000u);
                             }});
        }
        {
            // ps_2_x and vs_2_x, with comment blocks of any content: one of no content, one of odd bytes, one tagged as
            // a constant table that is none, before the end token.
            Bytes ps =
                Assembled("ps_2_x\ndef c0, 0, 0.25, 0, 1\ndefi i0, 2, 0, 0, 0\nmov r0, c0\nrep i0\nadd r0, r0, c0\n"
                         "endrep\nmov oC0, r0\n");
            const Bytes vs =
                Assembled("vs_2_x\ndcl_position v0\ndef c0, 1, 1, 1, 1\nsetp_gt p0, v0, c0\nmov oPos, v0\n");
            ps = WithComment(ps, 0x4F4C4548, {1, 2, 3, 4, 5, 6, 7, 8, 9});
            // Each of these first two comments goes in directly after the version token, so this
            // one ends up in front of the one inserted before it. It is a block of a tag and no
            // content.
            ps = WithComment(ps, 0x12345678, {});
            // The last argument counts tokens. The size in dwords minus one puts the block
            // directly in front of the end token, so the walk over the instructions has to deal
            // with a comment after the last of them too.
            ps = WithComment(ps, 0x00000000, {0xFF, 0xFE, 0xFF, 0xFF}, ps.size() / 4 - 1);
            Effect e;
            e.techniques = {OnePass("Main", {Code(OpPixelShader, ps)}),
                            OnePass("Vertex", {Code(OpVertexShader, vs), Code(OpPixelShader, ps)})};
            // The colour starts at a quarter of green and the loop adds another quarter twice,
            // which gives 0.75, or 0xBF of 0xFF. A comment taken for an instruction or a wrong
            // loop count would change it.
            forms.push_back({"2_x shaders with comments", e,
                             [this](ID3DXEffect* effect) { EXPECT_EQ(Drawn(effect, "Main"), 0x00BF00u); }});
        }
        {
            // A shader whose constant table lists a structure, an int and a bool beside the usual floats.
            const Bytes code = Assembled("ps_2_0\ndef c1, 0, 0, 1, 1\nmov oC0, c1\n");
            // The effect has no parameters of these names and the shader reads none of the listed
            // registers, so the form of the table is what is being tested. Colors is an array of
            // three vectors and takes c2 to c4. The version passed is that of the shader above.
            Bytes table = ConstantTable({{"Count", 1, 0, 1, Scalar, Int, 1, 1, 1},
                                         {"Flag", 0, 0, 1, Scalar, Bool, 1, 1, 1},
                                         {"Colors", 2, 2, 3, Vector, Float, 1, 4, 3}},
                                        0xFFFF0200);
            Effect e;
            e.techniques = {OnePass("Main", {Code(OpPixelShader, WithComment(code, kTable, table))})};
            forms.push_back({"a constant table of ints, bools and arrays", e,
                             [this](ID3DXEffect* effect) { EXPECT_EQ(Drawn(effect, "Main"), 0x0000FFu); }});
        }
        return forms;
    }

    // A 1 x 1 texture of the colour, managed.
    SafeRelease<IDirect3DTexture9> Colour(D3DCOLOR colour)
    {
        SafeRelease<IDirect3DTexture9> texture(testsupport::MakeTexture(device(), 1, 1, &colour));
        EXPECT_NE(texture, nullptr);
        return texture;
    }

    // Runs every pass of every technique, as a layer would draw them.
    void ApplyAll(ID3DXEffect* effect)
    {
        D3DXEFFECT_DESC desc = {};
        ASSERT_EQ(effect->GetDesc(&desc), D3D_OK);
        for (UINT t = 0; t < desc.Techniques; ++t) {
            effect->SetTechnique(effect->GetTechnique(t));
            UINT passes = 0;
            // A technique that cannot begin is skipped and not reported, because an effect may
            // hold passes this device refuses, such as the software shaders of form D. What counts
            // is that the calls return.
            if (FAILED(effect->Begin(&passes, 0)))
                continue;
            for (UINT p = 0; p < passes; ++p)
                if (SUCCEEDED(effect->BeginPass(p)))
                    effect->EndPass();
            effect->End();
        }
    }

    // What the first pass of the technique leaves on the device while it is applied.
    void InPass(ID3DXEffect* effect, const char* technique, const std::function<void()>& look)
    {
        // The function runs between BeginPass and EndPass, so getters on the device see what the
        // pass set. When an assertion fails here, the function returns before calling look, and
        // whatever look would have checked is not checked.
        UINT passes = 0;
        ASSERT_EQ(effect->SetTechnique(technique), D3D_OK);
        ASSERT_EQ(effect->Begin(&passes, 0), D3D_OK);
        ASSERT_EQ(effect->BeginPass(0), D3D_OK);
        look();
        effect->EndPass();
        effect->End();
    }

    // Forms that the vendor's compiler writes and our packer does not.
    std::vector<Form> CompilerForms()
    {
        const Bytes textured = Assembled("ps_2_0\ndcl t0\ndcl_2d s0\ntexld r0, t0, s0\nmov oC0, r0\n");
        const Bytes green = Assembled("ps_2_0\ndef c0, 0, 1, 0, 1\nmov oC0, c0\n");
        const Bytes red = Assembled("ps_2_0\ndef c0, 1, 0, 0, 1\nmov oC0, c0\n");
        std::vector<Form> forms;
        {
            // texture Tex; string Label; vertexshader Shaders[2];: records of no bytes, null objects.
            Effect e;
            Parameter tex;
            tex.type = ObjectType(Texture, "Tex");
            // The parameter has no bytes for its object, and this flag makes Build write a record
            // of size 0 for it. The texture of the sample has no record at all; both forms must
            // pass the check.
            tex.value.nullRecords = true;
            Parameter label;
            label.type = ObjectType(String, "Label");
            label.value.nullRecords = true;
            Parameter shaders;
            shaders.type = ObjectType(VertexShader, "Shaders", 2);
            // Two elements without bytes give two object records of size 0, one for each element
            // of the array.
            shaders.value.nullRecords = true;
            Parameter shade;
            shade.type = ObjectType(PixelShader, "Shade");
            shade.value.nullRecords = true;
            Parameter sampler;
            sampler.type = ObjectType(Sampler2D, "TexSampler");
            sampler.value.samplers = {{Reference(OpTexture, ObjectType(Texture), "Tex"), Literal(OpMinFilter, 1)}};
            e.parameters = {tex, label, shaders, shade, sampler};
            e.techniques = {OnePass("Main", {Reference(OpSampler, ObjectType(Sampler2D), "TexSampler"),
                                             Code(OpPixelShader, textured)}),
                            OnePass("Fixed", {Reference(OpPixelShader, ObjectType(PixelShader), "Shade")})};
            forms.push_back(
                {"A: texture, string and shader parameters without a value", e, [this](ID3DXEffect* effect) {
                     LPCSTR text = nullptr;
                     // The result and the text are not checked: a string without a value may come
                     // back as null. The call is here to show that asking for it does no harm.
                     effect->GetString("Label", &text);
                     // The first drawing happens before a texture is set, so the sampler reads a
                     // null texture, and the second after Tex has been set to blue. The change of
                     // colour shows that the sampler follows its parameter.
                     EXPECT_EQ(Drawn(effect, "Main"), 0u) << "no texture draws black";
                     const SafeRelease<IDirect3DTexture9> blue = Colour(0xFF0000FF);
                     ASSERT_EQ(effect->SetTexture("Tex", blue.Get()), D3D_OK);
                     EXPECT_EQ(Drawn(effect, "Main"), 0x0000FFu);
                 }});
        }
        {
            // VertexShader = NULL; PixelShader = NULL; Texture[0] = NULL: the number 0; the fixed pipeline then
            // draws the texture factor.
            Effect e;
            e.techniques = {
                OnePass("Main", {Literal(OpVertexShader, 0), Literal(OpPixelShader, 0), Literal(OpTexture, 0, 0),
                                 Literal(OpTextureFactor, 0xFF00FF00), Literal(OpColorOp, D3DTOP_SELECTARG1),
                                 Literal(OpColorArg1, D3DTA_TFACTOR)})};
            forms.push_back(
                {"B: shaders and a texture set to NULL", e, [this](ID3DXEffect* effect) {
                     // Real shaders and a texture are put on the device before the pass. Were the
                     // device empty from the start, finding null inside the pass would say nothing
                     // about the effect.
                     const Bytes vsCode = Assembled("vs_2_0\ndcl_position v0\nmov oPos, v0\n");
                     const Bytes red = Assembled("ps_2_0\ndef c0, 1, 0, 0, 1\nmov oC0, c0\n");
                     SafeRelease<IDirect3DVertexShader9> vs;
                     SafeRelease<IDirect3DPixelShader9> ps;
                     ASSERT_EQ(device()->CreateVertexShader(reinterpret_cast<const DWORD*>(vsCode.data()), vs.Out()),
                               D3D_OK);
                     ASSERT_EQ(device()->CreatePixelShader(reinterpret_cast<const DWORD*>(red.data()), ps.Out()),
                               D3D_OK);
                     const SafeRelease<IDirect3DTexture9> blue = Colour(0xFF0000FF);
                     device()->SetVertexShader(vs.Get());
                     device()->SetPixelShader(ps.Get());
                     device()->SetTexture(0, blue.Get());
                     InPass(effect, "Main", [this] {
                         IDirect3DVertexShader9* v = nullptr;
                         IDirect3DPixelShader9* p = nullptr;
                         IDirect3DBaseTexture9* t = nullptr;
                         device()->GetVertexShader(&v);
                         device()->GetPixelShader(&p);
                         device()->GetTexture(0, &t);
                         EXPECT_EQ(v, nullptr);
                         EXPECT_EQ(p, nullptr);
                         EXPECT_EQ(t, nullptr);
                         // The getters add a reference to what they return. After a failed
                         // expectation the pointers may be set, and they are released here so that
                         // a failure does not also leave objects alive on the device.
                         for (IUnknown* held :
                              {static_cast<IUnknown*>(v), static_cast<IUnknown*>(p), static_cast<IUnknown*>(t)})
                             if (held)
                                 held->Release();
                     });
                     // Drawing applies the pass again: without shaders or a texture, stage 0
                     // selects its first argument, the texture factor 0xFF00FF00, and the result
                     // is green. Red or blue would come from the objects bound above.
                     EXPECT_EQ(Drawn(effect, "Main"), 0x00FF00u);
                 }});
        }
        {
            // VertexShaderConstant1[1] = 3.0f; PixelShaderConstant1[2] = 0.5f: one value for a whole register.
            Effect e;
            // The index is the register and the type is a single float, so the value covers the
            // first component of the register. The other three are not given.
            e.techniques = {OnePass("Main", {Numbers(OpVsConstant1, 1, Float, 1, 1, {Bits(3)}),
                                             Numbers(OpPsConstant1, 2, Float, 1, 1, {Bits(0.5f)}),
                                             Code(OpPixelShader, Assembled("ps_2_0\nmov oC0, c2\n"))})};
            forms.push_back(
                {"C: shader constants given fewer values than their registers", e, [this](ID3DXEffect* effect) {
                     InPass(effect, "Main", [this] {
                         float c1[4] = {};
                         device()->GetVertexShaderConstantF(1, c1, 1);
                         EXPECT_EQ(c1[0], 3.0f);
                     });
                     // The shader returns c2, so red is 0.5. That is 127.5 of 255 and may round to
                     // 0x7F or 0x80, hence the tolerance of 1. The shift leaves red alone, as
                     // alpha is already masked off.
                     EXPECT_NEAR(static_cast<int>(Drawn(effect, "Main") >> 16), 0x80, 1);
                 }});
        }
        {
            // Software shaders (vs_2_sw, vs_3_sw, ps_2_sw, ps_3_sw, with registers only they have) in a technique
            // beside a hardware one, which draws.
            const Bytes vs3 = Patched(Patched(Assembled("vs_3_0\ndcl_position v0\ndcl_position o0\nadd o0, v0, c255\n"),
                                              0xFFFE0300, 0xFFFE03FF),
                                      0xA0E400FF, 0xA0E4012C);
            // The assembler is given a hardware version and a register that version has; the
            // tokens are patched afterwards. Here the version token becomes the software one and
            // c223, 0xDF in the low bits, becomes c1000, 0x3E8. The patched dwords must match what
            // the source assembles to, or Patched reports a failure.
            const Bytes ps3 =
                Patched(Patched(Assembled("ps_3_0\nmov oC0, c223\n"), 0xFFFF0300, 0xFFFF03FF), 0xA0E400DF, 0xA0E403E8);
            const Bytes vs2 = Patched(Assembled("vs_2_0\ndcl_position v0\nmov oPos, v0\n"), 0xFFFE0200, 0xFFFE02FF);
            // The same patching: c31, 0x1F in the low bits, becomes c40, 0x28, a register that
            // ps_2_0 does not have.
            const Bytes ps2 =
                Patched(Patched(Assembled("ps_2_0\nmov oC0, c31\n"), 0xFFFF0200, 0xFFFF02FF), 0xA0E4001F, 0xA0E40028);
            // The table lists a matrix in c5000 to c5003, far beyond what a hardware vertex shader
            // can address. The parameter Far exists in the effect, so the constant has a value to
            // take.
            const Bytes farConstant =
                WithComment(vs3, kTable, ConstantTable({{"Far", 2, 5000, 4, MatrixRows, Float, 4, 4, 1}}, 0xFFFE03FF));
            Effect e;
            Parameter farParameter;
            farParameter.type = Numeric(Float, 4, 4, "Far");
            farParameter.value.numbers.assign(16, Bits(1));
            e.parameters = {farParameter};
            e.techniques = {OnePass("Software3", {Code(OpVertexShader, farConstant), Code(OpPixelShader, ps3)}),
                            OnePass("Software2", {Code(OpVertexShader, vs2), Code(OpPixelShader, ps2)}),
                            OnePass("Hardware", {Code(OpPixelShader, green)})};
            // Just the hardware technique is drawn. The other two go through ApplyAll, which
            // accepts that a device refuses them.
            forms.push_back({"D: software shaders beside hardware ones", e,
                             [this](ID3DXEffect* effect) { EXPECT_EQ(Drawn(effect, "Hardware"), 0x00FF00u); }});
        }
        {
            // VertexShaderConstant4[4] = {1, ..., 9}: nine values, a 9 x 1 matrix.
            Dwords nine;
            for (int i = 1; i <= 9; ++i)
                nine.push_back(Bits(static_cast<float>(i)));
            Effect e;
            // The operation writes from register c4 on. The first four of the nine values fill
            // that register, so c[0] is 1 and c[3] is 4.
            e.techniques = {OnePass("Main", {Numbers(OpVsConstant4, 4, Float, 9, 1, nine)})};
            forms.push_back({"E: a state value of more than four rows", e, [this](ID3DXEffect* effect) {
                                 InPass(effect, "Main", [this] {
                                     float c[4] = {};
                                     device()->GetVertexShaderConstantF(4, c, 1);
                                     EXPECT_EQ(c[0], 1.0f);
                                     EXPECT_EQ(c[3], 4.0f);
                                 });
                             }});
        }
        {
            // int3x2 Grid and int3 Steps take an int register a component; structures in the bool and int sets.
            const Constant grid{"Grid", 1, 0, 6, MatrixRows, Int, 3, 2, 1};
            // The registers follow one another: the 3 x 2 = 6 integers of Grid take i0 to i5, the
            // three of Steps i6 to i8, and the two of Counts below i9 and i10. An overlap or a gap
            // would change what this form tests.
            const Constant steps{"Steps", 1, 6, 3, Vector, Int, 1, 3, 1};
            // A structure is of the type Void, with one row and as many columns as its members
            // have components, here two. Its members carry names and types; their register fields
            // stay 0.
            Constant flags{"Flags", 0, 0, 2, Struct, Void, 1, 2, 1};
            flags.members = {{"On", 0, 0, 1, Scalar, Bool, 1, 1, 1}, {"Off", 0, 0, 1, Scalar, Bool, 1, 1, 1}};
            Constant counts{"Counts", 1, 9, 2, Struct, Void, 1, 2, 1};
            counts.members = {{"First", 0, 0, 1, Scalar, Int, 1, 1, 1}, {"Last", 0, 0, 1, Scalar, Int, 1, 1, 1}};
            // The shader defines i0 itself and runs its loop once, which copies green. A loop of
            // no turns would leave r0 without a value.
            const Bytes code = Assembled("ps_2_x\ndefi i0, 1, 0, 0, 0\ndef c0, 0, 1, 0, 1\nrep i0\nmov r0, c0\n"
                                        "endrep\nmov oC0, r0\n");
            Effect e;
            e.techniques = {OnePass(
                "Main", {Code(OpPixelShader,
                              WithComment(code, kTable, ConstantTable({grid, steps, flags, counts}, 0xFFFF0201)))})};
            forms.push_back({"F: ints a register a component, structures of bools and ints", e,
                             [this](ID3DXEffect* effect) { EXPECT_EQ(Drawn(effect, "Main"), 0x00FF00u); }});
        }
        {
            // AlphaRef = Levels[Which]: a preshader operand addressed relative into the literals.
            Parameter which;
            which.type = Numeric(Float, 1, 1, "Which");
            which.value.numbers = {Bits(2)};
            // By hand, because Instruction writes direct operands. After the count, the opcode and
            // one input comes the input operand: 1 for relative, 2 and 0 for the index taken from
            // the first input, 1 and 0 for the literals as the base. The last three dwords are the
            // plain output. The index counts rows of four, so a Which of 2 reads literal 8, which
            // is 30.
            const Dwords code = {1, 0x10000001, 1, 1, 2, 0, 1, 0, 0, 4, 0};
            State alphaRef = Literal(OpAlphaRef, 0);
            alphaRef.resources = {{0, Expression({{"Which", 2, 0, 1, Scalar, Float, 1, 1, 1}},
                                                 {10, 0, 0, 0, 20, 0, 0, 0, 30, 0, 0, 0, 40, 0, 0, 0}, code)}};
            Effect e;
            e.parameters = {which};
            e.techniques = {OnePass("Main", {alphaRef})};
            forms.push_back({"G: an expression reading a literal by index", e, [this](ID3DXEffect* effect) {
                                 EXPECT_EQ(StateInPass(effect, "Main", D3DRS_ALPHAREF), 30u);
                                 ASSERT_EQ(effect->SetFloat("Which", 1), D3D_OK);
                                 EXPECT_EQ(StateInPass(effect, "Main", D3DRS_ALPHAREF), 20u);
                             }});
        }
        {
            // A branch on a uniform bool4, folded into the preshader, which sets the shader's b0; and the same on
            // b15, the last bool register of ps_2_x (a bool output's offset counts four a register: 60).
            Parameter flags;
            flags.type = Numeric(Bool, 1, 4, "Flags");
            flags.value.numbers = {1, 1, 1, 1};
            Effect e;
            e.parameters = {flags};
            e.techniques = {OnePass("Main", {Code(OpPixelShader, BranchOnFlags(0, 5, 0))}),
                            OnePass("Last", {Code(OpPixelShader, BranchOnFlags(15, 5, 60))})};
            forms.push_back({"I: a preshader setting the shader's bools", e, [this](ID3DXEffect* effect) {
                                 // One false component is enough to turn the product to 0. The
                                 // technique Last repeats the pair of drawings on b15, so both
                                 // ends of the register range are covered.
                                 const BOOL all[4] = {TRUE, TRUE, TRUE, TRUE};
                                 const BOOL notAll[4] = {TRUE, FALSE, TRUE, TRUE};
                                 for (const char* technique : {"Main", "Last"}) {
                                     SCOPED_TRACE(technique);
                                     ASSERT_EQ(effect->SetBoolArray("Flags", all, 4), D3D_OK);
                                     EXPECT_EQ(Drawn(effect, technique), 0xFF0000u);
                                     ASSERT_EQ(effect->SetBoolArray("Flags", notAll, 4), D3D_OK);
                                     EXPECT_EQ(Drawn(effect, technique), 0x0000FFu);
                                 }
                             }});
        }
        {
            // A loop count computed from a uniform int in the preshader, which sets the shader's i0.x; and the same
            // on i15, the last int register (offset 60: four components a register).
            Parameter count;
            count.type = Numeric(Int, 1, 1, "Count");
            count.value.numbers = {0};
            Effect e;
            e.parameters = {count};
            e.techniques = {OnePass("Main", {Code(OpPixelShader, RepeatByCount(0, 6, 0))}),
                            OnePass("Last", {Code(OpPixelShader, RepeatByCount(15, 6, 60))})};
            forms.push_back({"J: a preshader setting the shader's ints", e, [this](ID3DXEffect* effect) {
                                 for (const char* technique : {"Main", "Last"}) {
                                     SCOPED_TRACE(technique);
                                     ASSERT_EQ(effect->SetInt("Count", 0), D3D_OK);
                                     // A Count of 0 still gives one repetition, since the
                                     // preshader adds 1. A quarter of 255 is 63.75, so 0x3F and
                                     // 0x40 are both accepted. Red is 0 here, so the shift leaves
                                     // green alone.
                                     EXPECT_NEAR(static_cast<int>(Drawn(effect, technique) >> 8), 0x40, 1);
                                     ASSERT_EQ(effect->SetInt("Count", 3), D3D_OK);
                                     EXPECT_EQ(Drawn(effect, technique), 0x00FF00u);
                                 }
                             }});
        }
        {
            // The sampler's texture reference names element 0 of a sampler that is no array.
            Effect e;
            Parameter tex;
            tex.type = ObjectType(Texture, "Tex");
            Parameter sampler;
            sampler.type = ObjectType(Sampler2D, "TexSampler");
            sampler.value.samplers = {{Reference(OpTexture, ObjectType(Texture), "Tex")}};
            e.parameters = {tex, sampler};
            e.techniques = {OnePass(
                "Main", {Reference(OpSampler, ObjectType(Sampler2D), "TexSampler"), Code(OpPixelShader, textured)})};
            forms.push_back({"H: element 0 of a sampler that is no array", e,
                             [this](ID3DXEffect* effect) {
                                 const SafeRelease<IDirect3DTexture9> blue = Colour(0xFF0000FF);
                                 ASSERT_EQ(effect->SetTexture("Tex", blue.Get()), D3D_OK);
                                 EXPECT_EQ(Drawn(effect, "Main"), 0x0000FFu);
                             },
                             [](Built& b) {
                                 // A resource without an element is written with 0xFFFFFFFF.
                                 // Checking that first makes sure the next line really changes the
                                 // record and the form differs from form A.
                                 EXPECT_EQ(b.Get("r0.element"), 0xFFFFFFFFu);
                                 b.Set("r0.element", 0);
                             }});
        }
        {
            // technique { pass { ... } }: the compiler names an unnamed technique and pass with the empty name, its
            // NUL alone; and a parameter, an annotation and a structure member named so.
            Parameter unnamed;
            // The name constant matters: a name given as an empty string would be written as a
            // record of no bytes, and the check refuses a parameter without a name. With the
            // constant the record holds one NUL.
            unnamed.type = Numeric(Float, 1, 4, kEmptyName);
            unnamed.value.numbers = {Bits(1), 0, 0, Bits(1)};
            Annotation note;
            note.type = Numeric(Int, 1, 1, kEmptyName);
            note.value.numbers = {7};
            unnamed.annotations = {note};
            Parameter look;
            look.type = StructType("Look", {Numeric(Float, 1, 1, kEmptyName), Numeric(Float, 1, 4, "Tint")});
            // The first number belongs to the unnamed member and the other four are Tint, namely
            // 0, 0, 1 and 1. Reading Look.Tint below with a fourth component of 1 is a check that
            // the unnamed member was counted.
            look.value.numbers = {Bits(2), 0, 0, Bits(1), Bits(1)};
            Effect e;
            e.parameters = {unnamed, look};
            Technique technique = OnePass(kEmptyName, {Code(OpPixelShader, green)});
            // OnePass has named the pass P0, so the name is replaced after the technique is made.
            technique.passes[0].name = kEmptyName;
            technique.annotations = {note};
            e.techniques = {OnePass("Red", {Code(OpPixelShader, red)}), technique};
            forms.push_back({"K: a technique, pass, parameter, annotation and member named with the empty name", e,
                             [this](ID3DXEffect* effect) {
                                 // An empty name must find the second technique and not be taken
                                 // for a missing argument. The comparison with the handle at index
                                 // 1 rules out that the first technique, Red, was returned.
                                 const D3DXHANDLE found = effect->GetTechniqueByName("");
                                 ASSERT_NE(found, nullptr);
                                 EXPECT_EQ(found, effect->GetTechnique(1));
                                 EXPECT_NE(effect->GetPassByName(found, ""), nullptr);
                                 EXPECT_EQ(Drawn(effect, ""), 0x00FF00u);
                                 EXPECT_EQ(Drawn(effect, "Red"), 0xFF0000u);
                                 float tint[4] = {};
                                 EXPECT_EQ(effect->GetFloatArray("Look.Tint", tint, 4), D3D_OK);
                                 EXPECT_EQ(tint[3], 1.0f);
                             }});
        }
        {
            // An older compiler's shaders with a PRES comment of its tag alone, which holds no preshader: the
            // vertex shader gives the colour, the pixel shader passes it on.
            const Bytes vs = WithComment(
                Assembled("vs_2_0\ndcl_position v0\ndef c0, 0, 1, 0, 1\nmov oPos, v0\nmov oD0, c0\n"), kPreshader, {});
            const Bytes ps = WithComment(Assembled("ps_2_0\ndcl v0\nmov oC0, v0\n"), kPreshader, {});
            // The upper half of a comment token is its length in dwords, here 1 for the tag, and
            // 0xFFFE marks it as a comment. The expectation makes sure that WithComment wrote no
            // content, or the form would not test a bare tag.
            EXPECT_EQ(DwordAt(ps, 4), 0x0001FFFEu) << "a comment of one dword";
            Effect e;
            e.techniques = {OnePass("Main", {Code(OpVertexShader, vs), Code(OpPixelShader, ps)})};
            // Drawn is asked to go through the vertex shader, since the colour comes from its oD0
            // output. With vertices in screen space that shader would not run and the pixel shader
            // would have no colour to pass on.
            forms.push_back({"L: vertex and pixel shaders with a PRES comment of its tag alone", e,
                             [this](ID3DXEffect* effect) { EXPECT_EQ(Drawn(effect, "Main", true), 0x00FF00u); }});
        }
        return forms;
    }

    EffectCreator m_replaced = nullptr;
};

// The sample, our packer's kind of effect with an expression and a preshader beside it, passes; D3DX makes it once.
TEST_F(CheckedEffectTest, TheSamplePassesAndIsMadeAndApplied)
{
    const Sample sample = MakeSample();
    const Built built = Build(sample.effect);
    ASSERT_EQ(FaultOf(built.bytes), nullptr) << FaultOf(built.bytes);
    SafeRelease<ID3DXEffect> effect = Create(built.bytes);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(g_created, 1);

    // The expression, the preshader and the member follow their parameters.
    EXPECT_EQ(StateInPass(effect.Get(), "Lit", D3DRS_ALPHAREF), 127u);
    // Tint is (1, 0.5, 0.25) and the preshader multiplies it by (1, 0.5, 0.25), which gives 1,
    // 0.25 and 0.0625, or FF, 40 and 10. Just above, 0.5 times 255 is 127.5 and the state takes
    // the whole part, 127.
    EXPECT_EQ(Drawn(effect.Get(), "Lit"), 0xFF4010u);
    const float tint[4] = {0.5f, 1, 1, 1};
    ASSERT_EQ(effect->SetFloat("Amount", 0.25f), D3D_OK);
    ASSERT_EQ(effect->SetFloatArray("Tint", tint, 4), D3D_OK);
    EXPECT_EQ(StateInPass(effect.Get(), "Lit", D3DRS_ALPHAREF), 63u);
    // With the new Tint the products are 0.5, 0.5 and 0.25, or 80, 80 and 40. The alpha reference
    // became 0.25 times 255, 63.75, cut to 63. Both show that the results are computed again after
    // a parameter changes.
    EXPECT_EQ(Drawn(effect.Get(), "Lit"), 0x808040u);
    const float color[4] = {0, 1, 0, 1};
    ASSERT_EQ(effect->SetFloatArray("Look.Color", color, 4), D3D_OK);
    UINT passes = 0;
    effect->SetTechnique("Lit");
    effect->Begin(&passes, 0);
    effect->BeginPass(0);
    D3DMATERIAL9 material = {};
    // The material is read inside the pass, before End puts the device's earlier material back.
    // The old Color had 0.25 in red and 0.5 in green, so 0 and 1 can come only from the value just
    // set.
    device()->GetMaterial(&material);
    effect->EndPass();
    effect->End();
    EXPECT_EQ(material.Diffuse.g, 1.0f);
    EXPECT_EQ(material.Diffuse.r, 0.0f);
}

// Forms our packer never writes pass the check, and D3DX makes effects of them that do what they say.
TEST_F(CheckedEffectTest, OtherFormsOfEffectsPass)
{
    // A failed assertion inside the helper leaves the helper and not this loop, so the remaining
    // forms are still tried and each failure is reported under its form's name.
    for (const Form& form : OtherForms())
        ExpectMadeAndHolding(form);
}

// What the compiler writes and our packer does not passes the check; D3DX makes each effect and applies it.
TEST_F(CheckedEffectTest, FormsTheCompilerWritesPassAndAreMadeAndApplied)
{
    for (const Form& form : CompilerForms())
        ExpectMadeAndHolding(form);
}

// A preshader may write the shader's bools and ints within the version's registers only (ps_2_x: b0-b15, i0-i15,
// four components a register), and read neither; a state's expression writes its one value. D3DX faults in Begin on
// an offset of 0xFFFFFFFC.
TEST_F(CheckedEffectTest, PreshadersWritingPastTheShadersBoolsOrIntsAreRefused)
{
    // The expression multiplies Amount by 1 and differs from an accepted one in the output's table
    // alone. Table 4 would be the state's value; the cases pass 5 and 6, the shader's bools and
    // ints.
    const auto state = [](std::uint32_t table) {
        State alphaRef = Literal(OpAlphaRef, 0);
        alphaRef.resources = {
            {0, Expression({kAmount}, {1, 0, 0, 0}, Instruction(0x20500001, {{2, 0}, {1, 0}, {table, 0}}))}};
        return alphaRef;
    };
    // Here the bools are the source of the instruction and its output is an ordinary constant, so
    // a refusal points to the input.
    const Bytes readsBools =
        Preshaded("ps_2_x\nmov oC0, c0\n", {kAmount}, {}, Instruction(0x10000001, {{5, 0}, {4, 0}}));
    const Bytes readsInts =
        Preshaded("ps_2_x\nmov oC0, c0\n", {kAmount}, {}, Instruction(0x10000001, {{6, 0}, {4, 0}}));
    const struct {
        const char* what;
        State state;
    } kCases[] = {
        {"a bool past b15", Code(OpPixelShader, BranchOnFlags(0, 5, 64))},
        {"a bool at 0xFFFFFFFC", Code(OpPixelShader, BranchOnFlags(0, 5, 0xFFFFFFFC))},
        {"an int past i15", Code(OpPixelShader, RepeatByCount(0, 6, 64))},
        {"an int at 0xFFFFFFFC", Code(OpPixelShader, RepeatByCount(0, 6, 0xFFFFFFFC))},
        {"an input from the bools", Code(OpPixelShader, readsBools)},
        {"an input from the ints", Code(OpPixelShader, readsInts)},
        {"a state's expression writing a bool", state(5)},
        {"a state's expression writing an int", state(6)},
    };
    // Amount, Flags and Count are declared in each case's effect, whichever the case uses. The
    // inputs thus find their parameters, and a refusal cannot come from a missing one.
    Parameter amount;
    amount.type = Numeric(Float, 1, 1, "Amount");
    amount.value.numbers = {Bits(0.5f)};
    Parameter flags;
    flags.type = Numeric(Bool, 1, 4, "Flags");
    flags.value.numbers = {1, 1, 1, 1};
    Parameter count;
    count.type = Numeric(Int, 1, 1, "Count");
    count.value.numbers = {0};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        Effect e;
        e.parameters = {amount, flags, count};
        e.techniques = {OnePass("Main", {c.state})};
        const Bytes bytes = Build(e).bytes;
        EXPECT_NE(FaultOf(bytes), nullptr) << "accepted";
        SafeRelease<ID3DXEffect> effect;
        g_created = 0;
        // The bytes go to creation as well as to the check. The error code and a count of 0
        // together show that the refusal came before D3DX was called.
        EXPECT_EQ(CreateCheckedEffect(device(), bytes.data(), bytes.size(), effect.Out()), D3DXERR_INVALIDDATA);
        EXPECT_EQ(g_created, 0);
    }
}

// One field of the sample damaged; every case is refused by the check, and the store asks D3DX for none of them.
struct Damage {
    // The name appears in the trace of a failing case. The function changes a copy of the built
    // sample and gets the sample too, for offsets that depend on the length of its code or its
    // expression.
    const char* what;
    std::function<void(Built&, const Sample&)> apply;
};

// The offset of a resource's bytes.
std::size_t Bytes0(const Built& b, int resource)
{
    return b.Offset("r" + std::to_string(resource) + ".bytes");
}

void SetWord(Built& b, std::size_t at, std::uint16_t value)
{
    // Several fields of the constant table are 16 bits wide. Writing a dword there would also
    // change the neighbouring field and leave it unclear which of the two was refused.
    std::memcpy(&b.bytes.at(at), &value, 2);
}

// Offsets inside the sample's pixel shader (r3): its constant table and its instructions
// (dcl t0, dcl_2d s0, texld r0, t0, s0, mul r0, r0, c0, mov oC0, r0, end).
std::size_t SampleTable(const Built& b)
{
    // The table starts after the version token, the comment token and the tag, 4 bytes each. Its
    // header is 28 bytes long and its constants follow at 20 bytes each, which is where the 28 and
    // the 20 in the damages come from.
    return Bytes0(b, 3) + 12;
}
std::size_t SampleCode(const Built& b, const Sample& s)
{
    // The damages count tokens from here. The two declarations take 3 each, texld 4, mul 4 and mov
    // 3, so mul starts at 3 + 3 + 4 = 10, its constant operand is token 13 and the end token is
    // 17. A change to the shader's source changes these sums.
    return Bytes0(b, 3) + s.pixel.code;
}

const std::vector<Damage>& Damages()
{
    // Static, so that the lambdas below can use the two short names without capturing anything.
    static const auto table = SampleTable;
    static const auto code = SampleCode;
    static const std::vector<Damage> kDamages = {
        // The container.
        {"not an effect's tag", [](Built& b, const Sample&) { SetDwordAt(b.bytes, 0, 0xFEFF0900); }},
        {"a data size past the end", [](Built& b, const Sample&) { b.Set("data size", b.bytes.size()); }},
        {"a data size of the whole buffer", [](Built& b, const Sample&) { b.Set("data size", b.bytes.size() - 8); }},
        {"a data size of 0", [](Built& b, const Sample&) { b.Set("data size", 0); }},
        {"a parameter count past the end", [](Built& b, const Sample&) { b.Set("parameters", 1000); }},
        {"a technique count past the end", [](Built& b, const Sample&) { b.Set("techniques", 0x7FFFFFFF); }},
        {"an object count past the bytes", [](Built& b, const Sample&) { b.Set("objects", 0x10000000); }},
        {"an object count below the ids", [](Built& b, const Sample&) { b.Set("objects", 1); }},
        {"a string count past the end", [](Built& b, const Sample&) { b.Set("strings", 1000); }},
        {"a resource count past the end", [](Built& b, const Sample&) { b.Set("resources", 0xFFFFFFFF); }},
        {"a type offset past the data", [](Built& b, const Sample&) { b.Set("p0.type", b.Get("data size")); }},
        {"a value offset past the data", [](Built& b, const Sample&) { b.Set("p1.value", 0xFFFFFFF0); }},
        {"a name longer than the data", [](Built& b, const Sample&) { b.Set("p0.t.name.length", 0x10000); }},
        {"a name without its end", [](Built& b, const Sample&) { b.Set("p0.t.name.length", 4); }},
        {"a parameter without a name", [](Built& b, const Sample&) { b.Set("p1.t.name", 0); }},
        {"an annotation without a name", [](Built& b, const Sample&) { b.Set("p0.a0.t.name", 0); }},
        {"a technique without a name", [](Built& b, const Sample&) { b.Set("t0.name", 0); }},
        {"an unknown parameter type", [](Built& b, const Sample&) { b.Set("p1.t.type", 99); }},
        {"an unknown parameter class", [](Built& b, const Sample&) { b.Set("p1.t.class", 6); }},
        {"a numeric type of no rows", [](Built& b, const Sample&) { b.Set("p4.t.rows", 0); }},
        {"a numeric type of five columns", [](Built& b, const Sample&) { b.Set("p0.t.columns", 5); }},
        {"a state's value wider than the data", [](Built& b, const Sample&) { b.Set("t0.p0.s1.t.rows", 0x40000000); }},
        {"an element count past the data", [](Built& b, const Sample&) { b.Set("p1.t.elements", 0x40000000); }},
        {"a structure of no members", [](Built& b, const Sample&) { b.Set("p5.t.members", 0); }},
        {"a structure's members past the data", [](Built& b, const Sample&) { b.Set("p5.t.members", 100000); }},
        {"a member without a name", [](Built& b, const Sample&) { b.Set("p5.t.m1.name", 0); }},
        {"a reference to a member that does not exist",
         [](Built& b, const Sample&) { b.bytes.at(Bytes0(b, 6) + 6) = 'x'; }},
        {"a reference with a broken element", [](Built& b, const Sample&) { b.bytes.at(Bytes0(b, 6) + 4) = '['; }},
        {"an annotation count past the end", [](Built& b, const Sample&) { b.Set("p0.annotations", 1000); }},
        {"a pass count past the end", [](Built& b, const Sample&) { b.Set("t0.passes", 1000); }},
        {"a state count past the end", [](Built& b, const Sample&) { b.Set("t0.p0.states", 0x0FFFFFFF); }},
        {"an unknown state", [](Built& b, const Sample&) { b.Set("t0.p0.s0.op", 0xB3); }},
        {"a texture stage out of range", [](Built& b, const Sample&) { b.Set("t0.p0.s2.index", 8); }},
        {"a render state with an index", [](Built& b, const Sample&) { b.Set("t0.p0.s1.index", 3); }},
        {"a sampler out of range", [](Built& b, const Sample&) { b.Set("t0.p0.s3.index", 16); }},
        {"a world matrix out of range",
         [](Built& b, const Sample&) {
             // A state that holds one integer is turned into another operation by changing its op,
             // and then given the index to test. Build knows nothing of it, so the rest of the
             // effect keeps its layout.
             b.Set("t0.p0.s1.op", OpWorld);
             b.Set("t0.p0.s1.index", 256);
         }},
        {"a light out of range",
         [](Built& b, const Sample&) {
             b.Set("t0.p0.s1.op", OpLightEnable);
             b.Set("t0.p0.s1.index", 0x10000);
         }},
        {"shader constants past the last register",
         [](Built& b, const Sample&) {
             // 8192 is the first index refused: the test of unusual values gives the same state
             // the index 8191, and the check accepts it.
             b.Set("t0.p0.s2.op", OpPsConstantF);
             b.Set("t0.p0.s2.index", 8192);
         }},
        {"a state of the wrong type", [](Built& b, const Sample&) { b.Set("t0.p0.s3.t.type", Float); }},
        {"a shader state of a texture", [](Built& b, const Sample&) { b.Set("t0.p0.s4.t.type", Texture); }},
        {"a cull mode out of range", [](Built& b, const Sample&) { b.Set("t0.p0.s1.v", 0x100); }},
        {"a texture operation out of range", [](Built& b, const Sample&) { b.Set("t0.p0.s2.v", 0x65520000); }},
        {"a sampler's state count past the data", [](Built& b, const Sample&) { b.Set("p3.v", 1000); }},
        {"a sampler in a sampler", [](Built& b, const Sample&) { b.Set("p3.v.s1.op", OpSampler); }},
        {"an address mode out of range", [](Built& b, const Sample&) { b.Set("p3.v.s2.v", 0); }},
        {"an object id past the count", [](Built& b, const Sample&) { b.Set("p2.v", 1000); }},
        {"bytes for a texture", [](Built& b, const Sample&) { b.Set("o0.id", b.Get("p2.v")); }},
        {"bytes for an object no value names", [](Built& b, const Sample&) { b.Set("o0.id", 0); }},
        {"an object id for a texture and a string",
         [](Built& b, const Sample&) { b.Set("p2.v", b.Get("p0.a0.v")); }},
        {"a string past the end", [](Built& b, const Sample&) { b.Set("o0.size", 0x100000); }},
        {"a string of no bytes", [](Built& b, const Sample&) { b.Set("o0.size", 0); }},
        {"a resource for a state out of range", [](Built& b, const Sample&) { b.Set("r1.state", 100); }},
        {"a resource for a technique out of range", [](Built& b, const Sample&) { b.Set("r1.technique", 5); }},
        {"a resource for a pass out of range", [](Built& b, const Sample&) { b.Set("r1.index", 1); }},
        {"a resource for an element of no array", [](Built& b, const Sample&) { b.Set("r0.element", 1); }},
        {"a pass's resource for an element", [](Built& b, const Sample&) { b.Set("r1.element", 0); }},
        {"a resource for a parameter that is no sampler", [](Built& b, const Sample&) { b.Set("r0.index", 1); }},
        {"an unknown resource usage", [](Built& b, const Sample&) { b.Set("r2.usage", 7); }},
        {"a resource past the end", [](Built& b, const Sample&) { b.Set("r2.size", b.bytes.size()); }},
        {"shader code of no bytes", [](Built& b, const Sample&) { b.Set("r3.size", 0); }},
        {"a reference to a parameter that does not exist",
         [](Built& b, const Sample&) { b.bytes.at(Bytes0(b, 1) + 3) = 'X'; }},
        {"a reference to a parameter of the wrong type",
         [](Built& b, const Sample&) {
             // "PictureSampler" cut to "Picture", the texture.
             b.bytes.at(Bytes0(b, 1) + 7) = 0;
         }},
        {"a reference without its end", [](Built& b, const Sample&) { b.Set("r1.size", 3); }},
        // A shader.
        {"a vertex shader in the pixel shader's place",
         [](Built& b, const Sample&) { SetDwordAt(b.bytes, Bytes0(b, 3), 0xFFFE0200); }},
        {"a shader version D3DX does not take",
         [](Built& b, const Sample&) { SetDwordAt(b.bytes, Bytes0(b, 3), 0xFFFF0400); }},
        {"ps_1_0", [](Built& b, const Sample&) { SetDwordAt(b.bytes, Bytes0(b, 3), 0xFFFF0100); }},
        {"a comment longer than the shader",
         [](Built& b, const Sample&) { SetDwordAt(b.bytes, Bytes0(b, 3) + 4, 0x7FFEFFFE); }},
        {"an instruction longer than the shader",
         [](Built& b, const Sample& s) {
             // mov oC0, r0: the last instruction, made to claim 15 operands.
             SetDwordAt(b.bytes, code(b, s) + 4 * (3 + 3 + 4 + 4), 0x0F000001);
         }},
        {"an instruction length that does not match",
         [](Built& b, const Sample& s) { SetDwordAt(b.bytes, code(b, s) + 4 * (3 + 3 + 4), 0x02000005); }},
        {"the end token missing",
         [](Built& b, const Sample& s) { SetDwordAt(b.bytes, code(b, s) + 4 * (3 + 3 + 4 + 4 + 3), 0); }},
        {"an unknown opcode",
         [](Built& b, const Sample& s) { SetDwordAt(b.bytes, code(b, s) + 4 * (3 + 3 + 4), 0x03000063); }},
        {"an opcode of another version",
         [](Built& b, const Sample& s) { SetDwordAt(b.bytes, code(b, s) + 4 * (3 + 3 + 4), 0x03000040); }},
        {"a temporary register past the version's",
         [](Built& b, const Sample& s) { SetDwordAt(b.bytes, code(b, s) + 4 * (3 + 3 + 4 + 1), 0x800F000C); }},
        {"a constant register past the version's",
         [](Built& b, const Sample& s) { SetDwordAt(b.bytes, code(b, s) + 4 * (3 + 3 + 4 + 3), 0xA0E40020); }},
        {"a sampler register past the version's",
         [](Built& b, const Sample& s) { SetDwordAt(b.bytes, code(b, s) + 4 * (3 + 3 + 3), 0xA0E40810); }},
        {"an unknown register type",
         [](Built& b, const Sample& s) { SetDwordAt(b.bytes, code(b, s) + 4 * (3 + 3 + 4 + 3), 0xF0E41800); }},
        {"a relative operand without its address register",
         [](Built& b, const Sample& s) { SetDwordAt(b.bytes, code(b, s) + 4 * (3 + 3 + 4 + 3), 0xA0E42000); }},
        {"an unknown source modifier",
         [](Built& b, const Sample& s) { SetDwordAt(b.bytes, code(b, s) + 4 * (3 + 3 + 4 + 3), 0xAEE40000); }},
        {"an unknown sampler type",
         [](Built& b, const Sample& s) { SetDwordAt(b.bytes, code(b, s) + 4 * (3 + 1), 0xA8000000); }},
        {"an operand where an instruction belongs",
         [](Built& b, const Sample& s) { SetDwordAt(b.bytes, code(b, s) + 4 * (3 + 3), 0x800F0000); }},
        // The pixel shader's constant table.
        {"a constant table of an unknown size", [](Built& b, const Sample&) { SetDwordAt(b.bytes, table(b), 0); }},
        {"a constant count past the table",
         [](Built& b, const Sample&) { SetDwordAt(b.bytes, table(b) + 12, 0x01000000); }},
        {"constants past the table", [](Built& b, const Sample&) { SetDwordAt(b.bytes, table(b) + 16, 0xFFF0); }},
        {"a constant name past the table",
         [](Built& b, const Sample&) { SetDwordAt(b.bytes, table(b) + 28, 0x10000); }},
        {"a constant past the version's registers",
         [](Built& b, const Sample&) { SetWord(b, table(b) + 28 + 6, 32); }},
        {"a constant of an unknown register set", [](Built& b, const Sample&) { SetWord(b, table(b) + 28 + 4, 4); }},
        {"a sampler among the floats", [](Built& b, const Sample&) { SetWord(b, table(b) + 28 + 20 + 4, 2); }},
        {"a constant type past the table",
         [](Built& b, const Sample&) { SetDwordAt(b.bytes, table(b) + 28 + 12, 0xFFFFFFFF); }},
        {"a constant of an unknown class", [](Built& b, const Sample&) { SetWord(b, table(b) + 68, 9); }},
        {"a creator name past the table", [](Built& b, const Sample&) { SetDwordAt(b.bytes, table(b) + 4, 0x800); }},
        // The expression (r4) and the preshader.
        {"an expression of an unknown version",
         [](Built& b, const Sample&) { SetDwordAt(b.bytes, Bytes0(b, 4), 0x46520200); }},
        {"an expression without its end", [](Built& b, const Sample& s) {
             // The stream's last dword is its end token. Counted back from that token, in dwords,
             // come the output's offset at 1 and table at 2, the literal's offset at 4, the
             // input's offset at 7 and table at 8, the opcode at 11 and the instruction count at
             // 12. The damages below use these distances.
             SetDwordAt(b.bytes, Bytes0(b, 4) + s.expression.size() - 4, 0); }},
        {"an unknown expression instruction",
         [](Built& b, const Sample& s) {
             // The code block is the last before the end token: its count, then the instruction's opcode.
             SetDwordAt(b.bytes, Bytes0(b, 4) + s.expression.size() - 4 - 4 * 11, 0x00000000);
         }},
        {"an expression instruction of no width",
         [](Built& b, const Sample& s) {
             // The low bits of the opcode hold the width. The operation stays the multiplication
             // the sample uses, and its width becomes 0.
             SetDwordAt(b.bytes, Bytes0(b, 4) + s.expression.size() - 4 - 4 * 11, 0x20500000);
         }},
        {"an expression input past its inputs",
         [](Built& b, const Sample& s) { SetDwordAt(b.bytes, Bytes0(b, 4) + s.expression.size() - 4 - 4 * 7, 4); }},
        {"an expression literal past its literals",
         [](Built& b, const Sample& s) { SetDwordAt(b.bytes, Bytes0(b, 4) + s.expression.size() - 4 - 4 * 4, 4); }},
        {"an expression output past the state's value",
         [](Built& b, const Sample& s) { SetDwordAt(b.bytes, Bytes0(b, 4) + s.expression.size() - 4 - 4, 1); }},
        {"an expression temporary far past the others",
         [](Built& b, const Sample& s) {
             // Two fields have to change together: the output moves to the temporaries, table 7,
             // and gets a huge offset there. With the table left at 4 this would be one more
             // output past the state's value.
             SetDwordAt(b.bytes, Bytes0(b, 4) + s.expression.size() - 4 - 4 * 2, 7);
             SetDwordAt(b.bytes, Bytes0(b, 4) + s.expression.size() - 4 - 4, 0x3FFFFFFF);
         }},
        {"an expression operand in an unknown table",
         [](Built& b, const Sample& s) { SetDwordAt(b.bytes, Bytes0(b, 4) + s.expression.size() - 4 - 4 * 8, 3); }},
        {"an expression instruction count past its code",
         [](Built& b, const Sample& s) {
             // The stream holds one instruction. A count of 1000 would lead a reader that trusts
             // it far past the end token.
             SetDwordAt(b.bytes, Bytes0(b, 4) + s.expression.size() - 4 - 4 * 12, 1000);
         }},
        {"a preshader without an expression version",
         [](Built& b, const Sample&) {
             // The preshader's comment comes right after the version: its token, its tag, then the stream.
             SetDwordAt(b.bytes, Bytes0(b, 5) + 12, 0);
         }},
        {"a preshader writing past the shader's constants",
         [](Built& b, const Sample&) {
             // The preshader's comment comes right after the version; its stream ends with its code's output
             // operand, then the end token.
             const std::size_t comment = Bytes0(b, 5) + 4;
             // Bits 16 to 30 of the comment token give the length in dwords of what follows it, so
             // this is the offset just behind the comment. Reading the length from the bytes keeps
             // the damage right when the preshader changes size.
             const std::size_t end = comment + 4 + 4 * ((DwordAt(b.bytes, comment) >> 16) & 0x7FFF);
             // The last dword of the comment is the stream's end token and the one before it the
             // output's offset. Offsets count components, so 4 x 32 = 128 is the first one after
             // c31, the last constant register of ps_2_0.
             SetDwordAt(b.bytes, end - 8, 4 * 32);
         }},
    };
    return kDamages;
}

TEST_F(CheckedEffectTest, DamagedEffectsAreRefusedBeforeD3DXReadsThem)
{
    const Sample sample = MakeSample();
    const Built intact = Build(sample.effect);
    ASSERT_EQ(FaultOf(intact.bytes), nullptr);
    for (const Damage& damage : Damages()) {
        SCOPED_TRACE(damage.what);
        // Each damage starts from an intact copy, so the damages do not add up and a refusal
        // belongs to the one field named in the trace.
        Built damaged = intact;
        damage.apply(damaged, sample);
        // A damage that writes the value already there would test nothing, and the intact effect
        // would be reported as accepted. The assertion ends the test with a message that says so.
        ASSERT_NE(damaged.bytes, intact.bytes) << "the damage changed nothing";
        EXPECT_NE(FaultOf(damaged.bytes), nullptr) << "accepted";

        // The store holding the damaged bytes makes no effect and does not call D3DX.
        KR_DocResManager document;
        const ResourceKey key(L"damaged.fxo", 1);
        document.storedResources[key].emplace_back(1, key.name);
        document.storedResources[key].back().SetData(damaged.bytes.data(), static_cast<int>(damaged.bytes.size()));
        // Set back for each damage, so that the expectation below speaks of this store's request
        // alone.
        g_created = 0;
        EXPECT_EQ(document.GetEffect(key), nullptr);
        EXPECT_EQ(g_created, 0);
    }
    // The intact bytes, stored the same way, make an effect.
    KR_DocResManager document;
    // The same steps as for the damaged bytes, as a counterpart: since the store does make an
    // effect here, the null results above come from the damage and not from the way the bytes were
    // stored.
    const ResourceKey key(L"intact.fxo", 1);
    document.storedResources[key].emplace_back(1, key.name);
    document.storedResources[key].back().SetData(intact.bytes.data(), static_cast<int>(intact.bytes.size()));
    g_created = 0;
    EXPECT_NE(document.GetEffect(key), nullptr);
    EXPECT_EQ(g_created, 1);
}

// Values the format allows that neither the compiler nor our packer writes: one field of the sample each. They pass
// the check, and D3DX makes and applies the effect; those that change nothing D3DX draws by draw the sample's picture.
TEST_F(CheckedEffectTest, UnusualValuesTheFormatAllowsPass)
{
    // Same means that the drawing is compared with the plain one; Other that it is drawn, but its
    // colour may differ and is not compared; Refused that it is not drawn, because the device does
    // not accept the pass and the expectations in Drawn would fail.
    enum class Draws { Same, Other, Refused };
    struct Edit {
        const char* what;
        Draws draws;
        std::function<void(Built&, const Sample&)> apply;
    };
    // An instruction token of the sample's pixel shader, some bits set.
    static const auto setBits = [](Built& b, std::size_t at, std::uint32_t bits) {
        // Bits are set and none cleared. If they were all set already the bytes would not change,
        // which the assertion in the loop reports.
        SetDwordAt(b.bytes, at, DwordAt(b.bytes, at) | bits);
    };
    static const std::vector<Edit> kEdits = {
        {"parameter flags the format does not name", Draws::Same,
         [](Built& b, const Sample&) { b.Set("p2.flags", 0xDA); }},
        {"a render state in a sampler", Draws::Same, [](Built& b, const Sample&) { b.Set("p3.v.s1.op", OpZEnable); }},
        {"pixel shader constants of a software shader (refused by the device)", Draws::Refused,
         [](Built& b, const Sample&) {
             // The highest index the check accepts for this state, far beyond the registers of a
             // hardware pixel shader. The effect can be made, but its pass does not begin on the
             // device.
             b.Set("t0.p0.s2.op", OpPsConstantF);
             b.Set("t0.p0.s2.index", 8191);
         }},
        {"a float constant among the bools", Draws::Other,
         [](Built& b, const Sample&) { SetWord(b, SampleTable(b) + 28 + 4, 0); }},
        {"a reserved instruction bit", Draws::Same,
         [](Built& b, const Sample& s) { setBits(b, SampleCode(b, s) + 4 * (3 + 3 + 4 + 4), 0x20000000); }},
        {"a co-issued instruction in ps_2_0", Draws::Same,
         [](Built& b, const Sample& s) { setBits(b, SampleCode(b, s) + 4 * (3 + 3 + 4), 0x40000000); }},
        {"controls on an instruction that has none", Draws::Same,
         [](Built& b, const Sample& s) { setBits(b, SampleCode(b, s) + 4 * (3 + 3 + 4), 0x00010000); }},
        {"texld both projected and biased", Draws::Other,
         [](Built& b, const Sample& s) { setBits(b, SampleCode(b, s) + 4 * (3 + 3), 0x00030000); }},
        {"a comment token with its top bit", Draws::Same,
         [](Built& b, const Sample&) { setBits(b, Bytes0(b, 3) + 4, 0x80000000); }},
    };
    const Sample sample = MakeSample();
    const Built intact = Build(sample.effect);
    const SafeRelease<IDirect3DTexture9> picture = Colour(0xFF8080FF);
    // Each edit makes a new effect whose Picture is still empty, so the texture is set before each
    // drawing. Without it the sampler would have nothing to read and the comparison would say
    // little.
    const auto drawn = [&](ID3DXEffect* effect) {
        EXPECT_EQ(effect->SetTexture("Picture", picture.Get()), D3D_OK);
        return Drawn(effect, "Main");
    };
    // The effect made here is a temporary and lives until the drawing has returned. The picture's
    // 80, 80, FF times the tint's 1, 0.5, 0.25 gives 80, 40, 40. All three channels are non-zero,
    // so an edit that loses the texture or the tint shows.
    const std::uint32_t plain = drawn(Create(intact.bytes).Get());
    EXPECT_EQ(plain, 0x804040u) << "the picture times the tint";
    for (const Edit& edit : kEdits) {
        SCOPED_TRACE(edit.what);
        Built edited = intact;
        edit.apply(edited, sample);
        ASSERT_NE(edited.bytes, intact.bytes) << "the edit changed nothing";
        EXPECT_EQ(FaultOf(edited.bytes), nullptr) << FaultOf(edited.bytes);
        g_created = 0;
        SafeRelease<ID3DXEffect> effect = Create(edited.bytes);
        EXPECT_EQ(g_created, 1);
        if (!effect) {
            ADD_FAILURE() << "no effect";
            // The failure has been recorded, and the remaining edits are still tried.
            continue;
        }
        // This runs for the refused kind as well: its pass fails to begin, which ApplyAll
        // tolerates.
        ApplyAll(effect.Get());
        if (edit.draws == Draws::Same)
            EXPECT_EQ(drawn(effect.Get()), plain);
        else if (edit.draws == Draws::Other)
            drawn(effect.Get());
    }
}

// Damaged copies of the sample and of the other forms (expressions, preshaders, string and shader parameters, array
// selectors) are refused, or made and used without harm.
TEST_F(CheckedEffectTest, DamagedCopiesOfEveryFormAreRefusedOrUsedWithoutHarm)
{
    // The campaign works on finished bytes, so the forms are written out here, with their edits.
    // What a form should draw plays no part, since a damaged copy may do something else.
    std::vector<testsupport::EffectBytes> effects = {Build(MakeSample().effect).bytes};
    for (const std::vector<Form>& forms : {OtherForms(), CompilerForms()})
        for (const Form& form : forms)
            effects.push_back(form.Written());
    const testsupport::EffectCampaign tally = testsupport::RunEffectCampaign(device(), effects, 2500, 7);
    // The three tallies guard the campaign itself. If each copy were refused, or each one made, or
    // nothing drawn, it would have exercised just one side of the check and could pass without
    // showing anything.
    EXPECT_GT(tally.refused, 0);
    EXPECT_GT(tally.made, 0);
    EXPECT_GT(tally.passesDrawn, 0);
}

} // namespace
