// Labels through the message catalogue: the request's locale chooses the language, a locale
// name of the wrong shape is ignored, and the reply stays UTF-8. Dates follow the locale, with
// its numeric date where the names are too long.
#include "cgi_runner.h"
#include "fixture.h"
#include "page_reply.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The configuration names one repository but no database is created, which is enough for tests
// that look only at labels, titles and messages.
class Translation : public ::testing::Test {
  protected:
    void SetUp() override {
        writeConfiguration(dir, "[defaults]\nDISTRIBUTION_NAME=Orvale\n[devel]\n"
                                "REPOSITORY_DIR=" +
                                    dir.path().string() + "/\n");
    }
    // LOCPATH tells the C library where to look for locales, so the tests use the ones in the test
    // directory and do not depend on those installed on the machine. Every request gets it,
    // including those whose locale must be refused.
    CgiResult request(const std::string& query) {
        return runCgi(dir.path(), query, {std::string("LOCPATH=") + OVELYN_TEST_LOCPATH});
    }
    TempDir dir;
};

TEST_F(Translation, GermanLocaleTranslatesTheFormAndItsTitle) {
    // A request with nothing but a language answers with the search form.
    const CgiResult r = request("lang=de_DE.UTF-8");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.body.find(">Suchen</button>"), std::string::npos) << r.body;
    EXPECT_NE(r.body.find(">Quellen&nbsp;"), std::string::npos);
    EXPECT_NE(r.body.find(">Dateien&nbsp;"), std::string::npos);
    EXPECT_NE(r.body.find("<title><![CDATA[Softwarepakete suchen :: Orvale]]></title>"),
              std::string::npos);
    EXPECT_TRUE(isWellFormedXml(r.body));
}

TEST_F(Translation, LabelsStayEnglishWithoutOrWithARefusedLocale) {
    // In turn: no locale, the C locale, a semicolon after a valid name both percent-encoded and
    // raw, and a path in front of a valid name. The last three contain the name of a German locale
    // that the other tests use successfully, so English labels here show that the name was refused
    // and not that the locale was missing.
    for (const char* query : {"searchbox=true", "lang=C", "lang=de_DE.UTF-8%3Bx",
                              "lang=de_DE.UTF-8;x", "lang=../de_DE.UTF-8"}) {
        const CgiResult r = request(query);
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.body.find(">Search</button>"), std::string::npos) << query;
        EXPECT_NE(r.body.find("<title><![CDATA[Search software packages :: Orvale]]></title>"),
                  std::string::npos)
            << query;
    }
}

TEST_F(Translation, TranslatedSearchLabelsAreUtf8) {
    const CgiResult r = request("lang=de_DE.UTF-8&query=nothing");
    EXPECT_EQ(r.status, 0);
    // The count is a translated sentence with a number filled in, while the search text in the
    // title is repeated as it was sent.
    EXPECT_NE(r.body.find("0 Ergebnis(se) gefunden."), std::string::npos) << r.body;
    EXPECT_NE(r.body.find("Suchergebnisse für 'nothing' :: Orvale"), std::string::npos);
    EXPECT_TRUE(isWellFormedXml(r.body));
    // std::pair deduces const char* for both members, so the list has one element type although
    // the literals differ in length.
    for (const auto& [lang, sentence] :
         {std::pair{"de_DE.UTF-8", "<p>Die Suche wurde abgebrochen"},
          std::pair{"fr_FR.UTF-8", "<p>La recherche a été interrompue"}}) {
        // A query of 300 characters draws the message that the search was aborted, which has to
        // come out translated and with its accented letters intact.
        const CgiResult cut =
            request(std::string("lang=") + lang + "&query=" + std::string(300, 'x'));
        EXPECT_NE(cut.body.find(sentence), std::string::npos) << cut.body;
    }
}

