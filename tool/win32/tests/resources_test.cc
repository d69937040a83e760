// SPDX-License-Identifier: Apache-2.0
// The resources built into Dorvane.exe, read back from the program file as
// Windows reads them: the two dialog templates against the layout and the
// program's texts, the strings, the icon, the language, the manifest; and
// what the build puts beside the program.
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <json/json.h>

#include <set>
#include <string>
#include <vector>

#include "ansi_text.h"
#include "source_config.h"
#include "control_rules.h"
#include "tool/core/control_ids.h"
#include "tool/core/dialog_layout.h"
#include "tool/core/texts.h"
#include "dialog_template.h"
#include "tool/win32/win32_dialog_host.h"

namespace dorvane::win32::testing {
namespace {

constexpr WORD kSimplifiedChinese = MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED);

// Dorvane.exe loaded for its resources only.
class ProgramResources : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Loaded as data, the file can be searched for resources but none of its code runs. The tests
    // only read from it, so one load serves the whole suite.
    module_ = LoadLibraryExA(DORVANE_PROGRAM, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  }
  static void TearDownTestSuite() {
    if (module_ != nullptr) FreeLibrary(module_);
    module_ = nullptr;
  }
  // The load happens before any test, so its failure is reported here, where an assertion keeps
  // the test body from running on a null module.
  void SetUp() override { ASSERT_NE(module_, nullptr) << "cannot load " << DORVANE_PROGRAM; }

  // The bytes of a resource in Chinese (Simplified); empty when it is not there.
  static std::string Resource(LPCSTR type, LPCSTR name) {
    const HRSRC found = FindResourceExA(module_, type, name, kSimplifiedChinese);
    if (found == nullptr) return std::string();
    const HGLOBAL loaded = LoadResource(module_, found);
    // The pointer leads into the loaded module and needs no release. The bytes are copied into a
    // string, so a result does not depend on the module staying loaded.
    const void* bytes = loaded == nullptr ? nullptr : LockResource(loaded);
    if (bytes == nullptr) return std::string();
    return std::string(static_cast<const char*>(bytes), SizeofResource(module_, found));
  }

  // A function that returns a value cannot use ASSERT, so a template that fails to parse is
  // reported and an empty one returned. The caller's own checks then run on that and fail, instead
  // of reading a value that is not there.
  static DialogTemplate Template(int id) {
    const std::string bytes = Resource(RT_DIALOG, MAKEINTRESOURCEA(id));
    std::string error;
    const auto parsed = ParseDialogTemplate(bytes.data(), bytes.size(), &error);
    EXPECT_TRUE(parsed) << "template " << id << ": " << error;
    return parsed.value_or(DialogTemplate());
  }

  static HMODULE module_;
};

HMODULE ProgramResources::module_ = nullptr;

// The layout's entries that template 102 holds: all but the extra panel and
// the three buttons Dorvane places beside their boxes and the language list.
std::vector<ControlLayout> TemplateEntries() {
  std::vector<ControlLayout> entries;
  for (std::size_t i = 0; i < kDialogLayoutCount; ++i) {
    const ControlLayout& control = kDialogLayout[i];
    if (control.inPanel || control.id == IDC_GET_RESOLUTION || control.id == IDC_GET_BATTERY ||
        control.id == IDC_MORE) {
      continue;
    }
    // The layout's order is kept, because the dialog's items are compared with this list one by
    // one.
    entries.push_back(control);
  }
  return entries;
}

TEST(RunEnvironment, AnsiCodePageIs936) {
  // Everything below compares code page 936 bytes; wine takes the code page
  // from the locale (LC_ALL=zh_CN.UTF-8).
  EXPECT_EQ(GetACP(), 936u);
  EXPECT_EQ(AnsiCodePage(), CodePage::kGbk);
}

