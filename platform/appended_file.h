#ifndef KORVEL_PLATFORM_APPENDED_FILE_H
#define KORVEL_PLATFORM_APPENDED_FILE_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace KORVEL::platform {

// A file that another process appends to, read here at offsets this side
// keeps (64-bit everywhere, so a file past 2 GiB on a 32-bit build still
// reads), and whose part already read can be given back to the disk while
// the writer goes on appending. Nothing is ever truncated: the writer's
// append position stays the file's end, so no byte it writes is lost.
class AppendedFile {
public:
    AppendedFile() = default;
    ~AppendedFile();
    AppendedFile(const AppendedFile&) = delete;
    AppendedFile& operator=(const AppendedFile&) = delete;

    // Opens an existing file (a symbolic link in its place is refused);
    // false when it cannot be opened at all. Read and write access is asked
    // for, since only a writer may free a file's blocks; without it the
    // file is still read, and free_before then frees nothing.
    bool open(const std::string& path);
    bool is_open() const;
    void close();

    // Up to size bytes from offset into buffer; 0 at the end or on an error.
    std::size_t read_at(std::uint64_t offset, char* buffer, std::size_t size);

    // Gives the disk blocks that lie wholly before offset back to the
    // system; the file's size, and every byte at or after offset, stay as
    // they are. False where the system cannot (the file then just grows).
    bool free_before(std::uint64_t offset);

    // The bytes of disk the file takes now, for checking that freeing
    // works; -1 when the system does not say.
    std::int64_t bytes_on_disk() const;

private:
    // The descriptor or handle, as an integer wide enough for either.
    std::intptr_t handle_ = -1;
    bool can_free_ = false;
};

}  // namespace KORVEL::platform

#endif
