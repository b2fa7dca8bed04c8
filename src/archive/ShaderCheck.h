#pragma once
// The effect check's part for the code inside a compiled effect: shaders (their version, instructions, registers
// and comment blocks, constant tables and preshaders among them) and expressions.
#include "archive/EffectBytes.h"

namespace effectcheck {

// Vertex or pixel shader code of a version D3DX 9 takes, well formed up to its end token.
bool CheckShaderCode(Context& context, const Span& code, bool vertex);

// A state's expression: its constant table, literals and code, writing at most outputs float components. (A
// shader's preshader, checked with its shader, may also write the shader's bool and int constants.)
bool CheckExpression(Context& context, const Span& stream, u32 outputs);

} // namespace effectcheck
