// Captures what is written to std::cout (or another standard stream) while it lives, and puts the
// stream back however the scope ends.
#pragma once

#include <iostream>
#include <sstream>
#include <string>

namespace testsupport {

class CoutCapture {
public:
    explicit CoutCapture(std::ostream& captured = std::cout) : stream(captured), old(stream.rdbuf(text.rdbuf())) {}
    ~CoutCapture() { stream.rdbuf(old); }
    CoutCapture(const CoutCapture&) = delete;
    CoutCapture& operator=(const CoutCapture&) = delete;
    std::string str() const { return text.str(); }

private:
    std::ostringstream text;
    std::ostream& stream;
    std::streambuf* old;
};

}  // namespace testsupport
