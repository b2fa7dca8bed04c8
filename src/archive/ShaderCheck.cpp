#include "archive/ShaderCheck.h"

#include <algorithm>
#include <vector>

namespace effectcheck {

namespace {

constexpr u64 kMaxConstantNodes = 65536; // constant descriptions a table may make D3DX build (elements x members)

// ---------------------------------------------------------------------------------------------------------------
// Shader versions and their registers

// The software versions (2_sw, 3_sw) have the instructions of 2_x and 3_0 and more registers.
enum Version : unsigned {
    Vs11,
    Vs20,
    Vs2x,
    Vs2sw,
    Vs30,
    Vs3sw,
    Ps11,
    Ps12,
    Ps13,
    Ps14,
    Ps20,
    Ps2x,
    Ps2sw,
    Ps30,
    Ps3sw,
    VersionCount
};

constexpr unsigned Bit(Version v)
{
    return 1u << v;
}
constexpr unsigned kVs3 = Bit(Vs30) | Bit(Vs3sw);
constexpr unsigned kVs2x = Bit(Vs2x) | Bit(Vs2sw) | kVs3;
constexpr unsigned kVs2 = Bit(Vs20) | kVs2x;
constexpr unsigned kVs = Bit(Vs11) | kVs2;
constexpr unsigned kPs1 = Bit(Ps11) | Bit(Ps12) | Bit(Ps13) | Bit(Ps14);
constexpr unsigned kPs11To13 = Bit(Ps11) | Bit(Ps12) | Bit(Ps13);
constexpr unsigned kPs12To13 = Bit(Ps12) | Bit(Ps13);
constexpr unsigned kPs3 = Bit(Ps30) | Bit(Ps3sw);
constexpr unsigned kPs2x = Bit(Ps2x) | Bit(Ps2sw) | kPs3;
constexpr unsigned kPs2 = Bit(Ps20) | kPs2x;
constexpr unsigned kAll = kVs | kPs1 | kPs2;

bool IsPixel(Version v)
{
    return v >= Ps11;
}
bool IsModel1(Version v)
{
    return v == Vs11 || (v >= Ps11 && v <= Ps14);
}

// The version of a vertex (0xFFFE) or pixel (0xFFFF) shader's version token, when D3DX 9 makes shaders of it.
bool VersionOf(u32 token, bool vertex, Version& out)
{
    struct Known {
        u32 token;
        Version version;
    };
    static constexpr Known kKnown[] = {
        {0xFFFE0101, Vs11},  {0xFFFE0200, Vs20}, {0xFFFE0201, Vs2x},  {0xFFFE02FF, Vs2sw}, {0xFFFE0300, Vs30},
        {0xFFFE03FF, Vs3sw}, {0xFFFF0101, Ps11}, {0xFFFF0102, Ps12},  {0xFFFF0103, Ps13},  {0xFFFF0104, Ps14},
        {0xFFFF0200, Ps20},  {0xFFFF0201, Ps2x}, {0xFFFF02FF, Ps2sw}, {0xFFFF0300, Ps30},  {0xFFFF03FF, Ps3sw},
    };
    for (const Known& k : kKnown)
        if (k.token == token && IsPixel(k.version) != vertex) {
            out = k.version;
            return true;
        }
    return false;
}

enum RegisterType : u32 {
    RegTemp = 0,
    RegInput = 1,
    RegConst = 2,
    RegAddress = 3, // t# in pixel shaders
    RegRastOut = 4,
    RegAttrOut = 5,
    RegOutput = 6, // oT# before vs_3_0
    RegConstInt = 7,
    RegColorOut = 8,
    RegDepthOut = 9,
    RegSampler = 10,
    RegConst2 = 11,
    RegConst3 = 12,
    RegConst4 = 13,
    RegConstBool = 14,
    RegLoop = 15,
    RegMisc = 17,
    RegLabel = 18,
    RegPredicate = 19,
    RegisterTypes = 20,
};

// How many registers of each type a version has (0: none). A register number has 11 bits: the software
// versions' 8192 float constants are c0-c2047 and three more types of 2048 (c2, c3, c4).
constexpr std::uint16_t kRegisters[VersionCount][RegisterTypes] = {
    //  r   v    c   a/t  rast attr o   i   oC oDep s  c2 c3 c4 b   aL  h  misc label p
    {12, 16, 256, 1, 3, 2, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},                     // vs_1_1
    {12, 16, 256, 1, 3, 2, 8, 16, 0, 0, 0, 0, 0, 0, 16, 1, 0, 0, 16, 0},                  // vs_2_0
    {32, 16, 256, 1, 3, 2, 8, 16, 0, 0, 0, 0, 0, 0, 16, 1, 0, 0, 16, 1},                  // vs_2_x
    {32, 16, 2048, 1, 3, 2, 8, 2048, 0, 0, 0, 2048, 2048, 2048, 2048, 1, 0, 0, 2048, 1},  // vs_2_sw
    {32, 16, 256, 1, 0, 0, 12, 16, 0, 0, 4, 0, 0, 0, 16, 1, 0, 0, 2048, 1},               // vs_3_0
    {32, 16, 2048, 1, 0, 0, 12, 2048, 0, 0, 4, 2048, 2048, 2048, 2048, 1, 0, 0, 2048, 1}, // vs_3_sw
    {2, 2, 8, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},                         // ps_1_1
    {2, 2, 8, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},                         // ps_1_2
    {2, 2, 8, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},                         // ps_1_3
    {6, 2, 8, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},                         // ps_1_4
    {12, 2, 32, 8, 0, 0, 0, 16, 4, 1, 16, 0, 0, 0, 16, 0, 0, 0, 0, 0},                    // ps_2_0
    {32, 2, 32, 8, 0, 0, 0, 16, 4, 1, 16, 0, 0, 0, 16, 1, 0, 0, 16, 1},                   // ps_2_x
    {32, 2, 2048, 8, 0, 0, 0, 2048, 4, 1, 16, 2048, 2048, 2048, 2048, 1, 0, 0, 2048, 1},  // ps_2_sw
    {32, 10, 224, 0, 0, 0, 0, 16, 4, 1, 16, 0, 0, 0, 16, 1, 0, 2, 2048, 1},               // ps_3_0
    {32, 10, 2048, 0, 0, 0, 0, 2048, 4, 1, 16, 2048, 2048, 2048, 2048, 1, 0, 2, 2048, 1}, // ps_3_sw
};

u32 RegisterTypeOf(u32 token)
{
    return ((token >> 28) & 7) | ((token >> 8) & 0x18);
}
u32 RegisterNumberOf(u32 token)
{
    return token & 0x7FF;
}

// Constant table register sets: bool, int4, float4, sampler.
u32 SetRegisters(Version v, u32 set)
{
    static constexpr RegisterType kSetTypes[] = {RegConstBool, RegConstInt, RegConst, RegSampler};
    if (set >= 4)
        return 0;
    // Before shader model 2 bools and ints are stored as float constants and samplers are the texture stages.
    if (IsModel1(v))
        return set == 3 ? kRegisters[v][RegAddress] : set == 2 ? kRegisters[v][RegConst] : 16;
    if (set == 2)
        return u32(kRegisters[v][RegConst]) + kRegisters[v][RegConst2] + kRegisters[v][RegConst3] +
               kRegisters[v][RegConst4];
    return kRegisters[v][kSetTypes[set]];
}

// ---------------------------------------------------------------------------------------------------------------
// Instructions

enum class Form : unsigned char {
    Plain,    // [destination] sources
    Declare,  // usage token, destination
    Define,   // destination, four values
    DefineB,  // destination, one value
    Texture,  // tex/texld: no source before ps_1_4, one in ps_1_4, two after
    TexCoord, // texcoord/texcrd: no source before ps_1_4, one in ps_1_4
    SinCos,   // one source, or three before shader model 3
};

struct Opcode {
    std::uint16_t code;
    std::uint8_t destinations;
    std::uint8_t sources;
    unsigned versions;
    Form form;
};

constexpr Opcode kOpcodes[] = {
    {0, 0, 0, kAll, Form::Plain},                                      // nop
    {1, 1, 1, kAll, Form::Plain},                                      // mov
    {2, 1, 2, kAll, Form::Plain},                                      // add
    {3, 1, 2, kAll, Form::Plain},                                      // sub
    {4, 1, 3, kAll, Form::Plain},                                      // mad
    {5, 1, 2, kAll, Form::Plain},                                      // mul
    {6, 1, 1, kVs | kPs2, Form::Plain},                                // rcp
    {7, 1, 1, kVs | kPs2, Form::Plain},                                // rsq
    {8, 1, 2, kAll, Form::Plain},                                      // dp3
    {9, 1, 2, kAll, Form::Plain},                                      // dp4
    {10, 1, 2, kVs | kPs2, Form::Plain},                               // min
    {11, 1, 2, kVs | kPs2, Form::Plain},                               // max
    {12, 1, 2, kVs | kPs2, Form::Plain},                               // slt
    {13, 1, 2, kVs | kPs2, Form::Plain},                               // sge
    {14, 1, 1, kVs | kPs2, Form::Plain},                               // exp
    {15, 1, 1, kVs | kPs2, Form::Plain},                               // log
    {16, 1, 1, kVs, Form::Plain},                                      // lit
    {17, 1, 2, kVs, Form::Plain},                                      // dst
    {18, 1, 3, kVs2 | kPs1 | kPs2, Form::Plain},                       // lrp
    {19, 1, 1, kVs | kPs2, Form::Plain},                               // frc
    {20, 1, 2, kVs | kPs2, Form::Plain},                               // m4x4
    {21, 1, 2, kVs | kPs2, Form::Plain},                               // m4x3
    {22, 1, 2, kVs | kPs2, Form::Plain},                               // m3x4
    {23, 1, 2, kVs | kPs2, Form::Plain},                               // m3x3
    {24, 1, 2, kVs | kPs2, Form::Plain},                               // m3x2
    {25, 0, 1, kVs2 | kPs2x, Form::Plain},                             // call
    {26, 0, 2, kVs2 | kPs2x, Form::Plain},                             // callnz
    {27, 0, 2, kVs2 | kPs3, Form::Plain},                              // loop
    {28, 0, 0, kVs2 | kPs2x, Form::Plain},                             // ret
    {29, 0, 0, kVs2 | kPs3, Form::Plain},                              // endloop
    {30, 0, 1, kVs2 | kPs2x, Form::Plain},                             // label
    {31, 1, 0, kVs | kPs2, Form::Declare},                             // dcl
    {32, 1, 2, kVs2 | kPs2, Form::Plain},                              // pow
    {33, 1, 2, kVs2 | kPs2, Form::Plain},                              // crs
    {34, 1, 3, kVs2 | kPs2, Form::Plain},                              // sgn
    {35, 1, 1, kVs2 | kPs2, Form::Plain},                              // abs
    {36, 1, 1, kVs2 | kPs2, Form::Plain},                              // nrm
    {37, 1, 3, kVs2 | kPs2, Form::SinCos},                             // sincos
    {38, 0, 1, kVs2 | kPs2x, Form::Plain},                             // rep
    {39, 0, 0, kVs2 | kPs2x, Form::Plain},                             // endrep
    {40, 0, 1, kVs2 | kPs2x, Form::Plain},                             // if
    {41, 0, 2, kVs2x | kPs2x, Form::Plain},                            // ifc
    {42, 0, 0, kVs2 | kPs2x, Form::Plain},                             // else
    {43, 0, 0, kVs2 | kPs2x, Form::Plain},                             // endif
    {44, 0, 0, kVs2x | kPs2x, Form::Plain},                            // break
    {45, 0, 2, kVs2x | kPs2x, Form::Plain},                            // breakc
    {46, 1, 1, kVs2, Form::Plain},                                     // mova
    {47, 1, 0, kVs2 | kPs2, Form::DefineB},                            // defb
    {48, 1, 0, kVs2 | kPs2, Form::Define},                             // defi
    {64, 1, 0, kPs1, Form::TexCoord},                                  // texcoord, texcrd
    {65, 1, 0, kPs1 | kPs2, Form::Plain},                              // texkill
    {66, 1, 0, kPs1 | kPs2, Form::Texture},                            // tex, texld
    {67, 1, 1, kPs11To13, Form::Plain},                                // texbem
    {68, 1, 1, kPs11To13, Form::Plain},                                // texbeml
    {69, 1, 1, kPs11To13, Form::Plain},                                // texreg2ar
    {70, 1, 1, kPs11To13, Form::Plain},                                // texreg2gb
    {71, 1, 1, kPs11To13, Form::Plain},                                // texm3x2pad
    {72, 1, 1, kPs11To13, Form::Plain},                                // texm3x2tex
    {73, 1, 1, kPs11To13, Form::Plain},                                // texm3x3pad
    {74, 1, 1, kPs11To13, Form::Plain},                                // texm3x3tex
    {76, 1, 2, kPs11To13, Form::Plain},                                // texm3x3spec
    {77, 1, 1, kPs11To13, Form::Plain},                                // texm3x3vspec
    {78, 1, 1, kVs | kPs2, Form::Plain},                               // expp
    {79, 1, 1, kVs | kPs2, Form::Plain},                               // logp
    {80, 1, 3, kPs1, Form::Plain},                                     // cnd
    {81, 1, 0, kAll, Form::Define},                                    // def
    {82, 1, 1, kPs12To13, Form::Plain},                                // texreg2rgb
    {83, 1, 1, kPs12To13, Form::Plain},                                // texdp3tex
    {84, 1, 1, Bit(Ps13), Form::Plain},                                // texm3x2depth
    {85, 1, 1, kPs12To13, Form::Plain},                                // texdp3
    {86, 1, 1, kPs12To13, Form::Plain},                                // texm3x3
    {87, 1, 0, Bit(Ps14), Form::Plain},                                // texdepth
    {88, 1, 3, Bit(Ps12) | Bit(Ps13) | Bit(Ps14) | kPs2, Form::Plain}, // cmp
    {89, 1, 2, Bit(Ps14), Form::Plain},                                // bem
    {90, 1, 3, kPs2, Form::Plain},                                     // dp2add
    {91, 1, 1, kPs2x, Form::Plain},                                    // dsx
    {92, 1, 1, kPs2x, Form::Plain},                                    // dsy
    {93, 1, 4, kPs2x, Form::Plain},                                    // texldd
    {94, 1, 2, kVs2x | kPs2x, Form::Plain},                            // setp
    {95, 1, 2, kVs3 | kPs3, Form::Plain},                              // texldl
    {96, 0, 1, kVs2x | kPs2x, Form::Plain},                            // breakp
    {0xFFFD, 0, 0, Bit(Ps14), Form::Plain},                            // phase
};

const Opcode* FindOpcode(u32 code, Version v)
{
    for (const Opcode& op : kOpcodes)
        if (op.code == code)
            return (op.versions & Bit(v)) ? &op : nullptr;
    return nullptr;
}

// The source counts an instruction may have, as a mask (bit n: n sources).
unsigned SourceCounts(const Opcode& op, Version v)
{
    switch (op.form) {
    case Form::Texture: return v == Ps14 ? 1u << 1 : IsModel1(v) ? 1u << 0 : 1u << 2;
    case Form::TexCoord: return v == Ps14 ? 1u << 1 : 1u << 0;
    case Form::SinCos: return 1u << 1 | 1u << 3;
    default: return 1u << op.sources;
    }
}

constexpr u32 kOpComment = 0xFFFE;
constexpr u32 kOpEnd = 0xFFFF;
constexpr u32 kOpIfc = 41, kOpBreakc = 45, kOpSetp = 94;
constexpr u32 kTagCtab = 0x42415443; // "CTAB"
constexpr u32 kTagPres = 0x53455250; // "PRES"
constexpr u32 kTagClit = 0x54494C43; // "CLIT"
constexpr u32 kTagFxlc = 0x434C5846; // "FXLC"
constexpr u32 TypeSamplerFirst = 10, TypeSamplerLast = 14;

// The registers of each constant table set (bool, int4, float4, sampler) a table may name.
struct SetLimits {
    u32 registers[4];
};
SetLimits ShaderSets(Version v)
{
    return {{SetRegisters(v, 0), SetRegisters(v, 1), SetRegisters(v, 2), SetRegisters(v, 3)}};
}

bool CheckConstantTable(Context& context, const Span& table, const SetLimits& limits, u32& end);
// The components a preshader may write in the shader's constants of each kind: floats, and (shaders only) bools and
// ints. D3DX counts four components a register in all three.
struct PreshaderOutputs {
    u32 floats = 0, bools = 0, ints = 0;
};
bool Preshader(Context& context, const Span& stream, const PreshaderOutputs& outputs);

// One shader's token stream: the version, then instructions and comments up to the end token.
class ShaderCheck {
public:
    ShaderCheck(Context& context, const Span& code) : m_context(context), m_code(code) {}

