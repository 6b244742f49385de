/*
 * Opens a zip archive in memory with libzip and unpacks members by name within ZipLimits. The
 * constructor checks the archive's consistency and member count; read checks a member's encryption
 * and declared size, then unpacks it piece by piece against the same bound. total_read_ carries
 * over between reads, so many members of modest size can still exhaust the total.
 */
#include "tools/korvel-sheet/book/zip_container.h"

#include <zip.h>

#include <algorithm>

#include "tools/korvel-sheet/book/book_error.h"

namespace korvel_sheet {

namespace {

// Returns a copy, since libzip's text may belong to the error and go away with zip_error_fini.
std::string zip_error_text(zip_error_t* e) {
    const char* text = zip_error_strerror(e);
    return text ? text : "unknown zip error";
}

// Rounds down, so a limit below 1 MiB shows as 0 MiB.
std::string mib(size_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }

}  // namespace

struct ZipContainer::Archive {
    zip_t* zip = nullptr;
    ~Archive() {
        // Opened read-only: discarding writes nothing and cannot fail half-way.
        if (zip) zip_discard(zip);
    }
};

ZipContainer::ZipContainer(std::string_view bytes, ZipLimits limits)
    : archive_(std::make_unique<Archive>()), limits_(limits) {
    zip_error_t error;
    zip_error_init(&error);
    // The 0 leaves the buffer with the caller: libzip neither copies nor frees it.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (!source) {
        std::string text = zip_error_text(&error);
        zip_error_fini(&error);
        throw BookError("cannot read the zip archive: " + text);
    }
    // ZIP_CHECKCONS: a central directory that disagrees with the local
    // headers is damage, not something to guess around.
    archive_->zip = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    // A successful open hands the source to the archive; after a failed one it is still ours to
    // free.
    if (!archive_->zip) {
        std::string text = zip_error_text(&error);
        zip_source_free(source);
        zip_error_fini(&error);
        throw BookError("not a readable zip archive (" + text + "); the file is damaged or truncated");
    }
    zip_error_fini(&error);
    // Throwing here leaks nothing: archive_ is already built, so its destructor discards the
    // archive.
    zip_int64_t members = zip_get_num_entries(archive_->zip, 0);
    if (members < 0 || zip_uint64_t(members) > limits_.max_members)
        throw BookError("the zip archive has " + std::to_string(members) + " members, more than " +
                        std::to_string(limits_.max_members));
}

// Defined here because destroying archive_ needs the complete Archive type.
ZipContainer::~ZipContainer() = default;

bool ZipContainer::has(const std::string& name) const { return zip_name_locate(archive_->zip, name.c_str(), 0) >= 0; }

std::string ZipContainer::read(const std::string& name) {
    zip_int64_t index = zip_name_locate(archive_->zip, name.c_str(), 0);
    if (index < 0) throw BookError("the archive has no " + name);
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive_->zip, zip_uint64_t(index), 0, &stat) != 0)
        throw BookError("cannot read " + name + ": " + zip_strerror(archive_->zip));
    if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE)
        throw BookError(name + " is encrypted; save the workbook without a password");
    // The subtraction cannot wrap, as no read adds more than its room to total_read_. With the
    // default limits and 200 MiB already read, the room is min(64, 56) = 56 MiB.
    const size_t room = std::min(limits_.max_member_bytes, limits_.max_total_bytes - total_read_);
    // The declared size is checked first, so that a bomb that says what it is
    // costs nothing; the actual size is checked while reading, since a
    // header can lie.
    if ((stat.valid & ZIP_STAT_SIZE) && stat.size > room)
        throw BookError(name + " unpacks to " + std::to_string(stat.size) + " bytes, more than the " + mib(room) +
                        " korvel-sheet reads (a zip bomb, or a workbook too large)");

    std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> file(zip_fopen_index(archive_->zip, zip_uint64_t(index), 0),
                                                           zip_fclose);
    if (!file) throw BookError("cannot unpack " + name + ": " + zip_strerror(archive_->zip));
    std::string out;
    char buffer[65536];
    for (;;) {
        zip_int64_t n = zip_fread(file.get(), buffer, sizeof buffer);
        if (n < 0)
            throw BookError("cannot unpack " + name + ": " + zip_file_strerror(file.get()) +
                            "; the file is damaged or truncated");
        if (n == 0) break;
        // Tested before appending, so `out` never grows past the room; a member that fills it
        // exactly is accepted.
        if (out.size() + size_t(n) > room)
            throw BookError(name + " unpacks to more than the " + mib(room) +
                            " korvel-sheet reads (a zip bomb, or a workbook too large)");
        out.append(buffer, size_t(n));
    }
    // Only a completed read counts, and reading the same member again counts again.
    total_read_ += out.size();
    return out;
}

}  // namespace korvel_sheet
