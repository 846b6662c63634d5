// The stream's thread takes pieces in order; a section's batches are made by a few threads into
// buffers of the section's own, each queued as soon as it and every batch before it are made.
#include "export/ByteWriter.h"

#include "export/Parallel.h"

#include <algorithm>
#include <exception>
#include <memory>

namespace icosphere {

namespace Export {


ByteWriter::ByteWriter(std::ostream& stream) : out(stream), storage(CHUNK * CHUNKS), current(storage.data())
{
    // Never grows after this: a chunk handed back in the stream's thread needs no allocation.
    free.reserve(CHUNKS);
    for (int i = 1; i < CHUNKS; ++i) free.push_back(storage.data() + size_t(i) * CHUNK);
}

ByteWriter::~ByteWriter()
{
    {
        std::lock_guard<std::mutex> guard(lock);
        ending = true;
        failed = true;   // what is still queued is dropped
    }
    toWrite.notify_all();
    if (thread.joinable()) thread.join();
}

void ByteWriter::words32LE(const void* words, size_t count)
{
    const char* bytes = static_cast<const char*>(words);
    if (hostIsLittleEndian()) {
        text(std::string_view(bytes, count * 4));
        return;
    }
    for (size_t i = 0; i < count; ++i, bytes += 4) {
        std::uint32_t v;
        std::memcpy(&v, bytes, 4);
        uint32LE(v);
    }
}

void ByteWriter::queue(const char* bytes, size_t length, std::function<void()> done)
{
    // The thread starts with the first piece: a file of one chunk needs none. Started before the
    // piece is queued, so that a failure to start it or to queue leaves nothing queued.
    if (!thread.joinable()) thread = startThread(&ByteWriter::writeChunks, this);
    pieces.push_back(Piece{bytes, length, std::move(done)});
    toWrite.notify_one();
}

void ByteWriter::handOver()
{
    std::unique_lock<std::mutex> guard(lock);
    char* chunk = current;
    queue(chunk, used, [this, chunk] { free.push_back(chunk); });
    written.wait(guard, [this] { return !free.empty(); });
    current = free.back();
    free.pop_back();
    used = 0;
}

bool ByteWriter::writeOut(const char* bytes, size_t length)
{
    // A stream may report its failure by throwing (the exporter's do, to stop at once); whatever
    // it throws, it has failed, and nothing may leave the stream's thread.
    try {
        return bool(out.write(bytes, std::streamsize(length)));
    } catch (...) {
        return false;
    }
}

void ByteWriter::writeChunks()
{
    std::unique_lock<std::mutex> guard(lock);
    for (;;) {
        toWrite.wait(guard, [this] { return ending || !pieces.empty(); });
        if (pieces.empty()) return;
        Piece piece = std::move(pieces.front());
        pieces.pop_front();
        // After a failure pieces still come back, unwritten, so no one waits for ever.
        const bool write = !failed;
        guard.unlock();
        const bool ok = !write || writeOut(piece.bytes, piece.length);
        guard.lock();
        if (!ok) failed = true;
        piece.done();
        written.notify_all();
    }
}

bool ByteWriter::section(std::uint64_t count, size_t itemBytes, const MakeBatch& make)
{
    if (count == 0) return good();
    // Whole multiples of BATCH_ITEMS, so that batches of flat triangles start on whole subtrees.
    const size_t batch = std::max<size_t>(1, BATCH_BYTES / itemBytes / BATCH_ITEMS) * BATCH_ITEMS;
    const std::uint64_t batches = (count + batch - 1) / batch;
    const unsigned threads = unsigned(std::min<std::uint64_t>(workerThreads(), batches));
    // Thread t makes batches t, t + threads, t + 2 threads, ... each into one of two buffers of its
    // own, batch j into buffer j % slots once batch j - slots is written: one being made, one
    // waiting for the stream.
    const size_t slots = 2 * threads;
    const size_t slotBytes = batch * itemBytes;
    std::unique_ptr<char[]> buffers(new char[slots * slotBytes]);
    std::vector<size_t> lengths(slots);
    std::vector<bool> ready(slots, false);
    std::vector<std::condition_variable> turns(threads);   // batch j's maker waits on turns[j % threads]
    std::condition_variable made;

    // What was written before the section goes first.
    if (used) handOver();

    std::uint64_t done = 0;        // batches written, or dropped after a failure
    std::exception_ptr thrown;
    const auto stopped = [&] { return failed || thrown; };
    const auto work = [&](unsigned t) {
        std::unique_lock<std::mutex> guard(lock);
        for (std::uint64_t j = t; j < batches; j += threads) {
            turns[t].wait(guard, [&] { return j < done + slots || stopped(); });
            if (stopped()) break;
            char* to = buffers.get() + (j % slots) * slotBytes;
            const std::uint64_t first = j * batch;
            const size_t n = size_t(std::min<std::uint64_t>(batch, count - first));
            guard.unlock();
            size_t length = 0;
            std::exception_ptr error;
            try {
                length = make(first, n, to);
            } catch (...) {
                error = std::current_exception();
            }
            guard.lock();
            if (error && !thrown) thrown = error;
            lengths[j % slots] = length;
            ready[j % slots] = true;
            made.notify_one();
        }
        made.notify_all();   // also a maker that stops, so that the queueing below sees the stop
    };
    std::vector<std::thread> makers;
    makers.reserve(threads);

    // Queue the batches in order as they are made; then wait until the stream's thread is done
    // with every one queued, since they lie in this section's buffers. A thread that cannot be
    // started, or a piece that cannot be queued, stops the section as a maker's exception does.
    std::unique_lock<std::mutex> guard(lock, std::defer_lock);
    std::uint64_t queued = 0;
    try {
        for (unsigned t = 0; t < threads; ++t) makers.push_back(startThread(work, t));
        guard.lock();
        for (; queued < batches; ++queued) {
            const size_t slot = size_t(queued % slots);
            made.wait(guard, [&] { return ready[slot] || stopped(); });
            if (stopped()) break;
            ready[slot] = false;
            // Once written, batch j's buffer is the next but one of its maker's.
            const unsigned maker = unsigned(queued % threads);
            queue(buffers.get() + slot * slotBytes, lengths[slot], [&done, &turns, maker] {
                ++done;
                turns[maker].notify_one();
            });
        }
    } catch (...) {
        if (!guard.owns_lock()) guard.lock();
        if (!thrown) thrown = std::current_exception();
    }
    for (std::condition_variable& turn : turns) turn.notify_all();   // makers waiting see the stop
    guard.unlock();
    for (std::thread& t : makers) t.join();
    guard.lock();
    written.wait(guard, [&] { return done == queued; });
    if (thrown) std::rethrow_exception(thrown);
    return !failed;
}

bool ByteWriter::good() const
{
    std::lock_guard<std::mutex> guard(lock);
    // The stream itself only while no thread writes to it.
    return !failed && (thread.joinable() || bool(out));
}

bool ByteWriter::finish()
{
    if (!thread.joinable()) {
        if (used) out.write(current, std::streamsize(used));
    } else {
        {
            std::lock_guard<std::mutex> guard(lock);
            pieces.push_back(Piece{current, used, [] {}});
            ending = true;
        }
        toWrite.notify_all();
        thread.join();
    }
    used = 0;
    out.flush();
    std::lock_guard<std::mutex> guard(lock);
    return !failed && bool(out);
}

}  // namespace Export

}  // namespace icosphere
