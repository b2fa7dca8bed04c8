#include "archive/EffectCheck.h"

#include "archive/ShaderCheck.h"

#include <algorithm>
#include <vector>

namespace {

using namespace effectcheck;

constexpr u32 kEffectTag = 0xFEFF0901; // fx_2_0
constexpr u32 kNone = 0xFFFFFFFF;      // no technique (a sampler parameter's state), no array element

// ---------------------------------------------------------------------------------------------------------------
// The effect container

// Parameter types and classes as the container stores them.
enum : u32 {
    TypeVoid = 0,
    TypeBool = 1,
    TypeFloat = 3,
    TypeString = 4,
    TypeTexture = 5,
    TypeTextureCube = 9,
    TypeSampler = 10,
    TypeSamplerCube = 14,
    TypePixelShader = 15,
    TypeVertexShader = 16,
};
enum : u32 { ClassMatrixColumns = 3, ClassObject = 4, ClassStruct = 5 };

// a * b, or the largest u64 when that does not fit: sizes of values that no effect's bytes can hold.
u64 Product(u64 a, u64 b)
{
    return b && a > ~u64(0) / b ? ~u64(0) : a * b;
}

// A type description of the data block, read and checked.
struct Type {
    std::size_t membersAt = 0; // a structure's first member
    std::size_t end = 0;       // just after the description and its members
    u32 type = 0, cls = 0, elements = 0, rows = 0, columns = 0, members = 0;
    std::string_view name;
    bool named = false; // a name record of one byte or more: the empty name is one NUL

