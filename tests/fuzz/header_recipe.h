// The input language of the structure-aware header fuzzer: a byte string read as a list of
// header entries (tag, type, count, values), which the RPM library's headerPut turns into a
// header that is consistent by construction, whatever the bytes. The encoder writes the recipe of
// an existing header, so that real package headers can seed the fuzzer.
//
// One entry:
//   tag      1 byte: below 0xF0 an index into a table of the tags the model library reads (modulo
//            its length); 0xF0 and above: the tag number follows in 2 bytes (big-endian)
//   type     1 byte, modulo 10: the RPM tag type (0, the null type, skips the entry)
//            (entries of the region tags 61 to 63, which only the RPM library writes, are
//            skipped too)
//   count    2 bytes (big-endian), 1 + value modulo 1024; strings and i18n strings have 1
//   values   integers and bytes: count elements of the type's width; strings: each a 2-byte
//            length (modulo 4096) and that many bytes
// An entry cut off by the end of the input is left out.
#pragma once

#include <rpm/header.h>

#include <cstddef>
#include <cstdint>
#include <string>

// Bytes per element of an integer tag type; 0 for the other types. The harnesses keep their own
// table rather than the model library's: they check the library's copies against it.
std::size_t integerWidth(rpmTagType type);

// A header holding the entries of `recipe` that the RPM library accepts (each put on its own,
// so a refused entry leaves the others); an entry naming a tag already present is added to it
// when the types agree. The caller releases the header with headerFree.
Header headerFromRecipe(const std::uint8_t* recipe, std::size_t size);

// The recipe of the entries of `h` as stored (no translations, no tags derived by the library),
// arrays cut to the recipe's 1024 elements and strings to 4095 bytes.
std::string recipeOfHeader(Header h);
