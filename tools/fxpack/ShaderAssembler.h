#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace fxpack {

// Assembles the body of an asm block (vs_1_1 to vs_3_0, ps_1_1 to ps_3_0) with D3DXAssembleShader.
class ShaderAssembler {
public:
    // firstLine: the source line the body starts on, so that errors name lines of the effect file.
    // Throws SourceError when the text does not assemble or is not a shader of the wanted kind.
    std::vector<uint8_t> Assemble(const std::string& body, int firstLine, bool vertexShader) const;
};

} // namespace fxpack