TEST_F(ProgramResources, MainDialogFrame) {
  const DialogTemplate dialog = Template(IDD_DORVANE_DIALOG);
  EXPECT_TRUE(dialog.extended);
  EXPECT_EQ(dialog.cx, kDialogWidth);
  EXPECT_EQ(dialog.cy, kDialogHeight);
  // A dialog template stores UTF-16 and the program's texts are code page 936 bytes. Both are
  // turned into UTF-8, which compares equal for equal text and can be read in a failure message.
  EXPECT_EQ(ToUtf8(dialog.title), ToUtf8(FromCp936(kDialogCaption)));
  constexpr DWORD kRequired = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_THICKFRAME | DS_SETFONT;
  // Compared with the whole mask and not with zero, since WS_CAPTION is itself two bits and a test
  // for "not zero" would pass on one of them. Further styles are allowed, except those ruled out
  // on the next line.
  EXPECT_EQ(dialog.style & kRequired, kRequired);
  EXPECT_EQ(dialog.style & (WS_MAXIMIZEBOX | WS_CHILD), 0u);
  EXPECT_NE(dialog.exStyle & WS_EX_APPWINDOW, 0u) << "a button in the task bar";
  ASSERT_TRUE(dialog.font);
  EXPECT_EQ(dialog.font->pointSize, kDialogFontPoints);
  EXPECT_EQ(ToUtf8(dialog.font->typeface), kDialogFont);
  // A template names its menu and its class by text or by number; with neither it has no menu and
  // uses the standard dialog class.
  EXPECT_TRUE(dialog.menu.text.empty() && !dialog.menu.ordinal) << "no menu";
  EXPECT_TRUE(dialog.windowClass.text.empty() && !dialog.windowClass.ordinal) << "the dialog class";
}

TEST_F(ProgramResources, MainDialogControlsAreTheLayoutsInItsOrder) {
  const DialogTemplate dialog = Template(IDD_DORVANE_DIALOG);
  const std::vector<ControlLayout> expected = TemplateEntries();
  // The loop indexes both lists by the same number, so unequal lengths have to stop the test here.
  ASSERT_EQ(dialog.items.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const ControlLayout& control = expected[i];
    const DialogItem& item = dialog.items[i];
    SCOPED_TRACE("control " + std::to_string(control.id) + " at " + std::to_string(i));
    EXPECT_EQ(item.id, static_cast<std::uint32_t>(control.id));
    const ControlRule rule = RuleFor(control.kind);
    EXPECT_TRUE(item.windowClass.IsOrdinal(rule.classOrdinal)) << rule.className;
    // StyleProblems describes what is wrong with the styles, so an empty text is a pass and a
    // failure prints the reason.
    EXPECT_EQ(StyleProblems(control.kind, item.style, item.exStyle), "");
    EXPECT_EQ((item.style & WS_VISIBLE) != 0, !control.hidden);
    EXPECT_EQ(item.x, control.x);
    EXPECT_EQ(item.y, control.y);
    EXPECT_EQ(item.cx, control.width);
    EXPECT_EQ(item.cy, control.height);
    EXPECT_EQ(ToUtf8(item.title.text), ToUtf8(FromCp936(control.text)));
    // A title may be a number in place of text, as the about box's icon has; a layout control must
    // carry text.
    EXPECT_FALSE(item.title.ordinal);
  }
}

