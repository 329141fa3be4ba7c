// Reading and writing the recipes of the structure-aware header fuzzer.
#include "header_recipe.h"

#include <rpm/rpmtag.h>
#include <rpm/rpmtd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string_view>
#include <type_traits>
#include <vector>

namespace {

// The tags the model library reads, plus the translation table that i18n strings look up.
constexpr std::array<rpmTagVal, 37> MODEL_TAGS = {
    RPMTAG_NAME,
    RPMTAG_VERSION,
    RPMTAG_RELEASE,
    RPMTAG_EPOCH,
    RPMTAG_SUMMARY,
    RPMTAG_DESCRIPTION,
    RPMTAG_BUILDTIME,
    RPMTAG_SIZE,
    RPMTAG_LICENSE,
    RPMTAG_PACKAGER,
    RPMTAG_GROUP,
    RPMTAG_URL,
    RPMTAG_ARCH,
    RPMTAG_SOURCE,
    RPMTAG_PATCH,
    RPMTAG_FILEMODES,
    RPMTAG_FILEUSERNAME,
    RPMTAG_FILEGROUPNAME,
    RPMTAG_SOURCERPM,
    RPMTAG_PROVIDENAME,
    RPMTAG_REQUIREFLAGS,
    RPMTAG_REQUIRENAME,
    RPMTAG_REQUIREVERSION,
    RPMTAG_EXCLUDEARCH,
    RPMTAG_CHANGELOGTIME,
    RPMTAG_CHANGELOGNAME,
    RPMTAG_CHANGELOGTEXT,
    RPMTAG_BUILDARCHS,
    RPMTAG_OBSOLETENAME,
    RPMTAG_PROVIDEFLAGS,
    RPMTAG_PROVIDEVERSION,
    RPMTAG_OBSOLETEFLAGS,
    RPMTAG_OBSOLETEVERSION,
    RPMTAG_DIRINDEXES,
    RPMTAG_BASENAMES,
    RPMTAG_DIRNAMES,
    RPMTAG_HEADERI18NTABLE,
};

// writeTag stores a table index in one byte below this value, so MODEL_TAGS must stay shorter than
// 240 entries. With 37 entries a selector of 40 reads as index 3, RPMTAG_EPOCH.
constexpr std::uint8_t RAW_TAG = 0xF0;
constexpr unsigned TYPES = 10;
constexpr unsigned MAX_COUNT = 1024;
// Lengths are read modulo this, so the longest text is 4095 bytes; a length word of 4096 would
// read back as 0, which is why writeString cuts one byte earlier.
constexpr unsigned MAX_STRING = 4096;

bool isStringType(rpmTagType type) {
    return type == RPM_STRING_TYPE || type == RPM_I18NSTRING_TYPE || type == RPM_STRING_ARRAY_TYPE;
}

// Bytes per element of a type whose values are not strings.
std::size_t elementWidth(rpmTagType type) {
    // Character, binary and null types have no integer width and count as one byte per element, so
    // a null entry still has value bytes to step over.
    const std::size_t width = integerWidth(type);
    return width ? width : 1;
}

// A cursor over bytes it does not own. Each read either delivers everything asked for and
// advances, or returns false and leaves the position and the output alone.
class Reader {
  public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool empty() const { return at_ >= size_; }
    bool take(std::size_t n, const std::uint8_t** out) {
        // Compares with what is left instead of adding n to at_, a sum that could wrap; at_ never
        // passes size_, so the subtraction cannot.
        if (size_ - at_ < n) return false;
        *out = data_ + at_;
        at_ += n;
        return true;
    }
    bool byte(unsigned* out) {
        const std::uint8_t* p;
        if (!take(1, &p)) return false;
        *out = p[0];
        return true;
    }
    bool word(unsigned* out) {
        const std::uint8_t* p;
        if (!take(2, &p)) return false;
        *out = (unsigned(p[0]) << 8) | p[1];
        return true;
    }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// The tags that mark a header's signed regions: the RPM library writes them itself.
bool isRegionTag(rpmTagVal tag) {
    return tag == RPMTAG_HEADERIMAGE || tag == RPMTAG_HEADERSIGNATURES ||
           tag == RPMTAG_HEADERIMMUTABLE;
}

bool readTag(Reader& in, rpmTagVal* tag) {
    unsigned selector, number;
    if (!in.byte(&selector)) return false;
    if (selector < RAW_TAG) {
        *tag = MODEL_TAGS[selector % MODEL_TAGS.size()];
        return true;
    }
    if (!in.word(&number)) return false;
    *tag = static_cast<rpmTagVal>(number);
    return true;
}

// Reads one entry and puts it into `h`; false when the input ends inside it.
bool putEntry(Reader& in, Header h) {
    rpmTagVal tag;
    unsigned type, count;
    if (!readTag(in, &tag) || !in.byte(&type) || !in.word(&count)) return false;
    const auto tagType = static_cast<rpmTagType>(type % TYPES);
    // Never zero: a word of 0 gives 1 element, 1023 gives 1024, and 1024 gives 1 again.
    count = 1 + count % MAX_COUNT;
    // The count word has been read even though it is overridden here, so the layout up to the
    // values is the same for every type.
    if (tagType == RPM_STRING_TYPE || tagType == RPM_I18NSTRING_TYPE) count = 1;

    // The values are consumed before the test below that skips an entry, so a skipped entry leaves
    // the reader at the start of the next one.
    std::vector<std::string> strings;
    const std::uint8_t* values = nullptr;
    if (isStringType(tagType)) {
        for (unsigned i = 0; i < count; i++) {
            unsigned length;
            const std::uint8_t* bytes;
            if (!in.word(&length) || !in.take(length % MAX_STRING, &bytes)) return false;
            strings.emplace_back(reinterpret_cast<const char*>(bytes), length % MAX_STRING);
        }
    } else if (!in.take(elementWidth(tagType) * count, &values)) {
        return false;
    }
    // Region tags are the RPM library's own: it writes them on export and checks them on import,
    // and its export breaks on one that a caller put.
    if (tagType == RPM_NULL_TYPE || isRegionTag(tag)) return true;

    // Collected only once `strings` is complete: growing that vector can move its elements and
    // leave earlier c_str() pointers dangling. A text with a zero byte inside ends there for the
    // RPM library.
    std::vector<const char*> pointers;
    for (const std::string& s : strings)
        pointers.push_back(s.c_str());
    // Integer values are handed over aligned; the bytes are the machine's own order.
    std::vector<std::uint64_t> aligned(count);
    // One 8-byte slot per element is room enough for the widest type; three 16-bit values fill 6
    // of the 24 bytes. For string types `values` is null and nothing is copied.
    if (values) std::memcpy(aligned.data(), values, elementWidth(tagType) * count);

    // The container only points into the local vectors, so they have to live until headerPut
    // returns.
    rpmtd_s td{};
    td.tag = tag;
    td.type = tagType;
    td.count = count;
    if (tagType == RPM_STRING_TYPE)
        td.data = const_cast<char*>(pointers[0]);
    else if (isStringType(tagType)) // string arrays and i18n strings are arrays of texts
        td.data = pointers.data();
    else
        td.data = aligned.data();
    // The result is not passed on: true means that the input held a whole entry, not that the
    // library took it, so a refused entry does not stop headerFromRecipe.
    headerPut(h, &td, HEADERPUT_APPEND);
    return true;
}

// High byte first, the order Reader::word expects. Bits above the lower 16 are dropped, so callers
// pass values up to 0xffff.
void putWord(std::string& out, unsigned value) {
    out += static_cast<char>((value >> 8) & 0xff);
    out += static_cast<char>(value & 0xff);
}

void writeTag(std::string& out, rpmTagVal tag) {
    const auto known = std::find(MODEL_TAGS.begin(), MODEL_TAGS.end(), tag);
    if (known != MODEL_TAGS.end()) {
        out += static_cast<char>(known - MODEL_TAGS.begin());
    } else {
        out += static_cast<char>(RAW_TAG);
        putWord(out, static_cast<unsigned>(tag));
    }
}

void writeString(std::string& out, const char* text) {
    const std::size_t length = std::min<std::size_t>(std::strlen(text), MAX_STRING - 1);
    putWord(out, static_cast<unsigned>(length));
    out.append(text, length);
}

// rpmtdFree releases the container but not the data it refers to, hence the separate rpmtdFreeData
// in recipeOfHeader.
struct TagDataRelease {
    void operator()(rpmtd td) const { rpmtdFree(td); }
};

} // namespace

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

Header headerFromRecipe(const std::uint8_t* recipe, std::size_t size) {
    Header h = headerNew();
    Reader in(recipe, size);
    // Ends for any input, as an entry that returns true has consumed at least five bytes: tag,
    // type, two of count and one or more of values.
    while (!in.empty() && putEntry(in, h)) {
    }
    return h;
}

std::string recipeOfHeader(Header h) {
    std::string out;
    std::unique_ptr<std::remove_pointer_t<rpmtd>, TagDataRelease> td(rpmtdNew());
    HeaderIterator tags = headerInitIterator(h);
    for (rpmTagVal tag = headerNextTag(tags); tag != RPMTAG_NOT_FOUND; tag = headerNextTag(tags)) {
        // A tag number has to fit the two bytes that follow RAW_TAG. headerGet comes last, so tags
        // skipped by the first two tests have fetched no data that would need freeing.
        if (isRegionTag(tag) || tag > 0xffff || !headerGet(h, tag, td.get(), HEADERGET_RAW))
            continue;
        const rpmTagType type = rpmtdType(td.get());
        const bool single = type == RPM_STRING_TYPE || type == RPM_I18NSTRING_TYPE;
        const unsigned count = single ? 1 : std::min<unsigned>(rpmtdCount(td.get()), MAX_COUNT);
        writeTag(out, tag);
        out += static_cast<char>(type);
        // Undoes the decoder's 1 + value modulo 1024: a count of 1024 is stored as 1023 and one of
        // 1 as 0.
        putWord(out, count - 1);
        if (type == RPM_STRING_ARRAY_TYPE || type == RPM_I18NSTRING_TYPE) {
            // Raw i18n strings come as the array of their translations; the first is the text.
            const auto* strings = static_cast<const char* const*>(td->data);
            for (unsigned i = 0; i < count; i++)
                writeString(out, strings[i]);
        } else if (type == RPM_STRING_TYPE) {
            writeString(out, static_cast<const char*>(td->data));
        } else {
            out.append(static_cast<const char*>(td->data), elementWidth(type) * count);
        }
        // The same container serves the next tag, so its data is released before headerGet fills
        // it again.
        rpmtdFreeData(td.get());
    }
    headerFreeIterator(tags);
    return out;
}
