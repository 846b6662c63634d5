// Cuts a string into tokens at any character of a delimiter set, one token per call.
#pragma once

#include <string>
#include <vector>

namespace icosphere {

// Space, horizontal tab, vertical tab, line feed, carriage return, form feed.
extern const std::string DEFAULT_DELIMITER;

class Tokenizer {
public:
    Tokenizer();
    Tokenizer(const std::string& text, const std::string& delimiters);

    // Each setter rewinds to the start of the text.
    void set(const std::string& text, const std::string& delimiters);
    void setString(const std::string& text);
    void setDelimiter(const std::string& delimiters);

    // The next maximal run of non-delimiters; the empty string once no token is left.
    std::string next();
    // Everything after the current position without its leading delimiters; moves to the end.
    std::string rest();
    // All tokens from the current position on; moves to the end.
    std::vector<std::string> split();

    bool isDelimiter(char c) const;
    void skipDelimiter();

private:
    std::string text;
    std::string token;
    std::string delimiters;
    std::string::size_type position = 0;
};

}  // namespace icosphere
