// String tokenizer used by the font descriptor reader.
#include "text/Tokenizer.h"

namespace icosphere {

// One read position moves forward through the text, shared by next(), rest() and split(). Leading
// delimiters are skipped before anything is taken, so a run of them separates tokens without
// yielding empty ones. The setters start over at 0.
const std::string DEFAULT_DELIMITER = " \t\v\n\r\f";

Tokenizer::Tokenizer() : delimiters(DEFAULT_DELIMITER) {}

Tokenizer::Tokenizer(const std::string& str, const std::string& delimiter)
    : text(str), delimiters(delimiter) {}

void Tokenizer::set(const std::string& str, const std::string& delimiter)
{
    text = str;
    delimiters = delimiter;
    position = 0;
}

void Tokenizer::setString(const std::string& str)
{
    text = str;
    position = 0;
}

void Tokenizer::setDelimiter(const std::string& delimiter)
{
    delimiters = delimiter;
    // Changing delimiters partway through makes next() return text from the beginning again.
    position = 0;
}

bool Tokenizer::isDelimiter(char c) const
{
    return delimiters.find(c) != std::string::npos;
}

void Tokenizer::skipDelimiter()
{
    while (position < text.size() && isDelimiter(text[position])) ++position;
}

std::string Tokenizer::next()
{
    if (text.empty()) return std::string();
    token.clear();
    skipDelimiter();
    if (position >= text.size()) return std::string();
    // The delimiter that ends the token stays unread; the next call skips it.
    std::string::size_type end = position;
    while (end < text.size() && !isDelimiter(text[end])) ++end;
    // With text "a, b" and delimiters ", ", the first call leaves position at 1; the second skips
    // to 3 and takes "b".
    token.assign(text, position, end - position);
    position = end;
    return token;
}

std::string Tokenizer::rest()
{
    if (text.empty()) return std::string();
    skipDelimiter();
    if (position >= text.size()) {
        token.clear();
        return std::string();
    }
    // Delimiters inside and at the end of the remainder are kept.
    token.assign(text, position, std::string::npos);
    position = text.size();
    return token;
}

std::vector<std::string> Tokenizer::split()
{
    std::vector<std::string> tokens;
    // next() returns an empty string only when no token is left, so it can end the loop.
    for (std::string t = next(); !t.empty(); t = next()) tokens.push_back(t);
    return tokens;
}

}  // namespace icosphere
