// Captures what is written to std::cout while it lives, and puts std::cout back however the scope ends.
#pragma once

#include <iostream>
#include <sstream>
#include <string>

namespace testsupport {

class CoutCapture {
public:
    CoutCapture() : old(std::cout.rdbuf(text.rdbuf())) {}
    ~CoutCapture() { std::cout.rdbuf(old); }
    CoutCapture(const CoutCapture&) = delete;
    CoutCapture& operator=(const CoutCapture&) = delete;
    std::string str() const { return text.str(); }

private:
    std::ostringstream text;
    std::streambuf* old;
};

}  // namespace testsupport