    bool Run(bool vertex)
    {
        u32 token = 0;
        if (!Read(0, token, "a shader without a version"))
            return false;
        if (!VersionOf(token, vertex, m_version))
            return Fail(vertex ? "not a vertex shader version D3DX takes" : "not a pixel shader version D3DX takes");
        std::size_t at = 4;
        for (;;) {
            if (!Read(at, token, "a shader without its end token"))
                return false;
            const u32 code = token & 0xFFFF;
            if (code == kOpEnd && token == kOpEnd)
                return true;
            if (code == kOpComment) {
                if (!Comment(at, token))
                    return false;
            } else if (!Instruction(at, token)) {
                return false;
            }
        }
    }

private:
    bool Fail(const char* what) { return m_context.Fail(what); }
    bool Read(std::size_t at, u32& out, const char* what)
    {
        return m_context.Read(m_code, at, EffectField::Token, out, what);
    }

    bool Comment(std::size_t& at, u32 token)
    {
        const u64 bytes = u64((token >> 16) & 0x7FFF) * 4;
        if (!m_code.Holds(at + 4, bytes))
            return Fail("a comment longer than the shader");
        const Span body = m_code.Part(at + 4, static_cast<std::size_t>(bytes));
        at += 4 + static_cast<std::size_t>(bytes);
        if (body.Size() < 4)
            return true;
        const u32 tag = body.Dword(0);
        u32 end = 0;
        if (tag == kTagCtab)
            return CheckConstantTable(m_context, body.Part(4, body.Size() - 4), ShaderSets(m_version), end);
        // A PRES comment of its tag alone (an older compiler writes them) holds no preshader.
        if (tag == kTagPres && body.Size() > 4)
            return Preshader(m_context, body.Part(4, body.Size() - 4),
                             {SetRegisters(m_version, 2) * 4, kRegisters[m_version][RegConstBool] * 4u,
                              kRegisters[m_version][RegConstInt] * 4u});
        return true;
    }

