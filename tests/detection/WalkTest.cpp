// FindInstalled: which subkeys of the setup key count, in what order they are
// tried, and that the walk closes every subkey it opened.
#include "Frameworks.h"
#include "support/Handles.h"
#include "support/HandleTable.h"
#include "support/RegistrySpy.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>

namespace
{
using Names = std::vector<std::wstring>;
using Bytes = std::vector<std::uint8_t>;

class WalkTest : public ::testing::Test
{
protected:
    // Opens the setup key of a detector for this version and minimum and walks
    // it. Fails the test unless, afterwards, the setup key is still open and no
    // subkey is; then closes the setup key.
    bool Walk(const wchar_t* version, int minServicePack)
    {
        Detector d(version, minServicePack);
        if (!d.Open())
        {
            ADD_FAILURE() << "the setup key doesn't open";
            return false;
        }
        // The test is the caller of Open here, so the key is the test's to close.
        const ScopedKey setupKey(d.m_hKey);
        std::vector<KeyHandle> before = OpenKeyHandles();
        spy.Reset();
        bool found = d.FindInstalled();
        walk = spy.Calls();
        EXPECT_EQ(L"", Describe(KeyHandlesSince(before))) << "left open by the walk";
        EXPECT_EQ(ERROR_SUCCESS,
                  RegQueryInfoKeyW(d.m_hKey, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, nullptr, nullptr, nullptr, nullptr))
            << "the walk closed the setup key";
        for (const RegistrySpy::Call& call : walk)
        {
            if (call.kind == RegistrySpy::Kind::Open)
            {
                EXPECT_EQ(static_cast<REGSAM>(KEY_READ), call.sam) << "opening " << call.key;
            }
        }
        return found;
    }

    // The subkeys the walk opened, or tried to, by name.
    Names Opened() const
    {
        Names names;
        for (const std::wstring& key : ::Opened(walk))
            names.push_back(key.substr(key.rfind(L'\\') + 1));
        return names;
    }

    // The walk's calls other than reads, one line each: "Enum 0 A" ("Enum 1 end"
    // when no name came), "Open A" ("Open A failed"), "Close A".
    Names Steps() const
    {
        Names steps;
        for (const RegistrySpy::Call& call : walk)
        {
            const std::wstring leaf = call.key.substr(call.key.rfind(L'\\') + 1);
            const bool ok = call.result == ERROR_SUCCESS;
            switch (call.kind)
            {
            case RegistrySpy::Kind::Enum:
                steps.push_back(L"Enum " + std::to_wstring(call.index) + L" " +
                                (ok ? call.name : L"end"));
                break;
            case RegistrySpy::Kind::Open:
                steps.push_back(L"Open " + leaf + (ok ? L"" : L" failed"));
                break;
            case RegistrySpy::Kind::Close:
                steps.push_back(L"Close " + leaf);
                break;
            case RegistrySpy::Kind::Query:
                break;
            }
        }
        return steps;
    }