    bool IsNumeric() const { return cls <= ClassMatrixColumns; }
    bool IsObject(u32 first, u32 last) const { return cls == ClassObject && type >= first && type <= last; }
    bool IsSampler() const { return IsObject(TypeSampler, TypeSamplerCube); }
    u32 Count() const { return elements ? elements : 1; }
    u64 Components() const { return Product(u64(rows) * columns, Count()); }
};

// What an object id stands for, as the values holding it say; samplers are blocks of states, not objects.
enum class ObjectKind : unsigned char { Unused, String, Texture, VertexShader, PixelShader };

ObjectKind KindOf(const Type& t)
{
    if (t.type == TypeString)
        return ObjectKind::String;
    if (t.type == TypeVertexShader)
        return ObjectKind::VertexShader;
    if (t.type == TypePixelShader)
        return ObjectKind::PixelShader;
    return ObjectKind::Texture;
}

// The states, in the container's numbering: render states, texture stage states, transforms, material, lights,
// shaders and their constants, textures and sampler states, samplers.
enum class Takes : unsigned char {
    Scalar,
    Vector3,
    Vector4,
    Matrix,
    Texture,
    Sampler,
    VertexShader,
    PixelShader,
    Constants
};
enum class Numbered : unsigned char {
    None,
    Stage,
    World,
    Light,
    Sampler,
    VsFloat,
    VsInt,
    VsBool,
    PsFloat,
    PsInt,
    PsBool
};

constexpr u32 kStateCount = 0xB3;
constexpr u32 kFirstSamplerState = 0xA4, kLastSamplerState = 0xB1, kSamplerState = 0xB2;

struct StateRule {
    Takes takes;
    Numbered numbered;
    u32 registers = 0; // the registers a VertexShaderConstant1..4 state sets (0: as many as its value holds)
};

StateRule RuleOf(u32 op)
{
    if (op <= 0x66 || op == 0x79 || op == 0x7A || op == 0x83)
        return {Takes::Scalar, Numbered::None};
    if (op <= 0x78)
        return {Takes::Scalar, Numbered::Stage};
    if (op <= 0x7C)
        return {Takes::Matrix, Numbered::None};
    if (op == 0x7D)
        return {Takes::Matrix, Numbered::World};
    if (op == 0x7E)
        return {Takes::Matrix, Numbered::Stage};
    if (op <= 0x82)
        return {Takes::Vector4, Numbered::None};
    if (op == 0x84 || (op >= 0x8A && op <= 0x91))
        return {Takes::Scalar, Numbered::Light};
    if (op <= 0x87)
        return {Takes::Vector4, Numbered::Light};
    if (op <= 0x89)
        return {Takes::Vector3, Numbered::Light};
    if (op == 0x92)
        return {Takes::VertexShader, Numbered::None};
    if (op == 0x93)
        return {Takes::PixelShader, Numbered::None};
    if (op <= 0xA3) {
        const bool pixel = op >= 0x9C;
        const u32 k = op - (pixel ? 0x9C : 0x94);
        const Numbered set = k == 1   ? (pixel ? Numbered::PsBool : Numbered::VsBool)
                             : k == 2 ? (pixel ? Numbered::PsInt : Numbered::VsInt)
                                      : (pixel ? Numbered::PsFloat : Numbered::VsFloat);
        return {Takes::Constants, set, k >= 4 ? k - 3 : 0};
    }
    if (op == kFirstSamplerState)
        return {Takes::Texture, Numbered::Sampler};
    if (op <= kLastSamplerState)
        return {Takes::Scalar, Numbered::Sampler};
    return {Takes::Sampler, Numbered::Sampler};
}

// Device registers of each constant set: the software shaders' (the most any shader version has).
u32 ConstantRegisters(Numbered set)
{
    switch (set) {
    case Numbered::VsFloat:
    case Numbered::PsFloat: return 8192;
    default: return 2048;
    }
}

// The index a state names within what it is applied to: the stages, world matrices, lights and samplers a device
// has (lights are kept in a list as long as the highest one), a shader's registers. D3DX reads an index on a
// state of none too: a render state's index 3 made it write to a wild address.
bool IndexWithin(Numbered numbered, u32 index)
{
    switch (numbered) {
    case Numbered::None: return index == 0;
    case Numbered::Stage: return index < 8;
    case Numbered::World:
    case Numbered::Light: return index < 256;
    case Numbered::Sampler: return index < 16 || (index >= 256 && index <= 260); // displacement map, vertex samplers
    default: return index < ConstantRegisters(numbered);
    }
}

// Whether a state (or a parameter it references) of the type gives the state what it takes: vectors, matrices
// and objects are read whole. A constant state takes any number of values: D3DX sets the registers it names from
// as many as there are.
bool Fits(const Type& t, const StateRule& rule)
{
    switch (rule.takes) {
    case Takes::Scalar: return t.IsNumeric() && t.elements == 0;
    case Takes::Vector3: return t.IsNumeric() && t.elements == 0 && t.Components() >= 3;
    case Takes::Vector4: return t.IsNumeric() && t.elements == 0 && t.Components() >= 4;
    case Takes::Matrix: return t.IsNumeric() && t.elements == 0 && t.Components() >= 16;
    case Takes::Texture: return t.IsObject(TypeTexture, TypeTextureCube) && t.elements == 0;
    case Takes::Sampler: return t.IsSampler() && t.elements == 0;
    case Takes::VertexShader: return t.IsObject(TypeVertexShader, TypeVertexShader) && t.elements == 0;
    case Takes::PixelShader: return t.IsObject(TypePixelShader, TypePixelShader) && t.elements == 0;
    case Takes::Constants: return t.IsNumeric();
    }
    return false;
}

bool TakesObject(const StateRule& rule)
{
    return rule.takes == Takes::Texture || rule.takes == Takes::VertexShader || rule.takes == Takes::PixelShader;
}

// The registers from the index on that a constant state of the type sets lie within the device's.
bool RegistersWithin(const Type& t, const StateRule& rule, u32 index)
{
    if (rule.takes != Takes::Constants)
        return true;
    const bool bools = rule.numbered == Numbered::VsBool || rule.numbered == Numbered::PsBool;
    const u64 values = t.Components();
    const u64 registers = std::max<u64>(rule.registers, bools ? values : values / 4 + (values % 4 != 0));
    return registers <= ConstantRegisters(rule.numbered) && index <= ConstantRegisters(rule.numbered) - registers;
}

// The values a state takes: any number, or one of its enumeration's (Direct3D's drivers index tables by them).
enum class Values : unsigned char {
    Any,
    ZBuffer,
    Fill,
    Blend,
    Cull,
    Compare,
    Fog,
    StencilOp,
    Wrap,
    MaterialSource,
    VertexBlend,
    ClipPlanes,
    PatchEdge,
    ColorWrite,
    BlendOp,
    Degree,
    TextureOp,
    TextureArg,
    TexCoordIndex,
    TextureTransform,
    Fvf,
    LightType,
    Address,
    Filter,
};

Values ValuesOf(u32 op)
{
    struct Range {
        u32 first, last;
        Values values;
    };
    static constexpr Range kRanges[] = {
        {0x00, 0x00, Values::ZBuffer},
        {0x01, 0x02, Values::Fill}, // fill and shade modes
        {0x06, 0x07, Values::Blend},
        {0x08, 0x08, Values::Cull},
        {0x09, 0x09, Values::Compare},
        {0x0B, 0x0B, Values::Compare},
        {0x11, 0x11, Values::Fog},
        {0x17, 0x19, Values::StencilOp},
        {0x1A, 0x1A, Values::Compare},
        {0x1F, 0x2E, Values::Wrap},
        {0x32, 0x32, Values::Fog},
        {0x36, 0x39, Values::MaterialSource},
        {0x3A, 0x3A, Values::VertexBlend},
        {0x3B, 0x3B, Values::ClipPlanes},
        {0x46, 0x46, Values::PatchEdge},
        {0x49, 0x49, Values::ColorWrite},
        {0x4B, 0x4B, Values::BlendOp},
        {0x4C, 0x4D, Values::Degree},
        {0x59, 0x5B, Values::StencilOp},
        {0x5C, 0x5C, Values::Compare},
        {0x5D, 0x5F, Values::ColorWrite},
        {0x64, 0x65, Values::Blend},
        {0x66, 0x66, Values::BlendOp},
        {0x67, 0x67, Values::TextureOp},
        {0x68, 0x6A, Values::TextureArg},
        {0x6B, 0x6B, Values::TextureOp},
        {0x6C, 0x6F, Values::TextureArg},
        {0x74, 0x74, Values::TexCoordIndex},
        {0x77, 0x77, Values::TextureTransform},
        {0x7A, 0x7A, Values::Fvf},
        {0x84, 0x84, Values::LightType},
        {0xA5, 0xA7, Values::Address},
        {0xA9, 0xAB, Values::Filter},
    };
    for (const Range& r : kRanges)
        if (op >= r.first && op <= r.last)
            return r.values;
    return Values::Any;
}

bool ValueWithin(Values values, u32 v)
{
    switch (values) {
    case Values::Any: return true;
    case Values::ZBuffer: return v <= 2;
    case Values::Fill:
    case Values::Cull:
    case Values::LightType: return v >= 1 && v <= 3;
    case Values::Blend: return v >= 1 && v <= 17;
    case Values::Compare:
    case Values::StencilOp: return v >= 1 && v <= 8;
    case Values::Fog: return v <= 3;
    case Values::Wrap:
    case Values::ColorWrite: return v <= 0xF;
    case Values::MaterialSource: return v <= 2;
    case Values::VertexBlend: return v <= 3 || v == 255 || v == 256;
    case Values::ClipPlanes: return v <= 0x3F;
    case Values::PatchEdge: return v <= 1;
    case Values::BlendOp: return v >= 1 && v <= 5;
    case Values::Degree: return v == 1 || v == 2 || v == 3 || v == 5;
    case Values::TextureOp: return v >= 1 && v <= 26;
    case Values::TextureArg: return (v & 0xF) <= 6 && (v & ~0x3Fu) == 0;   // argument, complement, alpha replicate
    case Values::TexCoordIndex: return (v & 0xFFFF) < 8 && (v >> 16) <= 4; // coordinate set, generation mode
    case Values::TextureTransform: return (v & 0xFF) <= 4 && (v & ~0x1FFu) == 0; // count, projected
    case Values::Fvf: {
        const u32 position = v & 0x400E, textures = (v >> 8) & 0xF;
        return (v & 0x2001) == 0 && textures <= 8 &&
               (position == 0 || position == 0x4002 || (position <= 0xE && position % 2 == 0));
    }
    case Values::Address: return v >= 1 && v <= 5;
    case Values::Filter: return v <= 3 || (v >= 6 && v <= 8);
    }
    return false;
}

struct State {
    u32 op = 0;
    u32 index = 0;
    StateRule rule{Takes::Scalar, Numbered::None};
    Type type;
};
using StateBlock = std::vector<State>;

struct Parameter {
    Type type;
    std::size_t value = 0;            // where its value lies in the data
    std::vector<StateBlock> samplers; // a sampler's state block per element
};

class ContainerCheck {
public:
    ContainerCheck(Context& context, const Span& all) : m_context(context), m_all(all) {}