    bool Instruction(std::size_t& at, u32 token)
    {
        const u32 code = token & 0xFFFF;
        const Opcode* op = FindOpcode(code, m_version);
        if (!op)
            return Fail("an instruction unknown to the shader's version");
        if (token & 0x80000000)
            return Fail("a register token where an instruction belongs");
        const bool model1 = IsModel1(m_version);
        // A predicated instruction has one more operand, the predicate, after its destination.
        const bool predicated = (token >> 28) & 1;
        if (predicated && (model1 || m_version == Vs20 || m_version == Ps20 || op->destinations == 0))
            return Fail("a predicated instruction the version does not have");
        if (!Comparison(op->code, (token >> 16) & 0xFF))
            return false;

        const std::size_t first = at + 4;
        std::size_t end = 0;
        if (model1) {
            if (!Model1End(*op, first, end))
                return false;
            const u32 length = (token >> 24) & 0xF;
            if (length != 0 && first + length * 4 != end)
                return Fail("an instruction length that does not match its operands");
        } else {
            end = first + ((token >> 24) & 0xF) * 4;
            if (!m_code.Holds(first, end - first))
                return Fail("an instruction longer than the shader");
        }

        std::size_t next = first;
        switch (op->form) {
        case Form::Declare:
            if (!Declaration(next, end))
                return false;
            break;
        case Form::Define:
        case Form::DefineB:
            if (!Definition(*op, next, end))
                return false;
            break;
        default: {
            if (op->destinations && !Operand(next, end, true))
                return false;
            if (predicated && !Predicate(next, end))
                return false;
            unsigned sources = 0;
            while (next < end) {
                if (!Operand(next, end, false))
                    return false;
                ++sources;
            }
            if (sources >= 8 || !((SourceCounts(*op, m_version) >> sources) & 1))
                return Fail("an instruction with the wrong number of operands");
        }
        }
        if (next != end)
            return Fail("an instruction length that does not match its operands");
        at = end;
        return true;
    }

