// The resources of kestrel.exe, read back from the built programs the way the
// system reads them: the file is mapped as a data file (a 64-bit test process
// can map the 32-bit program that way) and every resource is found by type, id
// and language. Both builds are checked: the shipped 32-bit program and the
// 64-bit one that the other tests run; they differ only in the manifest's
// processor architecture.
#include "platform/ComSupport.h"
#include "support/Handles.h"

#include <windows.h>
#include <msxml2.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;

const WORD kRussian = MAKELANGID(LANG_RUSSIAN, SUBLANG_DEFAULT);      // 1049
const WORD kEnglishUs = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US); // 1033

#ifndef RT_HTML
#define RT_HTML MAKEINTRESOURCEW(23)
#endif

// The build gives Unix paths; Wine maps them to DOS paths by its own rules
// (normally through drive Z:), which wine_get_dos_file_name applies.
std::wstring DosPath(const char* unixPath)
{
    using Convert = WCHAR*(CDECL*)(LPCSTR);
    auto convert = reinterpret_cast<Convert>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name")));
    if (!convert)
        return {};
    WCHAR* dos = convert(unixPath);
    if (!dos)
        return {};
    std::wstring result = dos;
    HeapFree(GetProcessHeap(), 0, dos);
    return result;
}

Bytes ReadWholeFile(const std::wstring& path)
{
    std::ifstream in(path.c_str(), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Narrow(const std::wstring& s)
{
    int n = WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0,
                                nullptr, nullptr);
    std::string out(n, '\0');
    WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), &out[0], n, nullptr,
                        nullptr);
    return out;
}

// Text in a code page; empty when a byte is not valid there.
std::wstring Decode(const Bytes& bytes, UINT codePage)
{
    const char* p = reinterpret_cast<const char*>(bytes.data());
    int n = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, p, static_cast<int>(bytes.size()),
                                nullptr, 0);
    std::wstring out(n, L'\0');
    MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, p, static_cast<int>(bytes.size()), &out[0],
                        n);
    return out;
}

// Little-endian fields in order; reading past the end yields zeros and is remembered.
class Reader
{
public:
    explicit Reader(const Bytes& bytes) : m_bytes(bytes) {}

    uint32_t Field(size_t width)
    {
        uint32_t v = 0;
        for (size_t i = 0; i < width; ++i)
            v |= uint32_t(Byte()) << (8 * i);
        return v;
    }
    // A zero-terminated UTF-16 string.
    std::wstring String()
    {
        std::wstring s;
        while (wchar_t c = static_cast<wchar_t>(Field(2)))
            s += c;
        return s;
    }
    size_t Offset() const { return m_offset; }
    bool Overran() const { return m_overran; }

private:
    uint8_t Byte()
    {
        if (m_offset >= m_bytes.size())
        {
            m_overran = true;
            return 0;
        }
        return m_bytes[m_offset++];
    }

    const Bytes& m_bytes;
    size_t m_offset = 0;
    bool m_overran = false;
};

struct Field
{
    const char* name;
    size_t width; // bytes
    uint32_t value;
};

void ExpectFields(Reader& r, std::initializer_list<Field> fields)
{
    for (const Field& f : fields)
        EXPECT_EQ(f.value, r.Field(f.width)) << f.name;
}

struct Build
{
    const char* name;
    const char* unixPath;
    const wchar_t* arch; // the manifest's processorArchitecture
    WORD machine;        // of the PE header
    WORD optionalMagic;  // PE32 or PE32+
};

void PrintTo(const Build& b, std::ostream* os)
{
    *os << b.name;
}

const Build kBuilds[] = {
    {"Shipped", KESTREL_SHIPPED_EXE, L"x86", IMAGE_FILE_MACHINE_I386, 0x10B},
    {"TestBuild", KESTREL_TEST_EXE, L"amd64", IMAGE_FILE_MACHINE_AMD64, 0x20B},
};

