// The four tag getters: one header value copied out as a string, a string array, an integer or
// an integer array.
#include <cstdint>

#include "rpm_holders.h"
#include "rpmfunctions.h"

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

} // namespace

char* headerGetStringEntry(Header h, const int tag) {
    TagData td;
    if (!fetch(h, tag, td) || rpmtdCount(td.get()) != 1) return nullptr;
    const rpmTagType type = rpmtdType(td.get());
    if (type != RPM_STRING_TYPE && type != RPM_I18NSTRING_TYPE) return nullptr;
    return xstrdup(rpmtdGetString(td.get()));
}

char** headerGetStringArrayEntry(Header h, const int tag, int* count) {
    TagData td;
    if (!fetch(h, tag, td) || rpmtdType(td.get()) != RPM_STRING_ARRAY_TYPE ||
        rpmtdCount(td.get()) == 0) {
        *count = 0;
        return nullptr;
    }
    *count = static_cast<int>(rpmtdCount(td.get()));
    return dupnargv(static_cast<char**>(td.get()->data), *count);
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
