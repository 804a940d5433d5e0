// The check as start-up runs it: IsRequiredDotNetInstalled against registries
// laid out as real machines have them, and the odd ones.
#include "Frameworks.h"
#include "support/HandleTable.h"
#include "support/RegistrySpy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace
{
class CheckTest : public ::testing::Test
{
protected:
    // Runs the check and fails the test if it leaves a key handle open or opens
    // a key other than for reading in the process's own view.
    bool Check(CString* pLink, CString* pVersion)
    {
        std::vector<KeyHandle> before = OpenKeyHandles();
        bool found;
        {
            RegistrySpy spy(reg);
            found = IsRequiredDotNetInstalled(pLink, pVersion);
            calls = spy.Calls();
        }
        EXPECT_EQ(L"", Describe(KeyHandlesSince(before))) << "left open by the check";
        for (const RegistrySpy::Call& call : calls)
        {
            if (call.kind != RegistrySpy::Kind::Open)
                continue;
            EXPECT_EQ(static_cast<REGSAM>(KEY_READ), call.sam) << "opening " << call.key;
            EXPECT_EQ(0u, call.options) << "opening " << call.key;
        }
        return found;
    }

    ScratchRegistry reg;
    std::vector<RegistrySpy::Call> calls;
};

struct Layout
{
    const char* name;
    std::function<void(ScratchRegistry&)> build;
    bool installed;
    bool setupKeyOpens; // and so must be closed, once
};

// Test names say enough; spare the logs a dump of the bytes.
void PrintTo(const Layout& c, std::ostream* os)
{
    *os << c.name;
}

void Net40Full(ScratchRegistry& reg)
{
    reg.SetString(V4(L"Full"), L"Version", L"4.0.30319");
}

const Layout kLayouts[] = {
    {"EmptyRegistry", [](ScratchRegistry&) {}, false, false},
    {"OlderFrameworksOnly", InstallOlderFrameworks, false, false},
    {"OlderFrameworksAndA40KeyBesideV4",
     [](ScratchRegistry& reg)
     {
         // NDP itself holds a subkey that would match: only NDP\v4 counts.
         InstallOlderFrameworks(reg);
         reg.SetString(kNdp + L"\\v4.0", L"Version", L"4.0.30319");
     },
     false, false},
    {"SetupKeyNotReadable",
     [](ScratchRegistry& reg)
     {
         InstallNet40(reg);
         reg.DenyRead(kV4);
     },
     false, false},
    {"SetupKeyWithoutSubkeys",
     [](ScratchRegistry& reg)
     {
         // Values on v4 itself are not looked at; only its subkeys are.
         reg.SetString(kV4, L"Version", L"4.0.30319");
         reg.SetDword(kV4, L"SP", 0);
     },
     false, true},
    {"SubkeysWithoutMatch",
     [](ScratchRegistry& reg)
     {
         reg.SetString(V4(L"Client"), L"Version", L"3.5.30729");
         reg.CreateKey(V4(L"Full"));
     },
     false, true},
    {"Version48WithoutTargetVersion",
     [](ScratchRegistry& reg) { reg.SetString(V4(L"Full"), L"Version", L"4.8.09037"); }, false,
     true},
    {"ServicePackMinusOne",
     [](ScratchRegistry& reg)
     {
         Net40Full(reg);
         reg.SetDword(V4(L"Full"), L"SP", 0xFFFFFFFF);
     },
     false, true},
    {"OnlySubkeyNotReadable",
     [](ScratchRegistry& reg)
     {
         Net40Full(reg);
         reg.DenyRead(V4(L"Full"));
     },
     false, true},
    {"Net40", InstallNet40, true, true},
    {"Net48", InstallNet48, true, true},
    {"Net40AndOlder",
     [](ScratchRegistry& reg)
     {
         InstallOlderFrameworks(reg);
         InstallNet40(reg);
     },
     true, true},
    {"Net40WithoutSpValue", Net40Full, true, true},
};

class CheckLayoutTest : public CheckTest, public ::testing::WithParamInterface<Layout>
{
};

TEST_P(CheckLayoutTest, ResultLinkAndVersionFollowTheLayout)
{
    GetParam().build(reg);
    CString link, version;

    bool found = Check(&link, &version);

    EXPECT_EQ(GetParam().installed, found);
    EXPECT_EQ(GetParam().installed ? L"" : kDownloadLink, Text(link));
    EXPECT_EQ(L"4.0", Text(version));
    std::vector<std::wstring> closed = Closed(calls);
    EXPECT_EQ(GetParam().setupKeyOpens ? 1 : 0, std::count(closed.begin(), closed.end(), kV4))
        << "the setup key is closed once, and only if it opened";
}

INSTANTIATE_TEST_SUITE_P(Layouts, CheckLayoutTest, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.name); });

