// Opening an outside file for reading only when it is a regular file, never blocking on the way.
#pragma once

#include <cstdint>

namespace icosphere {

namespace imagefiles {

struct OpenedFile {
    int fd = -1;                      // -1 when the file was not opened
    const char* notRegular = nullptr; // why a file that exists is refused, as a sentence
    std::uint64_t size = 0;
};

// Opens fileName with blocking reads once it is known to be a regular file. A directory, FIFO or
// device is refused at once (the open itself never waits for a FIFO's writer) with `notRegular`
// set; a failed open or stat leaves errno as the call set it. The caller closes `fd`.
OpenedFile openRegularFile(const char* fileName);

}  // namespace imagefiles

}  // namespace icosphere
