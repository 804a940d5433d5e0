// CString, for what the framework detection relies on.
#include "platform/String.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

namespace
{
std::wstring Text(const CString& s)
{
    return std::wstring(s.GetString(), s.GetLength());
}

TEST(StringTest, CopiesShareTextUntilOneWrites)
{
    CString original(L"4.0");
    CString copy(original);
    CString assigned;
    assigned = original;
    EXPECT_EQ(original.GetString(), copy.GetString());
    EXPECT_EQ(original.GetString(), assigned.GetString());

    copy.GetBuffer(3)[0] = L'2';
    copy.ReleaseBuffer();

    EXPECT_NE(original.GetString(), copy.GetString());
    EXPECT_EQ(L"4.0", Text(original));
    EXPECT_EQ(L"4.0", Text(assigned));
    EXPECT_EQ(L"2.0", Text(copy));
}

TEST(StringTest, GetBufferKeepsTextAndReleaseBufferSetsLength)
{
    CString s(L"4.0");
    wchar_t* p = s.GetBuffer(256);
    EXPECT_EQ(L"4.0", std::wstring(p));
    // All 256 characters and the terminator are the string's to write.
    for (int i = 0; i < 256; ++i)
        p[i] = L'x';
    p[256] = L'\0';
    s.ReleaseBuffer(256);
    EXPECT_EQ(std::wstring(256, L'x'), Text(s));

    p = s.GetBuffer(256);
    p[0] = L'4';
    p[1] = L'.';
    s.ReleaseBuffer(2); // cuts the text and writes the terminator
    EXPECT_EQ(L"4.", Text(s));
    EXPECT_EQ(L'\0', s.GetString()[2]);

    p = s.GetBuffer(8);
    p[1] = L'\0';
    s.ReleaseBuffer(); // up to the first zero
    EXPECT_EQ(L"4", Text(s));

    s.GetBuffer(256);
    s.ReleaseBuffer(0);
    EXPECT_TRUE(s.IsEmpty());
    s.Empty();
    EXPECT_EQ(L"", Text(s));
}

// Every writer on a copy that shares its text makes the text its own first:
// the original keeps what it had. A writer that hands out a buffer hands out
// one of the copy's own, never the shared text nor the shared empty one.
TEST(StringTest, WritersOnASharedCopyLeaveTheOriginal)
{
    struct
    {
        const char* what;
        const wchar_t* original;
        std::function<wchar_t*(CString&)> write; // the buffer it handed out, if any
        const wchar_t* copy;                     // the copy's text afterwards
    } const cases[] = {
        {"ReleaseBuffer(1)", L"4.0",
         [](CString& s)
         {
             s.ReleaseBuffer(1);
             return nullptr;
         },
         L"4"},
        {"ReleaseBuffer(0)", L"4.0",
         [](CString& s)
         {
             s.ReleaseBuffer(0);
             return nullptr;
         },
         L""},
        {"ReleaseBuffer()", L"4.0",
         [](CString& s)
         {
             s.ReleaseBuffer();
             return nullptr;
         },
         L"4.0"},
        {"ReleaseBuffer() of empty text", L"",
         [](CString& s)
         {
             s.ReleaseBuffer();
             return nullptr;
         },
         L""},
        {"Empty", L"4.0",
         [](CString& s)
         {
             s.Empty();
             return nullptr;
         },
         L""},
        {"assign empty text", L"4.0",
         [](CString& s)
         {
             s = L"";
             return nullptr;
         },
         L""},
        {"assign null", L"4.0",
         [](CString& s)
         {
             s = static_cast<const wchar_t*>(nullptr);
             return nullptr;
         },
         L""},
        {"assign text", L"4.0",
         [](CString& s)
         {
             s = L"4.5";
             return nullptr;
         },
         L"4.5"},
        {"assign 8-bit text", L"4.0",
         [](CString& s)
         {
             s = "4.5";
             return nullptr;
         },
         L"4.5"},
        {"assign empty 8-bit text", L"4.0",
         [](CString& s)
         {
             s = "";
             return nullptr;
         },
         L""},
        {"assign another string", L"4.0",
         [](CString& s)
         {
             s = CString(L"4.5");
             return nullptr;
         },
         L"4.5"},
        {"Format", L"4.0",
         [](CString& s)
         {
             s.Format(L"%s SP %d", L"4.0", 1);
             return nullptr;
         },
         L"4.0 SP 1"},
        {"GetBuffer, then write and ReleaseBuffer()", L"4.0",
         [](CString& s)
         {
             wchar_t* p = s.GetBuffer(3);
             p[0] = L'2';
             s.ReleaseBuffer();
             return p;
         },
         L"2.0"},
        {"GetBuffer(0), then cut", L"4.0",
         [](CString& s)
         {
             wchar_t* p = s.GetBuffer(0);
             p[0] = L'\0';
             s.ReleaseBuffer();
             return p;
         },
         L""},
        {"GetBuffer(0) of empty text", L"",
         [](CString& s)
         {
             wchar_t* p = s.GetBuffer(0);
             p[0] = L'\0';
             s.ReleaseBuffer(0);
             return p;
         },
         L""},
    };
    const CString empty;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CString original(c.original);
        CString copy(original);
        ASSERT_EQ(original.GetString(), copy.GetString()) << "the copy doesn't share the text";
        const wchar_t* pShared = original.GetString();
        wchar_t* pBuffer = c.write(copy);
        if (pBuffer != nullptr)
        {
            EXPECT_NE(pShared, pBuffer) << "the buffer is the shared text";
            EXPECT_NE(empty.GetString(), pBuffer) << "the buffer is the shared empty text";
        }
        EXPECT_EQ(c.original, Text(original));
        EXPECT_EQ(pShared, original.GetString());
        EXPECT_EQ(c.copy, Text(copy));
        EXPECT_EQ(L"", Text(empty));
    }
}

