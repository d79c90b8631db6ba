/*
 * Worker threads claim block numbers in rising order, find each block's rows, and leave the tokens
 * in a ring of slots; the reading thread empties the slots in the same order, so tokens come out
 * as one serial pass would give them. One mutex and one condition variable serve both directions:
 * a ready block wakes the reader, and an advance of reading_ lets workers go further ahead. A
 * worker fills its slot without the lock and then sets ready under it, which hands the slot to the
 * reader.
 */
#include "preview/RowThreads.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

#include "platform/Parts.h"

// The block count rounds up: 10 bytes in blocks of 4 give (10 + 3) / 4 = 3. An empty text still
// gets one block, which yields no tokens, so the reader ends normally.
TRowThreads::TRowThreads(const char* text, std::int64_t textBytes, std::int64_t blockBytes,
                         std::vector<std::unique_ptr<TSurface>> surfaces, TFindRows findRows)
    : text_(text),
      textBytes_(textBytes),
      blockBytes_(std::max<std::int64_t>(1, blockBytes)),
      blockCount_(std::max<std::int64_t>(1, (textBytes + blockBytes_ - 1) / blockBytes_)),
      findRows_(std::move(findRows)),
      // Two blocks ahead for each thread: one being found, one waiting to be read.
      blocks_(std::max<std::size_t>(2, 2 * surfaces.size()))
{
    threads_.reserve(surfaces.size());
    try {
        for (std::unique_ptr<TSurface>& surface : surfaces) {
            threads_.emplace_back([this, owned = std::move(surface)]() mutable { Work(std::move(owned)); });
        }
    } catch (...) {
        // The destructor does not run when a constructor throws, and destroying a joinable
        // std::thread ends the program, so the threads already started are joined here.
        StopThreads();
        throw;
    }
}

TRowThreads::~TRowThreads()
{
    StopThreads();
}

void TRowThreads::StopThreads()
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        // Set under the mutex, so that a worker cannot test its wait condition, miss the flag and
        // then sleep through the notification.
        stopping_ = true;
    }
    changed_.notify_all();
    for (std::thread& thread : threads_) {
        thread.join();
    }
}

std::int64_t TRowThreads::LineStartFrom(const char* text, std::int64_t textBytes, std::int64_t offset)
{
    if (offset <= 0) {
        return 0;
    }
    // A line feed at offset - 1 ends a CR LF that the offset itself follows.
    std::int64_t at = offset - 1;
    // A lone LF ends no line here and the search goes on. In "ab\r\ncd" offsets 3 and 4 both give
    // 4, while 5 gives the end, 6.
    while (at < textBytes) {
        const void* found = std::memchr(text + at, '\n', static_cast<std::size_t>(textBytes - at));
        if (found == nullptr) {
            break;
        }
        at = static_cast<const char*>(found) - text;
        if (at > 0 && text[at - 1] == '\r') {
            return at + 1;
        }
        ++at;
    }
    return textBytes;
}

TCharacterCodes TRowThreads::CharactersOf(const char* text, std::int64_t textBytes, TCodePage codePage, int threads)
{
    const int parts = std::max(1, threads);
    std::vector<TCharacterCodes> found(static_cast<std::size_t>(parts));
    RunParts(parts, [&](int part) {
        // Neighbouring parts compute their shared bound by the same call, so they meet without gap
        // or overlap; a line longer than a part leaves some parts empty.
        const std::int64_t begin = LineStartFrom(text, textBytes, textBytes * part / parts);
        const std::int64_t end = part + 1 == parts ? textBytes : LineStartFrom(text, textBytes, textBytes * (part + 1) / parts);
        if (begin < end) {
            found[static_cast<std::size_t>(part)].AddText(
                std::string_view(text + begin, static_cast<std::size_t>(end - begin)), codePage);
        }
    });
    for (int part = 1; part < parts; ++part) {
        found.front().Add(found[static_cast<std::size_t>(part)]);
    }
    return std::move(found.front());
}

std::int32_t TRowThreads::NextBlock()
{
    const auto slots = static_cast<std::int64_t>(blocks_.size());
    // A loop, because a block without tokens must be passed over.
    while (at_ >= current_.size()) {
        // Looked at only once the block's tokens are used up; it stays set, so a further call
        // throws again.
        if (currentFailure_) {
            std::rethrow_exception(currentFailure_);
        }
        if (currentStops_ || reading_ + 1 >= blockCount_) {
            return kNoMoreRows;
        }
        {
            std::unique_lock<std::mutex> lock(mutex_);
            TBlock& block = blocks_[static_cast<std::size_t>((reading_ + 1) % slots)];
            changed_.wait(lock, [&block] { return block.ready; });
            // The slot keeps the room of the block read before, for the block that comes next into it.
            std::swap(current_, block.tokens);
            currentStops_ = block.stops;
            currentFailure_ = std::exchange(block.failure, nullptr);
            block.ready = false;
            ++reading_;
        }
        changed_.notify_all();
        at_ = 0;
    }
    return current_[at_];
}

void TRowThreads::Work(std::unique_ptr<TSurface> surface)
{
    const auto slots = static_cast<std::int64_t>(blocks_.size());
    for (;;) {
        std::int64_t number = 0;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [this, slots] {
                // With 4 slots and reading_ at -1, blocks 0 to 3 may be taken; block 4 shares slot
                // 0 and waits until block 0 is swapped out.
                return stopping_ || (nextToFind_ < blockCount_ && nextToFind_ <= reading_ + slots);
            });
            if (stopping_) {
                return;
            }
            number = nextToFind_++;
        }
        // The slot's block before this one has been read: no other thread touches it now.
        TBlock& block = blocks_[static_cast<std::size_t>(number % slots)];
        block.tokens.clear();
        block.stops = false;
        const std::int64_t begin = LineStartFrom(text_, textBytes_, number * blockBytes_);
        const std::int64_t end =
            number + 1 == blockCount_ ? textBytes_ : LineStartFrom(text_, textBytes_, (number + 1) * blockBytes_);
        try {
            if (begin < end) {
                block.stops = !findRows_(*surface->canvas, text_ + begin, text_ + end, block.tokens);
            }
        } catch (...) {
            // The tokens found before the throw stay in the block, and ready is still set below;
            // otherwise the reader would wait forever.
            block.failure = std::current_exception();
        }
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            block.ready = true;
        }
        changed_.notify_all();
    }
}
