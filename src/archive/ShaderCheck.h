#pragma once
// The effect check's part for the code inside a compiled effect: shaders (their version, instructions, registers
// and comment blocks, constant tables and preshaders among them) and expressions.
#include "archive/EffectBytes.h"

namespace effectcheck {

// Vertex or pixel shader code of a version D3DX 9 takes, well formed up to its end token.
bool CheckShaderCode(Context& context, const Span& code, bool vertex);

// An expression (a state's value, a preshader): its constant table, literals and code, writing at most outputs
// components.
bool CheckExpression(Context& context, const Span& stream, u32 outputs);

} // namespace effectcheck