// The source package foo of the "packages" fixture and the file browser's root, in German and
// in French: every label of the source page, and its build and changelog dates.
TEST(TranslatedPages, SourcePageAndFileBrowserInGermanAndFrench) {
    TempDir dir;
    buildFixture("packages", dir);
    TempDir files;
    buildFixture("filebrowser", files);
    const struct {
        const char* locale;
        std::vector<std::string> sourcePage;
        std::string rootCrumb;
    } cases[] = {
        {"de_DE.UTF-8",
         {"Version: 1.2-3", "<br>Größe: 1,00 MB<br>Erstellte Pakete:", ">Herunterladen</a>",
          "<b>Angaben zu den Entwicklern:</b><br>Betreuer: <a href=#reply", ">Tilda Marrow</a>",
          "<br>Erstellungsdatum: Di Nov 14 2023",
          "<br><br>Quelldateien: ", "<br><br>Bauabhängigkeiten: gcc",
          "<br><br>Änderungsprotokoll:<br>Di Nov 14 2023 - Tilda"},
         "WURZEL"},
        {"fr_FR.UTF-8",
         {"Version: 1.2-3", "<br>Taille: 1,00 MB<br>Paquets construits:", ">Télécharger</a>",
          "<b>Informations pour les développeurs:</b><br>Responsable: <a href=#reply",
          ">Tilda Marrow</a>", "<br>Date de construction: 14/11/2023", "<br><br>Fichiers sources: ",
          "<br><br>Correctifs: ", "<br><br>Journal des modifications:<br>14/11/2023 - Tilda"},
         "RACINE"},
    };
    const std::string locpath = std::string("LOCPATH=") + OVELYN_TEST_LOCPATH;
    for (const auto& c : cases) {
        const std::string lang = std::string("&lang=") + c.locale;
        const CgiResult source =
            runCgi(dir.path(), "repository=devel&package=foo" + lang, {locpath});
        EXPECT_EQ(source.status, 0);
        for (const std::string& piece : c.sourcePage)
            EXPECT_NE(source.body.find(piece), std::string::npos)
                << c.locale << ": " << piece << "\n"
                << source.body;
        const CgiResult root =
            runCgi(files.path(), "repository=devel&arch=i586&path=/" + lang, {locpath});
        EXPECT_NE(root.body.find("path=/\")'>" + c.rootCrumb + "</a>]"), std::string::npos)
            << root.body;
    }
}

// In French: the label of every search row (binary and source package rows alike), the title of
// the latest builds, and the sentences of the pages that found nothing, with their way back.
TEST(TranslatedPages, RowLabelsAndNotFoundSentencesInFrench) {
    TempDir search;
    buildFixture("search", search);
    TempDir files;
    buildFixture("filebrowser", files);
    const auto french = [](const TempDir& dir, const std::string& query) {
        const CgiResult r = runCgi(dir.path(), "lang=fr_FR.UTF-8&" + query,
                                   {std::string("LOCPATH=") + OVELYN_TEST_LOCPATH});
        EXPECT_EQ(r.status, 0);
        EXPECT_TRUE(isWellFormedXml(r.body)) << r.body;
        return r.body;
    };
    const std::string rows = french(search, "query=filler&limit=1&search_sources=true");
    EXPECT_EQ(countOf(rows, ">Détails</a>"), 2u) << rows; // the binary and the source package
    EXPECT_EQ(rows.find(">Details<"), std::string::npos);

    const std::string latest = french(search, "query=$latest$nosuch");
    EXPECT_NE(latest.find("Dépôt inconnu: nosuch. <a href=#reply onclick='ovelyn_request(\"\")'>"
                          "Retour au formulaire de recherche</a>"),
              std::string::npos)
        << latest;
    EXPECT_NE(latest.find("<title><![CDATA[Dernières constructions :: Orvale]]></title>"),
              std::string::npos);

    EXPECT_NE(french(files, "repository=devel&arch=i586&path=/nosuch")
                  .find("Ce répertoire n'est pas dans la liste de fichiers: /nosuch. "),
              std::string::npos);
    EXPECT_NE(french(files, "repository=devel&arch=x86_64&path=/")
                  .find("Pas de liste de fichiers pour l'architecture: x86_64. "),
              std::string::npos);
}

} // namespace
