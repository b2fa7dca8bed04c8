/*
 * Turns source text into tokens on demand, with Peek and Next sharing a one-token buffer in front
 * of Scan. Scan skips blanks and comments, then picks the token kind from the first character;
 * input that fits no kind raises SourceError with a line number. Code that moves pos_ over a
 * newline must also advance line_, or later errors name the wrong line.
 */
#include "Lexer.h"

#include "EffectModel.h"
#include "Text.h"

#include <cctype>

namespace fxpack {

namespace {

// The casts matter because the ctype functions have undefined behaviour for negative char values,
// such as UTF-8 bytes where char is signed.
bool IsIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

} // namespace

Lexer::Lexer(std::string source) : src_(std::move(source))
{
    // Skips a UTF-8 byte order mark, which would otherwise be rejected as an unexpected character.
    if (src_.size() >= 3 && src_.compare(0, 3, "\xEF\xBB\xBF") == 0)
        pos_ = 3;
}

// The reference points into the buffer that Next moves from, so copy the token if it is needed
// after that call.
const Token& Lexer::Peek()
{
    if (!hasPeeked_) {
        peeked_ = Scan();
        hasPeeked_ = true;
    }
    return peeked_;
}

Token Lexer::Next()
{
    if (hasPeeked_) {
        hasPeeked_ = false;
        return std::move(peeked_);
    }
    return Scan();
}

void Lexer::SkipSpaceAndComments()
{
    for (;;) {
        char c = At();
        if (c == '\n') {
            ++line_;
            ++pos_;
        } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
            ++pos_;
        } else if (c == '/' && At(1) == '/') {
            // Stops at the newline without consuming it, so that the loop's first branch counts
            // the line.
            while (pos_ < src_.size() && src_[pos_] != '\n')
                ++pos_;
        } else if (c == '/' && At(1) == '*') {
            int startLine = line_;
            pos_ += 2;
            while (pos_ < src_.size() && !(src_[pos_] == '*' && At(1) == '/')) {
                if (src_[pos_] == '\n')
                    ++line_;
                ++pos_;
            }
            if (pos_ >= src_.size())
                throw SourceError(startLine, "comment is not closed");
            pos_ += 2;
        } else {
            return;
        }
    }
}

Token Lexer::Scan()
{
    SkipSpaceAndComments();
    Token t;
    t.line = line_;
    // At the end of input the token keeps its default kind and carries just the line.
    if (pos_ >= src_.size())
        return t;

    char c = src_[pos_];
    if (c == '#')
        throw SourceError(line_, "preprocessor directives are not supported");

    if (IsIdentStart(c)) {
        size_t start = pos_;
        while (IsIdentChar(At()))
            ++pos_;
        t.kind = Token::Kind::Identifier;
        t.text = src_.substr(start, pos_ - start);
        // The keyword matches in any case, and its body is taken as raw text because the token
        // rules here do not suit assembly. The body ends at the first '}', with no nesting. The
        // token's line becomes that of the text right after '{', which lets a line within the body
        // be mapped back to the source.
        if (EqualsNoCase(t.text, "asm")) {
            SkipSpaceAndComments();
            if (At() != '{')
                throw SourceError(line_, "expected '{' after asm");
            ++pos_;
            size_t bodyStart = pos_;
            int bodyLine = line_;
            while (pos_ < src_.size() && src_[pos_] != '}') {
                if (src_[pos_] == '\n')
                    ++line_;
                ++pos_;
            }
            if (pos_ >= src_.size())
                throw SourceError(bodyLine, "asm block is not closed with '}'");
            t.kind = Token::Kind::AsmBlock;
            t.text = src_.substr(bodyStart, pos_ - bodyStart);
            t.line = bodyLine;
            ++pos_;
        }
        return t;
    }

    // Accepts ".5" as well as "5". A sign is not part of the number; it arrives as a separate
    // symbol token.
    if (IsDigit(c) || (c == '.' && IsDigit(At(1)))) {
        size_t start = pos_;
        // Hex digits are read separately because e and f are digits here, not an exponent or a
        // suffix: 0x1f stays an integer.
        if (c == '0' && (At(1) == 'x' || At(1) == 'X')) {
            pos_ += 2;
            while (std::isxdigit(static_cast<unsigned char>(At())))
                ++pos_;
        } else {
            while (IsDigit(At()))
                ++pos_;
            if (At() == '.') {
                t.isFloat = true;
                ++pos_;
                while (IsDigit(At()))
                    ++pos_;
            }
            // An exponent needs a digit after the e or its sign. "1e-5" passes, while in "1e" the
            // e is left for the check below to reject.
            if ((At() == 'e' || At() == 'E') &&
                (IsDigit(At(1)) || ((At(1) == '+' || At(1) == '-') && IsDigit(At(2))))) {
                t.isFloat = true;
                pos_ += 2;
                while (IsDigit(At()))
                    ++pos_;
            }
            // A suffix alone makes the number a float, so "2f" is one without a decimal point.
            if (At() == 'f' || At() == 'F' || At() == 'h' || At() == 'H') {
                t.isFloat = true;
                ++pos_;
            }
        }
        // A number may not run into a name: "12abc" fails, and the message quotes '12a', up to the
        // first offending character.
        if (IsIdentChar(At()))
            throw SourceError(line_, "malformed number '" + src_.substr(start, pos_ - start + 1) + "'");
        t.kind = Token::Kind::Number;
        t.text = src_.substr(start, pos_ - start);
        return t;
    }

    if (c == '"') {
        ++pos_;
        std::string value;
        while (pos_ < src_.size() && src_[pos_] != '"') {
            char ch = src_[pos_++];
            if (ch == '\n')
                throw SourceError(t.line, "string is not closed on its line");
            // Escapes are decoded here, so the token text holds the final characters and an
            // escaped quote does not end the string.
            if (ch == '\\' && pos_ < src_.size()) {
                char e = src_[pos_++];
                switch (e) {
                case 'n': ch = '\n'; break;
                case 't': ch = '\t'; break;
                case '\\': ch = '\\'; break;
                case '"': ch = '"'; break;
                default: throw SourceError(line_, std::string("unknown escape '\\") + e + "' in string");
                }
            }
            value += ch;
        }
        if (pos_ >= src_.size())
            throw SourceError(t.line, "string is not closed");
        ++pos_;
        t.kind = Token::Kind::String;
        t.text = std::move(value);
        return t;
    }

    // Symbols are single characters, so "<=" arrives as two tokens.
    static const char kSymbols[] = "{}()[]<>=;,:|-+";
    for (const char* s = kSymbols; *s; ++s) {
        if (c == *s) {
            ++pos_;
            t.kind = Token::Kind::Symbol;
            t.text = std::string(1, c);
            return t;
        }
    }
    throw SourceError(line_, std::string("unexpected character '") + c + "'");
}

} // namespace fxpack