    ScratchRegistry reg;
    RegistrySpy spy{reg};
    std::vector<RegistrySpy::Call> walk;
};

// ----- which version values match

struct VersionCase
{
    const char* name;
    const wchar_t* required;
    const wchar_t* value;
    bool match;
};

// Test names say enough; spare the logs a dump of the bytes.
void PrintTo(const VersionCase& c, std::ostream* os)
{
    *os << c.name;
}

class VersionMatchTest : public WalkTest, public ::testing::WithParamInterface<VersionCase>
{
};

TEST_P(VersionMatchTest, ValueMustBeginWithRequired)
{
    const VersionCase& c = GetParam();
    Detector probe(c.required, 0);
    reg.SetString(Text(probe.GetSetupKeyPath()) + L"\\Full", L"Version", c.value);

    EXPECT_EQ(c.match, Walk(c.required, 0));
}

INSTANTIATE_TEST_SUITE_P(Versions, VersionMatchTest,
                         ::testing::Values(VersionCase{"Same", L"4.0", L"4.0", true},
                                           VersionCase{"Release", L"4.0", L"4.0.30319", true},
                                           VersionCase{"Patch", L"4.0", L"4.0.1", true},
                                           VersionCase{"DigitAfter", L"4.0", L"4.05", true},
                                           VersionCase{"Fourteen", L"4.0", L"14.0", false},
                                           VersionCase{"MajorOnly", L"4.0", L"4", false},
                                           VersionCase{"LeadingBlank", L"4.0", L" 4.0", false},
                                           VersionCase{"LeadingV", L"4.0", L"v4.0", false},
                                           VersionCase{"Later", L"4.0", L"4.8.09037", false},
                                           VersionCase{"Older", L"4.0", L"3.5.30729", false},
                                           VersionCase{"CaseMatters", L"4.0-RC", L"4.0-rc1", false},
                                           VersionCase{"CaseSame", L"4.0-RC", L"4.0-RC1", true},
                                           VersionCase{"OlderRequired", L"2.0", L"2.0.50727.4927",
                                                       true},
                                           VersionCase{"EmptyRequired", L"", L"1.1", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ----- the service pack: raw data of "SP", whatever its type

struct ServicePackCase
{
    const char* name;
    bool stored;
    DWORD type;
    Bytes data;
    int minimum;
    bool match;
};

void PrintTo(const ServicePackCase& c, std::ostream* os)
{
    *os << c.name;
}

Bytes DwordBytes(DWORD value)
{
    return Bytes{static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                 static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}

class ServicePackTest : public WalkTest, public ::testing::WithParamInterface<ServicePackCase>
{
};

TEST_P(ServicePackTest, SignedAgainstMinimum)
{
    const ServicePackCase& c = GetParam();
    reg.SetString(V4(L"Full"), L"Version", L"4.0.30319");
    if (c.stored)
        reg.SetRaw(V4(L"Full"), L"SP", c.type, c.data);

    EXPECT_EQ(c.match, Walk(L"4.0", c.minimum));
}

INSTANTIATE_TEST_SUITE_P(
    ServicePacks, ServicePackTest,
    ::testing::Values(
        ServicePackCase{"MissingMin0", false, REG_NONE, {}, 0, true},
        ServicePackCase{"MissingMin1", false, REG_NONE, {}, 1, false},
        ServicePackCase{"MissingMinMinus1", false, REG_NONE, {}, -1, true},
        ServicePackCase{"ZeroMin0", true, REG_DWORD, DwordBytes(0), 0, true},
        ServicePackCase{"OneMin1", true, REG_DWORD, DwordBytes(1), 1, true},
        ServicePackCase{"OneMin2", true, REG_DWORD, DwordBytes(1), 2, false},
        // All bits set is -1, not 4294967295.
        ServicePackCase{"AllBitsMin0", true, REG_DWORD, DwordBytes(0xFFFFFFFF), 0, false},
        ServicePackCase{"AllBitsMinMinus1", true, REG_DWORD, DwordBytes(0xFFFFFFFF), -1, true},
        ServicePackCase{"LeastMinMinus5", true, REG_DWORD, DwordBytes(0x80000000), -5, false},
        ServicePackCase{"LeastMinLeast", true, REG_DWORD, DwordBytes(0x80000000), INT_MIN, true},
        ServicePackCase{"GreatestMinGreatest", true, REG_DWORD, DwordBytes(0x7FFFFFFF), INT_MAX,
                        true},
        // "1" with its terminator is 4 bytes: 0x31, 0, 0, 0, the number 49.
        ServicePackCase{"SzOneIs49", true, REG_SZ, Utf16Bytes(L"1"), 49, true},
        ServicePackCase{"SzOneIsNot50", true, REG_SZ, Utf16Bytes(L"1"), 50, false},
        // "12" with its terminator is 6 bytes: too long, so 0.
        ServicePackCase{"SzTwelveIsZero", true, REG_SZ, Utf16Bytes(L"12"), 1, false},
        ServicePackCase{"OneByteMin2", true, REG_BINARY, Bytes{2}, 2, true},
        ServicePackCase{"OneByteMin3", true, REG_BINARY, Bytes{2}, 3, false},
        ServicePackCase{"TwoBytesMin257", true, REG_BINARY, Bytes{1, 1}, 257, true},
        ServicePackCase{"TwoBytesMin258", true, REG_BINARY, Bytes{1, 1}, 258, false},
        ServicePackCase{"ThreeBytesHighSet", true, REG_BINARY, Bytes{0, 0, 0x80}, 0x800000, true},
        ServicePackCase{"NoBytesMin0", true, REG_BINARY, Bytes{}, 0, true},
        ServicePackCase{"NoBytesMin1", true, REG_BINARY, Bytes{}, 1, false},
        ServicePackCase{"FiveBytesMin0", true, REG_BINARY, Bytes{5, 0, 0, 0, 0}, 0, true},
        ServicePackCase{"FiveBytesMin1", true, REG_BINARY, Bytes{5, 0, 0, 0, 0}, 1, false},
        ServicePackCase{"QwordMin0", true, REG_QWORD, Bytes{3, 0, 0, 0, 0, 0, 0, 0}, 0, true},
        ServicePackCase{"QwordMin1", true, REG_QWORD, Bytes{3, 0, 0, 0, 0, 0, 0, 0}, 1, false},
        ServicePackCase{"BigEndianByBytes", true, REG_DWORD_BIG_ENDIAN, Bytes{0, 0, 0, 1},
                        0x01000000, true}),
    [](const auto& info) { return std::string(info.param.name); });

// ----- subkeys passed over: the walk goes on to the next one

struct SkipCase
{
    const char* name;
    std::function<void(ScratchRegistry&, const std::wstring&)> build;
};

void PrintTo(const SkipCase& c, std::ostream* os)
{
    *os << c.name;
}

class SkippedSubkeyTest : public WalkTest, public ::testing::WithParamInterface<SkipCase>
{
};

TEST_P(SkippedSubkeyTest, LaterSubkeyStillMatches)
{
    GetParam().build(reg, V4(L"A"));
    reg.SetString(V4(L"B"), L"Version", L"4.0.30319");
    ASSERT_EQ((Names{L"A", L"B"}), reg.Subkeys(kV4));

    EXPECT_TRUE(Walk(L"4.0", 0));

    EXPECT_EQ((Names{L"A", L"B"}), Opened());
}

INSTANTIATE_TEST_SUITE_P(
    Subkeys, SkippedSubkeyTest,
    ::testing::Values(SkipCase{"NotReadable",
                               [](ScratchRegistry& reg, const std::wstring& key)
                               {
                                   reg.SetString(key, L"Version", L"4.0.30319");
                                   reg.DenyRead(key);
                               }},
                      SkipCase{"NoValues", [](ScratchRegistry& reg, const std::wstring& key)
                               { reg.CreateKey(key); }},
                      SkipCase{"BothVersionsEmpty",
                               [](ScratchRegistry& reg, const std::wstring& key)
                               {
                                   reg.SetString(key, L"TargetVersion", L"");
                                   reg.SetString(key, L"Version", L"");
                                   reg.SetDword(key, L"SP", 5);
                               }},
                      SkipCase{
                          "VersionTooLongToRead", [](ScratchRegistry& reg, const std::wstring& key)
                          { reg.SetString(key, L"Version", L"4.0." + std::wstring(124, L'1')); }},
                      SkipCase{"ServicePackTooLow",
                               [](ScratchRegistry& reg, const std::wstring& key)
                               {
                                   reg.SetString(key, L"Version", L"4.0.30319");
                                   reg.SetDword(key, L"SP", 0xFFFFFFFF);
                               }},
                      SkipCase{"OtherVersion", [](ScratchRegistry& reg, const std::wstring& key)
                               { reg.SetString(key, L"Version", L"3.5.30729"); }},
                      // The walk does not go down: a match one level deeper doesn't count.
                      SkipCase{"MatchOnlyBelow", [](ScratchRegistry& reg, const std::wstring& key)
                               { reg.SetString(key + L"\\1033", L"Version", L"4.0.30319"); }}),
    [](const auto& info) { return std::string(info.param.name); });

// ----- one subkey at a time: closed before the next index and before return

struct StepsCase
{
    const char* name;
    std::function<void(ScratchRegistry&)> build; // below kV4: A, B...
    bool found;
    Names steps;
};

void PrintTo(const StepsCase& c, std::ostream* os)
{
    *os << c.name;
}

class WalkStepsTest : public WalkTest, public ::testing::WithParamInterface<StepsCase>
{
};

TEST_P(WalkStepsTest, EachSubkeyClosedBeforeNextIndexAndBeforeReturn)
{
    GetParam().build(reg);

    EXPECT_EQ(GetParam().found, Walk(L"4.0", 0));

    EXPECT_EQ(GetParam().steps, Steps());
}

INSTANTIATE_TEST_SUITE_P(
    Steps, WalkStepsTest,
    ::testing::Values(
        // B can't be opened, so there is nothing of it to close; D is never reached.
        StepsCase{"Match",
                  [](ScratchRegistry& reg)
                  {
                      reg.SetString(V4(L"A"), L"Version", L"3.5.30729");
                      reg.SetString(V4(L"B"), L"Version", L"4.0.30319");
                      reg.DenyRead(V4(L"B"));
                      reg.SetString(V4(L"C"), L"Version", L"4.0.30319");
                      reg.SetString(V4(L"D"), L"Version", L"4.0.30319");
                  },
                  true,
                  {L"Enum 0 A", L"Open A", L"Close A", L"Enum 1 B", L"Open B failed", L"Enum 2 C",
                   L"Open C", L"Close C"}},
        StepsCase{"NoMatch",
                  [](ScratchRegistry& reg)
                  {
                      reg.CreateKey(V4(L"A"));
                      reg.SetString(V4(L"B"), L"Version", L"4.0.30319");
                      reg.SetDword(V4(L"B"), L"SP", 0xFFFFFFFF);
                  },
                  false,
                  {L"Enum 0 A", L"Open A", L"Close A", L"Enum 1 B", L"Open B", L"Close B",
                   L"Enum 2 end"}}),
    [](const auto& info) { return std::string(info.param.name); });

// ----- the order of the walk, and where it ends

TEST_F(WalkTest, FirstMatchEndsTheWalk)
{
    // B would match too, and C can't even be opened: neither is tried.
    reg.SetString(V4(L"A"), L"Version", L"4.0.30319");
    reg.SetString(V4(L"B"), L"Version", L"4.0.30319");
    reg.SetString(V4(L"C"), L"Version", L"4.0.30319");
    reg.DenyRead(V4(L"C"));
    ASSERT_EQ((Names{L"A", L"B", L"C"}), reg.Subkeys(kV4));

    EXPECT_TRUE(Walk(L"4.0", 0));

    EXPECT_EQ(Names{L"A"}, Opened());
    EXPECT_EQ(Names{V4(L"A")}, Closed(walk));
}

TEST_F(WalkTest, NoSubkeysOpensNothing)
{
    reg.SetString(kV4, L"Version", L"4.0.30319");

    EXPECT_FALSE(Walk(L"4.0", 0));

    EXPECT_EQ(Names{}, Opened());
}

TEST_F(WalkTest, NoMatchTriesEverySubkeyAndClosesEach)
{
    reg.SetString(V4(L"A"), L"Version", L"3.5.30729");
    reg.CreateKey(V4(L"B"));
    reg.SetString(V4(L"C"), L"Version", L"4.0.30319");
    reg.DenyRead(V4(L"C"));
    reg.SetString(V4(L"D"), L"Version", L"4.0.30319");
    reg.SetDword(V4(L"D"), L"SP", 0xFFFFFFFF);

    EXPECT_FALSE(Walk(L"4.0", 0));

    EXPECT_EQ((Names{L"A", L"B", L"C", L"D"}), Opened());
    // C never opened, so there is nothing of it to close.
    EXPECT_EQ((Names{V4(L"A"), V4(L"B"), V4(L"D")}), Closed(walk));
}

TEST_F(WalkTest, EmptyRequiredVersionTakesFirstWithVersionAndServicePack)
{
    reg.CreateKey(kNdp + L"\\A");
    reg.SetString(kNdp + L"\\B", L"Version", L"2.0.50727");
    reg.SetDword(kNdp + L"\\B", L"SP", 1);
    reg.SetString(kNdp + L"\\C", L"Version", L"3.5.30729");
    reg.SetDword(kNdp + L"\\C", L"SP", 2);
    reg.SetString(kNdp + L"\\D", L"Version", L"4.0.30319");
    reg.SetDword(kNdp + L"\\D", L"SP", 2);

    EXPECT_TRUE(Walk(L"", 2));

    EXPECT_EQ((Names{L"A", L"B", L"C"}), Opened());
}

TEST_F(WalkTest, ReadsServicePackOnlyWithVersion)
{
    // A has no version: its "SP" is not read. B's TargetVersion is its version:
    // "Version" is not read.
    reg.SetDword(V4(L"A"), L"SP", 1);
    reg.SetString(V4(L"B"), L"TargetVersion", L"4.0.0");
    reg.SetString(V4(L"B"), L"Version", L"4.8.09037");
    reg.SetDword(V4(L"B"), L"SP", 0);

    EXPECT_TRUE(Walk(L"4.0", 0));

    EXPECT_EQ((Names{L"TargetVersion", L"Version"}), ValuesRead(walk, V4(L"A")));
    EXPECT_EQ((Names{L"TargetVersion", L"SP"}), ValuesRead(walk, V4(L"B")));
}

TEST_F(WalkTest, SubkeyRemovedAfterEnumerationIsPassedOver)
{
    for (const wchar_t* name : {L"B", L"C", L"D"})
        reg.SetString(V4(name), L"Version", L"4.0.30319");
    reg.SetString(V4(L"A"), L"Version", L"3.5.30729");
    // B goes between its enumeration and its opening. The walk goes on with
    // the next index, where D now stands: C has moved down to B's place.
    spy.BeforeOpen(V4(L"B"), [this] { reg.DeleteKey(V4(L"B")); });

    EXPECT_TRUE(Walk(L"4.0", 0));

    EXPECT_EQ((Names{L"A", L"B", L"D"}), Opened());
}

TEST_F(WalkTest, SubkeyNamesUpTo255Characters)
{
    reg.SetString(V4(std::wstring(255, L'n')), L"Version", L"4.0.30319");

    EXPECT_TRUE(Walk(L"4.0", 0));
}

TEST_F(WalkTest, EnumerationErrorEndsTheWalk)
{
    // Wine takes a key name of 256 characters (Windows stops at 255); the
    // 256-character name buffer can't hold it, so enumerating it fails with
    // ERROR_MORE_DATA rather than ending the list. A walk that skipped the
    // error would find Full.
    const std::wstring longName(256, L'0');
    reg.CreateKey(V4(longName));
    reg.SetString(V4(L"Full"), L"Version", L"4.0.30319");
    ASSERT_EQ((Names{longName, L"Full"}), reg.Subkeys(kV4));
    {
        LONG rc;
        const ScopedKey key = OpenKey(HKEY_LOCAL_MACHINE, kV4.c_str(), KEY_READ, &rc);
        ASSERT_EQ(ERROR_SUCCESS, rc);
        wchar_t szName[256];
        DWORD cch = 256;
        EXPECT_EQ(ERROR_MORE_DATA,
                  RegEnumKeyExW(key.Get(), 0, szName, &cch, nullptr, nullptr, nullptr, nullptr));
    }

    EXPECT_FALSE(Walk(L"4.0", 0));

    EXPECT_EQ(Names{}, Opened());
}
} // namespace
