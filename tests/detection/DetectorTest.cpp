// The detector object: what it holds, which key it opens and how, and the
// version text it makes.
#include "Frameworks.h"
#include "support/Handles.h"
#include "support/HandleTable.h"

#include <gtest/gtest.h>

#include <climits>

namespace
{
struct Construction
{
    const char* name;
    const wchar_t* version;
    int servicePack;
};

// Test names say enough; spare the logs a dump of the bytes.
void PrintTo(const Construction& c, std::ostream* os)
{
    *os << c.name;
}

class ConstructionTest : public ::testing::TestWithParam<Construction>
{
};

TEST_P(ConstructionTest, StoresArgumentsAndHoldsNoKey)
{
    std::vector<KeyHandle> before = OpenKeyHandles();
    {
        Detector d(GetParam().version, GetParam().servicePack);

        EXPECT_EQ(GetParam().version, Text(d.m_strVersion));
        EXPECT_EQ(GetParam().servicePack, d.m_nServicePack);
        EXPECT_EQ(nullptr, d.m_hKey);
    }
    EXPECT_EQ(L"", Describe(KeyHandlesSince(before)));
}

INSTANTIATE_TEST_SUITE_P(Arguments, ConstructionTest,
                         ::testing::Values(Construction{"Required", L"4.0", 0},
                                           Construction{"NegativeServicePack", L"4.0", -1},
                                           Construction{"LeastServicePack", L"2.0", INT_MIN},
                                           Construction{"EmptyVersion", L"", 3}),
                         [](const auto& info) { return std::string(info.param.name); });

struct SetupKeyCase
{
    const char* name;
    const wchar_t* version;
    const std::wstring* path;
};

void PrintTo(const SetupKeyCase& c, std::ostream* os)
{
    *os << c.name;
}

class SetupKeyPathTest : public ::testing::TestWithParam<SetupKeyCase>
{
};

TEST_P(SetupKeyPathTest, ChosenByLeading40)
{
    Detector d(GetParam().version, 0);
    EXPECT_EQ(*GetParam().path, Text(d.GetSetupKeyPath()));
}

INSTANTIATE_TEST_SUITE_P(
    Versions, SetupKeyPathTest,
    ::testing::Values(SetupKeyCase{"v4_40", L"4.0", &kV4}, SetupKeyCase{"v4_401", L"4.0.1", &kV4},
                      SetupKeyCase{"v4_405", L"4.05", &kV4}, SetupKeyCase{"Ndp_Empty", L"", &kNdp},
                      SetupKeyCase{"Ndp_4", L"4", &kNdp}, SetupKeyCase{"Ndp_20", L"2.0", &kNdp},
                      SetupKeyCase{"Ndp_v40", L"v4.0", &kNdp},
                      SetupKeyCase{"Ndp_140", L"14.0", &kNdp},
                      SetupKeyCase{"Ndp_Blank40", L" 4.0", &kNdp}),
    [](const auto& info) { return std::string(info.param.name); });

class OpenTest : public ::testing::Test
{
protected:
    ScratchRegistry reg;
};

TEST_F(OpenTest, OpensSetupKeyForReading)
{
    InstallOlderFrameworks(reg);
    InstallNet40(reg);
    struct
    {
        const wchar_t* version;
        std::wstring path;
    } const cases[] = {{L"4.0", kV4}, {L"2.0", kNdp}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "required version " << c.version);
        std::vector<KeyHandle> before = OpenKeyHandles();
        ScopedKey key;
        {
            Detector d(c.version, 0);
            ASSERT_TRUE(d.Open());
            key.Reset(d.m_hKey);
            ASSERT_TRUE(key);
        }
        // The detector is gone and the key is still open: closing it is the caller's job.
        std::vector<KeyHandle> opened = KeyHandlesSince(before);
        ASSERT_EQ(1u, opened.size()) << Describe(opened);
        EXPECT_EQ(reinterpret_cast<ULONG_PTR>(key.Get()), opened[0].value);
        EXPECT_EQ(c.path, reg.PathOf(opened[0].name));
        EXPECT_EQ(static_cast<ACCESS_MASK>(KEY_READ), opened[0].access);
        EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(key.Detach()));
        EXPECT_EQ(L"", Describe(KeyHandlesSince(before)));
    }
}

TEST(OpenFailureTest, LeavesNoKey)
{
    struct
    {
        const char* what;
        void (*build)(ScratchRegistry&);
    } const cases[] = {{"setup key absent", InstallOlderFrameworks},
                       {"setup key not readable", [](ScratchRegistry& reg)
                        {
                            InstallNet40(reg);
                            reg.DenyRead(kV4);
                        }}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ScratchRegistry reg;
        c.build(reg);
        std::vector<KeyHandle> before = OpenKeyHandles();
        Detector d(L"4.0", 0);
        // Open must clear the field itself, whatever it held.
        d.m_hKey = reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x1234));

        EXPECT_FALSE(d.Open());

        EXPECT_EQ(nullptr, d.m_hKey);
        EXPECT_EQ(L"", Describe(KeyHandlesSince(before)));
    }
}

struct FormatCase
{
    const char* name;
    const wchar_t* version;
    int servicePack;
    const wchar_t* text;
};

void PrintTo(const FormatCase& c, std::ostream* os)
{
    *os << c.name;
}

class FormatVersionTest : public ::testing::TestWithParam<FormatCase>
{
};

TEST_P(FormatVersionTest, AppendsTheServicePackUnlessZero)
{
    CString version(GetParam().version);
    EXPECT_EQ(GetParam().text,
              Text(qor::CDotKestrel::FormatVersion(version, GetParam().servicePack)));
    EXPECT_EQ(GetParam().version, Text(version));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FormatVersionTest,
    ::testing::Values(FormatCase{"NoServicePack", L"4.0", 0, L"4.0"},
                      FormatCase{"ServicePack1", L"4.0", 1, L"4.0 SP 1"},
                      FormatCase{"NegativeServicePack", L"4.0", -1, L"4.0 SP -1"},
                      FormatCase{"LeastServicePack", L"3.5", INT_MIN, L"3.5 SP -2147483648"},
                      FormatCase{"EmptyVersion", L"", 2, L" SP 2"},
                      FormatCase{"EmptyVersionNoServicePack", L"", 0, L""}),
    [](const auto& info) { return std::string(info.param.name); });
} // namespace
