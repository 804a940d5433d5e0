// ReadStringValue and ReadVersionValue: registry data of any type and size,
// taken as text.
#include "Frameworks.h"
#include "support/Handles.h"
#include "support/HandleTable.h"
#include "support/RegistrySpy.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

namespace
{
using Bytes = std::vector<std::uint8_t>;

const std::wstring kKey = V4(L"Full");

struct Value
{
    DWORD type;
    Bytes data;
};

Value Sz(const std::wstring& text)
{
    return {REG_SZ, Utf16Bytes(text)};
}

// Text without its terminator. Kept as REG_BINARY: Wine reports a REG_SZ
// stored without a terminator as if it had one.
Value Unterminated(const std::wstring& text)
{
    return {REG_BINARY, Utf16Bytes(text, false)};
}

Value Dword(DWORD value)
{
    return {REG_DWORD,
            Bytes{static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                  static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)}};
}

class ValueTest : public ::testing::Test
{
protected:
    void Store(const wchar_t* name, const std::optional<Value>& value)
    {
        reg.CreateKey(kKey);
        if (value)
            reg.SetRaw(kKey, name, value->type, value->data);
    }

    ScopedKey OpenKey(REGSAM sam = KEY_READ)
    {
        LONG rc;
        ScopedKey key = ::OpenKey(HKEY_LOCAL_MACHINE, kKey.c_str(), sam, &rc);
        EXPECT_EQ(ERROR_SUCCESS, rc);
        return key;
    }

    ScratchRegistry reg;
};

// ----- ReadStringValue

struct StringCase
{
    const char* name;
    std::optional<Value> value;
    std::wstring text;
};