TEST_F(ProgramResources, AboutBox) {
  const DialogTemplate about = Template(IDD_ABOUTBOX);
  EXPECT_EQ(about.cx, 170);
  EXPECT_EQ(about.cy, 62);
  EXPECT_EQ(ToUtf8(about.title), ToUtf8(FromCp936(kAboutCaption)));
  constexpr DWORD kRequired = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT;
  EXPECT_EQ(about.style & kRequired, kRequired);
  ASSERT_TRUE(about.font);
  EXPECT_EQ(about.font->pointSize, kDialogFontPoints);
  EXPECT_EQ(ToUtf8(about.font->typeface), kDialogFont);

  // The items are taken by position below, so the count must be right first.
  ASSERT_EQ(about.items.size(), 3u);
  const DialogItem& icon = about.items[0];
  EXPECT_TRUE(icon.windowClass.IsOrdinal(kStaticClass));
  // The low bits of a static control's style are one number and not separate flags, so they are
  // masked out and compared whole. SS_LEFT, checked further down, is 0 and could not be found by
  // testing a bit.
  EXPECT_EQ(icon.style & SS_TYPEMASK, static_cast<DWORD>(SS_ICON));
  EXPECT_TRUE(icon.title.IsOrdinal(IDR_MAINFRAME)) << "the program icon";
  EXPECT_EQ(icon.x, 14);
  EXPECT_EQ(icon.y, 14);

  const DialogItem& text = about.items[1];
  EXPECT_TRUE(text.windowClass.IsOrdinal(kStaticClass));
  EXPECT_EQ(text.style & SS_TYPEMASK, static_cast<DWORD>(SS_LEFT));
  EXPECT_NE(text.style & SS_NOPREFIX, 0u) << "no mnemonic";
  EXPECT_EQ(ToUtf8(text.title.text), ToUtf8(FromCp936(kAboutText)));
  // As vectors, the four numbers are compared in one step and a failure prints them together.
  EXPECT_EQ(std::vector<int>({text.x, text.y, text.cx, text.cy}), std::vector<int>({42, 14, 114, 8}));

  const DialogItem& ok = about.items[2];
  EXPECT_EQ(ok.id, static_cast<std::uint32_t>(IDOK));
  EXPECT_TRUE(ok.windowClass.IsOrdinal(kButtonClass));
  EXPECT_EQ(ok.style & BS_TYPEMASK, static_cast<DWORD>(BS_DEFPUSHBUTTON));
  EXPECT_EQ(ToUtf8(ok.title.text), ToUtf8(FromCp936(FindControl(IDOK)->text))) << "the same OK as the main dialog";
  // The button keeps 7 units from the right and bottom edges: 113 + 50 is 163 of 170, and 41 + 14
  // is 55 of 62.
  EXPECT_EQ(std::vector<int>({ok.x, ok.y, ok.cx, ok.cy}), std::vector<int>({113, 41, 50, 14}));
}

TEST_F(ProgramResources, StringsAreTheProgramsTextsInCodePage936) {
  // As the program loads them: LoadStringA converts to the ANSI code page.
  const struct {
    UINT id;
    const char* text;
  } strings[] = {
      {IDS_ABOUTBOX, kAboutMenuText},
      {IDS_SOCKETS_INIT_FAILED, kSocketsInitFailedText},
  };
  for (const auto& string : strings) {
    SCOPED_TRACE(string.id);
    char loaded[256] = {};
    const int length = LoadStringA(module_, string.id, loaded, sizeof loaded);
    // LoadStringA returns the number of bytes it stored, or 0 when there is no such string. That
    // then gives an empty text, which differs from the expected one.
    EXPECT_EQ(std::string(loaded, length > 0 ? length : 0), string.text);
  }
}

TEST_F(ProgramResources, EveryResourceIsSimplifiedChineseOnly) {
  // Strings are stored in blocks of 16, and the resource's number is the block's, counted from 1:
  // 101 / 16 + 1 and 103 / 16 + 1 are both 7, so one entry covers both strings.
  const struct {
    LPCSTR type;
    LPCSTR name;
    const char* what;
  } resources[] = {
      {RT_DIALOG, MAKEINTRESOURCEA(IDD_DORVANE_DIALOG), "dialog 102"},
      {RT_DIALOG, MAKEINTRESOURCEA(IDD_ABOUTBOX), "dialog 100"},
      {RT_STRING, MAKEINTRESOURCEA(IDS_ABOUTBOX / 16 + 1), "strings 101 and 103"},
      {RT_GROUP_ICON, MAKEINTRESOURCEA(IDR_MAINFRAME), "icon 128"},
  };
  for (const auto& resource : resources) {
    SCOPED_TRACE(resource.what);
    std::vector<WORD> languages;
    // Windows takes a plain function pointer here, so the lambda captures nothing and gets the
    // vector through the last argument. Returning TRUE asks for the next language; a resource
    // present in a second language would make the list longer than the one expected.
    EnumResourceLanguagesA(
        module_, resource.type, resource.name,
        [](HMODULE, LPCSTR, LPCSTR, WORD language, LONG_PTR found) -> BOOL {
          reinterpret_cast<std::vector<WORD>*>(found)->push_back(language);
          return TRUE;
        },
        reinterpret_cast<LONG_PTR>(&languages));
    EXPECT_THAT(languages, ::testing::ElementsAre(kSimplifiedChinese));
  }
}

