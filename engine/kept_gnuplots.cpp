#include "engine/kept_gnuplots.h"

#include <filesystem>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/fork_guard.h"

namespace KORVEL {

namespace {

using platform::ChildProcess;

struct KeptGnuplot {
    std::unique_ptr<ChildProcess> child;
    std::string folder;
    // The process that kept it: a forked copy of the host has the list too,
    // and must neither reap its entries nor remove their folders.
    long keeper = platform::current_process_id();

    bool ours() const { return keeper == platform::current_process_id(); }
};

// The list and its lock. Never destroyed, so that a Plot released during
// the host's exit, in whatever order the statics go, can still hand its
// gnuplot over.
struct KeptList {
    std::mutex lock;
    std::vector<KeptGnuplot> entries;
};

KeptList& kept_list() {
    static auto* list = [] {
        auto* made = new KeptList();
        // A fork while another thread holds the lock would leave the copy's
        // exit handler waiting for a thread the copy does not have.
        platform::hold_across_fork(made->lock);
        return made;
    }();
    return *list;
}

void remove_folder(const std::string& folder) {
    if (folder.empty()) {
        return;
    }
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(folder.substr(0, folder.size() - 1)), ignored);
}

// Takes the ended entries out of the list. Only polls, so the lock is held
// for no wait; what the entries leave behind is cleared by the caller,
// outside the lock.
std::vector<KeptGnuplot> take_ended() {
    KeptList& list = kept_list();
    std::vector<KeptGnuplot> ended;
    const std::lock_guard<std::mutex> held(list.lock);
    for (auto it = list.entries.begin(); it != list.entries.end();) {
        if (it->ours() && it->child->ended()) {
            ended.push_back(std::move(*it));
            it = list.entries.erase(it);
        } else {
            ++it;
        }
    }
    return ended;
}

// At the host's exit the folders of the kept gnuplots go, and the ended
// ones are reaped; those still running are left to run, and their entries
// stay, as the process is going anyway.
struct KeptGnuplotsAtExit {
    ~KeptGnuplotsAtExit() {
        KeptList& list = kept_list();
        std::vector<std::string> folders;
        {
            const std::lock_guard<std::mutex> held(list.lock);
            for (KeptGnuplot& kept : list.entries) {
                if (kept.ours()) {
                    kept.child->ended();
                    folders.push_back(kept.folder);
                }
            }
        }
        for (const std::string& folder : folders) {
            remove_folder(folder);
        }
    }
} kept_gnuplots_at_exit;

}  // namespace

void keep(std::unique_ptr<ChildProcess> child, std::string folder) {
    if (!child) {
        return;
    }
    KeptList& list = kept_list();
    const std::lock_guard<std::mutex> held(list.lock);
    list.entries.push_back(KeptGnuplot{std::move(child), std::move(folder)});
}

void reap_ended_kept_gnuplots() {
    for (const KeptGnuplot& ended : take_ended()) {
        remove_folder(ended.folder);
    }
}

}  // namespace KORVEL
