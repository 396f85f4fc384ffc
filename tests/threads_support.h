// Shared by the tests that run threads against each other.
#pragma once

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace vlk {
namespace test {

// Runs body(0) .. body(count - 1) on threads of their own, released together so that their
// calls really overlap; returns once all have ended.
inline void runTogether(int count, const std::function<void(int)>& body)
{
    std::atomic<int> waiting{count};
    std::vector<std::thread> threads;
    for (int t = 0; t < count; ++t)
        threads.emplace_back([&, t] {
            waiting.fetch_sub(1);
            while (waiting.load() > 0)
                std::this_thread::yield();
            body(t);
        });
    for (std::thread& thread : threads)
        thread.join();
}

} // namespace test
} // namespace vlk
