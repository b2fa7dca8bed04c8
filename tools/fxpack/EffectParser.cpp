/*
 * Reads effect source by recursive descent, looking one token ahead, and builds the Effect model
 * handed to the caller. Declarations enter effect_ as they are completed and states look
 * parameters up there, so a parameter must be declared before the state that uses it. Numbers are
 * first gathered as tokens and turned into dwords once the wanted type is known. When a pass has
 * been read whole, its references to shader constants move into the constant table of the matching
 * shader where they fit. A fault found here throws a SourceError with its line and ends the parse.
 */
#include "EffectParser.h"

#include "ConstantTable.h"
#include "Text.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace fxpack {

namespace {

std::string Describe(const Token& t)
{
    switch (t.kind) {
    case Token::Kind::End: return "end of file";
    case Token::Kind::AsmBlock: return "an asm block";
    case Token::Kind::String: return "\"" + t.text + "\"";
    default: return "'" + t.text + "'";
    }
}

// The model keeps numeric values of every type as dwords, so a float goes in as its bit pattern:
// 1.0f becomes 0x3F800000.
uint32_t FloatBits(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

// Constant registers of a set that any shader model has at most (vs_3_0 float registers).
constexpr uint32_t kShaderRegisters = 256;

// Tells whether a word already means something as a value of this state. ParseState asks before it
// takes a bare word for a parameter, so a parameter that shares its name with an enum value does
// not change what the state means.
bool IsValueName(const StateInfo& state, const std::string& word)
{
    if (EqualsNoCase(word, "true") || EqualsNoCase(word, "false") || EqualsNoCase(word, "NULL"))
        return true;
    for (const EnumName& e : state.values)
        if (EqualsNoCase(e.name, word))
            return true;
    return false;
}

} // namespace

EffectParser::EffectParser(std::string source, const ShaderAssembler& assembler)
    : lexer_(std::move(source)), assembler_(assembler)
{
}

Effect EffectParser::Parse()
{
    // Whatever does not start with the word technique is read as a parameter, so a stray word at
    // the top level is reported by ParseParameter.
    while (lexer_.Peek().kind != Token::Kind::End) {
        if (PeekKeyword("technique"))
            ParseTechnique();
        else
            ParseParameter();
    }
    if (effect_.techniques.empty())
        throw SourceError(lexer_.Peek().line, "the effect has no technique");
    // The model is moved out and the source is used up, so a parser serves for one call.
    return std::move(effect_);
}

// --- tokens

void EffectParser::Fail(const Token& at, const std::string& expected) const
{
    // This does not return. Callers rely on that and go on without a check of their own, as the
    // sampler case of ParseState does, which has no break.
    throw SourceError(at.line, "expected " + expected + ", found " + Describe(at));
}

Token EffectParser::Expect(Token::Kind kind, const char* what)
{
    // The token is checked before it is taken, so the message names the offending token and its
    // line.
    if (lexer_.Peek().kind != kind)
        Fail(lexer_.Peek(), what);
    return lexer_.Next();
}

void EffectParser::ExpectSymbol(char c, const char* context)
{
    if (!lexer_.Peek().IsSymbol(c))
        Fail(lexer_.Peek(), std::string("'") + c + "' " + context);
    lexer_.Next();
}

bool EffectParser::AcceptSymbol(char c)
{
    if (!lexer_.Peek().IsSymbol(c))
        return false;
    lexer_.Next();
    return true;
}

bool EffectParser::PeekKeyword(const char* word)
{
    const Token& t = lexer_.Peek();
    return t.kind == Token::Kind::Identifier && EqualsNoCase(t.text, word);
}

// --- types and values

bool EffectParser::ParseType(const Token& t, TypeDesc& type) const
{
    // A false result only means that the token is no type; the caller decides whether that is a
    // fault. ParseNumberList uses it to tell a constructor from a plain value.
    if (t.kind != Token::Kind::Identifier)
        return false;
    type = TypeDesc{};
    const std::string& s = t.text;

    struct Object { const char* name; D3DXPARAMETER_TYPE type; };
    static const Object kObjects[] = {
        {"texture", D3DXPT_TEXTURE},     {"texture1D", D3DXPT_TEXTURE1D}, {"texture2D", D3DXPT_TEXTURE2D},
        {"texture3D", D3DXPT_TEXTURE3D}, {"textureCUBE", D3DXPT_TEXTURECUBE}, {"sampler", D3DXPT_SAMPLER},
        {"sampler1D", D3DXPT_SAMPLER1D}, {"sampler2D", D3DXPT_SAMPLER2D}, {"sampler3D", D3DXPT_SAMPLER3D},
        {"samplerCUBE", D3DXPT_SAMPLERCUBE}, {"string", D3DXPT_STRING}};
    // Object types match in any letter case, while the numeric types below must be spelled
    // exactly.
    for (const Object& o : kObjects) {
        if (EqualsNoCase(s, o.name)) {
            type.type = o.type;
            type.cls = D3DXPC_OBJECT;
            return true;
        }
    }
    if (s == "matrix") {
        type = {D3DXPT_FLOAT, D3DXPC_MATRIX_ROWS, 4, 4, 0};
        return true;
    }
    if (s == "vector") {
        type = {D3DXPT_FLOAT, D3DXPC_VECTOR, 1, 4, 0};
        return true;
    }

    struct Base { const char* name; D3DXPARAMETER_TYPE type; };
    static const Base kBases[] = {{"float", D3DXPT_FLOAT}, {"half", D3DXPT_FLOAT}, {"int", D3DXPT_INT},
                                  {"bool", D3DXPT_BOOL}};
    // The rest of the word after the base name gives the shape: "float4x3" leaves "4x3", so 4 rows
    // and 3 columns, and "float5" is no type. No base name is the start of another, so the first
    // that matches can settle the answer.
    for (const Base& b : kBases) {
        size_t n = std::strlen(b.name);
        if (s.compare(0, n, b.name) != 0)
            continue;
        std::string dims = s.substr(n);
        type.type = b.type;
        if (dims.empty()) {
            type.cls = D3DXPC_SCALAR;
            return true;
        }
        auto digit = [](char c) { return c >= '1' && c <= '4'; };
        if (dims.size() == 1 && digit(dims[0])) {
            type.cls = D3DXPC_VECTOR;
            type.columns = static_cast<uint32_t>(dims[0] - '0');
            return true;
        }
        if (dims.size() == 3 && digit(dims[0]) && dims[1] == 'x' && digit(dims[2])) {
            type.cls = D3DXPC_MATRIX_ROWS;
            type.rows = static_cast<uint32_t>(dims[0] - '0');
            type.columns = static_cast<uint32_t>(dims[2] - '0');
            return true;
        }
        return false;
    }
    return false;
}

// Numbers of an initialiser: a number, a braced list (nested braces flatten) or a constructor such as float4(...).
void EffectParser::ParseNumberList(std::vector<Token>& out)
{
    const Token& t = lexer_.Peek();
    TypeDesc ctor;
    // Empty braces add no numbers and are no fault here; the caller finds the count wrong.
    if (t.IsSymbol('{')) {
        lexer_.Next();
        if (!lexer_.Peek().IsSymbol('}')) {
            do {
                ParseNumberList(out);
            } while (AcceptSymbol(','));
        }
        ExpectSymbol('}', "to close the list of values");
        return;
    }
    // A constructor only groups its values: float4(1, float2(2, 3), 4) adds 1, 2, 3 and 4, and
    // checking the total is left to the caller.
    if (t.kind == Token::Kind::Identifier && ParseType(t, ctor) && ctor.IsNumeric()) {
        lexer_.Next();
        ExpectSymbol('(', "after the type of a constructor");
        do {
            ParseNumberList(out);
        } while (AcceptSymbol(','));
        ExpectSymbol(')', "to close the constructor");
        return;
    }
    // The sign is a token of its own and is put in front of the number's text, so ConvertNumber
    // reads "-5" from one token. The words true and false take no sign.
    bool negative = false;
    Token sign = lexer_.Peek();
    if (sign.IsSymbol('-') || sign.IsSymbol('+')) {
        lexer_.Next();
        negative = sign.IsSymbol('-');
    }
    Token value = lexer_.Next();
    bool isBool = value.kind == Token::Kind::Identifier && (value.text == "true" || value.text == "false");
    if (value.kind != Token::Kind::Number && !(isBool && !negative && !sign.IsSymbol('+')))
        Fail(value, "a number");
    if (negative)
        value.text = "-" + value.text;
    out.push_back(std::move(value));
}

// Turns one number token into the dword stored for the type. The text is read only here, because
// the same token can stand for a float, an integer or a bool; what names the target in the
// messages.
uint32_t EffectParser::ConvertNumber(const Token& t, D3DXPARAMETER_TYPE type, const std::string& what) const
{
    // For a float, true becomes the bits of 1.0f and not the integer 1.
    if (t.kind == Token::Kind::Identifier) { // true or false
        uint32_t b = t.text == "true" ? 1u : 0u;
        return type == D3DXPT_FLOAT ? FloatBits(static_cast<float>(b)) : b;
    }
    const char* s = t.text.c_str();
    // Hexadecimal is sorted out before the suffix is cut, since a final F there is a digit.
    bool hex = std::strstr(s, "0x") || std::strstr(s, "0X");
    if (type == D3DXPT_FLOAT) {
        if (hex)
            throw SourceError(t.line, "hexadecimal number for the float " + what);
        // The suffix has to go first, because the check after strtod demands that the whole text
        // was read: "1.5f" is read as "1.5".
        std::string digits = t.text;
        if (!digits.empty() && (digits.back() == 'f' || digits.back() == 'F' || digits.back() == 'h' ||
                                digits.back() == 'H'))
            digits.pop_back();
        char* end = nullptr;
        errno = 0;
        double d = std::strtod(digits.c_str(), &end);
        // The limit lies just under the largest float, so the cast below cannot overflow.
        if (*end || errno == ERANGE || std::fabs(d) > 3.4e38)
            throw SourceError(t.line, "number " + t.text + " is out of range for " + what);
        return FloatBits(static_cast<float>(d));
    }
    if (t.isFloat)
        throw SourceError(t.line, "expected an integer for " + what + ", found " + t.text);
    // The magnitude is read without its sign, so that each sign can have its own limit: up to
    // 0xFFFFFFFF for positive numbers, up to 0x80000000 for negative ones. Base 0 follows the C
    // prefixes, so 0x10 is 16 and 010 is 8.
    bool negative = s[0] == '-';
    errno = 0;
    char* end = nullptr;
    unsigned long long v = std::strtoull(s + (negative ? 1 : 0), &end, 0);
    if (*end || errno == ERANGE || v > 0xFFFFFFFFull || (negative && v > 0x80000000ull))
        throw SourceError(t.line, "number " + t.text + " is out of range for " + what);
    uint32_t u = static_cast<uint32_t>(v);
    // Unsigned subtraction gives the two's complement without signed overflow: -1 is stored as
    // 0xFFFFFFFF.
    if (negative)
        u = 0u - u;
    if (type == D3DXPT_BOOL) {
        if (u > 1)
            throw SourceError(t.line, "expected true, false, 0 or 1 for " + what + ", found " + t.text);
    }
    return u;
}

// Reads an initialiser and returns exactly ComponentCount() x ElementCount() dwords, or throws.
std::vector<uint32_t> EffectParser::ParseNumericValue(const TypeDesc& type, const std::string& what)
{
    // The line is noted before the list is read, so that a wrong count is reported where the value
    // begins and not where it ends.
    int line = lexer_.Peek().line;
    std::vector<Token> numbers;
    ParseNumberList(numbers);
    // A float4x4[2] wants 16 x 2 = 32 numbers.
    size_t wanted = type.ComponentCount() * type.ElementCount();
    // One value fills a whole vector or matrix, as in HLSL (float4 Color = 0;).
    if (numbers.size() == 1 && wanted > 1 && !type.elements)
        numbers.resize(wanted, numbers[0]);
    // Arrays are left out of the filling above: a float[4] given the single value 0 is refused
    // with "needs 4 values, found 1".
    if (numbers.size() != wanted)
        throw SourceError(line, what + " needs " + std::to_string(wanted) + " value" + (wanted == 1 ? "" : "s") +
                                    ", found " + std::to_string(numbers.size()));
    // Matrices are written and stored row by row.
    std::vector<uint32_t> data(wanted);
    for (size_t i = 0; i < wanted; ++i)
        data[i] = ConvertNumber(numbers[i], type.type, what);
    return data;
}

// --- annotations

std::vector<Annotation> EffectParser::ParseAnnotations()
{
    // Annotations are optional: without a '<' nothing is consumed and the list is empty.
    std::vector<Annotation> list;
    if (!AcceptSymbol('<'))
        return list;
    while (!AcceptSymbol('>')) {
        Annotation a;
        Token typeToken = lexer_.Next();
        // Of the object types only string can be an annotation; every numeric type passes.
        if (!ParseType(typeToken, a.type) || (a.type.cls == D3DXPC_OBJECT && a.type.type != D3DXPT_STRING))
            Fail(typeToken, "the type of an annotation (string, float, int, bool or a vector of them) or '>'");
        a.name = Expect(Token::Kind::Identifier, "the name of the annotation").text;
        ExpectSymbol('=', "after the annotation's name");
        if (a.type.type == D3DXPT_STRING) {
            // Neighbouring strings are joined as in C, so "ab" "cd" is stored as "abcd".
            Token s = Expect(Token::Kind::String, "a string");
            a.text = s.text;
            while (lexer_.Peek().kind == Token::Kind::String)
                a.text += lexer_.Next().text;
        } else {
            a.data = ParseNumericValue(a.type, "annotation '" + a.name + "'");
        }
        ExpectSymbol(';', "after the annotation");
        list.push_back(std::move(a));
    }
    return list;
}

// --- parameters

void EffectParser::ParseParameter()
{
    // The parameter is built in a local and joins effect_ only at the closing semicolon, so its
    // own sampler block cannot refer to it.
    Parameter p;
    bool rowMajor = false;
    bool columnMajor = false;
    for (;;) {
        const Token& t = lexer_.Peek();
        if (t.kind != Token::Kind::Identifier)
            break;
        // These three words are accepted and dropped, as they change nothing in the model. The
        // empty branch still reaches the Next() below, which steps over the word.
        if (t.text == "uniform" || t.text == "extern" || t.text == "const") {
        } else if (t.text == "shared") {
            p.flags |= D3DX_PARAMETER_SHARED;
        } else if (t.text == "row_major") {
            rowMajor = true;
        } else if (t.text == "column_major") {
            columnMajor = true;
        } else if (t.text == "static") {
            throw SourceError(t.line, "static variables are not supported (only parameters are)");
        } else {
            break;
        }
        lexer_.Next();
    }

    Token typeToken = lexer_.Next();
    if (!ParseType(typeToken, p.type))
        Fail(typeToken, "a parameter type or 'technique'");
    if (p.type.type == D3DXPT_STRING)
        throw SourceError(typeToken.line, "string parameters are not supported (strings are for annotations)");
    // Effect parameters hold matrices row by row either way; the packing keywords only matter to compiled HLSL.
    if ((rowMajor || columnMajor) && p.type.cls != D3DXPC_MATRIX_ROWS)
        throw SourceError(typeToken.line, "row_major and column_major apply to matrices only");
    if (rowMajor && columnMajor)
        throw SourceError(typeToken.line, "a matrix cannot be both row_major and column_major");

    Token name = Expect(Token::Kind::Identifier, "the parameter's name");
    // Without this look ahead a function would be reported as a missing semicolon, which tells the
    // writer little.
    if (lexer_.Peek().IsSymbol('('))
        throw SourceError(name.line, "functions are not supported: write shaders as asm blocks in the passes");
    p.name = name.text;
    // States refer to parameters by name and FindParameter returns the first match, so names have
    // to be unique. The comparison is case-sensitive.
    if (effect_.FindParameter(p.name))
        throw SourceError(name.line, "parameter '" + p.name + "' is declared twice");

    if (AcceptSymbol('[')) {
        Token n = Expect(Token::Kind::Number, "the number of array elements");
        uint32_t count = ConvertNumber(n, D3DXPT_INT, "an array size");
        // An array size runs from 1 to 4096. Zero must not pass, because elements == 0 marks a
        // parameter that is no array; a size of 1 stays an array of one element.
        if (count == 0 || count > 4096)
            throw SourceError(n.line, "array size " + n.text + " is out of range");
        if (!p.type.IsNumeric())
            throw SourceError(n.line, "arrays of textures and samplers are not supported");
        p.type.elements = count;
        ExpectSymbol(']', "after the array size");
    }
    if (AcceptSymbol(':')) {
        Token sem = Expect(Token::Kind::Identifier, "a semantic");
        // A register binding would otherwise pass as a semantic named "register" and fail at the
        // bracket after it.
        if (sem.text == "register")
            throw SourceError(sem.line, "register bindings are not supported");
        p.semantic = sem.text;
    }
    p.annotations = ParseAnnotations();

    if (AcceptSymbol('=')) {
        if (p.type.IsNumeric()) {
            p.data = ParseNumericValue(p.type, "'" + p.name + "'");
        } else if (p.type.IsSampler()) {
            if (!PeekKeyword("sampler_state"))
                Fail(lexer_.Peek(), "sampler_state");
            lexer_.Next();
            p.samplers.push_back(ParseSamplerBlock());
        } else {
            throw SourceError(lexer_.Peek().line, "texture parameter '" + p.name + "' cannot have a value");
        }
    } else if (p.type.IsNumeric()) {
        // A numeric parameter without a value is filled with zeros, so its data has the full size
        // whether or not the source gave one.
        p.data.assign(p.type.ComponentCount() * p.type.ElementCount(), 0);
    } else if (p.type.IsSampler()) {
        // A sampler without a block gets one with no states, so every sampler parameter has
        // exactly one SamplerDesc.
        p.samplers.resize(1);
    }
    ExpectSymbol(';', "after the parameter declaration");
    effect_.parameters.push_back(std::move(p));
}

SamplerDesc EffectParser::ParseSamplerBlock()
{
    ExpectSymbol('{', "after sampler_state");
    SamplerDesc s;
    while (!AcceptSymbol('}'))
        s.states.push_back(ParseState(true));
    return s;
}

// --- techniques, passes and states

void EffectParser::ParseTechnique()
{
    // The caller has only peeked at the keyword; this takes it. ParsePass begins the same way.
    lexer_.Next();
    Technique t;
    if (lexer_.Peek().kind == Token::Kind::Identifier)
        t.name = lexer_.Next().text;
    // Names are optional, and only named techniques are compared, so several may go without a
    // name.
    for (const Technique& other : effect_.techniques)
        if (!t.name.empty() && other.name == t.name)
            throw SourceError(lexer_.Peek().line, "technique '" + t.name + "' is declared twice");
    t.annotations = ParseAnnotations();
    ExpectSymbol('{', "to open the technique");
    while (!AcceptSymbol('}')) {
        if (!PeekKeyword("pass"))
            Fail(lexer_.Peek(), "'pass' or '}'");
        t.passes.push_back(ParsePass());
    }
    effect_.techniques.push_back(std::move(t));
}

Pass EffectParser::ParsePass()
{
    lexer_.Next();
    Pass p;
    if (lexer_.Peek().kind == Token::Kind::Identifier)
        p.name = lexer_.Next().text;
    p.annotations = ParseAnnotations();
    ExpectSymbol('{', "to open the pass");
    while (!AcceptSymbol('}'))
        p.states.push_back(ParseState(false));
    // This has to wait for the closing brace, because a constant state may stand before or after
    // the shader it belongs to.
    BindShaderConstants(p);
    return p;
}

// Shader constant states that reference parameters become the constant table of the pass's shader of that
// stage: D3DX then sets the registers from the parameters as it does for compiled HLSL. (A constant state of
// several registers is not uploaded whole by every D3DX.) Without a shader of the stage the state stays.
void EffectParser::BindShaderConstants(Pass& pass)
{
    for (StateKind stage : {StateKind::VertexShader, StateKind::PixelShader}) {
        StateAssignment* shader = nullptr;
        // The search runs to the end, so with several shader states of one stage the last one gets
        // the table.
        for (StateAssignment& s : pass.states)
            if (StateOf(s.operation).kind == stage)
                shader = &s;
        // An empty shader is NULL and has no code to carry a table; its constant states stay in
        // the pass.
        if (!shader || shader->shader.empty())
            continue;
        // The constant kinds are the same for both stages, so the start of the state's name tells
        // which stage a constant belongs to.
        const std::string_view prefix = stage == StateKind::VertexShader ? "Vertex" : "Pixel";
        std::vector<ConstantBinding> bindings;
        std::vector<StateAssignment> kept;
        // Each state either becomes a binding or moves to kept in its old order. Constants with
        // literal values are kept, and so are references for which RegistersOf gives 0.
        for (StateAssignment& s : pass.states) {
            const StateInfo& info = StateOf(s.operation);
            // Other states also end up with the bool set here, but it is not used for them: their
            // count is 0 and they are kept.
            D3DXREGISTER_SET set = info.kind == StateKind::ConstantF   ? D3DXRS_FLOAT4
                                   : info.kind == StateKind::ConstantI ? D3DXRS_INT4
                                                                       : D3DXRS_BOOL;
            bool constant = info.kind == StateKind::ConstantF || info.kind == StateKind::ConstantI ||
                            info.kind == StateKind::ConstantB;
            uint32_t count = constant ? RegistersOf(s.type, set) : 0;
            if (constant && info.name.substr(0, prefix.size()) == prefix &&
                s.source == StateAssignment::Source::Reference && count > 0) {
                // A float4x4 placed at index 254 would need registers 254 to 257 and is refused,
                // as 255 is the last.
                if (s.index + count > kShaderRegisters)
                    throw SourceError(s.line, "'" + s.reference + "' needs registers " + std::to_string(s.index) +
                                                  " to " + std::to_string(s.index + count - 1) + ", past the last (" +
                                                  std::to_string(kShaderRegisters - 1) + ")");
                bindings.push_back({s.reference, s.type, set, s.index, count});
            } else
                kept.push_back(std::move(s));
        }
        pass.states = std::move(kept);
        if (!bindings.empty()) {
            // The states were moved into a new vector, so the earlier pointer no longer points at
            // the shader and it must be looked up again. The same search order finds the same
            // state.
            for (StateAssignment& s : pass.states)
                if (StateOf(s.operation).kind == stage)
                    shader = &s;
            shader->shader = AddConstantTable(shader->shader, bindings);
        }
    }
}

// Finds the parameter a state names and checks that its type suits the state. The returned
// reference points into effect_.parameters, so it must not be kept beyond the next parameter
// added; callers copy the name and type at once.
const Parameter& EffectParser::ReferencedParameter(const Token& name, const StateInfo& state) const
{
    const Parameter* p = effect_.FindParameter(name.text);
    if (!p)
        throw SourceError(name.line, "unknown parameter '" + name.text + "'");
    const TypeDesc& t = p->type;
    std::string need;
    // An empty need after the switch means that the parameter fits. Render states want an exact
    // shape and no array, while the shader constant kinds further down check only the base type,
    // so arrays and matrices pass there.
    switch (state.kind) {
    case StateKind::Bool:
    case StateKind::Dword:
        // Int and bool are interchangeable here since both are stored as integers. A float is
        // refused, as its bits would be read as an integer.
        if (t.cls != D3DXPC_SCALAR || t.elements || (t.type != D3DXPT_INT && t.type != D3DXPT_BOOL))
            need = "an int or bool parameter";
        break;
    case StateKind::Float:
        if (t.cls != D3DXPC_SCALAR || t.elements || t.type != D3DXPT_FLOAT)
            need = "a float parameter";
        break;
    case StateKind::Vector3:
    case StateKind::Vector4: {
        uint32_t n = state.kind == StateKind::Vector3 ? 3 : 4;
        if (t.cls != D3DXPC_VECTOR || t.elements || t.type != D3DXPT_FLOAT || t.columns != n)
            need = n == 3 ? "a float3 parameter" : "a float4 parameter";
        break;
    }
    case StateKind::Matrix:
        if (t.cls != D3DXPC_MATRIX_ROWS || t.elements || t.rows != 4 ||
            t.columns != 4 || t.type != D3DXPT_FLOAT)
            need = "a float4x4 parameter";
        break;
    case StateKind::Texture:
        if (!t.IsTexture() || t.elements)
            need = "a texture parameter";
        break;
    case StateKind::Sampler:
        if (!t.IsSampler() || t.elements)
            need = "a sampler parameter";
        break;
    case StateKind::VertexShader:
    case StateKind::PixelShader:
        // No parameter can satisfy a shader state, so any reference to one ends in the message.
        need = "an asm block or NULL (shader parameters are not supported)";
        break;
    case StateKind::ConstantF:
        if (!t.IsNumeric() || t.type != D3DXPT_FLOAT)
            need = "a float parameter";
        break;
    case StateKind::ConstantI:
        if (!t.IsNumeric() || t.type != D3DXPT_INT)
            need = "an int parameter";
        break;
    case StateKind::ConstantB:
        if (!t.IsNumeric() || t.type != D3DXPT_BOOL)
            need = "a bool parameter";
        break;
    }
    if (!need.empty())
        throw SourceError(name.line, std::string(state.name) + " needs " + need + "; '" + p->name + "' is not one");
    return *p;
}

// <Name> or (Name): a reference to a parameter.
bool EffectParser::TryParseReference(const StateInfo& state, StateAssignment& out)
{
    char close;
    // When neither bracket follows, false is returned with nothing consumed, and ParseState can
    // still read a literal. Once a bracket is taken there is no way back: a value written as (1 |
    // 2) fails for want of a parameter name.
    if (lexer_.Peek().IsSymbol('<'))
        close = '>';
    else if (lexer_.Peek().IsSymbol('('))
        close = ')';
    else
        return false;
    lexer_.Next();
    Token name = Expect(Token::Kind::Identifier, "the name of a parameter");
    ExpectSymbol(close, "after the parameter's name");
    const Parameter& p = ReferencedParameter(name, state);
    out.source = StateAssignment::Source::Reference;
    out.reference = p.name;
    // The type is copied along because BindShaderConstants later counts registers from the state
    // alone.
    out.type = p.type;
    return true;
}

// Reads one or more values joined by '|' and combines their bits: 1 | 2 | 8 gives 11. Names and
// numbers may be mixed.
uint32_t EffectParser::ParseDwordExpression(const StateInfo& state)
{
    std::string what = std::string(state.name);
    uint32_t value = 0;
    do {
        Token t = lexer_.Peek();
        if (t.kind == Token::Kind::Identifier) {
            lexer_.Next();
            bool found = false;
            // These spellings are taken for every state, even one whose own value list lacks them;
            // a mixed-case "True" must be in that list.
            if (t.text == "true" || t.text == "false" || t.text == "TRUE" || t.text == "FALSE") {
                value |= EqualsNoCase(t.text, "true") ? 1u : 0u;
                found = true;
            }
            for (const EnumName& e : state.values) {
                if (!found && EqualsNoCase(e.name, t.text)) {
                    value |= e.value;
                    found = true;
                }
            }
            if (!found) {
                std::string names;
                // The message lists all the names the state knows; a state without any says that
                // it takes a number.
                for (const EnumName& e : state.values)
                    names += (names.empty() ? "" : ", ") + std::string(e.name);
                throw SourceError(t.line, "unknown value '" + t.text + "' for " + what +
                                              (names.empty() ? " (it takes a number)" : " (one of " + names + ")"));
            }
        } else {
            std::vector<Token> numbers;
            int line = t.line;
            // A number goes through the common list reader, so a sign, braces or a constructor
            // also work as long as one value comes out: {5} is 5.
            ParseNumberList(numbers);
            if (numbers.size() != 1)
                throw SourceError(line, what + " takes one value");
            value |= ConvertNumber(numbers[0], D3DXPT_INT, what);
        }
    } while (AcceptSymbol('|'));
    return value;
}

// Reads one state up to its semicolon, for a pass or for a sampler block. The value is tried as a
// bracketed reference, then as a bare parameter name, and last as a literal of the state's kind.
StateAssignment EffectParser::ParseState(bool inSamplerBlock)
{
    Token name = Expect(Token::Kind::Identifier, inSamplerBlock ? "a sampler state or '}'" : "a state or '}'");
    const StateInfo* info = FindState(name.text);
    if (!info)
        throw SourceError(name.line, "unknown state '" + name.text + "'");
    if (inSamplerBlock && !info->inSampler)
        throw SourceError(name.line, "'" + name.text + "' is not a sampler state");

    StateAssignment s;
    s.operation = info->operation;
    s.line = name.line;
    if (AcceptSymbol('[')) {
        // Inside a sampler block even a state that can be indexed takes no index.
        if (inSamplerBlock || !info->indexed)
            throw SourceError(name.line, "'" + name.text + "' takes no index here");
        Token n = Expect(Token::Kind::Number, "an index");
        s.index = ConvertNumber(n, D3DXPT_INT, "an index");
        if (s.index > 255)
            throw SourceError(n.line, "index " + n.text + " is out of range");
        ExpectSymbol(']', "after the index");
    }
    ExpectSymbol('=', ("after " + name.text).c_str());

    // This is a copy and not a reference, because the messages further down still need it after
    // the lexer has moved on.
    Token v = lexer_.Peek();
    // A bare word counts as a parameter only if one is declared and the state has no value of that
    // name. The bracketed form skips this test, so <Name> reaches the parameter even then.
    bool isParameterName = v.kind == Token::Kind::Identifier && effect_.FindParameter(v.text) &&
                           !IsValueName(*info, v.text);
    if (TryParseReference(*info, s)) {
    } else if (isParameterName) {
        Token ref = lexer_.Next();
        const Parameter& p = ReferencedParameter(ref, *info);
        s.source = StateAssignment::Source::Reference;
        s.reference = p.name;
        s.type = p.type;
    } else {
        std::string what = std::string(info->name);
        switch (info->kind) {
        case StateKind::Bool:
            s.type = {D3DXPT_BOOL, D3DXPC_SCALAR, 1, 1, 0};
            s.data = {ParseDwordExpression(*info)};
            // Combined values can exceed one: true | 2 gives 3 and is refused.
            if (s.data[0] > 1)
                throw SourceError(v.line, what + " takes true or false");
            break;
        case StateKind::Dword:
            s.type = {D3DXPT_INT, D3DXPC_SCALAR, 1, 1, 0};
            s.data = {ParseDwordExpression(*info)};
            break;
        case StateKind::Float:
            s.type = {D3DXPT_FLOAT, D3DXPC_SCALAR, 1, 1, 0};
            s.data = ParseNumericValue(s.type, what);
            break;
        case StateKind::Vector3:
            s.type = {D3DXPT_FLOAT, D3DXPC_VECTOR, 1, 3, 0};
            s.data = ParseNumericValue(s.type, what);
            break;
        case StateKind::Vector4:
            s.type = {D3DXPT_FLOAT, D3DXPC_VECTOR, 1, 4, 0};
            s.data = ParseNumericValue(s.type, what);
            break;
        case StateKind::Matrix:
            s.type = {D3DXPT_FLOAT, D3DXPC_MATRIX_ROWS, 4, 4, 0};
            s.data = ParseNumericValue(s.type, what);
            break;
        case StateKind::Texture:
            // NULL is the only literal a texture state takes. It is recorded as a constant of
            // texture type with no data.
            if (!PeekKeyword("NULL"))
                Fail(v, "<texture parameter> or NULL");
            lexer_.Next();
            s.type = {D3DXPT_TEXTURE, D3DXPC_OBJECT, 1, 1, 0};
            break;
        case StateKind::Sampler:
            // Sampler states accept references only, and those were handled above, so whatever
            // arrives here is a fault.
            Fail(v, "(sampler parameter)");
        case StateKind::VertexShader:
        case StateKind::PixelShader: {
            bool vertex = info->kind == StateKind::VertexShader;
            s.source = StateAssignment::Source::Shader;
            s.type = {vertex ? D3DXPT_VERTEXSHADER : D3DXPT_PIXELSHADER, D3DXPC_OBJECT, 1, 1, 0};
            // NULL in any letter case leaves s.shader empty, which is how the model marks a stage
            // without a shader.
            Token body = lexer_.Next();
            if (body.kind == Token::Kind::AsmBlock)
                s.shader = assembler_.Assemble(body.text, body.line, vertex);
            else if (body.kind == Token::Kind::Identifier && body.text == "compile")
                throw SourceError(body.line, "HLSL shaders cannot be compiled here: write the shader as an asm block");
            else if (!(body.kind == Token::Kind::Identifier && EqualsNoCase(body.text, "NULL")))
                Fail(body, "an asm block or NULL");
            break;
        }
        case StateKind::ConstantF:
        case StateKind::ConstantI:
        case StateKind::ConstantB: {
            D3DXPARAMETER_TYPE type = info->kind == StateKind::ConstantF   ? D3DXPT_FLOAT
                                      : info->kind == StateKind::ConstantI ? D3DXPT_INT
                                                                           : D3DXPT_BOOL;
            std::vector<Token> numbers;
            ParseNumberList(numbers);
            if (numbers.empty())
                throw SourceError(v.line, what + " needs a value");
            // Float and int registers hold four values; bool registers one.
            size_t perRegister = type == D3DXPT_BOOL ? 1 : 4;
            // Rounded up to whole registers: five floats take (5 + 3) / 4 = 2 registers. The value
            // is then an array of two float4, while a value that fits one register gets elements 0
            // and is no array.
            size_t registers = (numbers.size() + perRegister - 1) / perRegister;
            s.type = {type, perRegister == 1 ? D3DXPC_SCALAR : D3DXPC_VECTOR, 1, static_cast<uint32_t>(perRegister),
                      registers > 1 ? static_cast<uint32_t>(registers) : 0u};
            // The zeros fill the rest of the last register: with five floats, data has 8 dwords
            // and the last three stay 0.
            s.data.assign(registers * perRegister, 0);
            for (size_t i = 0; i < numbers.size(); ++i)
                s.data[i] = ConvertNumber(numbers[i], type, what);
            break;
        }
        }
    }
    ExpectSymbol(';', ("after the value of " + name.text).c_str());
    return s;
}

} // namespace fxpack
