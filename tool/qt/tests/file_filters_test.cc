// SPDX-License-Identifier: Apache-2.0
// The open-file dialog's type list in Qt's notation.
#include <gtest/gtest.h>

#include "tool/core/texts.h"
#include "tool/qt/file_filters.h"

namespace dorvane::qt {
namespace {

// Feeds filter lists of description and patterns to QtNameFilters and compares the resulting
// strings, in order, with the form QFileDialog takes.
struct FilterCase {
  const char* name;
  std::vector<FileFilter> filters;
  QStringList expected;
};

// A closing parenthesis group is replaced if it holds patterns and kept if it does not, so "Photos
// (camera)" gains a second group. "*.*" becomes "*" because Qt would match it just against names
// with a dot. An empty description leaves no leading blank.
TEST(FileFiltersTest, EachEntryEndsWithItsPatternsSeparatedByBlanks) {
  const FilterCase cases[] = {
      {"the upload's list: the Windows pattern list in the description is replaced, *.* is every file",
       {{kPictureFilterName, {"*.jpg", "*.jpeg", "*.png", "*bmp"}}, {kAllFilesFilterName, {"*.*"}}},
       {QStringLiteral("图片类型 (*.jpg *.jpeg *.png *bmp)"), QStringLiteral("所有文件 (*)")}},
      {"a description without patterns gets them appended",
       {{"Pictures", {"*.png", "*.gif"}}},
       {QStringLiteral("Pictures (*.png *.gif)")}},
      {"parentheses that hold no pattern stay part of the description",
       {{"Photos (camera)", {"*.jpg"}}},
       {QStringLiteral("Photos (camera) (*.jpg)")}},
      {"no description, no patterns",
       {{"", {}}},
       {QStringLiteral("(*)")}},
  };
  for (const FilterCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(QtNameFilters(c.filters), c.expected);
  }
}

}  // namespace
}  // namespace dorvane::qt