// Test names say enough; spare the logs a dump of the bytes.
void PrintTo(const StringCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReadStringValueTest : public ValueTest, public ::testing::WithParamInterface<StringCase>
{
};

TEST_P(ReadStringValueTest, ReadsTheValueAsTerminatedText)
{
    Store(L"Version", GetParam().value);
    const ScopedKey key = OpenKey();

    CString text = qor::CDotKestrel::ReadStringValue(key.Get(), L"Version");

    EXPECT_EQ(GetParam().text, Text(text));
    EXPECT_EQ(L'\0', text.GetString()[text.GetLength()]);
}

const std::wstring k127(127, L'7');
const std::wstring k128(128, L'8');

INSTANTIATE_TEST_SUITE_P(
    Values, ReadStringValueTest,
    ::testing::Values(
        StringCase{"Version", Sz(L"4.0.30319"), L"4.0.30319"},
        StringCase{"Absent", std::nullopt, L""}, StringCase{"OnlyTerminator", Sz(L""), L""},
        StringCase{"NoData", Value{REG_SZ, {}}, L""},
        // 127 characters and the terminator fill the 256 bytes offered; one more is too many.
        StringCase{"Sz127", Sz(k127), k127}, StringCase{"Sz128", Sz(k128), L""},
        StringCase{"Unterminated128", Unterminated(k128), k128},
        StringCase{"Unterminated129", Unterminated(k128 + L"9"), L""},
        StringCase{"Unterminated", Unterminated(L"4.0"), L"4.0"},
        StringCase{"ZeroInside", Sz(std::wstring(L"4.0\0junk", 8)), L"4.0"},
        StringCase{"MultiSz",
                   Value{REG_MULTI_SZ, Utf16Bytes(std::wstring(L"4.0\0"
                                                               L"2.0\0",
                                                               8))},
                   L"4.0"},
        StringCase{"ExpandSzUnexpanded", Value{REG_EXPAND_SZ, Utf16Bytes(L"%SystemRoot%\\4.0")},
                   L"%SystemRoot%\\4.0"},
        StringCase{"NotAscii", Sz(L"4.0 \u03b2 \u4e2d"), L"4.0 \u03b2 \u4e2d"},
        // A DWORD is two characters: its low half, then its high half.
        StringCase{"DwordTwoCharacters", Dword(0x00300034), L"40"},
        StringCase{"DwordLowOnly", Dword(0x00000034), L"4"},
        StringCase{"DwordLowZero", Dword(0x00340000), L""}, StringCase{"DwordZero", Dword(0), L""},
        StringCase{"QwordFourCharacters", Value{REG_QWORD, Bytes{'4', 0, '.', 0, '0', 0, 0, 0}},
                   L"4.0"},
        // An odd last byte is no character.
        StringCase{"ThreeBytes", Value{REG_BINARY, Bytes{'4', 0, '.'}}, L"4"},
        StringCase{"FiveBytes", Value{REG_BINARY, Bytes{'4', 0, '.', 0, '0'}}, L"4."},
        StringCase{"OneByte", Value{REG_BINARY, Bytes{'4'}}, L""},
        StringCase{"TwoHundredFiftySevenBytes", Value{REG_BINARY, Bytes(257, 'x')}, L""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ValueTest, ReadStringValueFailuresGiveEmptyText)
{
    Store(L"Version", Sz(L"4.0.30319"));
    ScopedKey enumOnly = OpenKey(KEY_ENUMERATE_SUB_KEYS);
    ScopedKey read = OpenKey();
    struct
    {
        const char* what;
        HKEY hKey;
        const wchar_t* valueName;
    } const cases[] = {{"no right to query values", enumOnly.Get(), L"Version"},
                       {"no key", nullptr, L"Version"},
                       {"other value name", read.Get(), L"TargetVersion"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(L"", Text(qor::CDotKestrel::ReadStringValue(c.hKey, c.valueName)));
    }
    // The keys it was given are still open.
    EXPECT_EQ(L"4.0.30319", Text(qor::CDotKestrel::ReadStringValue(read.Get(), L"Version")));
    EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(enumOnly.Detach()));
    EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(read.Detach()));
}

// ----- ReadVersionValue: "TargetVersion" if it gives text, else "Version"

struct VersionCase
{
    const char* name;
    std::optional<Value> targetVersion;
    std::optional<Value> version;
    std::wstring text;
    bool readsVersion; // "Version" only when "TargetVersion" gave no text
};

void PrintTo(const VersionCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReadVersionValueTest : public ValueTest, public ::testing::WithParamInterface<VersionCase>
{
};

TEST_P(ReadVersionValueTest, TakesTargetVersionElseVersion)
{
    const VersionCase& c = GetParam();
    Store(L"TargetVersion", c.targetVersion);
    Store(L"Version", c.version);
    ScopedKey key = OpenKey();
    std::vector<KeyHandle> before = OpenKeyHandles();
    std::vector<std::wstring> read;
    CString text;
    {
        RegistrySpy spy(reg);
        text = qor::CDotKestrel::ReadVersionValue(key.Get());
        read = ValuesRead(spy.Calls(), kKey);
    }

    EXPECT_EQ(c.text, Text(text));
    std::vector<std::wstring> expectRead{L"TargetVersion"};
    if (c.readsVersion)
        expectRead.push_back(L"Version");
    EXPECT_EQ(expectRead, read);
    EXPECT_EQ(L"", Describe(KeyHandlesSince(before)));
    EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(key.Detach()));
}

INSTANTIATE_TEST_SUITE_P(
    Values, ReadVersionValueTest,
    ::testing::Values(
        VersionCase{"OnlyVersion", std::nullopt, Sz(L"4.0.30319"), L"4.0.30319", true},
        VersionCase{"TargetVersionFirst", Sz(L"4.0.0"), Sz(L"4.8.09037"), L"4.0.0", false},
        VersionCase{"OnlyTargetVersion", Sz(L"4.0.0"), std::nullopt, L"4.0.0", false},
        VersionCase{"TargetVersionTakenAsIs", Sz(L" 4.0 "), Sz(L"4.0.30319"), L" 4.0 ", false},
        VersionCase{"TargetVersionEmpty", Sz(L""), Sz(L"4.8.09037"), L"4.8.09037", true},
        VersionCase{"TargetVersionNoData", Value{REG_SZ, {}}, Sz(L"4.8.09037"), L"4.8.09037", true},
        VersionCase{"TargetVersionTooLong", Sz(k128), Sz(L"4.8.09037"), L"4.8.09037", true},
        VersionCase{"TargetVersionDwordZero", Dword(0), Sz(L"4.8.09037"), L"4.8.09037", true},
        VersionCase{"TargetVersionDword", Dword(0x34), Sz(L"4.8.09037"), L"4", false},
        VersionCase{"Neither", std::nullopt, std::nullopt, L"", true},
        VersionCase{"BothEmpty", Sz(L""), Sz(L""), L"", true},
        VersionCase{"EmptyTargetVersionNoVersion", Sz(L""), std::nullopt, L"", true}),
    [](const auto& info) { return std::string(info.param.name); });
} // namespace