    bool Run()
    {
        u32 tag = 0, dataSize = 0;
        if (!Read(m_all, 0, EffectField::Type, tag, "not an effect") || tag != kEffectTag)
            return Fail("not an effect");
        if (!Read(m_all, 4, EffectField::Size, dataSize, "an effect without its data") || !m_all.Holds(8, dataSize))
            return Fail("an effect whose data is larger than its bytes");
        m_data = m_all.Part(8, dataSize);
        std::size_t at = 8 + std::size_t(dataSize);
        u32 parameters = 0, techniques = 0, unknown = 0, objects = 0;
        if (!Read(m_all, at, EffectField::Count, parameters, "an effect without its counts") ||
            !Read(m_all, at + 4, EffectField::Count, techniques, "an effect without its counts") ||
            !Read(m_all, at + 8, EffectField::Count, unknown, "an effect without its counts") ||
            !Read(m_all, at + 12, EffectField::Count, objects, "an effect without its counts"))
            return false;
        // Every object is named by a dword of the data, so there are never more of them than that.
        if (objects > m_all.Size() / 4)
            return Fail("more objects than the effect's bytes");
        m_objects.assign(objects, ObjectKind::Unused);
        at += 16;
        for (u32 p = 0; p < parameters; ++p)
            if (!ParameterRecord(at))
                return false;
        for (u32 t = 0; t < techniques; ++t)
            if (!TechniqueRecord(at))
                return false;
        u32 strings = 0, resources = 0;
        if (!Read(m_all, at, EffectField::Count, strings, "an effect without its objects") ||
            !Read(m_all, at + 4, EffectField::Count, resources, "an effect without its objects"))
            return false;
        at += 8;
        for (u32 s = 0; s < strings; ++s)
            if (!ObjectRecord(at))
                return false;
        for (u32 r = 0; r < resources; ++r)
            if (!ResourceRecord(at))
                return false;
        return true;
    }

private:
    bool Fail(const char* what) { return m_context.Fail(what); }
    bool Read(const Span& span, std::size_t at, EffectField kind, u32& out, const char* what)
    {
        return m_context.Read(span, at, kind, out, what);
    }