TEST(StringTest, GetBufferOfEmptyStringIsWritable)
{
    CString a, b;
    wchar_t* p = a.GetBuffer(256);
    p[0] = L'4';
    a.ReleaseBuffer(1);
    EXPECT_EQ(L"4", Text(a));
    EXPECT_EQ(L"", Text(b)) << "the shared empty text was written to";
}

struct FindCase
{
    const wchar_t* text;
    const wchar_t* sub;
    int start;
    int position;
};

void PrintTo(const FindCase& c, std::ostream* os)
{
    *os << ::testing::PrintToString(std::wstring(c.sub)) << " in "
        << ::testing::PrintToString(std::wstring(c.text)) << " from " << c.start;
}

class FindTest : public ::testing::TestWithParam<FindCase>
{
};

TEST_P(FindTest, GivesTheFirstMatchAtOrAfterStart)
{
    EXPECT_EQ(GetParam().position, CString(GetParam().text).Find(GetParam().sub, GetParam().start));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FindTest,
    ::testing::Values(FindCase{L"4.0.30319", L"4.0", 0, 0}, FindCase{L"14.0", L"4.0", 0, 1},
                      FindCase{L" 4.0", L"4.0", 0, 1}, FindCase{L"4", L"4.0", 0, -1},
                      FindCase{L"", L"4.0", 0, -1}, FindCase{L"4.0", L"", 0, 0},
                      FindCase{L"", L"", 0, 0}, FindCase{L"4.0-RC", L"4.0-rc", 0, -1},
                      FindCase{L"4.04.0", L"4.0", 1, 3}, FindCase{L"4.0", L"4.0", 4, -1}));

struct FormatCase
{
    const wchar_t* version;
    int servicePack;
    const wchar_t* text;
};

void PrintTo(const FormatCase& c, std::ostream* os)
{
    *os << "SP " << c.servicePack;
}

class FormatTest : public ::testing::TestWithParam<FormatCase>
{
};

TEST_P(FormatTest, ReplacesTheTextWithVersionAndServicePack)
{
    CString s(L"earlier");
    s.Format(L"%s SP %d", GetParam().version, GetParam().servicePack);
    EXPECT_EQ(GetParam().text, Text(s));
}

INSTANTIATE_TEST_SUITE_P(Cases, FormatTest,
                         ::testing::Values(FormatCase{L"4.0", 1, L"4.0 SP 1"},
                                           FormatCase{L"4.0", 0, L"4.0 SP 0"},
                                           FormatCase{L"4.0", -1, L"4.0 SP -1"},
                                           FormatCase{L"4.0", INT_MIN, L"4.0 SP -2147483648"},
                                           FormatCase{L"", 3, L" SP 3"}));

TEST(StringTest, FormatMayReadItsOwnText)
{
    CString s(L"4.0");
    CString shared(s);
    s.Format(L"%s SP %d", s.GetString(), 2);
    EXPECT_EQ(L"4.0 SP 2", Text(s));
    EXPECT_EQ(L"4.0", Text(shared));
}

// The 8-bit text is converted in the thread's ANSI code page, not the process's.
struct AnsiCase
{
    const char* name;
    LCID locale;
    const char* text;
    std::wstring wide;
};

// Test names say enough; spare the logs a dump of the bytes.
void PrintTo(const AnsiCase& c, std::ostream* os)
{
    *os << c.name;
}

class AnsiTest : public ::testing::TestWithParam<AnsiCase>
{
protected:
    void SetUp() override { m_previous = GetThreadLocale(); }
    void TearDown() override { SetThreadLocale(m_previous); }

private:
    LCID m_previous = 0;
};

TEST_P(AnsiTest, ConvertedInThreadCodePage)
{
    ASSERT_TRUE(SetThreadLocale(GetParam().locale));
    CString s(L"earlier");
    s = GetParam().text;
    EXPECT_EQ(GetParam().wide, Text(s));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AnsiTest,
    ::testing::Values(
        AnsiCase{"Ascii", MAKELCID(0x0409, SORT_DEFAULT), "https://x/?id=1", L"https://x/?id=1"},
        AnsiCase{"Cp1252", MAKELCID(0x0409, SORT_DEFAULT), "\xC0\xE1", L"\u00C0\u00E1"},
        AnsiCase{"Cp1251", MAKELCID(0x0419, SORT_DEFAULT), "\xC0\xE1", L"\u0410\u0431"},
        // Two bytes, one character.
        AnsiCase{"Cp932", MAKELCID(0x0411, SORT_DEFAULT), "4\x82\xA0", L"4\u3042"},
        AnsiCase{"Empty", MAKELCID(0x0409, SORT_DEFAULT), "", L""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StringTest, BadArgumentThrowsOleException)
{
    struct
    {
        const char* what;
        std::function<void(CString&)> call;
    } const cases[] = {
        {"GetBuffer(-1)", [](CString& s) { s.GetBuffer(-1); }},
        {"Find(null)", [](CString& s) { s.Find(nullptr); }},
        {"Format(null)", [](CString& s) { s.Format(nullptr); }},
        {"ReleaseBuffer past the buffer",
         [](CString& s)
         {
             s.GetBuffer(4);
             s.ReleaseBuffer(5);
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CString s(L"4.0");
        try
        {
            c.call(s);
            ADD_FAILURE() << "no exception";
        }
        catch (const COleException& e)
        {
            EXPECT_EQ(E_INVALIDARG, e.m_sc);
        }
        EXPECT_EQ(L"4.0", Text(s));
    }
}
} // namespace
