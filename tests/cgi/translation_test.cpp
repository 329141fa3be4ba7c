// Labels through the message catalogue: the request's locale chooses the language, a locale
// name of the wrong shape is ignored, and the reply stays UTF-8.
#include "cgi_runner.h"
#include "fixture.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class Translation : public ::testing::Test {
  protected:
    void SetUp() override {
        writeConfiguration(dir, "[defaults]\nDISTRIBUTION_NAME=Orvale\n[devel]\n"
                                "REPOSITORY_DIR=" +
                                    dir.path().string() + "/\n");
    }
    CgiResult request(const std::string& query) {
        return runCgi(dir.path(), query, {std::string("LOCPATH=") + OVELYN_TEST_LOCPATH});
    }
    TempDir dir;
};

TEST_F(Translation, GermanLocaleTranslatesTheFormAndItsTitle) {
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
    EXPECT_NE(r.body.find("0 Ergebnis(se) gefunden."), std::string::npos) << r.body;
    EXPECT_NE(r.body.find("Suchergebnisse für 'nothing' :: Orvale"), std::string::npos);
    EXPECT_TRUE(isWellFormedXml(r.body));
    const CgiResult cut = request("lang=de_DE.UTF-8&query=" + std::string(300, 'x'));
    EXPECT_NE(cut.body.find("<p>Die Suche wurde abgebrochen"), std::string::npos) << cut.body;
}

} // namespace
