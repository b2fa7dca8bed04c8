/*
 * Keeps one lexer and one Effect as members that all the non-static parsing methods share, so each
 * method carries on at the token where the previous one stopped. Because that position is state,
 * the order in which the methods run has to follow the order of the source text.
 */
#pragma once
#include "EffectModel.h"
#include "Lexer.h"
#include "ShaderAssembler.h"
#include "StateTable.h"

#include <string>

namespace fxpack {

// Parses effect source (parameters, sampler_state blocks, techniques and passes with asm shaders) into an Effect.
// Throws SourceError at the first fault.
class EffectParser {
public:
    // The assembler is held by reference and not owned, so it must outlive the parser.
    EffectParser(std::string source, const ShaderAssembler& assembler);

    Effect Parse();

private:
    void ParseParameter();
    void ParseTechnique();
    Pass ParsePass();
    static void BindShaderConstants(Pass& pass);
    StateAssignment ParseState(bool inSamplerBlock);
    SamplerDesc ParseSamplerBlock();
    std::vector<Annotation> ParseAnnotations();

    bool ParseType(const Token& t, TypeDesc& type) const;
    std::vector<uint32_t> ParseNumericValue(const TypeDesc& type, const std::string& what);
    void ParseNumberList(std::vector<Token>& out);
    uint32_t ParseDwordExpression(const StateInfo& state);
    uint32_t ConvertNumber(const Token& t, D3DXPARAMETER_TYPE type, const std::string& what) const;
    const Parameter& ReferencedParameter(const Token& name, const StateInfo& state) const;
    bool TryParseReference(const StateInfo& state, StateAssignment& out);

    Token Expect(Token::Kind kind, const char* what);
    void ExpectSymbol(char c, const char* context);
    bool AcceptSymbol(char c);
    bool PeekKeyword(const char* word);
    [[noreturn]] void Fail(const Token& at, const std::string& expected) const;

    // Offers one token of lookahead: Peek leaves the token in place and Next consumes it.
    Lexer lexer_;
    const ShaderAssembler& assembler_;
    Effect effect_;
};

} // namespace fxpack