    // A name of the data block: its byte count, then its bytes, a NUL among them. A count of 0 is no name at all,
    // which D3DX keeps as a null pointer; the compiler writes an unnamed technique's name as the NUL alone, the
    // empty name, which D3DX keeps and finds as "".
    bool Name(u32 offset, std::string_view& out, bool* named = nullptr)
    {
        u32 length = 0;
        if (!Read(m_data, offset, EffectField::Size, length, "a name outside the effect's data"))
            return false;
        out = {};
        if (named)
            *named = length != 0;
        if (length == 0)
            return true;
        if (!m_data.Holds(offset + std::size_t(4), length) || !m_data.HasNul(offset + 4, length))
            return Fail("a name outside the effect's data");
        out = m_data.Text(offset + 4);
        return true;
    }

    // stateValue: the type of a state's own value, which may have any number of rows and columns (nine values of
    // a state are a 9 x 1 matrix). A parameter has at most four of each: D3DX wrote past its buffer setting the
    // shader constant of a parameter of five columns.
    bool ReadType(std::size_t at, int depth, Type& out, bool stateValue = false)
    {
        if (depth > kMaxDepth)
            return Fail("a type nested too deep");
        u32 name = 0, semantic = 0;
        std::string_view ignored;
        if (!Read(m_data, at, EffectField::Type, out.type, "a type outside the effect's data") ||
            !Read(m_data, at + 4, EffectField::Type, out.cls, "a type outside the effect's data") ||
            !Read(m_data, at + 8, EffectField::Offset, name, "a type outside the effect's data") ||
            !Read(m_data, at + 12, EffectField::Offset, semantic, "a type outside the effect's data") ||
            !Read(m_data, at + 16, EffectField::Count, out.elements, "a type outside the effect's data") ||
            !Name(name, out.name, &out.named) || !Name(semantic, ignored))
            return false;
        at += 20;
        if (out.IsNumeric()) {
            u32 first = 0, second = 0;
            if (!Read(m_data, at, EffectField::Count, first, "a type outside the effect's data") ||
                !Read(m_data, at + 4, EffectField::Count, second, "a type outside the effect's data"))
                return false;
            out.rows = out.cls == 1 ? second : first; // vectors store their columns first
            out.columns = out.cls == 1 ? first : second;
            // A value of none would have the states that take it read past it.
            if (out.type < TypeBool || out.type > TypeFloat || out.rows < 1 || out.columns < 1 ||
                (!stateValue && (out.rows > 4 || out.columns > 4)))
                return Fail("an unknown numeric type");
            out.end = at + 8;
        } else if (out.cls == ClassObject) {
            if (out.type < TypeString || out.type > TypeVertexShader)
                return Fail("an unknown object type");
            out.end = at;
        } else if (out.cls == ClassStruct) {
            if (!Read(m_data, at, EffectField::Count, out.members, "a type outside the effect's data"))
                return false;
            if (out.type != TypeVoid || out.members == 0)
                return Fail("an unknown structure type");
            out.membersAt = at + 4;
            std::size_t member = out.membersAt;
            for (u32 m = 0; m < out.members; ++m) {
                Type t;
                if (!ReadType(member, depth + 1, t))
                    return false;
                if (!t.named)
                    return Fail("a member without a name");
                member = t.end;
            }
            out.end = member;
        } else {
            return Fail("an unknown parameter class");
        }
        return true;
    }

