// What ovelyn-index writes for an operator who reads it in the mail of a cron job: a summary
// line per repository on standard output, one warning per file left out, the notes about the
// packages' data and the RPM library's signature notes only with --verbose, errors only with
// --quiet; and the changelog entry whose name line names no release.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "index_site.h"

namespace fs = std::filesystem;

namespace {

std::size_t occurrences(const std::string& text, const std::string& piece) {
    std::size_t count = 0;
    for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        count++;
    return count;
}

// The site's packages (rtbroken is damaged, rtbare has no packager) with a file beside them
// that is no package.
class Output : public testing::Test {
  protected:
    void SetUp() override { std::ofstream(site.repository() / "RPMS.x86_64/README") << "notes\n"; }
    IndexSite site;
};

TEST_F(Output, TheSummaryLineCountsWhatWasWrittenSkippedAndNoted) {
    const ProgramResult result = site.index();
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "devel: 4 i586 and 4 x86_64 binary and 3 source packages written; "
                          "skipped: 1 unreadable, 1 not a binary package; notes: 1 without "
                          "packager\n");
    // Each file left out is named once; the note is only counted.
    EXPECT_EQ(occurrences(result.err, "Warning: rtbroken-1-1.i586.rpm: unable to read header ("),
              1u)
        << result.err;
    EXPECT_EQ(occurrences(result.err, "Warning: file README has not rpm extension; skipping.\n"),
              1u)
        << result.err;
    EXPECT_EQ(result.err.find("missing packager definition"), std::string::npos) << result.err;

    const ProgramResult verbose = site.index({"--verbose"});
    EXPECT_EQ(verbose.status, 0) << verbose.err;
    EXPECT_EQ(verbose.out, result.out);
    EXPECT_NE(verbose.err.find("Warning: missing packager definition in package rtbare.\n"),
              std::string::npos)
        << verbose.err;
}

TEST_F(Output, QuietWritesErrorsOnly) {
    // A second repository whose directory does not exist cannot be written.
    std::ofstream(site.config(), std::ios::app)
        << "\n[gone]\nREPOSITORY_DIR = " << (site.dir() / "gone").string() << "/\n";

    const ProgramResult quiet = site.index({"--quiet"});
    EXPECT_EQ(quiet.status, 1);
    EXPECT_EQ(quiet.out, "");
    EXPECT_NE(quiet.err.find("Error: gone: "), std::string::npos) << quiet.err;
    EXPECT_EQ(quiet.err.find("Warning"), std::string::npos) << quiet.err;
    EXPECT_TRUE(fs::exists(site.repository() / "devel-i586.db"));

    const ProgramResult normal = site.index();
    EXPECT_EQ(normal.status, 1);
    EXPECT_NE(normal.out.find("devel: 4 i586 and 4 x86_64 binary and 3 source packages written;"),
              std::string::npos)
        << normal.out;
    EXPECT_NE(normal.out.find("\ngone: failed; its databases were left as they were\n"),
              std::string::npos)
        << normal.out;
    EXPECT_NE(normal.err.find("Warning: rtbroken-1-1.i586.rpm: unable to read header"),
              std::string::npos)
        << normal.err;
}

// Signs `package` with a key made for the test in `dir`, which no keyring of rpm holds.
void signWithThrowawayKey(const fs::path& dir, const fs::path& package) {
    const fs::path home = dir / "gnupg";
    fs::create_directory(home);
    fs::permissions(home, fs::perms::owner_all);
    std::vector<std::string> env = indexEnvironment();
    env.push_back("GNUPGHOME=" + home.string());
    const auto run = [&](const std::vector<std::string>& command) {
        const ProgramResult result = runProgram(command, dir, env);
        EXPECT_EQ(result.status, 0) << command[0] << ":\n" << result.err;
    };
    run({"gpg", "--batch", "--quiet", "--pinentry-mode", "loopback", "--passphrase", "",
         "--quick-gen-key", "Throwaway Signer <signer@test.invalid>", "rsa2048", "sign", "never"});
    run({"rpmsign", "--addsign", "--define", "_gpg_name Throwaway Signer", "--define",
         "_gpg_path " + home.string(), "--define", "__gpg /usr/bin/gpg", package.string()});
    run({"gpgconf", "--kill", "gpg-agent"});
}

TEST_F(Output, ASignatureWithoutItsKeyIsNotedOnlyWithVerbose) {
    const fs::path package = site.repository() / "RPMS.i586/rtextra-0.9-1.i586.rpm";
    signWithThrowawayKey(site.dir(), package);
    ASSERT_FALSE(HasFailure());

    const ProgramResult normal = site.index();
    EXPECT_EQ(normal.status, 0) << normal.err;
    EXPECT_EQ(normal.err.find("NOKEY"), std::string::npos) << normal.err;
    EXPECT_NE(normal.out.find("; notes: 1 without packager, 1 signature not checked\n"),
              std::string::npos)
        << normal.out;

    const ProgramResult verbose = site.index({"--verbose"});
    EXPECT_EQ(verbose.status, 0) << verbose.err;
    const std::string line = "Warning: " + package.string() + ": Header V4 RSA/SHA";
    const auto at = verbose.err.find(line);
    ASSERT_NE(at, std::string::npos) << verbose.err;
    EXPECT_TRUE(at == 0 || verbose.err[at - 1] == '\n') << "the note begins its line";
    EXPECT_NE(verbose.err.find(": NOKEY\n", at), std::string::npos) << verbose.err;
    EXPECT_EQ(verbose.err.find("warning: "), std::string::npos) << "no prefix of rpm's own";
}

TEST_F(Output, AChangelogEntryWithoutReleaseShowsNone) {
    ASSERT_EQ(site.index().status, 0);
    const CgiResult page = site.page("repository=devel&package=rtextra");
    // The author is the name line up to the address's end.
    EXPECT_NE(page.body.find(" - Automated script (run by Some One &lt;some@example.org&gt;"
                             "<br><pre>- Imported</pre>"),
              std::string::npos)
        << page.body;
    const CgiResult json = site.page("format=json&repository=devel&package=rtextra");
    EXPECT_NE(json.body.find("\"author\":\"Automated script (run by Some One "
                             "\\u003csome@example.org\\u003e\",\"release\":null,\"text\":\"- "
                             "Imported\""),
              std::string::npos)
        << json.body;
}

} // namespace
