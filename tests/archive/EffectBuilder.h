#pragma once
// Compiled fx_2_0 effects written field by field for the effect check's tests: the forms our packer never writes
// (string and shader parameters, expressions, comment blocks) and damage aimed at one named field.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace fxbuild {

using Dwords = std::vector<std::uint32_t>;
using Bytes = std::vector<std::uint8_t>;

// Parameter types and classes as the container stores them.
enum : std::uint32_t {
    Void = 0,
    Bool = 1,
    Int = 2,
    Float = 3,
    String = 4,
    Texture = 5,
    Texture2D = 7,
    Sampler = 10,
    Sampler2D = 12,
    PixelShader = 15,
    VertexShader = 16,
};
enum : std::uint32_t { Scalar = 0, Vector = 1, MatrixRows = 2, Object = 4, Struct = 5 };

struct Type {
    std::uint32_t type = Float, cls = Scalar, rows = 1, columns = 1, elements = 0;
    std::string name, semantic;
    std::vector<Type> members;
};

// A numeric type (a vector when rows is 1 and columns more), an object type, a structure.
Type Numeric(std::uint32_t type, std::uint32_t rows, std::uint32_t columns, const std::string& name = "",
             std::uint32_t elements = 0);
Type ObjectType(std::uint32_t type, const std::string& name = "", std::uint32_t elements = 0);
Type StructType(const std::string& name, std::vector<Type> members);

struct State;

// What a parameter, annotation or state holds.
struct Value {
    Dwords numbers;                           // a numeric value
    std::vector<Bytes> objects;               // per element of an object: the bytes it is made from, or none
    std::vector<std::vector<State>> samplers; // per element of a sampler: its states
    bool nullRecords = false;                 // a record of no bytes for every object element without bytes
};

struct Resource {
    std::uint32_t usage; // 0 shader code, 1 the name of a parameter, 2 an expression, 3 an array selector
    Bytes bytes;
};

struct State {
    std::uint32_t op = 0, index = 0;
    Type type;
    Value value;
    std::vector<Resource> resources;
};

struct Annotation {
    Type type; // named
    Value value;
};

struct Parameter {
    Type type; // named
    Value value;
    std::uint32_t flags = 0;
    std::vector<Annotation> annotations;
};

struct Pass {
    std::string name;
    std::vector<Annotation> annotations;
    std::vector<State> states;
};

struct Technique {
    std::string name;
    std::vector<Annotation> annotations;
    std::vector<Pass> passes;
};

struct Effect {
    std::vector<Parameter> parameters;
    std::vector<Technique> techniques;
};

// The bytes and where each field lies. Fields: "data size", "parameters", "techniques", "objects", "strings",
// "resources"; for parameter i "p<i>.type|value|flags|annotations", its type "p<i>.t.type|class|name|semantic|
// elements|rows|columns|members", the type's name length "p<i>.t.name.length" and its value "p<i>.v" (a sampler's
// state count "p<i>.v" and states "p<i>.v.s<k>.op|index|type|value"); annotation j of a parameter, technique or
// pass "<owner>.a<j>.type|value" with "<owner>.a<j>.t.*"; technique "t<i>.name|annotations|passes", pass
// "t<i>.p<j>.name|annotations|states", state "t<i>.p<j>.s<k>.op|index|type|value" with ".t.*" and ".v"; object
// record n "o<n>.id|size|bytes"; resource record n "r<n>.technique|index|element|state|usage|size|bytes".
struct Built {
    Bytes bytes;
    std::map<std::string, std::size_t> at;

    std::size_t Offset(const std::string& field) const;
    std::uint32_t Get(const std::string& field) const;
    void Set(const std::string& field, std::uint32_t value);
};

Built Build(const Effect& effect);

// A shader's constant: its name, register set (0 bool, 1 int4, 2 float4, 3 sampler), registers and type.
struct Constant {
    std::string name;
    std::uint32_t set = 2, index = 0, count = 1;
    std::uint16_t cls = Vector, type = Float, rows = 1, columns = 4, elements = 1;
    std::vector<Constant> members = {}; // a structure's (their names and types)
};
// The content of a "CTAB" comment (after its tag) listing the constants.
Bytes ConstantTable(const std::vector<Constant>& constants, std::uint32_t version);
// An expression's stream: version, its inputs' constant table, its literals and its code ("FXLC": the instruction
// count first), then the end token.
Bytes Expression(const std::vector<Constant>& inputs, const std::vector<double>& literals, const Dwords& code);

// Comment tags.
enum : std::uint32_t { kTable = 0x42415443, kPreshader = 0x53455250 };

// Text with its NUL, as strings, names and references are stored.
Bytes Text(const std::string& text);

// A name written as its NUL alone, the empty name (the compiler's for an unnamed technique or pass); a name left
// empty is written as a record of no bytes.
inline const std::string kEmptyName(1, '\0');
// Shader code assembled by D3DX; empty when it does not assemble.
Bytes Assemble(const std::string& source);
// The shader with a comment block (its tag, then the content) inserted after the first `tokens` tokens.
Bytes WithComment(const Bytes& shader, std::uint32_t tag, const Bytes& content, std::size_t tokens = 1);
// The dword at a byte offset of the bytes.
std::uint32_t DwordAt(const Bytes& bytes, std::size_t offset);
void SetDwordAt(Bytes& bytes, std::size_t offset, std::uint32_t value);

} // namespace fxbuild