    // The comparison of ifc, breakc and setp (gt, eq, ge, lt, ne, le), which picks the comparison from a table;
    // other instructions' controls (texld's project and bias) are flags.
    bool Comparison(u32 code, u32 controls)
    {
        if ((code == kOpIfc || code == kOpBreakc || code == kOpSetp) && (controls < 1 || controls > 6))
            return Fail("an unknown comparison");
        return true;
    }

    // Before shader model 2 an instruction's length follows from its opcode; every operand token has its top bit.
    bool Model1End(const Opcode& op, std::size_t first, std::size_t& end)
    {
        std::size_t tokens = 0;
        switch (op.form) {
        case Form::Declare: tokens = 2; break;
        case Form::Define: tokens = 5; break;
        case Form::DefineB: tokens = 2; break;
        default:
            tokens = op.destinations;
            for (unsigned n = 0; n < 8; ++n)
                if ((SourceCounts(op, m_version) >> n) & 1)
                    tokens += n;
        }
        end = first + tokens * 4;
        if (!m_code.Holds(first, tokens * 4))
            return Fail("an instruction longer than the shader");
        return true;
    }

    // A destination or source register: its type and number within the version's registers, a source modifier
    // the format knows, and the address register token of a relative operand.
    bool Operand(std::size_t& at, std::size_t end, bool destination)
    {
        u32 token = 0;
        if (at >= end || !Read(at, token, "an operand outside the shader"))
            return Fail("an instruction with the wrong number of operands");
        at += 4;
        if (!(token & 0x80000000))
            return Fail("an operand token without its top bit");
        if (!Register(token))
            return false;
        if (!destination && ((token >> 24) & 0xF) > 13)
            return Fail("an unknown source modifier");
        if (!((token >> 13) & 1))
            return true;
        if (IsModel1(m_version)) {
            // vs_1_1 addresses constants through a0.x without a token of its own.
            if (m_version == Vs11 && !destination && RegisterTypeOf(token) == RegConst)
                return true;
            return Fail("relative addressing the version does not have");
        }
        u32 address = 0;
        if (at >= end || !Read(at, address, "an operand outside the shader"))
            return Fail("a relative operand without its address register");
        at += 4;
        const u32 type = RegisterTypeOf(address);
        if (!(address & 0x80000000) || !(type == RegLoop || (type == RegAddress && !IsPixel(m_version))) ||
            (address & 0x2000))
            return Fail("a relative operand without its address register");
        return Register(address);
    }