    bool ClaimObject(std::size_t at, ObjectKind kind)
    {
        u32 id = 0;
        if (!Read(m_data, at, EffectField::Index, id, "a value outside the effect's data"))
            return false;
        if (id >= m_objects.size())
            return Fail("an object id past the object count");
        // One object read as two kinds (a texture's interface and a string's text) would be released as both.
        if (m_objects[id] != ObjectKind::Unused && m_objects[id] != kind)
            return Fail("an object id shared by values of different kinds");
        m_objects[id] = kind;
        return true;
    }

    // The value of a type at at, which moves past it. A sampler's state blocks go to samplers when asked for.
    bool Value(const Type& t, std::size_t& at, int depth, std::vector<StateBlock>* samplers = nullptr)
    {
        if (t.IsNumeric()) {
            const u64 bytes = t.Components() * 4;
            if (!m_data.Holds(at, bytes))
                return Fail("a value outside the effect's data");
            at += static_cast<std::size_t>(bytes);
            return true;
        }
        for (u32 e = 0; e < t.Count(); ++e) {
            if (t.IsSampler()) {
                StateBlock block;
                if (!SamplerBlock(at, depth, block))
                    return false;
                if (samplers)
                    samplers->push_back(std::move(block));
            } else if (t.cls == ClassObject) {
                if (!ClaimObject(at, KindOf(t)))
                    return false;
                at += 4;
            } else {
                std::size_t member = t.membersAt;
                for (u32 m = 0; m < t.members; ++m) {
                    Type mt;
                    if (!ReadType(member, depth + 1, mt) || !Value(mt, at, depth + 1))
                        return false;
                    member = mt.end;
                }
            }
        }
        return true;
    }

    // A sampler's states: their count, then each state, sampler states only.
    bool SamplerBlock(std::size_t& at, int depth, StateBlock& block)
    {
        u32 count = 0;
        if (!Read(m_data, at, EffectField::Count, count, "a sampler outside the effect's data"))
            return false;
        if (!m_data.Holds(at + 4, u64(count) * 16))
            return Fail("a sampler's states outside the effect's data");
        at += 4;
        for (u32 s = 0; s < count; ++s, at += 16) {
            State state;
            if (!StateRecord(m_data, at, true, depth, state))
                return false;
            block.push_back(state);
        }
        return true;
    }

    // One state: the operation, its index (stage, sampler, light, register), its type and value.
    bool StateRecord(const Span& span, std::size_t at, bool inSampler, int depth, State& out)
    {
        u32 op = 0, index = 0, typeOffset = 0, valueOffset = 0;
        if (!Read(span, at, EffectField::Type, op, "a state outside the effect") ||
            !Read(span, at + 4, EffectField::Index, index, "a state outside the effect") ||
            !Read(span, at + 8, EffectField::Offset, typeOffset, "a state outside the effect") ||
            !Read(span, at + 12, EffectField::Offset, valueOffset, "a state outside the effect"))
            return false;
        if (op >= kStateCount)
            return Fail("an unknown state");
        // A sampler among a sampler's states may name the sampler itself (one there crashed D3DX).
        if (inSampler && op == kSamplerState)
            return Fail("a sampler in a sampler");
        out.op = op;
        out.index = index;
        out.rule = RuleOf(op);
        if (!IndexWithin(out.rule.numbered, index))
            return Fail("a state index out of range");
        std::size_t value = valueOffset;
        if (!ReadType(typeOffset, depth + 1, out.type, true) || !Value(out.type, value, depth + 1))
            return false;
        if (!Fits(out.type, out.rule) && !IsNull(out.type, valueOffset, out.rule))
            return Fail("a state whose value is of the wrong type");
        if (!RegistersWithin(out.type, out.rule, index))
            return Fail("shader constants past the last register");
        return ValuesWithin(out.op, out.type, valueOffset, 1);
    }

    // "VertexShader = NULL" and the like: a state that takes an object given the number 0, which D3DX makes a null
    // object. Any other number could be read as an object id.
    bool IsNull(const Type& t, std::size_t value, const StateRule& rule) const
    {
        return TakesObject(rule) && t.IsNumeric() && t.elements == 0 && m_data.Dword(value) == 0;
    }

