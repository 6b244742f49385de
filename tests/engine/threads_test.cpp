// Different Plots on different threads, against the real gnuplot: eight
// threads each drive Plots of their own (commands, queries, inline data)
// while one thread creates and drops kept Plots and another sets the
// process-wide paths and time limits. Every answer must be the asking
// thread's own, and every kept gnuplot that has ended must be reaped.
//
// The run lasts KORVEL_THREADS_SECONDS seconds (10 when unset); CI runs it
// for 10 s in the ordinary, asan and tsan stages alike.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/korvel.h"
#include "tests/support/engine_support.h"

using namespace KORVEL;
using namespace korvel_test;

namespace {

using Clock = std::chrono::steady_clock;

const std::vector<double> none;

double run_seconds() {
    const char* text = std::getenv("KORVEL_THREADS_SECONDS");
    if (text == nullptr || *text == '\0') {
        return 10;
    }
    const double seconds = std::atof(text);
    return seconds > 0 ? seconds : 10;
}

// What went wrong on the worker threads, gathered for the main thread: gtest's
// assertions are safe from threads, but a message with the thread's name
// reads better than a bare line number.
class Faults {
public:
    void add(const std::string& fault) {
        const std::lock_guard<std::mutex> held(lock_);
        if (faults_.size() < 20) {
            faults_.push_back(fault);
        }
        ++count_;
    }
    int count() const {
        const std::lock_guard<std::mutex> held(lock_);
        return count_;
    }
    std::string text() const {
        const std::lock_guard<std::mutex> held(lock_);
        std::string all;
        for (const std::string& fault : faults_) {
            all += fault + "\n";
        }
        return all;
    }

private:
    mutable std::mutex lock_;
    std::vector<std::string> faults_;
    int count_ = 0;
};

struct Tally {
    std::atomic<long> plots{0};
    std::atomic<long> kept_plots{0};
    std::atomic<long> queries{0};
    std::atomic<long> blocks{0};
    std::atomic<long> settings{0};
};

// One worker: a Plot at a time, replaced every few rounds. Each round sets
// variables named after the thread and round, asks for them back (one
// number, a list, a text), and draws a block of inline data whose largest
// value is the thread's own, read back through GPVAL_DATA_Y_MAX.
void work(int thread, Clock::time_point end, Faults& faults, Tally& tally) {
    const std::string me = "t" + std::to_string(thread);
    long round = 0;
    while (Clock::now() < end) {
        Plot plot;
        tally.plots++;
        if (!plot.end_reason().empty()) {
            faults.add(me + ": gnuplot did not start: " + plot.end_reason());
            return;
        }
        plot.command("set terminal unknown");
        for (int i = 0; i < 6 && Clock::now() < end; ++i, ++round) {
            const double value = thread * 1000000.0 + round + 0.25;
            const std::string name = me + "_v";
            plot.command((name + " = " + std::to_string(value)).c_str());
            plot.command((me + "_w = " + std::to_string(round)).c_str());
            plot.command((me + "_s = \"" + me + " round " + std::to_string(round) + "\"").c_str());
            const double single = plot.get_value_double(name.c_str());
            const std::string wanted_w = me + "_w";
            const std::vector<double> pair = plot.get_value_double({name.c_str(), wanted_w.c_str()});
            const std::string text = plot.get_value_string((me + "_s").c_str(), "s");
            tally.queries += 3;
            if (single != value || pair.size() != 2 || pair[0] != value || pair[1] != round) {
                faults.add(me + " round " + std::to_string(round) + ": numbers came back as " + std::to_string(single) +
                           (pair.size() == 2 ? ", " + std::to_string(pair[1]) : ""));
            }
            if (text != me + " round " + std::to_string(round)) {
                faults.add(me + " round " + std::to_string(round) + ": text came back as \"" + text + "\"");
            }

            const double top = thread * 100.0 + i;
            plot.command("plot '-' using 1:2 with lines");
            plot.plot_Vectors(nullptr, {1, 2, 3}, {top - 2, top, top - 1}, none, none, none, none);
            tally.blocks++;
            const double drawn = plot.get_value_double("GPVAL_DATA_Y_MAX");
            tally.queries++;
            if (drawn != top) {
                faults.add(me + " round " + std::to_string(round) + ": the block's largest value came back as " +
                           std::to_string(drawn) + ", not " + std::to_string(top));
            }
        }
    }
}

// Creates kept Plots and drops them: each asks one question, then tells its
// gnuplot to end a little later, so that the reaping of its ended gnuplot
// falls on whatever other thread calls next.
void keep_and_drop(Clock::time_point end, Faults& faults, Tally& tally) {
    long round = 0;
    while (Clock::now() < end) {
        Plot kept(true);
        tally.kept_plots++;
        kept.command("set terminal unknown");
        kept.command(("kept_v = " + std::to_string(++round)).c_str());
        const double answer = kept.get_value_double("kept_v");
        tally.queries++;
        if (answer != round) {
            faults.add("kept round " + std::to_string(round) + ": came back as " + std::to_string(answer));
        }
        // Half end at once, the rest a moment after their Plot is gone.
        kept.command(round % 2 == 0 ? "exit" : "pause 0.05; exit");
    }
}

// Sets the process-wide settings now and then, to the values the workers
// rely on, and reads them back.
void set_settings(Clock::time_point end, const std::string& folder, Faults& faults, Tally& tally) {
    const std::string exe = get_path_exe();
    bool other = false;
    while (Clock::now() < end) {
        other = !other;
        // Both sets leave every bound generous, so no query of a worker ends
        // at a bound.
        if (other) {
            set_time_limits(8, 25, 12);
        } else {
            set_time_limits(10, 30, 10);
        }
        set_path_temp(folder);
        set_path_exe(exe);
        tally.settings++;
        if (get_path_temp() != folder || get_path_exe() != exe) {
            faults.add("settings read back as " + get_path_temp() + " and " + get_path_exe());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    set_time_limits(10, 30, 10);
}

// The plot folders under folder that are still there.
int plot_folders(const std::string& folder) {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        count += entry.path().filename().string().rfind("plot-", 0) == 0 ? 1 : 0;
    }
    return count;
}

}  // namespace

TEST(Threads, PlotsOnManyThreadsKeepTheirOwnAnswers) {
    PrivateTempFolder temp;
    const double seconds = run_seconds();
    const Clock::time_point end =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    Faults faults;
    Tally tally;

    std::vector<std::thread> threads;
    constexpr int workers = 8;
    for (int t = 1; t <= workers; ++t) {
        threads.emplace_back(work, t, end, std::ref(faults), std::ref(tally));
    }
    threads.emplace_back(keep_and_drop, end, std::ref(faults), std::ref(tally));
    threads.emplace_back(set_settings, end, temp.folder(), std::ref(faults), std::ref(tally));
    for (std::thread& thread : threads) {
        thread.join();
    }

    std::printf("threads: %d workers for %.1f s: %ld plots, %ld kept plots, %ld queries, %ld blocks, %ld settings\n",
                workers, seconds, tally.plots.load(), tally.kept_plots.load(), tally.queries.load(),
                tally.blocks.load(), tally.settings.load());
    EXPECT_EQ(faults.count(), 0) << faults.text();
    EXPECT_GT(tally.kept_plots.load(), 0);

    // Every kept gnuplot was told to end; each ended one is reaped, and its
    // folder removed, by the next call of any plot. A plot's end check is
    // such a call; the last kept ones may still be ending, so look a while.
    int left = plot_folders(temp.folder());
    for (int i = 0; i < 200 && left > 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        Plot probe;
        probe.end_reason();
        left = plot_folders(temp.folder()) - 1;  // the probe's own
    }
    EXPECT_EQ(left, 0) << "plot folders left behind";
}

// A query that waits on a busy gnuplot holds up no other thread: while one
// thread's query waits out its gnuplot's pause, another starts plots, kept
// and not, asks its own questions and sets and reads the paths and bounds,
// and is done before the first query returns. A lock held across the wait
// would keep the second thread until the pause ends.
TEST(Threads, AWaitingQueryHoldsUpNoOtherThread) {
    PrivateTempFolder temp;
    std::atomic<bool> asking{false};
    std::atomic<bool> answered{false};
    double busy_answer = 0;
    std::thread busy([&] {
        Plot plot;
        plot.command("busy_v = 41").command("pause 4").command("busy_v = 42");
        asking = true;
        busy_answer = plot.get_value_double("busy_v");
        answered = true;
    });
    while (!asking) {
        std::this_thread::yield();
    }

    Plot own;
    own.command("own_v = 7");
    const double own_answer = own.get_value_double("own_v");
    {
        Plot kept(true);
        kept.command("kept_v = 8");
        EXPECT_EQ(kept.get_value_double("kept_v"), 8);
        kept.command("exit");
    }
    Plot another;
    another.end_reason();
    set_time_limits(10, 30, 10);
    set_path_temp(get_path_temp());
    const bool held_up = answered;

    busy.join();
    EXPECT_EQ(own_answer, 7);
    EXPECT_FALSE(held_up) << "the other thread waited for the busy gnuplot's pause";
    EXPECT_EQ(busy_answer, 42);
}
