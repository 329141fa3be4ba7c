// Reading headers from package files and header images built by rpmbuild, and the tag getters
// and tag groups on them.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "file_contents.h"
#include "headerlist.h"
#include "model_fixtures.h"
#include "temp_dir.h"

namespace {

using namespace model_fixtures;

// Returns the decompressed content of the file. The loop ends both at the end of the stream, where
// gzread returns 0, and on an error, where it returns -1, so a file that cannot be read gives the
// bytes read until then, or an empty string.
std::string gunzip(const std::filesystem::path& file) {
    std::string out;
    gzFile in = gzopen(file.c_str(), "rb");
    char buffer[65536];
    int n;
    while ((n = gzread(in, buffer, sizeof buffer)) > 0)
        out.append(buffer, static_cast<size_t>(n));
    gzclose(in);
    return out;
}

// Puts the bytes into a gzip file of the given name, the form in which the tests hand header
// images to the reader. The name is part of the test: its suffix decides how the file is read.
std::filesystem::path writeGzip(const TempDir& dir, const std::string& name,
                                const std::string& bytes) {
    const auto file = dir.path() / name;
    gzFile out = gzopen(file.c_str(), "wb");
    gzwrite(out, bytes.data(), static_cast<unsigned>(bytes.size()));
    // Closing flushes what zlib still buffers. Until then the file may be incomplete, so the path
    // must not be read earlier.
    gzclose(out);
    return file;
}

// The getter's string belongs to the caller. It is held here until the result has been copied from
// it, and a null becomes a text that a failed comparison can print.
std::string nameOf(Header h) {
    Owned<char> name(headerGetStringEntry(h, RPMTAG_NAME));
    return name ? name.get() : "(absent)";
}

// ---- getHeader --------------------------------------------------------------------------------

TEST(GetHeader, ReadsPackagesAndHeaderImagesBelowTheSizeBound) {
    struct Case {
        std::filesystem::path file;
        int result;
        const char* name;
    };
    // The last two images differ by one byte around the bound. A decompressed size of 1999999 is
    // still read, while 2000000 is refused with a result of its own and without a header, so the
    // bound itself is already too large.
    const Case cases[] = {
        {ovfixPackage(), HEADER_READ, "ovfix"},
        {rpmFixture("ovfix-1.2.3-4.ov1.src.rpm"), HEADER_READ, "ovfix"},
        {rpmFixture("ovfix-bare-0.1-1.noarch.rpm"), HEADER_READ, "ovfix-bare"},
        {rpmFixture("images/ovfix.hdr"), HEADER_READ, "ovfix"},
        {rpmFixture("images/ovfix-bare.hdr"), HEADER_READ, "ovfix-bare"},
        {rpmFixture("images/padded-1999999.hdr"), HEADER_READ, "ovfix"},
        {rpmFixture("images/padded-2000000.hdr"), HEADER_IMAGE_TOO_LARGE, nullptr},
    };
    for (const auto& c : cases) {
        auto read = readHeader(c.file);
        // This has to stop the test on a mismatch: nameOf below needs a header, and there is none
        // unless the file was read.
        ASSERT_EQ(read.result, c.result) << c.file;
        if (c.name)
            EXPECT_EQ(nameOf(read.header.get()), c.name) << c.file;
        else
            EXPECT_FALSE(read.header) << c.file;
    }
}

TEST(GetHeader, AHeaderWithoutAPackageNameIsUnreadable) {
    // Version and release are present, so the name is the one thing this header lacks of the
    // three.
    HeaderHandle h(headerNew());
    headerPutString(h.get(), RPMTAG_VERSION, "1.0");
    headerPutString(h.get(), RPMTAG_RELEASE, "1");
    unsigned size = 0;
    // headerExport returns one malloc'd block and its length, which is why the block is released
    // with free and not with headerFree.
    std::unique_ptr<void, decltype(&std::free)> image(headerExport(h.get(), &size), &std::free);
    TempDir dir;
    // The file name spells out a name, a version and a release, yet the read must fail: the name
    // has to come from the header and is not made up from the path.
    const auto nameless = writeGzip(dir, "nameless-1.0-1.src.rpm.hdr",
                                    std::string(static_cast<const char*>(image.get()), size));
    auto read = readHeader(nameless);
    EXPECT_EQ(read.result, HEADER_UNREADABLE);
    EXPECT_FALSE(read.header);
}

TEST(GetHeader, PaddedImagesHaveTheirExactDecompressedSizes) {
    // The sizes are measured with zlib alone, without the reader under test. The boundary cases of
    // the size bound mean something only while these two fixtures have exactly these lengths.
    EXPECT_EQ(gunzip(rpmFixture("images/padded-1999999.hdr")).size(), 1999999u);
    EXPECT_EQ(gunzip(rpmFixture("images/padded-2000000.hdr")).size(), 2000000u);
    auto read = readHeader(rpmFixture("images/padded-1999999.hdr"));
    // The filler sits in this tag as one long string. With more than 1990000 of the 1999999 bytes
    // in it, a read that stopped early could not return it at this length.
    Owned<char> padding(headerGetStringEntry(read.header.get(), RPMTAG_VCS));
    ASSERT_TRUE(padding);
    EXPECT_GT(std::strlen(padding.get()), 1990000u) << "the whole image was loaded";
}

TEST(GetHeader, OnlyTheExactHdrSuffixSelectsTheImageReader) {
    TempDir dir;
    const auto package = readFile(ovfixPackage());
    const auto image = readFile(rpmFixture("images/ovfix.hdr"));
    struct Case {
        const char* name;
        const std::string* bytes;
        int result;
    };
    // Content and name are crossed. A package named .hdr goes to the image reader and fails, but
    // under .HDR it is read as a package. An image is read only where .hdr in lower case is the
    // last suffix, so image.x.hdr works and image.hdr.gz does not.
    const Case cases[] = {
        {"package.hdr", &package, HEADER_UNREADABLE}, {"package.HDR", &package, HEADER_READ},
        {"package.hdr.rpm", &package, HEADER_READ},   {"image.hdr.gz", &image, HEADER_UNREADABLE},
        {"image.Hdr", &image, HEADER_UNREADABLE},     {"image.x.hdr", &image, HEADER_READ},
    };
    for (const auto& c : cases) {
        const auto read = readHeader(dir.write(c.name, *c.bytes));
        EXPECT_EQ(read.result, c.result) << c.name;
        // Ties the two outputs together in both directions: a header comes with HEADER_READ, and
        // with no other result.
        EXPECT_EQ(read.result == HEADER_READ, read.header != nullptr) << c.name;
    }
}

TEST(GetHeader, ReadsAPackageSignedWithAKeyNotInTheKeyring) {
    // The signed package has the same file name as the unsigned one and differs by its directory.
    const auto signedPackage = rpmFixture("signed") / ovfixPackage().filename();
    {
        // The fixture is what it claims: its signature verifies to "no key".
        TransactionSetHandle ts(rpmtsCreate());
        FD_t fd = Fopen(signedPackage.c_str(), "r");
        ASSERT_TRUE(fd);
        Header h = nullptr;
        EXPECT_EQ(rpmReadPackageFile(ts.get(), fd, signedPackage.c_str(), &h), RPMRC_NOKEY);
        // rpm hands out the header even when it lacks the key, so the header has to be owned here
        // to be released.
        HeaderHandle owned(h);
        Fclose(fd);
    }
    auto read = readHeader(signedPackage);
    ASSERT_EQ(read.result, HEADER_READ);
    // Shows that the signature tag reached the header, and so that the signed package was read and
    // not its unsigned namesake.
    EXPECT_TRUE(headerIsEntry(read.header.get(), RPMTAG_RSAHEADER));
    EXPECT_EQ(nameOf(read.header.get()), "ovfix");
}

TEST(GetHeader, DamagedOrMissingFilesAreUnreadable) {
    TempDir dir;
    const auto package = readFile(ovfixPackage());
    const auto image = gunzip(rpmFixture("images/ovfix.hdr"));
    const auto compressedImage = readFile(rpmFixture("images/ovfix.hdr"));
    std::string overstated = image;
    // An image opens with two big-endian 32-bit numbers, the count of index entries and the length
    // of the data. Byte 4 is the highest byte of the length, so 0x7f makes it at least 0x7f000000,
    // about 2.1 billion bytes.
    overstated[4] = '\x7f'; // a data length far beyond the image
    // Both readers get a missing file, an empty one, garbage and cut content. The cut images
    // differ in layer: cut-stream breaks off the gzip stream, while half-image is a whole stream
    // around half an image. The 96 bytes of lead-only are the rpm lead without any header after
    // it. counts-only announces 2 index entries and 16 data bytes but ends there; its length is
    // passed as 8 because the literal contains zero bytes.
    const std::filesystem::path files[] = {
        dir.path() / "missing.rpm",
        dir.path() / "missing.hdr",
        dir.path(),
        dir.write("empty.rpm", ""),
        dir.write("garbage.rpm", std::string(5000, '\x5a')),
        dir.write("lead-only.rpm", package.substr(0, 96)),
        dir.write("truncated.rpm", package.substr(0, package.size() / 2)),
        dir.write("empty.hdr", ""),
        dir.write("garbage.hdr", std::string(5000, '\x5a')),
        dir.write("cut-stream.hdr", compressedImage.substr(0, compressedImage.size() / 2)),
        writeGzip(dir, "half-image.hdr", image.substr(0, image.size() / 2)),
        writeGzip(dir, "overstated.hdr", overstated),
        writeGzip(dir, "counts-only.hdr", std::string("\x00\x00\x00\x02\x00\x00\x00\x10", 8)),
    };
    for (const auto& file : files) {
        const auto read = readHeader(file);
        EXPECT_EQ(read.result, HEADER_UNREADABLE) << file;
        EXPECT_FALSE(read.header) << file;
    }
}

// Threads read headers at once, each with a transaction set of its own: each gets the reason of
// its own file, never a message another thread's read logged meanwhile, and the packages among
// them read whole.
TEST(GetHeader, ThreadsReadingAtOnceEachGetTheReasonOfTheirOwnFile) {
    TempDir dir;
    const auto package = readFile(ovfixPackage());
    const std::filesystem::path files[] = {
        ovfixPackage(),
        dir.write("truncated.rpm", package.substr(0, package.size() / 2)),
        dir.write("lead-only.rpm", package.substr(0, 96)),
        dir.write("garbage.rpm", std::string(5000, '\x5a')),
    };
    // Reads one file with the given transaction set and returns the result with the package name,
    // or with the reason if the read failed. One pair thus covers both outcomes and can be
    // compared as a whole.
    const auto read = [](const TransactionSetHandle& ts, const std::filesystem::path& file) {
        // The function takes the address of an rpmts, so it gets a local copy of the pointer and
        // the handle remains the owner.
        rpmts raw = ts.get();
        Header h = nullptr;
        std::string reason;
        const int result = getHeaderWithReason(&raw, file.c_str(), &h, &reason);
        // Takes ownership before the name is read. The handle lives until the lambda returns, so h
        // is still valid in the next line.
        const HeaderHandle header(h);
        return std::make_pair(result, result == HEADER_READ ? nameOf(h) : reason);
    };
    // The expected results come from reading each file once with no other thread running, so the
    // test does not depend on the wording of rpm's messages.
    std::vector<std::pair<int, std::string>> alone;
    for (const auto& file : files)
        alone.push_back(read(packageReader(), file));
    ASSERT_EQ(alone[0], std::make_pair(HEADER_READ, std::string("ovfix")));
    // If the two reasons were equal, a thread that picked up the other's message would go
    // unnoticed.
    ASSERT_NE(alone[1].second, alone[2].second) << "two damaged files with distinct reasons";

    // The outer vector gets its full size before the threads start and does not grow afterwards.
    // Each thread appends to its own element only, so no lock is needed.
    std::vector<std::vector<std::pair<int, std::string>>> seen(std::size(files));
    std::vector<std::thread> threads;
    // The index is captured by value because the loop goes on changing it while the threads run.
    // The rest is captured by reference and outlives the threads, which are joined below.
    for (std::size_t t = 0; t < std::size(files); t++)
        threads.emplace_back([&, t] {
            // Created inside the thread and used for all its 200 rounds, so a reason left over
            // from an earlier read would show as well. Sharing one set between threads would break
            // the condition under which the reads may overlap.
            const TransactionSetHandle ts = packageReader();
            for (int round = 0; round < 200; round++)
                seen[t].push_back(read(ts, files[t]));
        });
    for (std::thread& thread : threads)
        thread.join();
    // Compared after the joins and on the main thread, where a failed ASSERT can leave the test
    // body.
    for (std::size_t t = 0; t < std::size(files); t++)
        for (const auto& result : seen[t])
            ASSERT_EQ(result, alone[t]) << files[t];
}

// ---- Tag getters ------------------------------------------------------------------------------

class TagGetters : public testing::Test {
  protected:
    // The three packages are read once for all tests of the fixture. The headers are released from
    // their handles into plain statics, so the tests share them and must not change them, and the
    // teardown has to free them.
    static void SetUpTestSuite() {
        ovfix_ = readHeader(ovfixPackage()).header.release();
        bare_ = readHeader(rpmFixture("ovfix-bare-0.1-1.noarch.rpm")).header.release();
        source_ = readHeader(rpmFixture("ovfix-1.2.3-4.ov1.src.rpm")).header.release();
    }
    static void TearDownTestSuite() {
        headerFree(ovfix_);
        headerFree(bare_);
        headerFree(source_);
    }
    // A package that could not be read leaves a null header. Checking here fails each test before
    // its body runs, instead of letting the getters work on null.
    void SetUp() override {
        ASSERT_TRUE(ovfix_);
        ASSERT_TRUE(bare_);
        ASSERT_TRUE(source_);
    }
    static Header ovfix_, bare_, source_;
};
Header TagGetters::ovfix_, TagGetters::bare_, TagGetters::source_;

TEST_F(TagGetters, StringsIncludingInternationalisedOnes) {
    struct Case {
        Header h;
        int tag;
        const char* value; // null: absent
    };
    // Null is expected not only for a tag that is missing but also for one of another type: the
    // getter neither formats an integer nor returns the first string of an array. A source package
    // names no source package of its own, hence the null for source_.
    const Case cases[] = {
        {ovfix_, RPMTAG_NAME, "ovfix"},
        {ovfix_, RPMTAG_VERSION, "1.2.3"},
        {ovfix_, RPMTAG_RELEASE, "4.ov1"},
        {ovfix_, RPMTAG_SUMMARY, "Fixture tool with files, links and dependencies"},
        {ovfix_, RPMTAG_DESCRIPTION,
         "The fixture package of the model library tests.\nIt has a description of two lines."},
        {ovfix_, RPMTAG_GROUP, "Development/Tools"},
        {ovfix_, RPMTAG_LICENSE, "MIT"},
        {ovfix_, RPMTAG_URL, "http://ovfix.example.invalid/"},
        {ovfix_, RPMTAG_BUILDHOST, "fixture.invalid"},
        {ovfix_, RPMTAG_SOURCERPM, "ovfix-1.2.3-4.ov1.src.rpm"},
        {source_, RPMTAG_SOURCERPM, nullptr},
        {ovfix_, RPMTAG_VCS, nullptr},          // missing
        {ovfix_, RPMTAG_BASENAMES, nullptr},    // a string array
        {ovfix_, RPMTAG_EPOCH, nullptr},        // an integer
        {ovfix_, RPMTAG_CHANGELOGTEXT, nullptr} // an array of three
    };
    for (const auto& c : cases) {
        Owned<char> value(headerGetStringEntry(c.h, c.tag));
        if (c.value) {
            ASSERT_TRUE(value) << c.tag;
            EXPECT_STREQ(value.get(), c.value) << c.tag;
        } else {
            EXPECT_FALSE(value) << c.tag;
        }
    }
}

TEST_F(TagGetters, StringArraysAreNullTerminatedCopies) {
    // Starts at a value that cannot be a count, so that the 3 below must have been written by the
    // getter.
    int count = -5;
    OwnedArgv names(headerGetStringArrayEntry(ovfix_, RPMTAG_CHANGELOGNAME, &count));
    ASSERT_EQ(count, 3);
    EXPECT_EQ(strings(names.get(), count),
              (std::vector<std::string>{"Ann Packer <ann@ovfix.example.invalid> - 3:1.2.3-4.ov1",
                                        "Bob Builder <bob@ovfix.example.invalid> - 3:1.2.3-3",
                                        "Ann Packer <ann@ovfix.example.invalid> - 1.2.2-1"}));
    EXPECT_EQ(names.get()[3], nullptr);

    OwnedArgv sources(headerGetStringArrayEntry(source_, RPMTAG_SOURCE, &count));
    // Compared as a set, since the order in which rpmbuild stores the sources is not part of what
    // is tested.
    EXPECT_EQ(std::set<std::string>(sources.get(), sources.get() + count),
              (std::set<std::string>{"ovfix-data.txt", "ovfix.conf"}));
    OwnedArgv patches(headerGetStringArrayEntry(source_, RPMTAG_PATCH, &count));
    EXPECT_EQ(std::set<std::string>(patches.get(), patches.get() + count),
              (std::set<std::string>{"ovfix-typo.patch", "ovfix-option.patch"}));

    // Two tags are missing, one holds a single string and one holds integers. All four give null
    // and a count of 0, so a caller may loop up to the count without looking at the pointer. The
    // integer array getter treats its count differently.
    const std::pair<Header, int> absent[] = {{bare_, RPMTAG_BASENAMES},
                                             {bare_, RPMTAG_CHANGELOGNAME},
                                             {ovfix_, RPMTAG_NAME},
                                             {ovfix_, RPMTAG_DIRINDEXES}};
    for (const auto& [h, tag] : absent) {
        count = 99;
        OwnedArgv none(headerGetStringArrayEntry(h, tag, &count));
        EXPECT_FALSE(none) << tag;
        EXPECT_EQ(count, 0) << tag;
    }
}

TEST_F(TagGetters, SingleIntegersOfThePackage) {
    EXPECT_EQ(headerGetUIntEntry(ovfix_, RPMTAG_EPOCH), 3);
    // -1 stands for no single integer: the tag is missing, has another type or holds several
    // values. An epoch of 0 thus stays distinct from no epoch.
    EXPECT_EQ(headerGetUIntEntry(bare_, RPMTAG_EPOCH), -1) << "no epoch";
    EXPECT_EQ(headerGetUIntEntry(ovfix_, RPMTAG_SIZE), 132) << "sum of the file sizes";
    EXPECT_EQ(headerGetUIntEntry(ovfix_, RPMTAG_NAME), -1) << "a string";
    EXPECT_EQ(headerGetUIntEntry(ovfix_, RPMTAG_CHANGELOGTIME), -1) << "three values";
}

TEST_F(TagGetters, IntegerArraysKeepTheirStoredWidth) {
    int count = -5;
    // The getter returns an untyped array in the width the header stores, so the caller has to
    // know that width to cast it. Changelog times are 32 bits wide here.
    Owned<uint_32> times(
        static_cast<uint_32*>(headerGetUIntArrayEntry(ovfix_, RPMTAG_CHANGELOGTIME, &count)));
    ASSERT_EQ(count, 3);
    // Noon of each changelog date, as rpmbuild stores them.
    EXPECT_EQ(times.get()[0], 1709640000u);
    // 1705320000 is 19737 * 86400 + 43200, which is twelve hours into a UTC day. The other two
    // times also leave 43200.
    EXPECT_EQ(times.get()[1], 1705320000u);
    EXPECT_EQ(times.get()[2], 1701432000u);

    // The count is set again before each call, because the two failures differ: a missing tag does
    // not touch it, while a string array writes its length, here the six files, although the
    // result is null. A caller must therefore test the pointer and not the count.
    count = 99;
    EXPECT_FALSE(Owned<void>(headerGetUIntArrayEntry(bare_, RPMTAG_FILEMODES, &count)));
    EXPECT_EQ(count, 99) << "a missing tag leaves the count";

    count = 99;
    EXPECT_FALSE(Owned<void>(headerGetUIntArrayEntry(ovfix_, RPMTAG_BASENAMES, &count)));
    EXPECT_EQ(count, 6) << "a string array still sets the count";
}

// A header made here, holding the integer widths packages rarely carry. (RPM 4.18 stores no
// 8-bit integers: no tag of its table has that type and headerPut refuses them.)
HeaderHandle headerOfWidths() {
    HeaderHandle h(headerNew());
    const std::uint16_t mode = 0x81a4; // 0100644, negative as a signed 16-bit value
    const std::uint16_t modes[] = {0x81a4, 0x41ed, 0xa1ff};
    // All bits set: with sign extension this would become -1, the very value that means no
    // integer.
    const std::uint32_t size = 0xffffffffu;
    // Needs 37 bits. Cut to 32 it would read 0x3456789a.
    const std::uint64_t longSize = 0x123456789aULL;
    // The second value is 2 to the power of 40, whose low 32 bits are zero, so a copy in 32-bit
    // steps could not yield it.
    const std::uint64_t longSizes[] = {1, 0x10000000000ULL};
    headerPutUint16(h.get(), RPMTAG_FILEMODES, &mode, 1);
    headerPutUint16(h.get(), RPMTAG_FILERDEVS, modes, 3);
    headerPutUint32(h.get(), RPMTAG_SIZE, &size, 1);
    headerPutUint64(h.get(), RPMTAG_LONGSIZE, &longSize, 1);
    headerPutUint64(h.get(), RPMTAG_LONGFILESIZES, longSizes, 2);
    return h;
}

TEST(IntegerGetters, ZeroExtendSingleValuesAndCopyArraysInTheirWidth) {
    const auto h = headerOfWidths();
    EXPECT_EQ(headerGetUIntEntry(h.get(), RPMTAG_FILEMODES), 0x81a4);
    // Expects 4294967295, which requires a return type wider than 32 bits to stay apart from -1.
    EXPECT_EQ(headerGetUIntEntry(h.get(), RPMTAG_SIZE), 0xffffffffLL);
    EXPECT_EQ(headerGetUIntEntry(h.get(), RPMTAG_LONGSIZE), 0x123456789aLL);
    EXPECT_EQ(headerGetUIntEntry(h.get(), RPMTAG_FILERDEVS), -1) << "three values";

    int count = 0;
    Owned<std::uint16_t> modes(
        static_cast<std::uint16_t*>(headerGetUIntArrayEntry(h.get(), RPMTAG_FILERDEVS, &count)));
    ASSERT_EQ(count, 3);
    EXPECT_EQ(modes.get()[0], 0x81a4);
    EXPECT_EQ(modes.get()[2], 0xa1ff);

    Owned<std::uint64_t> sizes(static_cast<std::uint64_t*>(
        headerGetUIntArrayEntry(h.get(), RPMTAG_LONGFILESIZES, &count)));
    ASSERT_EQ(count, 2);
    EXPECT_EQ(sizes.get()[1], 0x10000000000ULL);
}

// ---- Tag groups -------------------------------------------------------------------------------

struct Dependency {
    std::string name;
    uint_32 flags;
    std::string version;
    // Orders by name alone, so a set holds one entry for each name and finds entries by name.
    // Comparing two whole sets uses == and takes in the flags and versions too.
    bool operator<(const Dependency& o) const { return name < o.name; }
    bool operator==(const Dependency&) const = default;
};

using GroupGetter = int (*)(Header, char***, uint_32**, char***, int*);

// The group's entries, which must all be as long as the count.
std::set<Dependency> dependencies(Header h, GroupGetter getter, int* count) {
    // The lists start as null so that one the getter did not set can be told apart below.
    char** names = nullptr;
    uint_32* flags = nullptr;
    char** versions = nullptr;
    EXPECT_EQ(getter(h, &names, &flags, &versions, count), 0);
    // All three lists are taken over before anything is checked, so they are released however the
    // checks turn out.
    OwnedArgv ownedNames(names), ownedVersions(versions);
    Owned<uint_32> ownedFlags(flags);
    std::set<Dependency> out;
    // Null lists are fine with a count of 0, as for a package without obsoletes. With entries
    // announced, a missing list is reported as a failure, and the loop is skipped so that it does
    // not read through null.
    if (*count > 0 && (!names || !flags || !versions)) ADD_FAILURE() << "a list is missing";
    for (int i = 0; names && flags && versions && i < *count; ++i)
        out.insert({names[i], flags[i], versions[i]});
    return out;
}

TEST_F(TagGetters, DependencyGroupsHoldWhatTheSpecFileDeclares) {
    int count = 0;
    // The trailing underscore is needed because requires is a keyword in C++20.
    const auto requires_ = dependencies(ovfix_, getPackageRequires, &count);
    // The six include entries that rpmbuild adds by itself, such as the rpmlib one, so only some
    // of them are looked up below.
    EXPECT_EQ(count, 6);
    EXPECT_TRUE(requires_.count({"coreutils", RPMSENSE_GREATER | RPMSENSE_EQUAL, "8.0"}));
    EXPECT_TRUE(requires_.count({"libovfix", RPMSENSE_LESS, "2"}));
    EXPECT_TRUE(requires_.count({"ovfix-data", RPMSENSE_EQUAL, "3:1.2.3-4"}));
    EXPECT_TRUE(requires_.count({"rpmlib(CompressedFileNames)",
                                 RPMSENSE_RPMLIB | RPMSENSE_LESS | RPMSENSE_EQUAL, "3.0.4-1"}));

    EXPECT_EQ(dependencies(ovfix_, getPackageProvides, &count),
              (std::set<Dependency>{{"ovfix", RPMSENSE_EQUAL, "3:1.2.3-4.ov1"},
                                    {"ovfix(x86-64)", RPMSENSE_EQUAL, "3:1.2.3-4.ov1"},
                                    {"ovfix-api", RPMSENSE_EQUAL, "2.0"},
                                    {"ovfix-plugin-host", 0, ""}}));
    EXPECT_EQ(count, 4);
    EXPECT_EQ(dependencies(ovfix_, getPackageObsoletes, &count),
              (std::set<Dependency>{{"ovfix-legacy", RPMSENSE_LESS | RPMSENSE_EQUAL, "2:0.9-1"},
                                    {"ovfix-old", RPMSENSE_LESS, "1.0"}}));
    EXPECT_EQ(count, 2);

    const auto build = dependencies(source_, getPackageRequires, &count);
    EXPECT_TRUE(build.count({"ovfix-tools", RPMSENSE_GREATER | RPMSENSE_EQUAL, "2.1"}));

    count = 77;
    EXPECT_TRUE(dependencies(bare_, getPackageObsoletes, &count).empty());
    EXPECT_EQ(count, 0);
}

struct PackageFile {
    std::string path;
    std::string user;
    std::string group;
    std::uint16_t mode;
    // Paths are unique within a package, so they are enough to order the files. Comparing whole
    // sets still covers owner, group and mode.
    bool operator<(const PackageFile& o) const { return path < o.path; }
    bool operator==(const PackageFile&) const = default;
};

std::set<PackageFile> files(Header h, int* filenamescount, int* dirnamescount) {
    int* dirindexes = nullptr;
    char **dirnames = nullptr, **basenames = nullptr, **users = nullptr, **groups = nullptr;
    int_16* modes = nullptr;
    EXPECT_EQ(getPackageFiles(h, &dirindexes, &dirnames, dirnamescount, &basenames, filenamescount,
                              &users, &groups, &modes),
              0);
    // As with the dependencies, every list is owned before the first of them is read.
    Owned<int> ownedIndexes(dirindexes);
    OwnedArgv ownedDirs(dirnames), ownedBases(basenames), ownedUsers(users), ownedGroups(groups);
    Owned<int_16> ownedModes(modes);
    std::set<PackageFile> out;
    for (int i = 0; i < *filenamescount; ++i) {
        EXPECT_LT(dirindexes[i], *dirnamescount);
        // A path is split in the header: the directory index picks the directory name, which ends
        // in a slash, and the base name is appended. Indexes {1, 0, 1} with directories /a/ and
        // /b/ and names x, y, z give /b/x, /a/y and /b/z.
        out.insert({std::string(dirnames[dirindexes[i]]) + basenames[i], users[i], groups[i],
                    static_cast<std::uint16_t>(modes[i])});
    }
    return out;
}

TEST(PackageFiles, ListPathsOwnersAndModesAlikeFromPackageAndImage) {
    const std::set<PackageFile> expected = {
        {"/etc/ovfix.conf", "root", "ovfixgrp", 0100640},
        {"/usr/bin/ovfix", "root", "root", 0100755},
        {"/usr/bin/ovfix-data", "root", "root", 0120777},
        {"/usr/share/ovfix", "root", "root", 040755},
        {"/usr/share/ovfix/doc", "root", "root", 040755},
        {"/usr/share/ovfix/ovfix-data.txt", "root", "root", 0100644},
    };
    for (const auto& file : {ovfixPackage(), rpmFixture("images/ovfix.hdr")}) {
        auto read = readHeader(file);
        ASSERT_EQ(read.result, HEADER_READ) << file;
        // Both counts start at -1, so a getter that leaves one unset fails the test.
        int filenamescount = -1, dirnamescount = -1;
        EXPECT_EQ(files(read.header.get(), &filenamescount, &dirnamescount), expected) << file;
        EXPECT_EQ(filenamescount, 6);
        // Six files share four directories: /etc/, /usr/bin/, /usr/share/ and /usr/share/ovfix/. A
        // packaged directory is listed under its parent, so /usr/share/ovfix has the directory
        // name /usr/share/.
        EXPECT_EQ(dirnamescount, 4);
    }
}

TEST(PackageFiles, APackageWithoutFilesHasEmptyLists) {
    auto read = readHeader(rpmFixture("images/ovfix-bare.hdr"));
    ASSERT_EQ(read.result, HEADER_READ);
    int filenamescount = -1, dirnamescount = -1;
    EXPECT_TRUE(files(read.header.get(), &filenamescount, &dirnamescount).empty());
    EXPECT_EQ(filenamescount, 0);
    EXPECT_EQ(dirnamescount, 0);
}

// A header whose parallel lists differ in length: every list can be read up to the count.
TEST(TagGroups, CountsAreCutToTheShortestParallelList) {
    // The provides have 3 names, 2 flags and 4 versions, so the count is 2 and the entries are a
    // and b. The requires have 1 name, 4 versions and no flags at all.
    HeaderHandle h(headerNew());
    const char* names[] = {"a", "b", "c"};
    const char* versions[] = {"1", "2", "3", "4"};
    const std::uint32_t flags[] = {RPMSENSE_EQUAL, RPMSENSE_EQUAL};
    headerPutStringArray(h.get(), RPMTAG_PROVIDENAME, names, 3);
    headerPutUint32(h.get(), RPMTAG_PROVIDEFLAGS, flags, 2);
    headerPutStringArray(h.get(), RPMTAG_PROVIDEVERSION, versions, 4);
    headerPutStringArray(h.get(), RPMTAG_REQUIRENAME, names, 1);
    headerPutStringArray(h.get(), RPMTAG_REQUIREVERSION, versions, 4);
    int count = 0;
    EXPECT_EQ(dependencies(h.get(), getPackageProvides, &count).size(), 2u);
    EXPECT_EQ(count, 2);
    char** requireNames = nullptr;
    uint_32* requireFlags = nullptr;
    char** requireVersions = nullptr;
    // Called directly because dependencies() reports a missing list as a failure, and here the
    // flags are meant to be missing. The absent list stays null and does not pull the count down
    // to 0.
    getPackageRequires(h.get(), &requireNames, &requireFlags, &requireVersions, &count);
    OwnedArgv ownedNames(requireNames), ownedVersions(requireVersions);
    EXPECT_EQ(requireFlags, nullptr);
    EXPECT_EQ(count, 1) << "no flags: the names are the shortest list";

    // Users and groups have 2 entries, the other lists with one entry per file have 3, so /d/f1
    // and /d/f2 remain. The single directory name does not cut the count to 1: that list is
    // reached through the indexes and has a count of its own.
    const char* dirs[] = {"/d/"};
    const char* bases[] = {"f1", "f2", "f3"};
    const std::uint32_t indexes[] = {0, 0, 0};
    const char* users[] = {"root", "root"};
    const std::uint16_t modes[] = {0100644, 0100644, 0100644};
    headerPutStringArray(h.get(), RPMTAG_DIRNAMES, dirs, 1);
    headerPutStringArray(h.get(), RPMTAG_BASENAMES, bases, 3);
    headerPutUint32(h.get(), RPMTAG_DIRINDEXES, indexes, 3);
    headerPutStringArray(h.get(), RPMTAG_FILEUSERNAME, users, 2);
    headerPutStringArray(h.get(), RPMTAG_FILEGROUPNAME, users, 2);
    headerPutUint16(h.get(), RPMTAG_FILEMODES, modes, 3);
    int filenamescount = -1, dirnamescount = -1;
    EXPECT_EQ(files(h.get(), &filenamescount, &dirnamescount).size(), 2u);
    EXPECT_EQ(filenamescount, 2);
}

// ---- Integer lists of other widths ------------------------------------------------------

// Puts `count` values of `type` under `tag` as they stand, whatever type the tag table gives
// the tag (headerPut does not check it; a header image may hold any integer type).
template <class T>
void putIntegers(Header h, rpmTagVal tag, rpmTagType type, const T* values, rpm_count_t count) {
    // The braces zero the members that are not set below. The typed headerPutUint functions are
    // avoided because they choose the width themselves.
    struct rpmtd_s td {};
    td.tag = tag;
    td.type = type;
    td.count = count;
    // The field is a plain void pointer, so const has to be cast away. headerPut copies the values
    // into the header, so the caller's array need not outlive the call.
    td.data = const_cast<T*>(values);
    // A failed ASSERT returns from this helper only, and it compiles only in a function returning
    // void.
    ASSERT_EQ(headerPut(h, &td, HEADERPUT_DEFAULT), 1) << tag;
}

// A header image storing the flags, directory indexes, file modes and changelog times in other
// widths than their readers work in; rpm reads it back without complaint.
HeaderHandle headerOfNarrowLists(const TempDir& dir) {
    HeaderHandle h(headerNew());
    headerPutString(h.get(), RPMTAG_NAME, "narrow");
    const char* dirs[] = {"/a/", "/b/"};
    const char* bases[] = {"x", "y", "z"};
    const char* owners[] = {"root", "root", "root"};
    // Three bytes in all, while the reader works in 32-bit ints. Taken as they stand, they would
    // not even fill the first index.
    const std::uint8_t indexes[] = {1, 0, 1};
    // All three have their top bit set, so widening them with a sign would turn 0xa4 into 0xffa4.
    const std::uint8_t modes[] = {0xa4, 0xed, 0xff};
    headerPutStringArray(h.get(), RPMTAG_DIRNAMES, dirs, 2);
    headerPutStringArray(h.get(), RPMTAG_BASENAMES, bases, 3);
    headerPutStringArray(h.get(), RPMTAG_FILEUSERNAME, owners, 3);
    headerPutStringArray(h.get(), RPMTAG_FILEGROUPNAME, owners, 3);
    putIntegers(h.get(), RPMTAG_DIRINDEXES, RPM_INT8_TYPE, indexes, 3);
    putIntegers(h.get(), RPMTAG_FILEMODES, RPM_INT8_TYPE, modes, 3);

    const char* names[] = {"a", "b", "c"};
    const char* versions[] = {"1", "2", "3"};
    // The three groups store their flags in 8, 16 and 64 bits, so the 32-bit lists of the getters
    // have to be filled both by widening and by narrowing. The sense bits used here are small
    // enough for a single byte.
    const std::uint8_t requireFlags[] = {RPMSENSE_LESS, RPMSENSE_GREATER, RPMSENSE_EQUAL};
    const std::uint16_t provideFlags[] = {RPMSENSE_EQUAL, RPMSENSE_LESS | RPMSENSE_EQUAL, 0};
    const std::uint64_t obsoleteFlags[] = {RPMSENSE_LESS, RPMSENSE_GREATER, RPMSENSE_EQUAL};
    for (const auto tag : {RPMTAG_REQUIRENAME, RPMTAG_PROVIDENAME, RPMTAG_OBSOLETENAME})
        headerPutStringArray(h.get(), tag, names, 3);
    for (const auto tag : {RPMTAG_REQUIREVERSION, RPMTAG_PROVIDEVERSION, RPMTAG_OBSOLETEVERSION})
        headerPutStringArray(h.get(), tag, versions, 3);
    putIntegers(h.get(), RPMTAG_REQUIREFLAGS, RPM_INT8_TYPE, requireFlags, 3);
    putIntegers(h.get(), RPMTAG_PROVIDEFLAGS, RPM_INT16_TYPE, provideFlags, 3);
    putIntegers(h.get(), RPMTAG_OBSOLETEFLAGS, RPM_INT64_TYPE, obsoleteFlags, 3);

    const char* entryNames[] = {"Ann <ann@narrow.invalid> 1-2", "Bob <bob@narrow.invalid> 1-1"};
    const char* entryTexts[] = {"- second", "- first"};
    // 40000 is above 32767, so reading it as a signed 16-bit value would give -25536.
    const std::uint16_t times[] = {40000, 30000};
    headerPutStringArray(h.get(), RPMTAG_CHANGELOGNAME, entryNames, 2);
    headerPutStringArray(h.get(), RPMTAG_CHANGELOGTEXT, entryTexts, 2);
    putIntegers(h.get(), RPMTAG_CHANGELOGTIME, RPM_INT16_TYPE, times, 2);

    // The header is exported, written and read again, so the tests get it the way they would get
    // any image from a file, with the odd widths having passed the reader.
    unsigned size = 0;
    std::unique_ptr<void, decltype(&std::free)> image(headerExport(h.get(), &size), &std::free);
    const auto file = writeGzip(dir, "narrow-1-1.x86_64.rpm.hdr",
                                std::string(static_cast<const char*>(image.get()), size));
    auto read = readHeader(file);
    EXPECT_EQ(read.result, HEADER_READ);
    // The move is spelled out because a member of a local variable is not moved implicitly on
    // return. After a failed read the handle is empty, which the caller has to check.
    return std::move(read.header);
}

TEST(IntegerGetters, ListsStoredNarrowerOrWiderAreReadInTheirReadersWidth) {
    TempDir dir;
    const auto h = headerOfNarrowLists(dir);
    // The helper only records a failed read and still returns, so the test stops here before using
    // an empty header.
    ASSERT_TRUE(h);

    int filenamescount = -1, dirnamescount = -1;
    EXPECT_EQ(files(h.get(), &filenamescount, &dirnamescount),
              (std::set<PackageFile>{{"/b/x", "root", "root", 0xa4},
                                     {"/a/y", "root", "root", 0xed},
                                     {"/b/z", "root", "root", 0xff}}));
    EXPECT_EQ(filenamescount, 3);

    int count = 0;
    EXPECT_EQ(dependencies(h.get(), getPackageRequires, &count),
              (std::set<Dependency>{{"a", RPMSENSE_LESS, "1"},
                                    {"b", RPMSENSE_GREATER, "2"},
                                    {"c", RPMSENSE_EQUAL, "3"}}));
    EXPECT_EQ(dependencies(h.get(), getPackageProvides, &count),
              (std::set<Dependency>{{"a", RPMSENSE_EQUAL, "1"},
                                    {"b", RPMSENSE_LESS | RPMSENSE_EQUAL, "2"},
                                    {"c", 0, "3"}}));
    EXPECT_EQ(dependencies(h.get(), getPackageObsoletes, &count),
              (std::set<Dependency>{{"a", RPMSENSE_LESS, "1"},
                                    {"b", RPMSENSE_GREATER, "2"},
                                    {"c", RPMSENSE_EQUAL, "3"}}));

    // The changelog's records stay in the process-wide chain, like those of any package read.
    auto* source = new headerSourceList{};
    // The entries are chained in the order of the header's lists, so the first one has the time
    // 40000 and its successor 30000.
    const changeLog* entry = getPackageChangelog(h.get(), source);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->time, 40000);
    // Must stop the test, since the next line reads through this pointer.
    ASSERT_NE(entry->next, nullptr);
    EXPECT_EQ(entry->next->time, 30000);
}

} // namespace
