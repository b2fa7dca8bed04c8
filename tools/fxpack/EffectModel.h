#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <d3dx9shader.h>

namespace fxpack {

// A fault in the source, reported with the line it was found on.
class SourceError : public std::runtime_error {
public:
    SourceError(int line, const std::string& message) : std::runtime_error(message), line_(line) {}
    int Line() const { return line_; }

private:
    int line_;
};

// Type of a parameter, annotation or state value as the container describes it.
struct TypeDesc {
    D3DXPARAMETER_TYPE type = D3DXPT_VOID;
    D3DXPARAMETER_CLASS cls = D3DXPC_SCALAR;
    uint32_t rows = 1;
    uint32_t columns = 1;
    uint32_t elements = 0; // 0: not an array

    bool IsNumeric() const { return cls != D3DXPC_OBJECT && cls != D3DXPC_STRUCT; }
    bool IsTexture() const { return type >= D3DXPT_TEXTURE && type <= D3DXPT_TEXTURECUBE; }
    bool IsSampler() const { return type >= D3DXPT_SAMPLER && type <= D3DXPT_SAMPLERCUBE; }
    uint32_t ElementCount() const { return elements ? elements : 1; }
    uint32_t ComponentCount() const { return rows * columns; }
};

// One state of a pass or of a sampler block: a constant, a reference to a parameter or a shader.
struct StateAssignment {
    enum class Source { Constant, Reference, Shader };

    uint32_t operation = 0;
    uint32_t index = 0;
    int line = 0;
    Source source = Source::Constant;
    TypeDesc type;               // of the constant, the shader or the referenced parameter
    std::vector<uint32_t> data;  // constant value
    std::string reference;       // referenced parameter
    std::vector<uint8_t> shader; // assembled shader (empty: no shader, i.e. NULL)
};

struct SamplerDesc {
    std::vector<StateAssignment> states;
};

struct Annotation {
    std::string name;
    TypeDesc type;
    std::vector<uint32_t> data; // numeric value
    std::string text;           // string value
};

struct Parameter {
    std::string name;
    std::string semantic;
    TypeDesc type;
    uint32_t flags = 0;
    std::vector<uint32_t> data;         // numeric value, ComponentCount() x ElementCount() dwords
    std::vector<SamplerDesc> samplers;  // the sampler block of a sampler
    std::vector<Annotation> annotations;
};

struct Pass {
    std::string name;
    std::vector<Annotation> annotations;
    std::vector<StateAssignment> states;
};

struct Technique {
    std::string name;
    std::vector<Annotation> annotations;
    std::vector<Pass> passes;
};

struct Effect {
    std::vector<Parameter> parameters;
    std::vector<Technique> techniques;

    const Parameter* FindParameter(const std::string& name) const
    {
        for (const Parameter& p : parameters)
            if (p.name == name)
                return &p;
        return nullptr;
    }
};

} // namespace fxpack
