// Reading a field of a database file's header without a statement.
#include "header_fields.h"

#include <cstdio>
#include <cstring>

namespace {

// The first byte is the most significant: 00 00 00 02 gives 2. Each byte is widened to unsigned
// before its shift, since 0x80 or more shifted by 24 would not fit a signed int.
std::uint32_t bigEndian32(const unsigned char* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) << 24 | static_cast<std::uint32_t>(bytes[1]) << 16 |
           static_cast<std::uint32_t>(bytes[2]) << 8 | static_cast<std::uint32_t>(bytes[3]);
}

} // namespace

std::uint32_t headerFieldOf(sqlite3* db, const char* schema, HeaderField field) {
    sqlite3_file* handle = nullptr;
    if (sqlite3_file_control(db, schema, SQLITE_FCNTL_FILE_POINTER, &handle) != SQLITE_OK ||
        !handle || !handle->pMethods)
        return 0;
    unsigned char bytes[4] = {};
    // A file that ends before the field gives a short-read error and so 0, the same as a field
    // that holds 0.
    if (handle->pMethods->xRead(handle, bytes, sizeof bytes, field.offset) != SQLITE_OK) return 0;
    return bigEndian32(bytes);
}

std::optional<std::uint32_t> headerFieldOfFile(const std::string& file, HeaderField field) {
    constexpr char MAGIC[] = "SQLite format 3"; // and its NUL: the header's first 16 bytes
    unsigned char header[100];
    std::FILE* in = std::fopen(file.c_str(), "rb");
    if (!in) return std::nullopt;
    const bool read = std::fread(header, 1, sizeof header, in) == sizeof header;
    std::fclose(in);
    if (!read || std::memcmp(header, MAGIC, sizeof MAGIC) != 0) return std::nullopt;
    // All four bytes must lie within the 100 read, so an offset is at most 96.
    return bigEndian32(header + field.offset);
}
