/*
 * Assembles an asm block with D3DXAssembleShader and hands back the bytecode once its version
 * token matches the wanted kind of shader. When assembly fails, FirstLine cuts the message to one
 * line, TakeLine pulls the line number out of it, and Assemble throws a SourceError placed in the
 * effect file. The D3DX buffers are released before any throw or return.
 */
#include "ShaderAssembler.h"

#include "EffectModel.h"

#include <d3dx9.h>

#include <cstdlib>
#include <cstring>

namespace fxpack {

namespace {

// The assembler reports a line of the block as "Line N: " or "(N)"; the first one is taken and removed from the
// message, which then names the effect file's line instead.
int TakeLine(std::string& message)
{
    for (size_t i = 0; i < message.size(); ++i) {
        bool paren = message[i] == '(';
        bool word = message.compare(i, 5, "line ") == 0 || message.compare(i, 5, "Line ") == 0;
        if (!paren && !word)
            continue;
        const char* start = message.c_str() + i + (paren ? 1 : 5);
        char* end = nullptr;
        long n = std::strtol(start, &end, 10);
        // A number in brackets has to end in ')' or ',', so "(2 operands)" is passed over and the
        // scan goes on.
        if (end == start || n <= 0 || (paren && *end != ')' && *end != ','))
            continue;
        size_t stop = static_cast<size_t>(end - message.c_str());
        if (stop < message.size() && (message[stop] == ')' || message[stop] == ':' || message[stop] == ','))
            ++stop;
        while (stop < message.size() && message[stop] == ' ')
            ++stop;
        message.erase(i, stop - i);
        return static_cast<int>(n);
    }
    return 0;
}

std::string FirstLine(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    size_t nl = text.find('\n');
    if (nl != std::string::npos)
        text = text.substr(0, nl);
    if (!text.empty() && text.back() == '\r')
        text.pop_back();
    return text;
}

} // namespace

std::vector<uint8_t> ShaderAssembler::Assemble(const std::string& body, int firstLine, bool vertexShader) const
{
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* errors = nullptr;
    HRESULT hr = D3DXAssembleShader(body.c_str(), static_cast<UINT>(body.size()), nullptr, nullptr, 0, &code,
                                    &errors);
    std::string message;
    if (errors) {
        message.assign(static_cast<const char*>(errors->GetBufferPointer()), errors->GetBufferSize());
        // c_str() ends the text at its first zero byte; a terminator counted in the buffer size
        // would hide trailing line breaks from FirstLine.
        message = FirstLine(message.c_str());
        errors->Release();
    }
    if (FAILED(hr) || !code) {
        if (code)
            code->Release();
        int line = TakeLine(message);
        throw SourceError(line > 0 ? firstLine + line - 1 : firstLine,
                          "shader assembly failed" + (message.empty() ? std::string() : ": " + message));
    }
    std::vector<uint8_t> bytes(code->GetBufferSize());
    std::memcpy(bytes.data(), code->GetBufferPointer(), bytes.size());
    code->Release();

    // The first four bytes are the version token, 0xFFFE0200 for vs_2_0. Shorter output leaves 0,
    // which matches neither kind and throws.
    uint32_t version = 0;
    if (bytes.size() >= 4)
        std::memcpy(&version, bytes.data(), 4);
    bool isVertex = (version >> 16) == 0xFFFE;
    bool isPixel = (version >> 16) == 0xFFFF;
    if (vertexShader ? !isVertex : !isPixel)
        throw SourceError(firstLine, vertexShader ? "VertexShader needs a vs_* shader" : "PixelShader needs a ps_* shader");
    return bytes;
}

} // namespace fxpack
