#pragma once
// The check of compiled fx_2_0 effect bytes before they reach D3DX, read as a reader reads a record: the
// container's counts, offsets, sizes and names within its bytes, its types, annotations, techniques, passes and
// states within their ranges, every parameter reference resolved, and every shader and expression inside it well
// formed for its version (known instructions of the right length, registers within the version's limits, the end
// token present). It refuses only what would have D3DX (or the device it hands the effect to) read or write outside
// the bytes, a table or a buffer of its own: a value the format allows passes, however unusual, among them every
// form the vendor's compiler writes (null objects, software shaders, constant states of fewer values, the empty
// name of an unnamed technique or pass).
#include <cstddef>

// The kinds of field the check reads (what a test damages to see it refused).
enum class EffectField : unsigned char {
    Count,  // a count of records, states, objects, instructions or constants
    Offset, // an offset into the effect's data or into a table
    Size,   // the byte size of a block, name, string, shader or comment
    Index,  // a state, stage, register, parameter, technique, pass or object number
    Type,   // a parameter type or class, a state operation, a resource usage
    Token,  // a shader token: the version, an instruction, a register or the end
};

class EffectFieldVisitor {
public:
    // The dword at this offset of the effect's bytes was read as a field of that kind.
    virtual void Field(std::size_t offset, EffectField kind) = 0;

protected:
    ~EffectFieldVisitor() = default;
};

// Null when the bytes are a well-formed effect; otherwise a few words saying what the first fault is. The visitor,
// when given, hears of every field read on the way.
const char* EffectFault(const void* bytes, std::size_t size, EffectFieldVisitor* fields = nullptr);
