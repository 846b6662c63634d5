// The exporter's files: every one written whole before any replaces what was there, through
// streams that stop at the first failed write.
#pragma once

#include "files/AtomicWriter.h"

#include <ostream>
#include <string>
#include <vector>

namespace icosphere {

// The path's last part, after its last slash: the file's name without its folder.
std::string baseNameOf(const std::string& path);

class ExportFiles {
public:
    // Adds a file to write at `target`, or standard output for ExportOptions::STANDARD_OUTPUT;
    // -1 with the reason in error(). See AtomicWriter::add.
    int add(const std::string& target);

    // Whether the file described by `info` (from stat) is one this export writes or replaces.
    bool writesOver(const struct stat& info) const { return writer.writesOver(info); }

    // Writes file `index` through `write(std::ostream&)`, which returns false when its stream
    // failed. A failed write throws out of the stream at once, so a writer never formats on
    // after it; false then with the reason in error().
    template <typename Write> bool write(int index, Write write);

    // Replaces the targets, all or none; false with the reason in error().
    bool commit() { return writer.commit(); }

    const std::string& error() const { return writer.error().empty() ? reason : writer.error(); }

private:
    // Flushes the stream; false, with a reason kept, when that or anything before failed.
    bool finish(std::ostream& out, int index, bool written);

    AtomicWriter writer;
    std::vector<std::string> names;
    std::string reason;
};

// A stream buffer onto one file of an AtomicWriter.
class WriterBuffer : public std::streambuf {
public:
    WriterBuffer(AtomicWriter& writer, int index);

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int sync() override;

private:
    bool drain();

    AtomicWriter& writer;
    int index;
    char buffer[1 << 16];
};

template <typename Write> bool ExportFiles::write(int index, Write write)
{
    WriterBuffer buffer(writer, index);
    std::ostream out(&buffer);
    out.exceptions(std::ios::badbit | std::ios::failbit);
    bool written = false;
    try {
        written = write(out);
    } catch (const std::ios_base::failure&) {
        written = false;
    }
    return finish(out, index, written);
}

}  // namespace icosphere
