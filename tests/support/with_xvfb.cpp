// with_xvfb PROGRAM [ARGUMENT...]: runs the program with DISPLAY on a private Xvfb, for the
// scripts and the tests written as scripts; its exit code (128 + the signal that ended it), 127
// when it could not be run, 1 when the server did not start.
#include "tests/support/Xvfb.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: with_xvfb PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    const auto server = testsupport::startDisplayForThisProgram();
    if (!server) return 1;
    using subprocess::Stream;
    const subprocess::Result r = subprocess::run(subprocess::Args(argv + 1, argv + argc), Stream::Shared, Stream::Shared);
    return r.code < 0 ? 127 : r.code;
}
