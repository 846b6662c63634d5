// The exporter's files on the atomic writer; standard output is one more file written directly.
#include "app/export/ExportOutput.h"

#include "app/export/ExportOptions.h"

#include <unistd.h>

namespace icosphere {

// Puts the files of one export behind AtomicWriter and lets streams write to them. ExportFiles
// gives each target an index and keeps the first reason for a failure; WriterBuffer collects small
// pieces and passes them to the writer under its index. finish comes last for a file, as it pushes
// out what the stream still holds.
std::string baseNameOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

int ExportFiles::add(const std::string& target)
{
    const bool toStandardOutput = target == ExportOptions::STANDARD_OUTPUT;
    const std::string name = toStandardOutput ? "standard output" : target;
    const int index = toStandardOutput ? writer.addDescriptor(STDOUT_FILENO, name) : writer.add(target);
    // A name is stored only for an accepted target, so that names stays in step with the writer's
    // indices, which finish relies on.
    if (index >= 0) names.push_back(name);
    return index;
}

bool ExportFiles::finish(std::ostream& out, int index, bool written)
{
    try {
        out.flush();
    } catch (const std::ios_base::failure&) {
        // A stream set to throw on errors counts as a failed write here.
        written = false;
    }
    if (!written && reason.empty()) reason = "cannot write '" + names[size_t(index)] + "'";
    return written && writer.error().empty();
}

WriterBuffer::WriterBuffer(AtomicWriter& fileWriter, int fileIndex) : writer(fileWriter), index(fileIndex)
{
    setp(buffer, buffer + sizeof buffer);
}

bool WriterBuffer::drain()
{
    const std::ptrdiff_t n = pptr() - pbase();
    // Emptied before the write, so a failed write drops these bytes instead of sending them again
    // later.
    setp(buffer, buffer + sizeof buffer);
    return n == 0 || writer.write(index, buffer, size_t(n));
}

WriterBuffer::int_type WriterBuffer::overflow(int_type c)
{
    if (!drain()) return traits_type::eof();
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
}

std::streamsize WriterBuffer::xsputn(const char* s, std::streamsize n)
{
    // Large pieces go straight to the file, past the buffer.
    if (n >= epptr() - pptr()) {
        // What is buffered came first, so it is drained before the large piece.
        if (!drain() || !writer.write(index, s, size_t(n))) return 0;
        return n;
    }
    traits_type::copy(pptr(), s, size_t(n));
    pbump(int(n));
    return n;
}

int WriterBuffer::sync()
{
    return drain() ? 0 : -1;
}

}  // namespace icosphere