    // The first component of each of count values of the type from at on, as the state of that operation takes
    // them (floats converted), within the state's values.
    bool ValuesWithin(u32 op, const Type& t, std::size_t at, u32 count)
    {
        const Values values = ValuesOf(op);
        if (values == Values::Any || !t.IsNumeric())
            return true;
        const std::size_t stride = static_cast<std::size_t>(u64(t.rows) * t.columns * 4);
        for (u32 e = 0; e < count; ++e, at += stride) {
            u32 v = m_data.Dword(at);
            if (t.type == TypeFloat) {
                float f;
                std::memcpy(&f, &v, 4);
                if (!(f >= 0.0f && f < 4294967296.0f))
                    return Fail("a state value out of its range");
                v = static_cast<u32>(f);
            }
            if (!ValueWithin(values, v))
                return Fail("a state value out of its range");
        }
        return true;
    }

    bool Annotations(std::size_t& at, u32 count)
    {
        for (u32 a = 0; a < count; ++a, at += 8) {
            u32 typeOffset = 0, valueOffset = 0;
            Type t;
            if (!Read(m_all, at, EffectField::Offset, typeOffset, "an annotation outside the effect") ||
                !Read(m_all, at + 4, EffectField::Offset, valueOffset, "an annotation outside the effect") ||
                !ReadType(typeOffset, 0, t))
                return false;
            if (!t.named)
                return Fail("an annotation without a name");
            std::size_t value = valueOffset;
            if (!Value(t, value, 0))
                return false;
        }
        return true;
    }

    bool ParameterRecord(std::size_t& at)
    {
        u32 typeOffset = 0, valueOffset = 0, flags = 0, annotations = 0;
        Parameter p;
        if (!Read(m_all, at, EffectField::Offset, typeOffset, "a parameter outside the effect") ||
            !Read(m_all, at + 4, EffectField::Offset, valueOffset, "a parameter outside the effect") ||
            !Read(m_all, at + 8, EffectField::Type, flags, "a parameter outside the effect") || // shared and the like
            !Read(m_all, at + 12, EffectField::Count, annotations, "a parameter outside the effect") ||
            !ReadType(typeOffset, 0, p.type))
            return false;
        // Parameters are found by name as techniques are (one without a name crashed D3DX).
        if (!p.type.named)
            return Fail("a parameter without a name");
        p.value = valueOffset;
        std::size_t value = valueOffset;
        if (!Value(p.type, value, 0, &p.samplers))
            return false;
        at += 16;
        if (!Annotations(at, annotations))
            return false;
        m_parameters.push_back(std::move(p));
        return true;
    }

    bool TechniqueRecord(std::size_t& at)
    {
        u32 name = 0, annotations = 0, passes = 0;
        std::string_view ignored;
        bool named = false;
        if (!Read(m_all, at, EffectField::Offset, name, "a technique outside the effect") ||
            !Read(m_all, at + 4, EffectField::Count, annotations, "a technique outside the effect") ||
            !Read(m_all, at + 8, EffectField::Count, passes, "a technique outside the effect") ||
            !Name(name, ignored, &named))
            return false;
        // D3DX finds techniques by name, comparing every technique's: one without a name crashed it.
        if (!named)
            return Fail("a technique without a name");
        at += 12;
        if (!Annotations(at, annotations))
            return false;
        std::vector<StateBlock>& technique = m_techniques.emplace_back();
        for (u32 p = 0; p < passes; ++p) {
            u32 states = 0;
            if (!Read(m_all, at, EffectField::Offset, name, "a pass outside the effect") ||
                !Read(m_all, at + 4, EffectField::Count, annotations, "a pass outside the effect") ||
                !Read(m_all, at + 8, EffectField::Count, states, "a pass outside the effect") || !Name(name, ignored))
                return false;
            at += 12;
            if (!Annotations(at, annotations))
                return false;
            StateBlock& pass = technique.emplace_back();
            for (u32 s = 0; s < states; ++s, at += 16) {
                State state;
                if (!StateRecord(m_all, at, false, 0, state))
                    return false;
                pass.push_back(state);
            }
        }
        return true;
    }

