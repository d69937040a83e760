// SPDX-License-Identifier: Apache-2.0
// The dialog layout that both hosts build: every control the core uses is
// in it, and Dorvane's controls are placed without covering template 102.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tool/core/dialog_layout.h"
#include "tool/core/texts.h"
#include "dialog_fixture.h"

namespace dorvane::testing {
namespace {

// Template 102 ends with the hidden Cancel button, id 2.
bool IsTemplateControl(const ControlLayout& control) {
  // The match goes by address, so the argument has to be an element of kDialogLayout itself; a
  // copy with equal values would come out as false.
  for (std::size_t i = 0; i < kDialogLayoutCount; ++i) {
    if (&kDialogLayout[i] == &control) return true;
    // Checked after the address, so the entry with id 2 still counts as part of the template,
    // while whatever stands behind it does not.
    if (kDialogLayout[i].id == 2) return false;
  }
  return false;
}

// The comparisons are strict, so controls that merely touch do not overlap: with a at x 10 and
// width 20, and b at x 30, the test 30 < 30 fails.
bool Overlap(const ControlLayout& a, const ControlLayout& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// Edges may coincide here, so a rectangle counts as inside another of the same size and place.
bool Inside(const ControlLayout& inner, const ControlLayout& outer) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
         inner.y + inner.height <= outer.y + outer.height;
}

TEST(LayoutTest, IdsAreUnique) {
  std::set<int> ids;
  for (std::size_t i = 0; i < kDialogLayoutCount; ++i) EXPECT_TRUE(ids.insert(kDialogLayout[i].id).second) << kDialogLayout[i].id;
}

TEST(LayoutTest, DorvanesControlsCoverNoVisibleControlAndCrossNoGroupFrame) {
  for (std::size_t i = 0; i < kDialogLayoutCount; ++i) {
    const ControlLayout& added = kDialogLayout[i];
    if (IsTemplateControl(added)) continue;
    for (std::size_t j = 0; j < kDialogLayoutCount; ++j) {
      const ControlLayout& other = kDialogLayout[j];
      if (i == j || other.hidden) continue;
      SCOPED_TRACE(std::to_string(added.id) + " / " + std::to_string(other.id));
      // If both are group boxes, other is taken as the frame. Two visible added frames meet in
      // both roles, so a smaller one nested in the other fails in one of them.
      if (other.kind == ControlKind::kGroupBox || added.kind == ControlKind::kGroupBox) {
        const ControlLayout& group = other.kind == ControlKind::kGroupBox ? other : added;
        const ControlLayout& member = other.kind == ControlKind::kGroupBox ? added : other;
        // A member is either wholly outside or wholly within. For a frame spanning x 0 to 100, a
        // member on the same rows at x 90 with width 20 ends at 110 and fails.
        EXPECT_TRUE(!Overlap(member, group) || Inside(member, group));
      } else {
        EXPECT_FALSE(Overlap(added, other));
      }
    }
  }
}

TEST(LayoutTest, ThePanelLiesRightOfTheTemplateAndEverythingFitsTheDialog) {
  for (std::size_t i = 0; i < kDialogLayoutCount; ++i) {
    const ControlLayout& c = kDialogLayout[i];
    SCOPED_TRACE(c.id);
    EXPECT_LE(c.y + c.height, kDialogHeight);
    // Both bounds meet at kDialogWidth: a control may end exactly there and a panel control may
    // start there, but neither may cross it.
    if (c.inPanel) {
      EXPECT_GE(c.x, kDialogWidth);
      EXPECT_LE(c.x + c.width, kExpandedDialogWidth);
    } else {
      EXPECT_LE(c.x + c.width, kDialogWidth);
    }
  }
}

TEST(LayoutTest, EveryLabelledControlExistsWithTheDefaultTextOfItsMember) {
  for (const ControlText& text : kControlTexts) {
    if (text.id == kCaptionId) continue;
    EXPECT_NE(FindControl(text.id), nullptr) << text.member;
  }
  for (const ExtraControlText& extra : kExtraControlTexts) {
    const ControlLayout* control = FindControl(extra.id);
    // Fatal, because the pointer is dereferenced next; the entries after a missing control are
    // then not checked.
    ASSERT_NE(control, nullptr) << extra.member;
    EXPECT_STREQ(control->text, extra.defaultText) << extra.member;
  }
}

// Every button of the layout reaches a handler, except the toolkit's OK and
// Cancel and the host's panel toggle; exactly the five record boxes have a
// change handler.
TEST_F(DialogTest, EveryButtonAndRecordBoxOfTheLayoutReachesTheCore) {
  Start();
  const std::set<int> hostOwned = {1, 2, IDC_MORE};
  const std::set<int> limited = {IDC_DEVICE_ID, IDC_USER_NAME, IDC_USER_NO, IDC_UNIT_NAME, IDC_UNIT_NO};
  for (std::size_t i = 0; i < kDialogLayoutCount; ++i) {
    const ControlLayout& c = kDialogLayout[i];
    SCOPED_TRACE(c.id);
    if (c.kind == ControlKind::kButton || c.kind == ControlKind::kDefaultButton) {
      // The comparison works both ways: a button without a handler fails, and so does a host-owned
      // id that the core takes for itself.
      EXPECT_EQ(dlg_.OnClicked(c.id), hostOwned.count(c.id) == 0);
    }
    if (c.kind == ControlKind::kEdit) {
      EXPECT_EQ(dlg_.OnEditChange(c.id), limited.count(c.id) == 1);
    }
  }
  EXPECT_TRUE(dlg_.OnSelChange(IDC_LANGUAGE));
}

}  // namespace
}  // namespace dorvane::testing
