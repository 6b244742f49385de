#ifndef KORVEL_TESTS_ZIP_WRITER_H
#define KORVEL_TESTS_ZIP_WRITER_H

// Builds zip archives in memory with libzip, for tests and fuzzers that make
// their own workbook files byte by byte.

#include <zip.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace korvel_test {

struct ZipMember {
    std::string name;
    std::string bytes;
    bool stored = false;  // kept uncompressed, as ODF wants its mimetype
};

// The archive's bytes, members in the order given. Throws std::runtime_error.
inline std::string make_zip(const std::vector<ZipMember>& members) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!target) throw std::runtime_error("zip_source_buffer_create failed");
    zip_source_keep(target);  // outlives the archive, to be read back
    zip_t* archive = zip_open_from_source(target, ZIP_TRUNCATE, &error);
    if (!archive) throw std::runtime_error("zip_open_from_source failed");
    for (const ZipMember& m : members) {
        zip_source_t* s = zip_source_buffer(archive, m.bytes.data(), m.bytes.size(), 0);
        zip_int64_t index = s ? zip_file_add(archive, m.name.c_str(), s, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) throw std::runtime_error("zip_file_add failed: " + std::string(zip_strerror(archive)));
        zip_set_file_compression(archive, zip_uint64_t(index), m.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 9);
    }
    if (zip_close(archive) != 0) throw std::runtime_error("zip_close failed");
    std::string bytes;
    if (zip_source_open(target) != 0) throw std::runtime_error("zip_source_open failed");
    char buffer[65536];
    for (zip_int64_t n; (n = zip_source_read(target, buffer, sizeof buffer)) > 0;) bytes.append(buffer, size_t(n));
    zip_source_close(target);
    zip_source_free(target);
    zip_error_fini(&error);
    return bytes;
}

}  // namespace korvel_test

#endif
