/*
 * Spreads numbered parts over threads, keeps the first exception under a mutex and rethrows it on
 * the caller's thread after the joins.
 */
#include "platform/Parts.h"

#include <exception>
#include <mutex>
#include <thread>
#include <vector>

void RunParts(int parts, const std::function<void(int part)>& work)
{
    std::mutex failing;
    std::exception_ptr failure;
    const auto run = [&](int part) {
        try {
            // An exception leaving a thread's function would end the program, so it is caught
            // here.
            work(part);
        } catch (...) {
            const std::lock_guard<std::mutex> lock(failing);
            if (!failure) {
                failure = std::current_exception();
            }
        }
    };
    std::vector<std::thread> helpers;
    try {
        helpers.reserve(parts > 1 ? static_cast<std::size_t>(parts - 1) : 0);
        for (int part = 1; part < parts; ++part) {
            helpers.emplace_back(run, part);
        }
    } catch (...) {
        // Destroying a thread that is still joinable would also end the program.
        for (std::thread& helper : helpers) {
            helper.join();
        }
        throw;
    }
    if (parts > 0) {
        run(0);
    }
    for (std::thread& helper : helpers) {
        helper.join();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}
