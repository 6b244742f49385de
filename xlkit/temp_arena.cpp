/*
 * Cuts small requests one after another from the chunk at the back of blocks_ and frees them all
 * together in clear. The free functions share one process-wide arena and hold the platform's lock
 * through each call, because the arena does no locking itself.
 */
#include "xlkit/temp_arena.h"

#include <algorithm>
#include <cstddef>
#include <new>

#include "platform/temp_memory_lock.h"

namespace KORVEL::xlkit {

namespace {

constexpr std::size_t chunk_bytes = 16 * 1024;
constexpr std::size_t align = alignof(std::max_align_t);

std::size_t round_up(std::size_t n) { return (n + align - 1) / align * align; }

TempArena& process_arena() {
    static TempArena arena;
    return arena;
}

}  // namespace

void* TempArena::allocate(std::size_t bytes) {
    bytes = round_up(std::max<std::size_t>(bytes, 1));
    in_use_ += bytes;
    if (bytes > chunk_bytes / 4) return new_block(bytes);
    // A request that does not fit abandons the chunk's tail: with used_ at 16000, 512 more bytes
    // would pass 16384, so a new chunk starts.
    if (blocks_.empty() || used_ + bytes > chunk_bytes || last_is_large_) {
        new_block(chunk_bytes);
        last_is_large_ = false;
        used_ = 0;
    }
    void* p = blocks_.back().get() + used_;
    used_ += bytes;
    return p;
}

void TempArena::clear() {
    in_use_ = 0;
    // The kept chunk is handed out again from its start, so pointers into it from before the clear
    // must no longer be used.
    if (!blocks_.empty() && first_is_chunk_) {
        blocks_.resize(1);
        used_ = 0;
        last_is_large_ = false;
    } else {
        blocks_.clear();
    }
}

unsigned char* TempArena::new_block(std::size_t bytes) {
    // operator new gives max_align_t alignment, which every value needs.
    blocks_.emplace_back(static_cast<unsigned char*>(::operator new(bytes)));
    if (blocks_.size() == 1) first_is_chunk_ = bytes == chunk_bytes;
    if (bytes != chunk_bytes) last_is_large_ = true;
    return blocks_.back().get();
}

void* temp_memory(std::size_t bytes) {
    platform::TempMemoryLock lock;
    return process_arena().allocate(bytes);
}

void free_temp_memory() {
    platform::TempMemoryLock lock;
    process_arena().clear();
}

std::size_t temp_memory_in_use() {
    platform::TempMemoryLock lock;
    return process_arena().in_use();
}

}  // namespace KORVEL::xlkit