    // A string's text or a shader parameter's code, by object id; no bytes make a null object of any kind.
    bool ObjectRecord(std::size_t& at)
    {
        u32 id = 0, size = 0;
        if (!Read(m_all, at, EffectField::Index, id, "an object outside the effect") ||
            !Read(m_all, at + 4, EffectField::Size, size, "an object outside the effect"))
            return false;
        if (!m_all.Holds(at + 8, Padded(size)))
            return Fail("an object larger than the effect");
        const Span bytes = m_all.Part(at + 8, size);
        at += 8 + static_cast<std::size_t>(Padded(size));
        if (id >= m_objects.size())
            return Fail("an object id past the object count");
        if (size == 0)
            return true;
        switch (m_objects[id]) {
        case ObjectKind::String:
            if (!bytes.HasNul(0, size))
                return Fail("a string without its end");
            return true;
        case ObjectKind::VertexShader:
        case ObjectKind::PixelShader:
            return CheckShaderCode(m_context, bytes, m_objects[id] == ObjectKind::VertexShader);
        // Bytes for a texture or an object no value names: D3DX crashed on a shader's code given to such an id.
        default: return Fail("bytes for an object that is no string or shader");
        }
    }

    // The state a resource record is for: a pass's, or a sampler parameter's (technique kNone). An array sampler's
    // names its element, another sampler's none or 0 (as the compiler writes it); a pass's none (D3DX takes any
    // other as an element of the pass's state and writes through it).
    bool ResourceState(u32 technique, u32 index, u32 element, u32 state, const State*& out)
    {
        const StateBlock* block = nullptr;
        if (technique == kNone) {
            if (index >= m_parameters.size() || !m_parameters[index].type.IsSampler())
                return Fail("a resource for a parameter that is no sampler");
            const Parameter& p = m_parameters[index];
            if (p.type.elements == 0 ? element != kNone && element != 0 : element >= p.type.elements)
                return Fail("a resource for an element out of range");
            block = &p.samplers[p.type.elements == 0 ? 0 : element];
        } else {
            if (technique >= m_techniques.size() || index >= m_techniques[technique].size())
                return Fail("a resource for a pass out of range");
            if (element != kNone)
                return Fail("a resource for an element out of range");
            block = &m_techniques[technique][index];
        }
        if (state >= block->size())
            return Fail("a resource for a state out of range");
        out = &(*block)[state];
        return true;
    }

    // The bytes a value of the type takes, when they do not depend on sampler blocks.
    bool ValueBytes(const Type& t, u64& out)
    {
        if (t.IsNumeric())
            out = t.Components() * 4;
        else if (t.cls == ClassObject && !t.IsSampler())
            out = u64(t.Count()) * 4;
        else if (t.cls == ClassStruct) {
            u64 one = 0;
            std::size_t member = t.membersAt;
            for (u32 m = 0; m < t.members; ++m) {
                Type mt;
                u64 bytes = 0;
                if (!ReadType(member, 0, mt) || !ValueBytes(mt, bytes))
                    return false;
                one += bytes;
                member = mt.end;
            }
            out = one * t.Count();
        } else
            return false;
        return true;
    }

    // A parameter named as D3DX names them: name, name[element], name.member. value is where its value lies, or
    // npos when that depends on sampler blocks.
    bool Resolve(std::string_view name, Type& out, std::size_t& value)
    {
        const std::size_t split = std::min(name.find('['), name.find('.'));
        const std::string_view head = name.substr(0, split);
        const Parameter* found = nullptr;
        for (const Parameter& p : m_parameters)
            if (p.type.name == head) {
                found = &p;
                break;
            }
        if (!found || head.empty())
            return Fail("a reference to a parameter that does not exist");
        out = found->type;
        value = found->value;
        std::string_view rest = split == std::string_view::npos ? std::string_view() : name.substr(split);
        while (!rest.empty()) {
            if (rest[0] == '[') {
                const std::size_t close = rest.find(']');
                u64 n = 0;
                if (close == std::string_view::npos || close == 1 || close > 11)
                    return Fail("a reference to a parameter that does not exist");
                for (std::size_t i = 1; i < close; ++i) {
                    if (rest[i] < '0' || rest[i] > '9')
                        return Fail("a reference to a parameter that does not exist");
                    n = n * 10 + static_cast<u64>(rest[i] - '0');
                }
                if (n >= out.elements)
                    return Fail("a reference to an element out of range");
                out.elements = 0;
                u64 bytes = 0;
                value = value != std::string_view::npos && ValueBytes(out, bytes)
                            ? value + static_cast<std::size_t>(n * bytes)
                            : std::string_view::npos;
                rest.remove_prefix(close + 1);
            } else if (rest[0] == '.') {
                rest.remove_prefix(1);
                const std::size_t next = std::min(rest.find('['), rest.find('.'));
                const std::string_view member = rest.substr(0, next);
                rest = next == std::string_view::npos ? std::string_view() : rest.substr(next);
                if (out.cls != ClassStruct || out.elements != 0)
                    return Fail("a reference to a parameter that does not exist");
                std::size_t at = out.membersAt;
                bool matched = false;
                for (u32 m = 0; m < out.members && !matched; ++m) {
                    Type t;
                    if (!ReadType(at, 0, t))
                        return false;
                    at = t.end;
                    u64 bytes = 0;
                    if (t.name == member) {
                        out = t;
                        matched = true;
                    } else if (value != std::string_view::npos) {
                        value = ValueBytes(t, bytes) ? value + static_cast<std::size_t>(bytes) : std::string_view::npos;
                    }
                }
                if (!matched)
                    return Fail("a reference to a parameter that does not exist");
            } else {
                return Fail("a reference to a parameter that does not exist");
            }
        }
        return true;
    }

