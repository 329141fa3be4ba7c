// The tag getters: one header value copied out as a string, a string array, an integer or an
// integer array (in its stored width, or converted to the width its reader works in). Texts come
// out in UTF-8: one that is not valid UTF-8 (the Latin-1 summary or packager of an old header)
// is read as Latin-1.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "rpm_holders.h"
#include "rpmfunctions.h"
#include "utf8.h"

namespace {

// Bytes per element of an integer tag type; 0 for a type that is not an integer.
std::size_t integerWidth(rpmTagType type) {
    switch (type) {
    case RPM_INT8_TYPE:
        return 1;
    case RPM_INT16_TYPE:
        return 2;
    case RPM_INT32_TYPE:
        return 4;
    case RPM_INT64_TYPE:
        return 8;
    default:
        return 0;
    }
}

bool fetch(Header h, int tag, const TagData& td) {
    return headerGet(h, static_cast<rpmTagVal>(tag), td.get(), HEADERGET_DEFAULT) != 0;
}

// `count` values stored as `Stored` at `data`, each converted to `T` into `out`.
template <class Stored, class T> void convertInto(const void* data, std::size_t count, T* out) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < count; ++i) {
        Stored value;
        std::memcpy(&value, bytes + i * sizeof value, sizeof value);
        out[i] = static_cast<T>(value);
    }
}

// The integer array of `tag` as a malloc'ed array of `T`, whatever width it is stored in;
// `*count` as headerGetUIntArrayEntry sets it.
template <class T> T* integerArrayAs(Header h, int tag, int* count) {
    TagData td;
    if (!fetch(h, tag, td) || rpmtdCount(td.get()) == 0) return nullptr;
    const std::size_t n = rpmtdCount(td.get());
    *count = static_cast<int>(n);
    const rpmTagType type = rpmtdType(td.get());
    if (integerWidth(type) == 0) return nullptr;
    auto* out = static_cast<T*>(std::malloc(n * sizeof(T)));
    if (!out) return nullptr;
    const void* data = td.get()->data;
    switch (type) {
    case RPM_INT8_TYPE:
        convertInto<std::uint8_t>(data, n, out);
        break;
    case RPM_INT16_TYPE:
        convertInto<std::uint16_t>(data, n, out);
        break;
    case RPM_INT32_TYPE:
        convertInto<std::uint32_t>(data, n, out);
        break;
    default:
        convertInto<std::uint64_t>(data, n, out);
        break;
    }
    return out;
}

} // namespace

char* headerGetStringEntry(Header h, const int tag) {
    TagData td;
    if (!fetch(h, tag, td) || rpmtdCount(td.get()) != 1) return nullptr;
    const rpmTagType type = rpmtdType(td.get());
    if (type != RPM_STRING_TYPE && type != RPM_I18NSTRING_TYPE) return nullptr;
    const char* text = rpmtdGetString(td.get());
    const std::optional<std::string> converted = utf8::fromLatin1IfInvalid(text);
    return xstrdup(converted ? converted->c_str() : text);
}

char** headerGetStringArrayEntry(Header h, const int tag, int* count) {
    TagData td;
    if (!fetch(h, tag, td) || rpmtdType(td.get()) != RPM_STRING_ARRAY_TYPE ||
        rpmtdCount(td.get()) == 0) {
        *count = 0;
        return nullptr;
    }
    *count = static_cast<int>(rpmtdCount(td.get()));
    char** copy = dupnargv(static_cast<char**>(td.get()->data), *count);
    for (int i = 0; copy && i < *count; ++i)
        if (const std::optional<std::string> converted = utf8::fromLatin1IfInvalid(copy[i])) {
            std::free(copy[i]);
            copy[i] = xstrdup(converted->c_str());
        }
    return copy;
}

long long headerGetUIntEntry(Header h, const int tag) {
    TagData td;
    if (!fetch(h, tag, td) || rpmtdCount(td.get()) != 1) return -1;
    const void* value = td.get()->data;
    switch (rpmtdType(td.get())) {
    case RPM_INT8_TYPE:
        return *static_cast<const std::uint8_t*>(value);
    case RPM_INT16_TYPE:
        return *static_cast<const std::uint16_t*>(value);
    case RPM_INT32_TYPE:
        return *static_cast<const std::uint32_t*>(value);
    case RPM_INT64_TYPE:
        return static_cast<long long>(*static_cast<const std::uint64_t*>(value));
    default:
        return -1;
    }
}

void* headerGetUIntArrayEntry(Header h, const int tag, int* count) {
    TagData td;
    if (!fetch(h, tag, td) || rpmtdCount(td.get()) == 0) return nullptr;
    *count = static_cast<int>(rpmtdCount(td.get()));
    const std::size_t width = integerWidth(rpmtdType(td.get()));
    if (width == 0) return nullptr;
    return memndup(td.get()->data, width * rpmtdCount(td.get()));
}

uint_32* headerGetUInt32ArrayEntry(Header h, const int tag, int* count) {
    return integerArrayAs<uint_32>(h, tag, count);
}

std::uint16_t* headerGetUInt16ArrayEntry(Header h, const int tag, int* count) {
    return integerArrayAs<std::uint16_t>(h, tag, count);
}