    bool Register(u32 token)
    {
        const u32 type = RegisterTypeOf(token);
        if (type >= RegisterTypes || RegisterNumberOf(token) >= kRegisters[m_version][type])
            return Fail("a register outside the version's registers");
        return true;
    }

    bool Predicate(std::size_t& at, std::size_t end)
    {
        u32 token = 0;
        if (at >= end || !Read(at, token, "an operand outside the shader"))
            return Fail("a predicated instruction without its predicate");
        at += 4;
        if (!(token & 0x80000000) || RegisterTypeOf(token) != RegPredicate || (token & 0x2000))
            return Fail("a predicated instruction without its predicate");
        return Register(token);
    }

    // dcl: the usage (or a sampler's texture type) token, then the register declared.
    bool Declaration(std::size_t& at, std::size_t end)
    {
        u32 usage = 0;
        if (at >= end || !Read(at, usage, "a declaration outside the shader"))
            return Fail("a declaration without its register");
        at += 4;
        if (!(usage & 0x80000000))
            return Fail("a bad declaration token");
        u32 reg = 0;
        if (at >= end || !Read(at, reg, "a declaration outside the shader"))
            return Fail("a declaration without its register");
        at += 4;
        if (!(reg & 0x80000000) || (reg & 0x2000))
            return Fail("a bad declaration token");
        if (RegisterTypeOf(reg) == RegSampler) {
            if (((usage >> 27) & 0xF) > 4)
                return Fail("an unknown sampler type");
        } else if ((usage & 0x1F) > 13) {
            return Fail("an unknown declaration usage");
        }
        return Register(reg);
    }

