#pragma once
#include <string>

namespace fxpack {

struct Token {
    enum class Kind { End, Identifier, Number, String, Symbol, AsmBlock };

    Kind kind = Kind::End;
    std::string text;  // identifier, number as written, string contents, symbol, or the body of an asm block
    int line = 0;
    bool isFloat = false; // number with a point, an exponent or an f suffix

    bool IsSymbol(char c) const { return kind == Kind::Symbol && text.size() == 1 && text[0] == c; }
};

// Splits effect source into tokens; comments are skipped. The keyword asm followed by a braced block yields
// one AsmBlock token that holds the block's text verbatim (its line breaks keep line numbers of errors).
class Lexer {
public:
    explicit Lexer(std::string source);

    const Token& Peek();
    Token Next();

private:
    Token Scan();
    void SkipSpaceAndComments();
    char At(size_t offset = 0) const { return pos_ + offset < src_.size() ? src_[pos_ + offset] : '\0'; }

    std::string src_;
    size_t pos_ = 0;
    int line_ = 1;
    Token peeked_;
    bool hasPeeked_ = false;
};

} // namespace fxpack
