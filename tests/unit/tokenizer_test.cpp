// Tokenizer: token runs, rest(), split() and rewinding on assignment.
#include "text/Tokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace icosphere;

namespace {

// Collects tokens until next() returns an empty string. That can only mean the end, because a
// token is a run of at least one character. The tokenizer is taken by reference, so the caller
// finds it at its end afterwards.
std::vector<std::string> drain(Tokenizer& t)
{
    std::vector<std::string> tokens;
    for (std::string s = t.next(); !s.empty(); s = t.next()) tokens.push_back(s);
    return tokens;
}

struct TokenCase {
    const char* name;
    std::string text;
    std::string delimiters;
    std::vector<std::string> tokens;
};

TEST(Tokenizer, CutsMaximalRunsOfNonDelimiters)
{
    // Delimiters next to each other count as one gap, so "x==5" gives x and 5 with no empty token
    // between them, and leading or trailing ones add nothing. With no delimiters at all the whole
    // text is one token.
    const TokenCase cases[] = {
        {"default set, padded", "  a  b ", DEFAULT_DELIMITER, {"a", "b"}},
        {"key=value", "x=5", "=", {"x", "5"}},
        {"doubled equals", "x==5", "=", {"x", "5"}},
        {"leading equals", "=5", "=", {"5"}},
        {"trailing equals", "x=", "=", {"x"}},
        {"lines, blank ones skipped, CR kept", "\nfirst\n\n\nsecond\r\nthird", "\n",
         {"first", "second\r", "third"}},
        {"empty text", "", DEFAULT_DELIMITER, {}},
        {"only delimiters", " \t\r\n", DEFAULT_DELIMITER, {}},
        {"empty delimiter set", "a b", "", {"a b"}},
        {"every default delimiter", "a\tb\vc\nd\re\ff g", DEFAULT_DELIMITER, {"a", "b", "c", "d", "e", "f", "g"}},
    };
    for (const TokenCase& c : cases) {
        SCOPED_TRACE(c.name);
        Tokenizer t(c.text, c.delimiters);
        EXPECT_EQ(drain(t), c.tokens);
        EXPECT_EQ(t.next(), "") << "stays at the end";
        EXPECT_EQ(t.next(), "");
    }
}

TEST(Tokenizer, DefaultSetHasTheSixWhitespaceCharacters)
{
    EXPECT_EQ(DEFAULT_DELIMITER, std::string(" \t\v\n\r\f"));
    // Built without arguments it has an empty text and the default delimiters.
    Tokenizer t;
    for (char c : DEFAULT_DELIMITER) EXPECT_TRUE(t.isDelimiter(c));
    EXPECT_FALSE(t.isDelimiter('a'));
    EXPECT_EQ(t.next(), "");
}

TEST(Tokenizer, RestKeepsInnerAndTrailingDelimiters)
{
    Tokenizer t("a b  c ", DEFAULT_DELIMITER);
    EXPECT_EQ(t.next(), "a");
    // The gap before b is skipped, but from there on the text comes back unchanged, with both
    // inner spaces and the last one. It also uses the text up, so next() is empty afterwards.
    EXPECT_EQ(t.rest(), "b  c ");
    EXPECT_EQ(t.next(), "");
    EXPECT_EQ(t.rest(), "");

    Tokenizer blank("   ", DEFAULT_DELIMITER);
    EXPECT_EQ(blank.rest(), "");
    Tokenizer empty;
    EXPECT_EQ(empty.rest(), "");
}

TEST(Tokenizer, SplitContinuesFromTheCurrentPosition)
{
    Tokenizer t("a,b,,c", ",");
    EXPECT_EQ(t.split(), (std::vector<std::string>{"a", "b", "c"}));
    // The first split() left the position at the end, so a second one finds nothing.
    EXPECT_TRUE(t.split().empty());

    Tokenizer partly("a,b,,c", ",");
    EXPECT_EQ(partly.next(), "a");
    EXPECT_EQ(partly.split(), (std::vector<std::string>{"b", "c"}));

    Tokenizer empty;
    EXPECT_TRUE(empty.split().empty());
}

TEST(Tokenizer, AssignmentRewindsToTheStart)
{
    Tokenizer t("a=b c", DEFAULT_DELIMITER);
    EXPECT_EQ(t.next(), "a=b");
    // Changing the delimiters also rewinds. With "=" alone the space is an ordinary character, so
    // "a=b c" now reads as "a" and "b c".
    t.setDelimiter("=");
    EXPECT_EQ(t.next(), "a") << "the text is read again from its start";
    EXPECT_EQ(t.next(), "b c");

    t.setString("p q");
    // The delimiter is still "=", so the space does not cut "p q"; set() below replaces text and
    // delimiters together.
    EXPECT_EQ(t.next(), "p q") << "the delimiter set is kept";
    t.set("p q", " ");
    EXPECT_EQ(t.split(), (std::vector<std::string>{"p", "q"}));

    Tokenizer skipper("   x", " ");
    skipper.skipDelimiter();
    EXPECT_EQ(skipper.rest(), "x");
}

}  // namespace