    // def, defi, defb: the constant register, then its values.
    bool Definition(const Opcode& op, std::size_t& at, std::size_t end)
    {
        u32 reg = 0;
        if (at >= end || !Read(at, reg, "a definition outside the shader"))
            return Fail("a definition without its register");
        at += 4;
        const u32 wanted = op.code == 81 ? RegConst : op.code == 48 ? RegConstInt : RegConstBool;
        if (!(reg & 0x80000000) || RegisterTypeOf(reg) != wanted || (reg & 0x2000))
            return Fail("a definition of a register that is not a constant");
        if (!Register(reg))
            return false;
        const std::size_t values = op.form == Form::DefineB ? 4 : 16;
        if (end - at != values)
            return Fail("an instruction length that does not match its operands");
        at += values;
        return true;
    }

    Context& m_context;
    Span m_code;
    Version m_version = Vs11;
};

// ---------------------------------------------------------------------------------------------------------------
// Constant tables (a shader's "CTAB" comment)

bool TableText(Context& context, const Span& table, u32 offset)
{
    if (!table.Holds(offset, 1) || !table.HasNul(offset, table.Size() - offset))
        return context.Fail("a constant table name outside the table");
    return true;
}

// What D3DX makes of a constant's type: the descriptions it builds (elements times members), the bytes of its
// default value, the registers it fills in the float set (a row or column per register) and its components (a
// register each in the bool and int sets).
struct TableTypeSize {
    u32 cls = 0, type = 0;
    u64 nodes = 0, bytes = 0, registers = 0, components = 0;
};

// A constant's type: known classes and types, members within the table.
bool TableType(Context& context, const Span& table, u32 offset, int depth, TableTypeSize& out)
{
    if (depth > kMaxDepth)
        return context.Fail("a constant type nested too deep");
    u32 ignored = 0;
    if (!context.Read(table, offset, EffectField::Type, ignored, "a constant type outside the table") ||
        !context.Read(table, offset + 4, EffectField::Count, ignored, "a constant type outside the table") ||
        !context.Read(table, offset + 8, EffectField::Count, ignored, "a constant type outside the table") ||
        !context.Read(table, offset + 12, EffectField::Offset, ignored, "a constant type outside the table"))
        return false;
    out.cls = table.Word(offset);
    out.type = table.Word(offset + 2);
    const u32 rows = table.Word(offset + 4), columns = table.Word(offset + 6),
              elements = std::max<u32>(table.Word(offset + 8), 1), members = table.Word(offset + 10);
    TableTypeSize one; // one element
    if (out.cls <= 3) {
        if (out.type < 1 || out.type > 3 || rows < 1 || columns < 1)
            return context.Fail("an unknown constant type");
        one.bytes = u64(rows) * columns * 4;
        one.registers = out.cls == 2 ? rows : out.cls == 3 ? columns : 1;
        one.components = u64(rows) * columns;
    } else if (out.cls == 4) {
        if (out.type < 4 || out.type > 16)
            return context.Fail("an unknown constant type");
        one.bytes = 4;
        one.registers = one.components = 1;
    } else if (out.cls == 5) {
        const u32 infos = table.Dword(offset + 12);
        if (members == 0 || !table.Holds(infos, u64(members) * 8))
            return context.Fail("constant members outside the table");
        for (u32 m = 0; m < members; ++m) {
            TableTypeSize member;
            if (!TableText(context, table, table.Dword(infos + m * 8)) ||
                !TableType(context, table, table.Dword(infos + m * 8 + 4), depth + 1, member))
                return false;
            one.nodes += member.nodes;
            one.bytes += member.bytes;
            one.registers += member.registers;
            one.components += member.components;
            if (one.nodes > kMaxConstantNodes)
                return context.Fail("a constant table too large");
        }
    } else {
        return context.Fail("an unknown constant class");
    }
    out.nodes = elements * (1 + one.nodes);
    out.bytes = elements * one.bytes;
    out.registers = elements * one.registers;
    out.components = elements * one.components;
    if (out.nodes > kMaxConstantNodes)
        return context.Fail("a constant table too large");
    return true;
}

// Numbers and structures in the bool, int and float sets (D3DX converts each value to the set's kind), samplers in
// the sampler set; never more registers than the type fills: a component each in the bool and int sets, a row or
// column each in the float set.
bool ConstantFitsSet(const TableTypeSize& t, u32 set, u32 count)
{
    const bool numbers = t.cls <= 3 || t.cls == 5;
    switch (set) {
    case 0:
    case 1: return numbers && count <= t.components;
    case 2: return numbers && count <= t.registers;
    case 3: return t.cls == 4 && t.type >= TypeSamplerFirst && t.type <= TypeSamplerLast && count <= t.registers;
    default: return false;
    }
}

// The table of a shader's or an expression's constants: the header, every constant's name, registers (within the
// limits; end is where the last one ends) and type within the table.
bool CheckConstantTable(Context& context, const Span& table, const SetLimits& limits, u32& end)
{
    u32 size = 0, creator = 0, constants = 0, infos = 0, target = 0, ignored = 0;
    if (!context.Read(table, 0, EffectField::Size, size, "a constant table too short") ||
        !context.Read(table, 4, EffectField::Offset, creator, "a constant table too short") ||
        !context.Read(table, 8, EffectField::Token, ignored, "a constant table too short") ||
        !context.Read(table, 12, EffectField::Count, constants, "a constant table too short") ||
        !context.Read(table, 16, EffectField::Offset, infos, "a constant table too short") ||
        !context.Read(table, 24, EffectField::Offset, target, "a constant table too short"))
        return false;
    // The header's own size: D3DX reads the header by it.
    if (size != 28)
        return context.Fail("a constant table of an unknown size");
    if (!TableText(context, table, creator) || !TableText(context, table, target))
        return false;
    if (!table.Holds(infos, u64(constants) * 20))
        return context.Fail("constants outside the table");
    u64 nodes = 0;
    for (u32 c = 0; c < constants; ++c) {
        const std::size_t at = infos + c * 20;
        u32 name = 0, typeOffset = 0, defaults = 0;
        context.Read(table, at, EffectField::Offset, name, "");
        context.Read(table, at + 4, EffectField::Index, ignored, "");
        context.Read(table, at + 8, EffectField::Count, ignored, "");
        context.Read(table, at + 12, EffectField::Offset, typeOffset, "");
        context.Read(table, at + 16, EffectField::Offset, defaults, "");
        const u32 set = table.Word(at + 4), index = table.Word(at + 6), count = table.Word(at + 8);
        if (!TableText(context, table, name))
            return false;
        if (set >= 4 || index + count > limits.registers[set])
            return context.Fail("a constant outside the shader's registers");
        end = std::max(end, index + count);
        TableTypeSize type;
        if (!TableType(context, table, typeOffset, 0, type))
            return false;
        if (!ConstantFitsSet(type, set, count))
            return context.Fail("a constant whose type does not fit its registers");
        nodes += type.nodes;
        if (nodes > kMaxConstantNodes)
            return context.Fail("a constant table too large");
        if (defaults != 0 && !table.Holds(defaults, type.bytes))
            return context.Fail("a constant's default value outside the table");
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Preshaders

// Expression code ("FXLC"): each instruction's opcode, its inputs and its output, every operand within its table:
// literals, inputs (the expression's constant table), outputs, temporaries.
struct PreshaderOpcode {
    u32 code;
    u32 inputs;        // 0: six or eight
    bool scalarResult; // the output is one component whatever the instruction's width
};

constexpr PreshaderOpcode kPreshaderOpcodes[] = {
    {0x100, 1, false}, // mov
    {0x101, 1, false}, // neg
    {0x103, 1, false}, // rcp
    {0x104, 1, false}, // frc
    {0x105, 1, false}, // exp
    {0x106, 1, false}, // log
    {0x107, 1, false}, // rsq
    {0x108, 1, false}, // sin
    {0x109, 1, false}, // cos
    {0x10A, 1, false}, // asin
    {0x10B, 1, false}, // acos
    {0x10C, 1, false}, // atan
    {0x200, 2, false}, // min
    {0x201, 2, false}, // max
    {0x202, 2, false}, // lt
    {0x203, 2, false}, // ge
    {0x204, 2, false}, // add
    {0x205, 2, false}, // mul
    {0x206, 2, false}, // atan2
    {0x208, 2, false}, // div
    {0x300, 3, false}, // cmp
    {0x500, 2, true},  // dot
    {0x70E, 0, true},  // dot of swizzled scalars
};

enum : u32 {
    TableLiteral = 1,
    TableInput = 2,
    TableOutput = 4,     // float constants
    TableBoolOutput = 5, // bool constants
    TableIntOutput = 6,  // int constants
    TableTemporary = 7
};
constexpr u32 kPreshaderTemporaries = 4096; // components

bool IsOutputTable(u32 table)
{
    return table == TableOutput || table == TableBoolOutput || table == TableIntOutput;
}

struct PreshaderTables {
    u32 literals = 0, inputs = 0;
    PreshaderOutputs outputs;

    u32 Size(u32 table) const
    {
        switch (table) {
        case TableLiteral: return literals;
        case TableInput: return inputs;
        case TableOutput: return outputs.floats;
        case TableBoolOutput: return outputs.bools;
        case TableIntOutput: return outputs.ints;
        case TableTemporary: return kPreshaderTemporaries;
        default: return 0;
        }
    }
};

// One operand: its table and component offset (with, for a relative one, the index's first), spanning count
// components.
bool PreshaderOperand(Context& context, const Span& code, std::size_t& at, u32 count, bool output,
                      const PreshaderTables& tables)
{
    u32 relative = 0, table = 0, offset = 0;
    if (!context.Read(code, at, EffectField::Type, relative, "an expression operand outside its code"))
        return false;
    at += 4;
    if (relative > 1)
        return context.Fail("an unknown expression operand");
    if (relative) {
        // An element of an input or literal array chosen by a value of the expression; D3DX wraps the index into
        // the table.
        u32 indexTable = 0, indexOffset = 0;
        if (!context.Read(code, at, EffectField::Type, indexTable, "an expression operand outside its code") ||
            !context.Read(code, at + 4, EffectField::Index, indexOffset, "an expression operand outside its code"))
            return false;
        at += 8;
        if (IsOutputTable(indexTable) || u64(indexOffset) + 1 > tables.Size(indexTable))
            return context.Fail("an expression operand out of range");
    }
    if (!context.Read(code, at, EffectField::Type, table, "an expression operand outside its code") ||
        !context.Read(code, at + 4, EffectField::Index, offset, "an expression operand outside its code"))
        return false;
    at += 8;
    if (output != IsOutputTable(table) && table != TableTemporary)
        return context.Fail("an expression operand in the wrong table");
    if ((relative && table != TableInput && table != TableLiteral) || u64(offset) + count > tables.Size(table))
        return context.Fail("an expression operand out of range");
    return true;
}

bool CheckExpressionCode(Context& context, const Span& code, const PreshaderTables& tables)
{
    u32 instructions = 0;
    if (!context.Read(code, 0, EffectField::Count, instructions, "expression code without its count"))
        return false;
    std::size_t at = 4;
    for (u32 i = 0; i < instructions; ++i) {
        u32 opcode = 0, inputs = 0;
        if (!context.Read(code, at, EffectField::Token, opcode, "an expression instruction outside its code") ||
            !context.Read(code, at + 4, EffectField::Count, inputs, "an expression instruction outside its code"))
            return false;
        at += 8;
        const u32 op = (opcode >> 20) & 0x7FF, width = opcode & 0xFFFF;
        const bool scalarFirst = opcode >> 31;
        const PreshaderOpcode* known = nullptr;
        for (const PreshaderOpcode& k : kPreshaderOpcodes)
            if (k.code == op)
                known = &k;
        if (!known)
            return context.Fail("an unknown expression instruction");
        if (width < 1 || width > 4)
            return context.Fail("an expression instruction of an unknown width");
        if (known->inputs ? inputs != known->inputs : inputs != 6 && inputs != 8)
            return context.Fail("an expression instruction with the wrong number of operands");
        for (u32 k = 0; k < inputs; ++k) {
            const u32 count = (k == 0 && scalarFirst) || !known->inputs ? 1 : width;
            if (!PreshaderOperand(context, code, at, count, false, tables))
                return false;
        }
        if (!PreshaderOperand(context, code, at, known->scalarResult ? 1 : width, true, tables))
            return false;
    }
    return true;
}

// An expression's stream (a state's value or a shader's preshader): its version, then comment blocks (the
// inputs' constant table, the literals, the code) up to the end token. The code writes within the outputs.
bool Preshader(Context& context, const Span& stream, const PreshaderOutputs& outputs)
{
    u32 token = 0;
    if (!context.Read(stream, 0, EffectField::Token, token, "an expression without a version"))
        return false;
    if ((token >> 16) != 0x4658 || ((token >> 8) & 0xFF) != 2)
        return context.Fail("not an expression version D3DX takes");
    PreshaderTables tables;
    tables.outputs = outputs;
    std::vector<Span> codes;
    bool haveTable = false, haveLiterals = false;
    std::size_t at = 4;
    for (;;) {
        if (!context.Read(stream, at, EffectField::Token, token, "an expression without its end token"))
            return false;
        if (token == kOpEnd)
            break;
        if ((token & 0xFFFF) != kOpComment)
            return context.Fail("an expression token outside its blocks");
        const u64 bytes = u64((token >> 16) & 0x7FFF) * 4;
        if (!stream.Holds(at + 4, bytes))
            return context.Fail("a comment longer than the expression");
        const Span body = stream.Part(at + 4, static_cast<std::size_t>(bytes));
        at += 4 + static_cast<std::size_t>(bytes);
        if (body.Size() < 4)
            continue;
        const Span content = body.Part(4, body.Size() - 4);
        const u32 tag = body.Dword(0);
        if (tag == kTagCtab) {
            static constexpr SetLimits kAny = {{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}};
            u32 end = 0;
            if (!CheckConstantTable(context, content, kAny, end))
                return false;
            if (!haveTable)
                tables.inputs = end * 4;
            haveTable = true;
        } else if (tag == kTagClit) {
            u32 count = 0;
            if (!context.Read(content, 0, EffectField::Count, count, "literals without their count"))
                return false;
            if (!content.Holds(4, u64(count) * 8))
                return context.Fail("literals outside their block");
            if (!haveLiterals)
                tables.literals = count;
            haveLiterals = true;
        } else if (tag == kTagFxlc) {
            codes.push_back(content);
        }
    }
    for (const Span& code : codes)
        if (!CheckExpressionCode(context, code, tables))
            return false;
    return true;
}

} // namespace

bool CheckShaderCode(Context& context, const Span& code, bool vertex)
{
    return ShaderCheck(context, code).Run(vertex);
}

bool CheckExpression(Context& context, const Span& stream, u32 outputs)
{
    PreshaderOutputs floats;
    floats.floats = outputs;
    return Preshader(context, stream, floats);
}

} // namespace effectcheck