class ResourcesTest : public ::testing::TestWithParam<Build>
{
protected:
    void SetUp() override
    {
        m_path = DosPath(GetParam().unixPath);
        ASSERT_FALSE(m_path.empty()) << "no DOS path for " << GetParam().unixPath;
        m_module.Reset(LoadLibraryExW(m_path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
        ASSERT_TRUE(m_module) << Narrow(m_path) << ": error " << GetLastError();
    }

    // The resource's bytes in exactly that language; empty when there is none.
    Bytes Find(LPCWSTR type, WORD id, WORD lang) const
    {
        HRSRC info = FindResourceExW(m_module.Get(), type, MAKEINTRESOURCEW(id), lang);
        if (!info)
            return {};
        HGLOBAL data = LoadResource(m_module.Get(), info);
        auto p = static_cast<const uint8_t*>(LockResource(data));
        if (!p)
            return {};
        return Bytes(p, p + SizeofResource(m_module.Get(), info));
    }

    std::wstring m_path;
    ScopedModule m_module;
};

// ---------------------------------------------------------------- the file

TEST_P(ResourcesTest, PeHeaderIsAGuiProgramForItsMachine)
{
    Bytes file = ReadWholeFile(m_path);
    ASSERT_GE(file.size(), 0x200u);
    ASSERT_EQ('M', file[0]);
    ASSERT_EQ('Z', file[1]);
    uint32_t pe;
    std::memcpy(&pe, &file[0x3C], 4);
    ASSERT_LT(pe + 24 + 70, file.size());
    EXPECT_EQ(0, std::memcmp(&file[pe], "PE\0\0", 4));
    IMAGE_FILE_HEADER header;
    std::memcpy(&header, &file[pe + 4], sizeof header);
    EXPECT_EQ(GetParam().machine, header.Machine);
    EXPECT_TRUE(header.Characteristics & IMAGE_FILE_EXECUTABLE_IMAGE);
    EXPECT_FALSE(header.Characteristics & IMAGE_FILE_DLL);
    // Magic and Subsystem sit at the same offsets in PE32 and PE32+.
    size_t optional = pe + 4 + sizeof header;
    WORD magic, subsystem;
    std::memcpy(&magic, &file[optional], 2);
    std::memcpy(&subsystem, &file[optional + 68], 2);
    EXPECT_EQ(GetParam().optionalMagic, magic);
    EXPECT_EQ(IMAGE_SUBSYSTEM_WINDOWS_GUI, subsystem);
}

// Every resource of the program: the manifest alone is US English, the rest Russian.
TEST_P(ResourcesTest, InventoryIsExactlyTheProgramsResources)
{
    using Key = std::tuple<std::wstring, std::wstring, WORD>;
    std::set<Key> found;
    struct Walk
    {
        static std::wstring Name(LPCWSTR n)
        {
            return IS_INTRESOURCE(n) ? std::to_wstring(reinterpret_cast<ULONG_PTR>(n))
                                     : std::wstring(n);
        }
        static BOOL CALLBACK Lang(HMODULE, LPCWSTR type, LPCWSTR name, WORD lang, LONG_PTR p)
        {
            reinterpret_cast<std::set<Key>*>(p)->emplace(Name(type), Name(name), lang);
            return TRUE;
        }
        static BOOL CALLBACK Names(HMODULE m, LPCWSTR type, LPWSTR name, LONG_PTR p)
        {
            EnumResourceLanguagesW(m, type, name, Lang, p);
            return TRUE;
        }
        static BOOL CALLBACK Types(HMODULE m, LPWSTR type, LONG_PTR p)
        {
            EnumResourceNamesW(m, type, Names, p);
            return TRUE;
        }
    };
    EnumResourceTypesW(m_module.Get(), Walk::Types, reinterpret_cast<LONG_PTR>(&found));

    const std::set<Key> expected = {
        {L"3", L"1", kRussian},    // icon image 1
        {L"5", L"102", kRussian},  // dialog template
        {L"14", L"128", kRussian}, // icon group
        {L"16", L"1", kRussian},   // version information
        {L"23", L"104", kRussian}, // the page
        {L"24", L"1", kEnglishUs}, // manifest
    };
    EXPECT_EQ(expected, found);
}

// ---------------------------------------------------------------- dialog 102

TEST_P(ResourcesTest, DialogTemplateMatchesItsFieldTable)
{
    Bytes t = Find(RT_DIALOG, 102, kRussian);
    ASSERT_FALSE(t.empty());
    Reader r(t);
    ExpectFields(r, {
                        {"version", 2, 1},
                        {"signature", 2, 0xFFFF},
                        {"help id", 4, 0},
                        {"extended style", 4, WS_EX_APPWINDOW},
                        {"style", 4, 0x90C000C8},
                        {"number of controls", 2, 0},
                        {"x", 2, 0},
                        {"y", 2, 0},
                        {"width", 2, 290},
                        {"height", 2, 138},
                        {"menu", 2, 0},
                        {"window class", 2, 0},
                    });
    EXPECT_EQ(L"Проверка установки .NET Framework", r.String());
    ExpectFields(r, {
                        {"point size", 2, 8},
                        {"weight", 2, 0},
                        {"italic", 1, 0},
                        {"character set", 1, DEFAULT_CHARSET},
                    });
    EXPECT_EQ(L"MS Shell Dlg", r.String());
    EXPECT_FALSE(r.Overran());
    EXPECT_EQ(t.size(), r.Offset()) << "nothing may follow the face name: no controls";
}

TEST_P(ResourcesTest, DialogStyleHasNoSystemMenuNoSizingAndNoCentring)
{
    Bytes t = Find(RT_DIALOG, 102, kRussian);
    ASSERT_GE(t.size(), 16u);
    DWORD style;
    std::memcpy(&style, &t[12], 4);
    const struct
    {
        const char* name;
        DWORD bits;
        bool set;
    } cases[] = {
        {"WS_POPUP", WS_POPUP, true},
        {"WS_VISIBLE", WS_VISIBLE, true},
        {"WS_CAPTION", WS_CAPTION, true},
        {"DS_MODALFRAME", DS_MODALFRAME, true},
        {"DS_SHELLFONT", DS_SHELLFONT, true},
        {"WS_SYSMENU", WS_SYSMENU, false},
        {"WS_THICKFRAME", WS_THICKFRAME, false},
        {"WS_MINIMIZEBOX", WS_MINIMIZEBOX, false},
        {"WS_MAXIMIZEBOX", WS_MAXIMIZEBOX, false},
        {"DS_CENTER", DS_CENTER, false},
        {"DS_CENTERMOUSE", DS_CENTERMOUSE, false},
        {"DS_ABSALIGN", DS_ABSALIGN, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.set, (style & c.bits) == c.bits) << c.name;
}

// ---------------------------------------------------------------- icon 128

TEST_P(ResourcesTest, IconGroupNamesOneSixteenColourImage)
{
    Bytes g = Find(RT_GROUP_ICON, 128, kRussian);
    ASSERT_EQ(6u + 14u, g.size());
    Reader r(g);
    ExpectFields(r, {
                        {"reserved", 2, 0},
                        {"type", 2, 1},
                        {"count", 2, 1},
                        {"entry: width", 1, 48},
                        {"entry: height", 1, 48},
                        {"entry: colour count", 1, 16},
                        {"entry: reserved", 1, 0},
                        {"entry: planes", 2, 1},
                        {"entry: bits per pixel", 2, 4},
                        {"entry: size of the image", 4, 1640},
                        {"entry: image id", 2, 1},
                    });
    // The system's own choice of image for a 48x48 icon is image 1.
    EXPECT_EQ(1, LookupIconIdFromDirectoryEx(g.data(), TRUE, 48, 48, LR_DEFAULTCOLOR));
}

TEST_P(ResourcesTest, IconImageIsBlackLetteringOnTransparentGround)
{
    Bytes img = Find(RT_ICON, 1, kRussian);
    ASSERT_EQ(1640u, img.size());
    Reader r(img);
    ExpectFields(r, {
                        {"biSize", 4, 40},
                        {"biWidth", 4, 48},
                        {"biHeight", 4, 96},
                        {"biPlanes", 2, 1},
                        {"biBitCount", 2, 4},
                        {"biCompression", 4, BI_RGB},
                        {"biSizeImage", 4, 1152},
                        {"biXPelsPerMeter", 4, 0},
                        {"biYPelsPerMeter", 4, 0},
                        {"biClrUsed", 4, 16},
                        {"biClrImportant", 4, 0},
                    });
    const uint32_t palette[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                  0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                  0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    for (int i = 0; i < 16; ++i)
    {
        uint32_t b = r.Field(1), g = r.Field(1), rd = r.Field(1), reserved = r.Field(1);
        EXPECT_EQ(palette[i], rd << 16 | g << 8 | b) << "palette entry " << i;
        EXPECT_EQ(0u, reserved) << "palette entry " << i;
    }
    const size_t colourStart = 40 + 64, maskStart = colourStart + 1152;
    EXPECT_TRUE(std::all_of(img.begin() + colourStart, img.begin() + maskStart,
                            [](uint8_t b) { return b == 0; }))
        << "every pixel is colour 0";

    // The mask: 48 rows of 8 bytes, bottom-up; a set bit is transparent.
    auto opaque = [&](int x, int yFromTop)
    {
        size_t row = maskStart + size_t(47 - yFromTop) * 8;
        return !(img[row + x / 8] & (0x80 >> (x % 8)));
    };
    for (auto [x, y] : {std::pair{0, 0}, {47, 0}, {0, 47}, {47, 47}})
        EXPECT_FALSE(opaque(x, y)) << "corner " << x << "," << y;

    // ".NET": four runs of opaque columns, the first (the dot) the narrowest and
    // only at the letters' baseline.
    std::vector<std::pair<int, int>> runs; // first, last column
    int lowest = -1;
    for (int x = 0; x < 48; ++x)
    {
        bool any = false;
        for (int y = 0; y < 48; ++y)
            if (opaque(x, y))
            {
                any = true;
                lowest = std::max(lowest, y);
            }
        if (any && (runs.empty() || runs.back().second != x - 1))
            runs.push_back({x, x});
        else if (any)
            runs.back().second = x;
    }
    ASSERT_EQ(4u, runs.size());
    int dotWidth = runs[0].second - runs[0].first + 1;
    for (size_t i = 1; i < runs.size(); ++i)
        EXPECT_LT(dotWidth, runs[i].second - runs[i].first + 1) << "letter " << i;
    int dotTop = 48, dotBottom = -1;
    for (int x = runs[0].first; x <= runs[0].second; ++x)
        for (int y = 0; y < 48; ++y)
            if (opaque(x, y))
            {
                dotTop = std::min(dotTop, y);
                dotBottom = std::max(dotBottom, y);
            }
    EXPECT_EQ(lowest, dotBottom);
    EXPECT_LE(dotBottom - dotTop + 1, dotWidth + 1);

    // And the system makes an icon of it.
    const ScopedIcon icon(CreateIconFromResourceEx(const_cast<BYTE*>(img.data()), DWORD(img.size()),
                                                   TRUE, 0x00030000, 48, 48, LR_DEFAULTCOLOR));
    ASSERT_TRUE(icon);
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(icon.Get(), &info));
    // GetIconInfo hands out copies of the icon's bitmaps, which the caller deletes.
    const ScopedBitmap color(info.hbmColor), mask(info.hbmMask);
    BITMAP bm{};
    GetObjectW(color ? color.Get() : mask.Get(), sizeof bm, &bm);
    EXPECT_EQ(48, bm.bmWidth);
}

// Byte for byte what make-icon.py makes (built into the build tree): the
// group is the file's directory with an id in place of each image's offset,
// and image 1 is the file's one image.
TEST_P(ResourcesTest, IconIsExactlyWhatMakeIconMakes)
{
    const std::wstring icoPath = DosPath(KESTREL_EXPECTED_ICON);
    ASSERT_FALSE(icoPath.empty());
    const Bytes ico = ReadWholeFile(icoPath);
    const size_t kDir = 6, kEntry = 16, kGroupEntry = 14;
    ASSERT_GE(ico.size(), kDir + kEntry) << Narrow(icoPath);
    Reader r(ico);
    ExpectFields(r, {{"reserved", 2, 0}, {"type", 2, 1}, {"count", 2, 1}});
    // The entry: width, height, colour count, reserved, planes, bits per pixel
    // (as in the group), then the image's size and its offset in the file.
    for (size_t width : {1, 1, 1, 1, 2, 2})
        r.Field(width);
    const uint32_t imageSize = r.Field(4);
    const uint32_t imageOffset = r.Field(4);
    ASSERT_EQ(ico.size(), size_t(imageOffset) + imageSize) << "one image, at the file's end";

    Bytes expectedGroup(ico.begin(), ico.begin() + kDir + kGroupEntry - 2);
    expectedGroup.push_back(1); // the image's id, 16 bits
    expectedGroup.push_back(0);
    const Bytes group = Find(RT_GROUP_ICON, 128, kRussian);
    EXPECT_EQ(expectedGroup, group);

    const Bytes expectedImage(ico.begin() + imageOffset, ico.end());
    const Bytes image = Find(RT_ICON, 1, kRussian);
    ASSERT_EQ(expectedImage.size(), image.size());
    const auto mismatch = std::mismatch(image.begin(), image.end(), expectedImage.begin());
    EXPECT_TRUE(mismatch.first == image.end())
        << "first difference at byte " << (mismatch.first - image.begin()) << " of image 1";
}

// ---------------------------------------------------------------- manifest

// An element of the manifest as the XML parser sees it: namespace, name, its
// attributes other than namespace declarations, and its child elements.
struct Element
{
    std::wstring ns, name;
    std::map<std::wstring, std::wstring> attributes;
    std::vector<Element> children;

    bool operator==(const Element& o) const
    {
        return ns == o.ns && name == o.name && attributes == o.attributes && children == o.children;
    }
};

std::ostream& operator<<(std::ostream& os, const Element& e)
{
    os << "{" << Narrow(e.ns) << "}" << Narrow(e.name);
    for (const auto& [k, v] : e.attributes)
        os << " " << Narrow(k) << "=\"" << Narrow(v) << "\"";
    os << " [";
    for (const Element& c : e.children)
        os << " " << c;
    return os << " ]";
}

// The text up to its first zero, as a BSTR-taking call left it; null is "".
std::wstring TextOf(const ScopedBstr& s)
{
    return s.Get() ? s.Get() : L"";
}

// Fails (returns false) on text other than white space between elements.
bool ToElement(IXMLDOMNode* node, Element& e)
{
    ScopedBstr s;
    node->get_namespaceURI(s.Receive());
    e.ns = TextOf(s);
    node->get_baseName(s.Receive());
    e.name = TextOf(s);

    ComPtr<IXMLDOMNamedNodeMap> attrs;
    if (SUCCEEDED(node->get_attributes(attrs.Receive())) && attrs)
    {
        long n = 0;
        attrs->get_length(&n);
        for (long i = 0; i < n; ++i)
        {
            ComPtr<IXMLDOMNode> a;
            // Wine counts namespace declarations in the length but yields no node for them.
            if (attrs->get_item(i, a.Receive()) != S_OK || !a)
                continue;
            a->get_nodeName(s.Receive());
            std::wstring name = TextOf(s);
            ScopedVariant v;
            a->get_nodeValue(v.Receive());
            if (name != L"xmlns" && name.rfind(L"xmlns:", 0) != 0)
                e.attributes[name] = v.Get()->vt == VT_BSTR ? v.Get()->bstrVal : L"";
        }
    }

    bool ok = true;
    ComPtr<IXMLDOMNode> child;
    node->get_firstChild(child.Receive());
    while (child)
    {
        DOMNodeType type;
        child->get_nodeType(&type);
        if (type == NODE_ELEMENT)
        {
            e.children.emplace_back();
            ok = ToElement(child.Get(), e.children.back()) && ok;
        }
        else if (type == NODE_TEXT)
        {
            child->get_text(s.Receive());
            ok = TextOf(s).find_first_not_of(L" \t\r\n") == std::wstring::npos && ok;
        }
        else
            ok = false;
        ComPtr<IXMLDOMNode> next;
        child->get_nextSibling(next.Receive());
        child = std::move(next);
    }
    return ok;
}

TEST_P(ResourcesTest, ManifestIsUsEnglishUtf8WithoutBomOrDeclaration)
{
    Bytes m = Find(RT_MANIFEST, 1, kEnglishUs);
    ASSERT_FALSE(m.empty());
    EXPECT_FALSE(m.size() >= 3 && m[0] == 0xEF && m[1] == 0xBB && m[2] == 0xBF);
    std::wstring text = Decode(m, CP_UTF8);
    ASSERT_FALSE(text.empty()) << "not UTF-8";
    EXPECT_EQ(std::wstring::npos, text.find(L"<?xml"));
    EXPECT_EQ(text.find(L"<assembly"), text.find_first_not_of(L" \t\r\n"));
}

TEST_P(ResourcesTest, ManifestAsksForNoElevationAndCommonControls6)
{
    Bytes m = Find(RT_MANIFEST, 1, kEnglishUs);
    ASSERT_FALSE(m.empty());
    std::wstring text = Decode(m, CP_UTF8);

    Element root;
    {
        const ScopedComInit com;
        ASSERT_TRUE(SUCCEEDED(com.Result()));
        CLSID clsid;
        ASSERT_EQ(S_OK, CLSIDFromProgID(L"Msxml2.DOMDocument.3.0", &clsid));
        ComPtr<IXMLDOMDocument> doc;
        ASSERT_EQ(S_OK, CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument,
                                         reinterpret_cast<void**>(doc.Receive())));
        doc->put_async(VARIANT_FALSE);
        doc->put_preserveWhiteSpace(VARIANT_TRUE);
        VARIANT_BOOL loaded = VARIANT_FALSE;
        doc->loadXML(ScopedBstr(text.data(), UINT(text.size())).Get(), &loaded);
        EXPECT_EQ(VARIANT_TRUE, loaded) << "not well-formed XML";
        ComPtr<IXMLDOMElement> top;
        if (loaded == VARIANT_TRUE && doc->get_documentElement(top.Receive()) == S_OK)
        {
            EXPECT_TRUE(ToElement(top.Get(), root)) << "text or other nodes between the elements";
        }
    }

    const std::wstring v1 = L"urn:schemas-microsoft-com:asm.v1";
    const std::wstring v3 = L"urn:schemas-microsoft-com:asm.v3";
    Element level{
        v3, L"requestedExecutionLevel", {{L"level", L"asInvoker"}, {L"uiAccess", L"false"}}, {}};
    Element identity{v1,
                     L"assemblyIdentity",
                     {{L"type", L"win32"},
                      {L"name", L"Microsoft.Windows.Common-Controls"},
                      {L"version", L"6.0.0.0"},
                      {L"processorArchitecture", GetParam().arch},
                      {L"publicKeyToken", L"6595b64144ccf1df"},
                      {L"language", L"*"}},
                     {}};
    Element expected{
        v1,
        L"assembly",
        {{L"manifestVersion", L"1.0"}},
        {
            Element{
                v3,
                L"trustInfo",
                {},
                {Element{v3, L"security", {}, {Element{v3, L"requestedPrivileges", {}, {level}}}}}},
            Element{v1, L"dependency", {}, {Element{v1, L"dependentAssembly", {}, {identity}}}},
        }};
    EXPECT_EQ(expected, root);
}

// ---------------------------------------------------------------- version

TEST_P(ResourcesTest, VersionFixedPartMatchesItsFieldTable)
{
    Bytes v = Find(RT_VERSION, 1, kRussian);
    ASSERT_FALSE(v.empty());
    VS_FIXEDFILEINFO* f = nullptr;
    UINT len = 0;
    ASSERT_TRUE(VerQueryValueW(v.data(), L"\\", reinterpret_cast<void**>(&f), &len));
    ASSERT_EQ(sizeof *f, len);
    const struct
    {
        const char* name;
        DWORD actual, expected;
    } cases[] = {
        {"signature", f->dwSignature, 0xFEEF04BD},
        {"structure version", f->dwStrucVersion, 0x00010000},
        {"file version (high)", f->dwFileVersionMS, 0x00010000},
        {"file version (low)", f->dwFileVersionLS, 0x00000001},
        {"product version (high)", f->dwProductVersionMS, 0x00010000},
        {"product version (low)", f->dwProductVersionLS, 0x00000001},
        {"flags mask", f->dwFileFlagsMask, 0x3F},
        {"flags", f->dwFileFlags, 0},
        {"operating system", f->dwFileOS, VOS__WINDOWS32},
        {"file type", f->dwFileType, VFT_APP},
        {"file subtype", f->dwFileSubtype, 0},
        {"file date (high)", f->dwFileDateMS, 0},
        {"file date (low)", f->dwFileDateLS, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, c.actual) << c.name;
}

const struct
{
    const wchar_t* key;
    const wchar_t* value;
} kVersionStrings[] = {
    {L"CompanyName", L"kestrel"},
    {L"FileDescription", L"Проверка установленной версии .NET Framework"},
    {L"FileVersion", L"1.0.0.1"},
    {L"InternalName", L"kestrel.exe"},
    {L"LegalCopyright", L"\u00A9 2026 kestrel"},
    {L"OriginalFilename", L"kestrel.exe"},
    {L"ProductName", L"Проверка установленной версии .NET Framework"},
    {L"ProductVersion", L"1.0.0.1"},
};

TEST_P(ResourcesTest, VersionStringsStandUnderTheRussianTranslation)
{
    Bytes v = Find(RT_VERSION, 1, kRussian);
    ASSERT_FALSE(v.empty());
    for (const auto& s : kVersionStrings)
    {
        std::wstring query = std::wstring(L"\\StringFileInfo\\041904e3\\") + s.key;
        wchar_t* text = nullptr;
        UINT len = 0;
        ASSERT_TRUE(VerQueryValueW(v.data(), query.c_str(), reinterpret_cast<void**>(&text), &len))
            << Narrow(s.key);
        EXPECT_EQ(s.value, std::wstring(text)) << Narrow(s.key);
    }
    WORD* pair = nullptr;
    UINT len = 0;
    ASSERT_TRUE(VerQueryValueW(v.data(), L"\\VarFileInfo\\Translation",
                               reinterpret_cast<void**>(&pair), &len));
    ASSERT_EQ(4u, len) << "one pair";
    EXPECT_EQ(0x0419, pair[0]);
    EXPECT_EQ(1251, pair[1]);

    // The system's own reader of a program file finds the same block.
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeW(m_path.c_str(), &ignored);
    ASSERT_GT(size, 0u);
    Bytes fromFile(size);
    ASSERT_TRUE(GetFileVersionInfoW(m_path.c_str(), 0, size, fromFile.data()));
    wchar_t* text = nullptr;
    ASSERT_TRUE(VerQueryValueW(fromFile.data(), L"\\StringFileInfo\\041904e3\\FileVersion",
                               reinterpret_cast<void**>(&text), &len));
    EXPECT_EQ(L"1.0.0.1", std::wstring(text));
}

// The version block's tree of keys (VS_VERSIONINFO, then StringFileInfo, ...),
// walked by hand to see what VerQueryValueW cannot show: the order and that
// nothing else is there.
struct VersionNode
{
    std::wstring key;
    std::vector<VersionNode> children;
};

VersionNode WalkVersion(const uint8_t* p, size_t size)
{
    VersionNode node;
    WORD length, valueLength, type;
    std::memcpy(&length, p, 2);
    std::memcpy(&valueLength, p + 2, 2);
    std::memcpy(&type, p + 4, 2);
    length = WORD(std::min<size_t>(length, size));
    size_t at = 6;
    for (wchar_t c; at + 2 <= length && (std::memcpy(&c, p + at, 2), c); at += 2)
        node.key += c;
    at = (at + 2 + 3) & ~size_t(3);
    at += type == 1 ? valueLength * 2 : valueLength; // text values count characters
    at = (at + 3) & ~size_t(3);
    while (at + 6 <= length)
    {
        WORD childLength;
        std::memcpy(&childLength, p + at, 2);
        if (childLength == 0)
            break;
        node.children.push_back(WalkVersion(p + at, length - at));
        at = (at + childLength + 3) & ~size_t(3);
    }
    return node;
}

TEST_P(ResourcesTest, VersionHoldsOneStringTableInOrder)
{
    Bytes v = Find(RT_VERSION, 1, kRussian);
    ASSERT_GE(v.size(), 6u);
    VersionNode root = WalkVersion(v.data(), v.size());
    EXPECT_EQ(L"VS_VERSION_INFO", root.key);
    ASSERT_EQ(2u, root.children.size());
    EXPECT_EQ(L"StringFileInfo", root.children[0].key);
    EXPECT_EQ(L"VarFileInfo", root.children[1].key);
    ASSERT_EQ(1u, root.children[0].children.size());
    const VersionNode& table = root.children[0].children[0];
    EXPECT_EQ(L"041904e3", table.key);
    std::vector<std::wstring> keys, expected;
    for (const VersionNode& s : table.children)
        keys.push_back(s.key);
    for (const auto& s : kVersionStrings)
        expected.push_back(s.key);
    EXPECT_EQ(expected, keys);
    ASSERT_EQ(1u, root.children[1].children.size());
    EXPECT_EQ(L"Translation", root.children[1].children[0].key);
}

// ---------------------------------------------------------------- page 104

// A start tag alone on its line: its name, its attributes (quoted or not) and
// whether it is in self-closed form.
struct Tag
{
    std::wstring name;
    std::map<std::wstring, std::wstring> attributes;
    bool selfClosed = false;
    bool ok = false;
};

Tag ParseStartTag(const std::wstring& s)
{
    Tag t;
    size_t i = 0, n = s.size();
    auto space = [&]
    {
        while (i < n && s[i] == L' ')
            ++i;
    };
    auto word = [&]
    {
        size_t b = i;
        while (i < n && s[i] != L' ' && s[i] != L'=' && s[i] != L'>' && s[i] != L'/')
            ++i;
        return s.substr(b, i - b);
    };
    if (n < 2 || s[0] != L'<' || s.back() != L'>')
        return t;
    i = 1;
    t.name = word();
    for (;;)
    {
        space();
        if (i >= n)
            return t;
        if (s[i] == L'>')
            break;
        if (s[i] == L'/')
        {
            t.selfClosed = true;
            ++i;
            continue;
        }
        std::wstring name = word();
        if (name.empty() || i >= n || s[i] != L'=')
            return t;
        ++i;
        std::wstring value;
        if (i < n && s[i] == L'"')
        {
            size_t end = s.find(L'"', i + 1);
            if (end == std::wstring::npos)
                return t;
            value = s.substr(i + 1, end - i - 1);
            i = end + 1;
        }
        else
        {
            size_t b = i;
            while (i < n && s[i] != L' ' && s[i] != L'>')
                ++i;
            value = s.substr(b, i - b);
        }
        if (!t.attributes.emplace(name, value).second)
            return t; // the same attribute twice
    }
    t.ok = i == n - 1;
    return t;
}

std::wstring Trim(const std::wstring& s)
{
    size_t b = s.find_first_not_of(L" \t"), e = s.find_last_not_of(L" \t");
    return b == std::wstring::npos ? std::wstring() : s.substr(b, e - b + 1);
}

// The page as bytes and as lines, decoded from windows-1251.
struct Page
{
    Bytes bytes;
    std::vector<std::wstring> lines;
    bool lineEndsOk = true; // every CR followed by LF, every LF preceded by CR, CR LF at the end
};

Page SplitPage(Bytes bytes)
{
    Page page;
    page.bytes = std::move(bytes);
    Bytes line;
    const Bytes& b = page.bytes;
    for (size_t i = 0; i < b.size(); ++i)
    {
        if (b[i] == '\r' && i + 1 < b.size() && b[i + 1] == '\n')
        {
            page.lines.push_back(Decode(line, 1251));
            line.clear();
            ++i;
        }
        else if (b[i] == '\r' || b[i] == '\n')
            page.lineEndsOk = false;
        else
            line.push_back(b[i]);
    }
    if (!line.empty())
        page.lineEndsOk = false;
    return page;
}

const wchar_t kParagraph[] =
    L"<p>На вашем компьютере не установлена версия .Net&nbsp;Framework необходимая для "
    L"корректной работы программы. Для получения и установки .Net&nbsp;Framework "
    L"версии&nbsp;<strong><span id=\"version\"></span></strong>&nbsp;перейдите по ссылке "
    L"указанной ниже.</p>";
const wchar_t kAnchor[] =
    L"<a id=\"dotnetLink\" href=\"https://www.microsoft.com/download/en/details.aspx?id=22\" "
    L"target=\"_blank\">Установка .Net Framework</a>";
// "ОК" in Cyrillic capitals, not Latin.
const wchar_t kButton[] = L"<button style=\"WIDTH:100\" id=\"ButtonOK\">\u041E\u041A</button>";

TEST_P(ResourcesTest, PageIsRussian845BytesOfWindows1251)
{
    Bytes b = Find(RT_HTML, 104, kRussian);
    ASSERT_EQ(845u, b.size());
    EXPECT_FALSE(b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) << "a UTF-8 byte-order mark";
    EXPECT_EQ(0, std::count(b.begin(), b.end(), 0)) << "a zero byte";
    EXPECT_FALSE(Decode(b, 1251).empty()) << "not windows-1251";

    Page page = SplitPage(b);
    EXPECT_TRUE(page.lineEndsOk);
    ASSERT_EQ(22u, page.lines.size());
    EXPECT_EQ(L"", page.lines[5]);
    EXPECT_EQ(L"", page.lines[19]);

    const Bytes ok = {0xCE, 0xCA, '<', '/', 'b', 'u', 't', 't', 'o', 'n', '>'};
    EXPECT_NE(b.end(), std::search(b.begin(), b.end(), ok.begin(), ok.end()))
        << "the button's text is not the bytes CE CA";
}

TEST_P(ResourcesTest, PageFollowsItsLineTable)
{
    Page page = SplitPage(Find(RT_HTML, 104, kRussian));
    ASSERT_EQ(22u, page.lines.size());

    using Attributes = std::map<std::wstring, std::wstring>;
    const struct
    {
        int line;
        const wchar_t* tag;
        Attributes attributes;
        bool selfClosed;
    } starts[] = {
        {1, L"html", {}, false},
        {2, L"head", {}, false},
        {3,
         L"meta",
         {{L"http-equiv", L"Content-Type"}, {L"content", L"text/html; charset=windows-1251"}},
         true},
        {5,
         L"body",
         {{L"id", L"CkestrelDlg"},
          {L"bgcolor", L"LIGHTGREY"},
          {L"style", L"font-family:MS Shell Dlg;font-size:8"}},
         false},
        {7, L"table", {{L"width", L"100%"}, {L"height", L"100%"}}, false},
        {8, L"tr", {{L"width", L"100%"}, {L"height", L"45%"}}, false},
        {9, L"td", {{L"align", L"CENTER"}, {L"valign", L"BOTTOM"}}, false},
        {14, L"tr", {{L"width", L"100%"}, {L"height", L"100%"}}, false},
        {15, L"td", {{L"align", L"RIGHT"}, {L"valign", L"BOTTOM"}}, false},
    };
    for (const auto& s : starts)
    {
        Tag t = ParseStartTag(Trim(page.lines[s.line - 1]));
        SCOPED_TRACE("line " + std::to_string(s.line));
        EXPECT_TRUE(t.ok) << Narrow(page.lines[s.line - 1]);
        EXPECT_EQ(s.tag, t.name);
        EXPECT_EQ(s.attributes, t.attributes);
        EXPECT_EQ(s.selfClosed, t.selfClosed);
    }

    const struct
    {
        int line;
        const wchar_t* text;
    } whole[] = {
        {4, L"</head>"}, {6, L""},         {10, kParagraph}, {11, kAnchor},  {12, L"</td>"},
        {13, L"</tr>"},  {16, kButton},    {17, L"</td>"},   {18, L"</tr>"}, {19, L"</table>"},
        {20, L""},       {21, L"</body>"}, {22, L"</html>"},
    };
    for (const auto& w : whole)
        EXPECT_EQ(Narrow(w.text), Narrow(Trim(page.lines[w.line - 1]))) << "line " << w.line;
}

TEST_P(ResourcesTest, PageHasNoDoctypeTitleScriptOrStyleSheet)
{
    std::wstring text = Decode(Find(RT_HTML, 104, kRussian), 1251);
    ASSERT_FALSE(text.empty());
    std::transform(text.begin(), text.end(), text.begin(), ::towlower);
    for (const wchar_t* banned : {L"<!doctype", L"<title", L"<script", L"<style", L"<link"})
        EXPECT_EQ(std::wstring::npos, text.find(banned)) << Narrow(banned);
}

INSTANTIATE_TEST_SUITE_P(Builds, ResourcesTest, ::testing::ValuesIn(kBuilds),
                         [](const ::testing::TestParamInfo<Build>& info)
                         { return std::string(info.param.name); });
} // namespace