struct LinkCase
{
    const char* name;
    bool installed;
    const wchar_t* linkBefore;
    bool askVersion;
    const wchar_t* versionBefore;
};

void PrintTo(const LinkCase& c, std::ostream* os)
{
    *os << c.name;
}

const LinkCase kLinkCases[] = {
    {"InstalledKeepsEmptyLink", true, L"", true, L""},
    {"InstalledKeepsEarlierLink", true, L"earlier text", true, L"earlier version"},
    {"InstalledWithoutVersion", true, L"earlier text", false, nullptr},
    {"MissingReplacesEarlierLink", false, L"earlier text", true, L"earlier version"},
    {"MissingFillsEmptyLink", false, L"", true, L""},
    {"MissingWithoutVersion", false, L"earlier text", false, nullptr},
};

class CheckLinkTest : public CheckTest, public ::testing::WithParamInterface<LinkCase>
{
};

TEST_P(CheckLinkTest, LinkTouchedOnlyWhenMissing)
{
    const LinkCase& c = GetParam();
    if (c.installed)
        InstallNet40(reg);
    CString link(c.linkBefore);
    const wchar_t* linkText = link.GetString();
    CString version(c.versionBefore);

    bool found = Check(&link, c.askVersion ? &version : nullptr);

    EXPECT_EQ(c.installed, found);
    if (c.installed)
    {
        EXPECT_EQ(c.linkBefore, Text(link));
        EXPECT_EQ(linkText, link.GetString()) << "the link string was written to";
    }
    else
    {
        EXPECT_EQ(kDownloadLink, Text(link));
    }
    if (c.askVersion)
    {
        EXPECT_EQ(L"4.0", Text(version));
    }
}

INSTANTIATE_TEST_SUITE_P(Links, CheckLinkTest, ::testing::ValuesIn(kLinkCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The link is 8-bit text converted in the thread's ANSI code page; being ASCII
// it must come out the same in every one.
class CheckCodePageTest : public CheckTest, public ::testing::WithParamInterface<LCID>
{
protected:
    void SetUp() override { m_previous = GetThreadLocale(); }
    void TearDown() override { SetThreadLocale(m_previous); }

private:
    LCID m_previous = 0;
};

TEST_P(CheckCodePageTest, LinkIsTheSame)
{
    ASSERT_TRUE(SetThreadLocale(GetParam()));
    CString link;

    EXPECT_FALSE(Check(&link, nullptr));

    EXPECT_EQ(kDownloadLink, Text(link));
}

INSTANTIATE_TEST_SUITE_P(ThreadLocales, CheckCodePageTest,
                         ::testing::Values(MAKELCID(0x0409, SORT_DEFAULT),  // 1252
                                           MAKELCID(0x0419, SORT_DEFAULT),  // 1251
                                           MAKELCID(0x0408, SORT_DEFAULT),  // 1253
                                           MAKELCID(0x0411, SORT_DEFAULT),  // 932
                                           MAKELCID(0x0804, SORT_DEFAULT)), // 936
                         [](const auto& info) { return std::to_string(info.param); });

TEST_F(CheckTest, MatchingSubkeyEndsTheCheck)
{
    // Client matches; Full, enumerated after it, would too, and can't be read.
    InstallNet40(reg);
    reg.DenyRead(V4(L"Full"));
    ASSERT_EQ((std::vector<std::wstring>{L"Client", L"Full"}), reg.Subkeys(kV4));
    CString link;

    EXPECT_TRUE(Check(&link, nullptr));

    EXPECT_EQ((std::vector<std::wstring>{kV4, V4(L"Client")}), Opened(calls));
}
} // namespace
