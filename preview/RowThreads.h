// Rows of a long text found on several threads ahead of the one that counts them into pages.
// A line's rows follow from its own bytes alone (the row before it ends with its CR LF and
// hands nothing on), so the text is cut into blocks that each begin and end right after a
// CR LF, and each block's rows are found on whichever thread is free, each thread measuring
// through a surface of its own. The pages are counted from the rows in the text's order, on
// the thread that reads them, as the serial layout counts them.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/Canvas.h"
#include "platform/CharacterCodes.h"
#include "platform/Metafile.h"
#include "platform/TextDevice.h"

class TRowThreads {
public:
    // What a block holds, in order: the bytes each row consumes (> 0), and a form feed that
    // ends a page as minus its bytes.
    using TTokens = std::vector<std::int32_t>;
    // Finds the rows of the text from `begin` to `end` on `surface`, appending them to
    // `tokens`; false when the text stops inside (its end byte, or a row that takes no byte),
    // after the tokens before that.
    using TFindRows = std::function<bool(TCanvas& surface, const char* begin, const char* end, TTokens& tokens)>;
    // Past the last token: the rows are all read.
    static constexpr std::int32_t kNoMoreRows = 0;

    // What one thread measures on: a recording surface over a device of the thread's own. The
    // thread ends it, so that fonts made on a thread are also let go there.
    struct TSurface {
        std::unique_ptr<TTextDevice> device;
        std::unique_ptr<TMetafile> picture;
        std::unique_ptr<TMetafileCanvas> canvas;
    };

    // Starts one thread for each of `surfaces`, on `textBytes` bytes at `text` cut into blocks
    // of about `blockBytes`.
    TRowThreads(const char* text, std::int64_t textBytes, std::int64_t blockBytes,
                std::vector<std::unique_ptr<TSurface>> surfaces, TFindRows findRows);
    TRowThreads(const TRowThreads&) = delete;
    TRowThreads& operator=(const TRowThreads&) = delete;
    // Stops the threads once each has finished its block.
    ~TRowThreads();

    // The next token, or kNoMoreRows; throws what finding the rows before it threw, once
    // every row found before the failure is read.
    std::int32_t Next()
    {
        if (at_ < current_.size()) {
            return current_[at_];
        }
        return NextBlock();
    }
    void Take() { ++at_; }

    // The offset of the first line start at or after `offset`: 0, or right after a CR LF, or
    // the text's end.
    static std::int64_t LineStartFrom(const char* text, std::int64_t textBytes, std::int64_t offset);
    // The characters of the text's first `textBytes` bytes in `codePage`, found on `threads`
    // threads, each walking lines of its own.
    static TCharacterCodes CharactersOf(const char* text, std::int64_t textBytes, TCodePage codePage, int threads);

private:
    struct TBlock {
        TTokens tokens;
        bool stops = false;
        std::exception_ptr failure;
        bool ready = false;
    };
    std::int32_t NextBlock();
    void Work(std::unique_ptr<TSurface> surface);
    // Tells the threads started so far to stop and waits for them.
    void StopThreads();

    const char* const text_;
    const std::int64_t textBytes_;
    const std::int64_t blockBytes_;
    const std::int64_t blockCount_;
    const TFindRows findRows_;

    std::mutex mutex_;
    std::condition_variable changed_;
    // Blocks in flight by block number modulo their count; a thread takes block n only while
    // n is less than the block read plus their count.
    std::vector<TBlock> blocks_;
    std::int64_t nextToFind_ = 0;
    std::int64_t reading_ = -1;
    bool stopping_ = false;

    // The block being read, moved out of its slot, and where in it.
    TTokens current_;
    std::size_t at_ = 0;
    bool currentStops_ = false;
    std::exception_ptr currentFailure_;

    std::vector<std::thread> threads_;
};
