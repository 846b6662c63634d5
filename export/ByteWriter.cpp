// The stream's thread takes pieces in order; a section's batches are made by a few threads into
// buffers of the section's own, each written by its maker as soon as every batch before it is.
#include "export/ByteWriter.h"

#include "export/Parallel.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <memory>

namespace icosphere {

namespace Export {


ByteWriter::ByteWriter(std::ostream& stream) : out(stream), storage(new char[CHUNK * CHUNKS]), current(storage.get())
{
    // Never grows after this: a chunk handed back in the stream's thread needs no allocation.
    free.reserve(CHUNKS);
    for (int i = 1; i < CHUNKS; ++i) free.push_back(storage.get() + size_t(i) * CHUNK);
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

bool ByteWriter::section(std::uint64_t count, size_t itemBytes, const MakeBatch& make, size_t batchBytes)
{
    if (count == 0) return good();
    // Whole multiples of BATCH_ITEMS, so that batches of flat triangles start on whole subtrees.
    const size_t batch = std::max<size_t>(1, batchBytes / itemBytes / BATCH_ITEMS) * BATCH_ITEMS;
    const std::uint64_t batches = (count + batch - 1) / batch;
    const unsigned threads = unsigned(std::min<std::uint64_t>(workerThreads(), batches));

    // What was written before the section goes first, all of it: the makers write to the stream
    // themselves.
    if (used) handOver();
    {
        std::unique_lock<std::mutex> guard(lock);
        written.wait(guard, [this] { return free.size() == CHUNKS - 1; });
        if (failed) return false;
    }

    // Thread t makes batches t, t + threads, t + 2 threads, ... into a buffer of its own and writes
    // each when every batch before it is written: the bytes go to the stream from the cache of the
    // core that made them, and no thread waits for another but to keep the order.
    const size_t slotBytes = batch * itemBytes;
    std::unique_ptr<char[]> buffers(new char[threads * slotBytes]);
    std::atomic<std::uint64_t> next{0};   // the batch whose turn it is to be written; set under the lock
    std::exception_ptr thrown;
    std::condition_variable turn;
    const auto stopped = [&] { return failed || thrown; };
    const auto work = [&](unsigned t) {
        char* to = buffers.get() + t * slotBytes;
        for (std::uint64_t j = t; j < batches; j += threads) {
            {
                std::lock_guard<std::mutex> guard(lock);
                if (stopped()) return;
            }
            const std::uint64_t first = j * batch;
            const size_t n = size_t(std::min<std::uint64_t>(batch, count - first));
            size_t length = 0;
            std::exception_ptr error;
            try {
                length = make(first, n, to);
            } catch (...) {
                error = std::current_exception();
            }
            // The turn comes about as often as a batch is written: waited for awake a little
            // while, since waking a sleeping thread costs the stream more than that on a virtual
            // machine; then asleep.
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(1);
            while (!error && next.load() != j && std::chrono::steady_clock::now() < giveUp) std::this_thread::yield();
            std::unique_lock<std::mutex> guard(lock);
            if (error && !thrown) thrown = error;
            turn.wait(guard, [&] { return next.load() == j || stopped(); });
            if (stopped()) {
                turn.notify_all();
                return;
            }
            guard.unlock();
            const bool ok = writeOut(to, length);
            guard.lock();
            if (!ok) failed = true;
            ++next;
            turn.notify_all();
        }
    };
    {
        // Joined on every way out of the block, the caller's own part included.
        struct Joined {
            std::vector<std::thread> threads;
            ~Joined()
            {
                for (std::thread& t : threads) t.join();
            }
        } makers;
        try {
            // Room first: a started thread must not be dropped by a failed growth of the list.
            makers.threads.reserve(threads);
            for (unsigned t = 1; t < threads; ++t) makers.threads.push_back(startThread(work, t));
        } catch (...) {
            // No thread or no room to run a part: those started stop at their first turn.
            std::lock_guard<std::mutex> guard(lock);
            thrown = std::current_exception();
            turn.notify_all();
        }
        work(0);
    }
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
