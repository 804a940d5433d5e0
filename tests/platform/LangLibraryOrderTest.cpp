// The order in which the start-up looks for language libraries. Under Wine the
// user's and the system's UI languages are one and the same, so the program
// itself can't show which of the two is tried first: the order is checked here
// with the languages as parameters.
#include "platform/WinApp.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace
{
const LANGID kRussian = MAKELANGID(LANG_RUSSIAN, SUBLANG_DEFAULT);              // 0x0419
const LANGID kEnglishUs = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);         // 0x0409
const LANGID kEnglishUk = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_UK);         // 0x0809
const LANGID kGerman = MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN);                 // 0x0407
const LANGID kGermanAustria = MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN_AUSTRIAN); // 0x0c07
const LANGID kGermanSwiss = MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN_SWISS);      // 0x0807
const LANGID kFrenchCanada = MAKELANGID(LANG_FRENCH, SUBLANG_FRENCH_CANADIAN);  // 0x0c0c
const LANGID kFrench = MAKELANGID(LANG_FRENCH, SUBLANG_FRENCH);                 // 0x040c
const LANGID kGermanNeutral = MAKELANGID(LANG_GERMAN, SUBLANG_NEUTRAL);         // 0x0007

struct Case
{
    const char* name;
    LANGID user;
    LANGID system;
    std::vector<LANGID> order;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

const Case kCases[] = {
    {"EachItsOwnSublanguage",
     kGermanAustria,
     kFrenchCanada,
     {kGermanAustria, kGerman, kFrenchCanada, kFrench}},
    {"UsersIsItsPrimary", kRussian, kEnglishUk, {kRussian, kEnglishUk, kEnglishUs}},
    {"SystemsIsItsPrimary", kGermanAustria, kEnglishUs, {kGermanAustria, kGerman, kEnglishUs}},
    {"BothDefaultSublanguages", kRussian, kEnglishUs, {kRussian, kEnglishUs}},
    {"TheSameLanguage", kGermanAustria, kGermanAustria, {kGermanAustria, kGerman}},
    {"SystemsIsTheUsersPrimary", kGermanAustria, kGerman, {kGermanAustria, kGerman}},
    {"UsersIsTheSystemsPrimary", kGerman, kGermanAustria, {kGerman, kGermanAustria}},
    {"OnePrimaryForBoth", kGermanSwiss, kGermanAustria, {kGermanSwiss, kGerman, kGermanAustria}},
    {"NeutralSublanguage", kGermanNeutral, kFrench, {kGermanNeutral, kGerman, kFrench}},
};

class LangLibraryOrderTest : public ::testing::TestWithParam<Case>
{
};

TEST_P(LangLibraryOrderTest, UserFirstThenItsPrimaryThenTheSystemsNoneTwice)
{
    const Case& c = GetParam();
    LANGID candidates[4] = {0xDEAD, 0xDEAD, 0xDEAD, 0xDEAD};
    const UINT n = AfxGetLangLibraryOrder(c.user, c.system, candidates);
    ASSERT_LE(n, 4u);
    EXPECT_EQ(c.order, std::vector<LANGID>(candidates, candidates + n));
    for (UINT i = n; i < 4; ++i)
        EXPECT_EQ(0xDEAD, candidates[i]) << "place " << i << " is not the function's";
}

INSTANTIATE_TEST_SUITE_P(Languages, LangLibraryOrderTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info)
                         { return std::string(info.param.name); });
} // namespace