TEST_F(ProgramResources, IconHasTheShellsSizesWithAlpha) {
  const std::string group = Resource(RT_GROUP_ICON, MAKEINTRESOURCEA(IDR_MAINFRAME));
  ASSERT_GE(group.size(), 6u);
  const auto* bytes = reinterpret_cast<const unsigned char*>(group.data());
  // An icon group is a header of 6 bytes, with the number of images at offset 4, low byte first,
  // and then 14 bytes for each image. Three images make 6 + 42 = 48 bytes, and checking the size
  // first keeps the loop inside the data.
  const unsigned count = bytes[4] | (bytes[5] << 8);
  ASSERT_EQ(group.size(), 6u + 14u * count);
  std::set<int> sizes;
  for (unsigned i = 0; i < count; ++i) {
    const unsigned char* entry = bytes + 6 + 14 * i;
    // The width has one byte, so 256 pixels are written as 0.
    const int width = entry[0] == 0 ? 256 : entry[0];
    sizes.insert(width);
    EXPECT_EQ(entry[6] | (entry[7] << 8), 32) << width << " pixels: 32 bits, with alpha";
  }
  for (int size : {16, 32, 48}) EXPECT_TRUE(sizes.count(size)) << size << " pixels";

  // Each size the program asks for (big and small) makes an icon.
  for (int size : {16, 32}) {
    SCOPED_TRACE(size);
    // The group only lists the images. This call picks the entry that suits the size best and
    // returns the number of the RT_ICON resource with its pixels, or 0 when it finds none.
    const int id = LookupIconIdFromDirectoryEx(reinterpret_cast<PBYTE>(const_cast<char*>(group.data())), TRUE, size,
                                               size, LR_DEFAULTCOLOR);
    ASSERT_NE(id, 0);
    std::string image = Resource(RT_ICON, MAKEINTRESOURCEA(id));
    ASSERT_FALSE(image.empty());
    const HICON icon = CreateIconFromResourceEx(reinterpret_cast<PBYTE>(&image[0]), static_cast<DWORD>(image.size()),
                                                TRUE, 0x00030000, size, size, LR_DEFAULTCOLOR);
    ASSERT_NE(icon, nullptr);
    ICONINFO info{};
    // GetIconInfo makes two new bitmaps that belong to the caller, so they are deleted below along
    // with the icon.
    ASSERT_TRUE(GetIconInfo(icon, &info));
    BITMAP colour{};
    GetObjectA(info.hbmColor, sizeof colour, &colour);
    EXPECT_EQ(colour.bmWidth, size);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyIcon(icon);
  }
}

