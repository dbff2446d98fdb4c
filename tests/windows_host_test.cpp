// Windows only: the host's long-path form and file identities, which wine
// cannot show at work (it has no MAX_PATH limit to lift, and no ReFS), and
// the upper case that names compare by.
#include <gtest/gtest.h>

#include <string>

#include "platform/command_words.h"
#include "platform/windows_paths.h"
#include "tests/process.h"

namespace morvek {
namespace {

TEST(LongPathForm, LongPathsGetThePrefix) {
    const std::wstring short_path = L"C:\\dir\\file.txt";
    EXPECT_EQ(long_path_form(short_path), short_path);
    std::wstring tail;
    while (tail.size() < 300) tail += L"abcdefghij\\";
    EXPECT_EQ(long_path_form(L"C:\\" + tail + L"f"), L"\\\\?\\C:\\" + tail + L"f");
    // Made full first: slashes, and . and .., as the prefix takes none.
    std::wstring slashed = L"C:/x/./y/../" + tail + L"f";
    for (wchar_t& c : slashed)
        if (c == L'\\') c = L'/';
    EXPECT_EQ(long_path_form(slashed), L"\\\\?\\C:\\x\\" + tail + L"f");
    EXPECT_EQ(long_path_form(L"\\\\server\\share\\" + tail + L"f"), L"\\\\?\\UNC\\server\\share\\" + tail + L"f");
    EXPECT_EQ(long_path_form(L"\\\\?\\C:\\" + tail), L"\\\\?\\C:\\" + tail);
    // A relative one from the current folder.
    wchar_t here[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, here);
    const std::wstring full = long_path_form(tail + L"f");
    EXPECT_EQ(full.rfind(L"\\\\?\\", 0), 0u);
    EXPECT_NE(full.find(tail + L"f"), std::wstring::npos);
}

TEST(FileIdentity, OneFileUnderAnyName) {
    const fs::path dir = make_scratch_folder();
    const std::wstring a = (dir / "a.txt").wstring(), b = (dir / "b.txt").wstring(), link = (dir / "l.txt").wstring();
    for (const std::wstring& name : {a, b}) {
        HANDLE h = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        CloseHandle(h);
    }
    ASSERT_TRUE(CreateHardLinkW(link.c_str(), a.c_str(), nullptr));
    file_identity ids[3];
    int i = 0;
    for (const std::wstring& name : {a, b, link}) {
        HANDLE h = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_TRUE(identify_file(h, &ids[i++]));
        CloseHandle(h);
    }
    EXPECT_TRUE(same_file(ids[0], ids[2]));
    EXPECT_FALSE(same_file(ids[0], ids[1]));
    // Which call gave them: FILE_ID_INFO where the system has it.
    FILE_ID_INFO info;
    HANDLE h = CreateFileW(a.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    const bool has_file_id_info = GetFileInformationByHandleEx(h, FileIdInfo, &info, sizeof info);
    CloseHandle(h);
    EXPECT_EQ(ids[0].full, has_file_id_info);
    std::printf("file identities from %s\n", has_file_id_info ? "FILE_ID_INFO" : "the 64-bit file index");
    fs::remove_all(dir);
}

// Windows' own upper case agrees with the simple mapping the other hosts use.
TEST(NameUpper, WindowsOwn) {
    EXPECT_EQ(name_upper(U'a'), U'A');
    EXPECT_EQ(name_upper(U'_'), U'_');
    EXPECT_EQ(name_upper(U'\u03AC'), U'\u0386');
    EXPECT_EQ(name_upper(U'\u0491'), U'\u0490');
    EXPECT_EQ(name_upper(U'\u0142'), U'\u0141');
    EXPECT_EQ(name_upper(U'\uFF41'), U'\uFF21');
    EXPECT_EQ(name_upper(U'\U0001F600'), U'\U0001F600');
}

TEST(CodePage932, OneQuestionMarkForEachCharacterItLacks) {
    EXPECT_EQ(in_code_page_932(L"morvek.exe"), "morvek.exe");
    EXPECT_EQ(in_code_page_932(L"\u00E9\u00FF.exe"), "??.exe");
    EXPECT_EQ(in_code_page_932(L"\U0001F600.exe"), "?.exe");
    EXPECT_EQ(in_code_page_932(L"\u304B"), "\x82\xa9");
}

}  // namespace
}  // namespace morvek