    // Code, a parameter reference, an expression or an array selector for one state.
    bool ResourceRecord(std::size_t& at)
    {
        u32 technique = 0, index = 0, element = 0, state = 0, usage = 0, size = 0;
        if (!Read(m_all, at, EffectField::Index, technique, "a resource outside the effect") ||
            !Read(m_all, at + 4, EffectField::Index, index, "a resource outside the effect") ||
            !Read(m_all, at + 8, EffectField::Index, element, "a resource outside the effect") ||
            !Read(m_all, at + 12, EffectField::Index, state, "a resource outside the effect") ||
            !Read(m_all, at + 16, EffectField::Type, usage, "a resource outside the effect") ||
            !Read(m_all, at + 20, EffectField::Size, size, "a resource outside the effect"))
            return false;
        if (!m_all.Holds(at + 24, Padded(size)))
            return Fail("a resource larger than the effect");
        const Span bytes = m_all.Part(at + 24, size);
        at += 24 + static_cast<std::size_t>(Padded(size));
        const State* target = nullptr;
        if (!ResourceState(technique, index, element, state, target))
            return false;
        const Takes takes = target->rule.takes;
        const bool shader = takes == Takes::VertexShader || takes == Takes::PixelShader;
        switch (usage) {
        case 0: // shader code, or the expression a numeric state's value comes from
            if (shader)
                return CheckShaderCode(m_context, bytes, takes == Takes::VertexShader);
            if (!target->type.IsNumeric())
                return Fail("code for a state that takes none");
            return CheckExpression(m_context, bytes, static_cast<u32>(target->type.Components()));
        case 1: { // the name of the parameter the state takes its value from
            Type referenced;
            std::size_t value = 0;
            if (size == 0 || !bytes.HasNul(0, size))
                return Fail("a parameter reference without its end");
            if (!Resolve(bytes.Text(0), referenced, value))
                return false;
            if (!Fits(referenced, target->rule))
                return Fail("a reference to a parameter of the wrong type");
            if (!RegistersWithin(referenced, target->rule, target->index))
                return Fail("shader constants past the last register");
            return value == std::string_view::npos || ValuesWithin(target->op, referenced, value, 1);
        }
        case 2: { // an element of an array parameter chosen by an expression: the array's name, then the expression
            u32 length = 0;
            Type array;
            std::size_t value = 0;
            if (!Read(bytes, 0, EffectField::Size, length, "an array selector without its name"))
                return false;
            if (length == 0 || !bytes.Holds(4, Padded(length)) || !bytes.HasNul(4, length))
                return Fail("an array selector without its name");
            if (!Resolve(bytes.Text(4), array, value))
                return false;
            const u32 elements = array.elements;
            if (elements == 0)
                return Fail("an array selector for a parameter that is no array");
            array.elements = 0;
            if (!Fits(array, target->rule) || target->rule.takes == Takes::Constants)
                return Fail("a reference to a parameter of the wrong type");
            if (value != std::string_view::npos && !ValuesWithin(target->op, array, value, elements))
                return false;
            const std::size_t expression = 4 + static_cast<std::size_t>(Padded(length));
            return CheckExpression(m_context, bytes.Part(expression, bytes.Size() - expression), 1);
        }
        default: return Fail("an unknown resource usage");
        }
    }

    Context& m_context;
    Span m_all;
    Span m_data;
    std::vector<ObjectKind> m_objects;
    std::vector<Parameter> m_parameters;
    std::vector<std::vector<StateBlock>> m_techniques; // each technique's passes
};

} // namespace

const char* EffectFault(const void* bytes, std::size_t size, EffectFieldVisitor* fields)
{
    Context context(fields);
    if (!bytes)
        return "no bytes";
    ContainerCheck(context, Span(static_cast<const unsigned char*>(bytes), size, 0)).Run();
    return context.Fault();
}
