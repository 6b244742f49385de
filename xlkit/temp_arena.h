#ifndef KORVEL_XLKIT_TEMP_ARENA_H
#define KORVEL_XLKIT_TEMP_ARENA_H

#include <cstddef>
#include <memory>
#include <vector>

namespace KORVEL::xlkit {

// Results handed to Excel are many and small, and all die together at the
// next call: they come from a bump arena of chunks; large ones get a block of
// their own. The first chunk is kept for reuse. Not locked: see temp_memory.
class TempArena {
public:
    // A block of at least `bytes` bytes, aligned for any value, that lives
    // until the next clear. Throws std::bad_alloc when memory runs out.
    void* allocate(std::size_t bytes);
    // Bytes handed out since the last clear.
    std::size_t in_use() const { return in_use_; }
    // Frees every block handed out.
    void clear();

private:
    unsigned char* new_block(std::size_t bytes);

    struct Delete {
        void operator()(unsigned char* p) const { ::operator delete(p); }
    };
    std::vector<std::unique_ptr<unsigned char, Delete>> blocks_;
    std::size_t used_ = 0;
    std::size_t in_use_ = 0;
    bool last_is_large_ = false;
    bool first_is_chunk_ = false;
};

// The process's temporary memory, one arena for every binding, each call
// under the platform's temporary-memory lock. temp_memory throws
// std::bad_alloc when memory runs out.
void* temp_memory(std::size_t bytes);
void free_temp_memory();
std::size_t temp_memory_in_use();

}  // namespace KORVEL::xlkit

#endif
