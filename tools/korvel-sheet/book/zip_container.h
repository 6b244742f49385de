#ifndef KORVEL_SHEET_ZIP_CONTAINER_H
#define KORVEL_SHEET_ZIP_CONTAINER_H

// The zip archive that holds a .xlsx or .ods file, read from memory with
// libzip. Member names are only ever looked up, never used as paths on disk.
// Every read is bounded, whatever the archive declares.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace korvel_sheet {

struct ZipLimits {
    size_t max_members = 10000;
    // One member, unpacked; and all members read from one archive together.
    size_t max_member_bytes = size_t(64) << 20;
    size_t max_total_bytes = size_t(256) << 20;
};

class ZipContainer {
public:
    // Opens the archive in `bytes`, which must outlive the container. Throws
    // BookError for anything that is not a readable zip archive.
    explicit ZipContainer(std::string_view bytes, ZipLimits limits = {});
    ~ZipContainer();
    ZipContainer(const ZipContainer&) = delete;
    ZipContainer& operator=(const ZipContainer&) = delete;

    bool has(const std::string& name) const;
    // The unpacked bytes of a member. Throws BookError when it is missing,
    // damaged, encrypted, or larger than the limits (declared or actual).
    std::string read(const std::string& name);

private:
    struct Archive;
    std::unique_ptr<Archive> archive_;
    ZipLimits limits_;
    size_t total_read_ = 0;
};

}  // namespace korvel_sheet

#endif