TEST_F(ProgramResources, ManifestAsksForCommonControls6DpiAwarenessAndNoElevation) {
  // Resource 1 of type 24 (RT_MANIFEST), whatever its language.
  const HRSRC found = FindResourceA(module_, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));
  ASSERT_NE(found, nullptr);
  // The size is passed along because a resource's bytes do not have to end in a zero.
  const std::string manifest(static_cast<const char*>(LockResource(LoadResource(module_, found))),
                             SizeofResource(module_, found));
  EXPECT_THAT(manifest, ::testing::HasSubstr("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""));
  EXPECT_THAT(manifest, ::testing::HasSubstr("/WindowsSettings\">true</dpiAware>"));
  EXPECT_THAT(manifest, ::testing::HasSubstr("<requestedExecutionLevel level=\"asInvoker\""));
}

// --- Beside the program --------------------------------------------------------

TEST(ProgramFolder, HoldsTheStandardLibraryTheConfigurationAndTheAdbFolder) {
  const std::string program = DORVANE_PROGRAM;
  // Cut at either kind of slash, as the build may give the path with both.
  const std::string folder = program.substr(0, program.find_last_of("/\\"));
  const std::string beside = ReadFileBytes(folder + "/velkor.dll");
  EXPECT_FALSE(beside.empty());
  // Compared inside EXPECT_TRUE, because EXPECT_EQ would print both libraries' bytes on a failure.
  EXPECT_TRUE(beside == ReadFileBytes(DORVANE_STANDARD_LIBRARY)) << "velkor.dll is the standard build";
  EXPECT_FALSE(ReadFileBytes(folder + "/Config.ini").empty());
  const DWORD adb = GetFileAttributesA((folder + "/adb").c_str());
  // INVALID_FILE_ATTRIBUTES has each bit set, so the folder bit alone would also be found for a
  // path that does not exist.
  EXPECT_TRUE(adb != INVALID_FILE_ATTRIBUTES && (adb & FILE_ATTRIBUTE_DIRECTORY));
}

// The value of key in [section] of the UTF-8 source.
std::string SourceValue(const std::string& section, const std::string& key) {
  // The full name is needed: the short one would find this function, which hides the one with
  // three arguments from the enclosing namespace.
  return dorvane::win32::testing::SourceValue(DORVANE_SOURCE_CONFIG, section, key);
}

Json::Value Parsed(const std::string& value, const std::string& what) {
  // One byte of the buffer goes to the ending zero, so a value may be at most kProfileValueSize -
  // 1 bytes long.
  EXPECT_LE(value.size(), kProfileValueSize - 1) << what << " would be cut";
  Json::Value root;
  // Text that parses but is no object is refused too, since the callers look up members by name.
  EXPECT_TRUE(Json::Reader().parse(value, root, false) && root.isObject()) << what;
  return root;
}

// The Config.ini beside the program, read through the host's profile
// functions, as the program reads it.
class WindowsConfig : public ::testing::Test {
 protected:
  Json::Value Object(const char* section, const char* key) {
    return Parsed(host_.ReadProfileValue(section, key, "", DORVANE_WINDOWS_CONFIG),
                  std::string(section) + "/" + key);
  }

  Win32DialogHost host_{nullptr, nullptr, nullptr};
};

TEST_F(WindowsConfig, HoldsTheSourcesTextsInCodePage936) {
  EXPECT_NE(ReadFileBytes(DORVANE_WINDOWS_CONFIG).compare(0, 3, "\xEF\xBB\xBF"), 0) << "no UTF-8 signature";
  EXPECT_EQ(host_.ReadProfileValue("language", "language", "", DORVANE_WINDOWS_CONFIG), "1");
  for (const char* section : {"text", "message_box", "text_more", "message_box_more"}) {
    for (const char* key : {"chinese", "english"}) {
      SCOPED_TRACE(std::string(section) + "/" + key);
      const Json::Value windows = Object(section, key);
      const Json::Value source = Parsed(SourceValue(section, key), "the source's value");
      // The names are compared as whole lists, so a member found only in the Windows file fails as
      // well; the loop below goes through the source's names and would not notice it.
      EXPECT_EQ(windows.getMemberNames(), source.getMemberNames());
      for (const std::string& name : source.getMemberNames()) {
        // The Windows value is brought from code page 936 to UTF-8, which the source already uses.
        // A character lost when the file was converted shows up here as a difference.
        EXPECT_EQ(ToUtf8(FromCp936(windows[name].asString())), source[name].asString()) << name;
      }
    }
  }
}

TEST_F(WindowsConfig, ChineseLabelsAreTheTemplatesOwn) {
  const Json::Value texts = Object("text", "chinese");
  // The program looks an extra label up in "text", then in "text_more".
  const Json::Value more = Object("text_more", "chinese");
  for (const ControlText& text : kControlTexts) {
    SCOPED_TRACE(text.member);
    // The caption belongs to the dialog and not to a control in the layout, so its text is taken
    // from kDialogCaption.
    const std::string expected = text.id == kCaptionId ? kDialogCaption : FindControl(text.id)->text;
    EXPECT_EQ(texts[text.member].asString(), expected);
  }
  for (const ExtraControlText& extra : kExtraControlTexts) {
    SCOPED_TRACE(extra.member);
    // The same order of lookup as the program's, so a label in both sections is judged by the one
    // in "text". A label in neither reads as an empty string.
    const Json::Value& found = texts.isMember(extra.member) ? texts : more;
    EXPECT_EQ(found[extra.member].asString(), extra.defaultText);
  }
}

}  // namespace
}  // namespace dorvane::win32::testing
