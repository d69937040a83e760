// SPDX-License-Identifier: Apache-2.0
// The dialog as built from the layout table: every control with its kind,
// place and size from dialog units, the hidden OK and Cancel, the extra
// panel, the tab order, the about box.
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "tool/core/dialog_layout.h"
#include "tool/core/texts.h"
#include "host_fixture.h"
#include "tool/qt/about_box.h"
#include "tool/qt/program_icon.h"

namespace dorvane::qt::testing {
namespace {

// Builds the dialog and holds it against kDialogLayout, whose rows give the expected class, place,
// size, edit style, visibility and tab order. Places are in dialog units and go through Pixels,
// which uses the dialog's own base units, so one test checks those units against the font. Boxes
// that open are noted in boxes_, and the inspectBox_ callback gets the box itself, which is how
// the about box is measured.
const char* ClassOf(ControlKind kind) {
  switch (kind) {
    case ControlKind::kLabel: return "QLabel";
    case ControlKind::kGroupBox: return "QGroupBox";
    // The three kinds share one class; what sets them apart is checked in
    // EditBoxesHaveTheirStyles.
    case ControlKind::kEdit:
    case ControlKind::kPasswordEdit:
    case ControlKind::kReadOnlyEdit: return "QLineEdit";
    case ControlKind::kMultiLineReadOnly: return "QPlainTextEdit";
    case ControlKind::kButton:
    case ControlKind::kDefaultButton: return "QPushButton";
    case ControlKind::kDropDownList: return "QComboBox";
    case ControlKind::kCheckBox: return "QCheckBox";
  }
  // Reached only by a value outside the cases above. No widget class has an empty name, so the
  // comparison then fails instead of passing by chance.
  return "";
}

class LayoutTest : public HostTest {
 protected:
  void SetUp() override {
    lib_.connectResult = 1;  // a library that selects: the chooser is shown
    StartWithoutConfig();
    Forget();
  }
  // Uses the dialog's units rather than fixed pixels, so the expectations follow the font's
  // metrics on the machine. Callers that need only a width, a height or a corner pass zeros for
  // the rest.
  QRect Pixels(int x, int y, int width, int height) const {
    return DluToPixels(dialog_->BaseUnits(), x, y, width, height);
  }
};

TEST_F(LayoutTest, TheBaseUnitsComeFromTheDialogFont) {
  EXPECT_EQ(dialog_->font().pointSize(), kDialogFontPoints);
  const DialogBaseUnits expected = BaseUnitsOf(DialogFont());
  EXPECT_EQ(dialog_->BaseUnits().x, expected.x);
  EXPECT_EQ(dialog_->BaseUnits().y, expected.y);
  // With a zero unit every expected width would shrink to nothing and the comparisons of places
  // would prove little.
  EXPECT_GT(expected.x, 0);
}

TEST_F(LayoutTest, EveryControlHasItsKindPlaceAndSize) {
  for (std::size_t i = 0; i < kDialogLayoutCount; ++i) {
    const ControlLayout& layout = kDialogLayout[i];
    // Adds the control's id to a failure message, which would otherwise not tell which row of the
    // table failed.
    SCOPED_TRACE(layout.id);
    QWidget* widget = Control(layout.id);
    ASSERT_NE(widget, nullptr);
    // className() names the exact class, so a subclass with its own Q_OBJECT would not match here,
    // though a qobject_cast would accept it.
    EXPECT_STREQ(widget->metaObject()->className(), ClassOf(layout.kind));
    EXPECT_EQ(widget->parentWidget(), dialog_.get());
    QRect expected = Pixels(layout.x, layout.y, layout.width, layout.height);
    // A drop-down list shows its selection field only, as high as an edit box.
    if (layout.kind == ControlKind::kDropDownList) expected.setHeight(Pixels(0, 0, 0, 14).height());
    EXPECT_EQ(widget->geometry(), expected);
  }
  EXPECT_EQ(Control(9999), nullptr);
}

TEST_F(LayoutTest, TheDialogIsTheTemplatesSizeAndResizable) {
  EXPECT_EQ(dialog_->size(), Pixels(0, 0, kDialogWidth, kDialogHeight).size());
  EXPECT_EQ(dialog_->windowTitle(), QStringLiteral("配置工具"));
  const Qt::WindowFlags flags = dialog_->windowFlags();
  EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
  // Equal minimum and maximum sizes would fix the window's size, as the about box's test expects
  // of that box.
  EXPECT_NE(dialog_->minimumSize(), dialog_->maximumSize());
  EXPECT_FALSE(dialog_->windowIcon().isNull());
}

TEST_F(LayoutTest, EditBoxesHaveTheirStyles) {
  for (std::size_t i = 0; i < kDialogLayoutCount; ++i) {
    const ControlLayout& layout = kDialogLayout[i];
    SCOPED_TRACE(layout.id);
    // The cast gives null for controls that are not line edits, and those rows are passed over.
    if (auto* edit = qobject_cast<QLineEdit*>(Control(layout.id))) {
      // Comparing two truth values checks both directions: a password box must mask, and no other
      // edit box may.
      EXPECT_EQ(edit->echoMode() == QLineEdit::Password, layout.kind == ControlKind::kPasswordEdit);
      EXPECT_EQ(edit->isReadOnly(), layout.kind == ControlKind::kReadOnlyEdit);
      EXPECT_TRUE(edit->hasFrame());
    }
  }
  auto* reply = As<QPlainTextEdit>(IDC_RAW_REPLY);
  EXPECT_TRUE(reply->isReadOnly());
  EXPECT_EQ(reply->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  // A password is masked whatever is typed.
  Type(IDC_PASSWORD, QStringLiteral("secret"));
  auto* password = As<QLineEdit>(IDC_PASSWORD);
  EXPECT_EQ(password->text(), QStringLiteral("secret"));
  // displayText() is what the user sees, one mask character for each typed one, so six for
  // "secret".
  EXPECT_EQ(password->displayText().size(), 6);
  EXPECT_FALSE(password->displayText().contains(QStringLiteral("s")));
}

TEST_F(LayoutTest, OkAndCancelExistHiddenAndOkIsTheDefault) {
  // 1 and 2 are the ids that Windows dialogs give to OK and Cancel.
  auto* ok = As<QPushButton>(1);
  auto* cancel = As<QPushButton>(2);
  EXPECT_FALSE(ok->isVisible());
  EXPECT_FALSE(cancel->isVisible());
  EXPECT_TRUE(ok->isDefault());
  EXPECT_FALSE(cancel->isDefault());
  EXPECT_EQ(ok->text(), QStringLiteral("确定"));
  EXPECT_EQ(cancel->text(), QStringLiteral("取消"));
}

TEST_F(LayoutTest, TheToggleShowsAndHidesThePanelAndWidensTheDialog) {
  const int narrow = Pixels(0, 0, kDialogWidth, 0).width();
  const int wide = Pixels(0, 0, kExpandedDialogWidth, 0).width();
  auto panelVisible = [&](bool visible) {
    for (std::size_t i = 0; i < kDialogLayoutCount; ++i) {
      const ControlLayout& layout = kDialogLayout[i];
      SCOPED_TRACE(layout.id);
      // hidden wins over the panel: such a control stays out of sight even with the panel open. Of
      // the others, those in the panel follow the argument and the rest always show.
      const bool expected = !layout.hidden && (!layout.inPanel || visible);
      EXPECT_EQ(Control(layout.id)->isVisible(), expected);
    }
  };
  panelVisible(false);
  EXPECT_EQ(dialog_->width(), narrow);

  Click(IDC_MORE);
  EXPECT_TRUE(dialog_->PanelShown());
  panelVisible(true);
  EXPECT_EQ(dialog_->width(), wide);

  Click(IDC_MORE);
  panelVisible(false);
  EXPECT_EQ(dialog_->width(), narrow);
  // The toggle is the host's alone: the core heard of no click.
  EXPECT_TRUE(lib_.calls.empty());
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(LayoutTest, TheTabOrderIsTheLayoutsOrderAndStartsAtThePasswordBox) {
  EXPECT_EQ(dialog_->focusWidget(), Control(IDC_PASSWORD));
  Click(IDC_MORE);  // every control shown
  std::vector<int> expected;
  for (std::size_t i = 0; i < kDialogLayoutCount; ++i) {
    const ControlLayout& layout = kDialogLayout[i];
    // Labels and group boxes are no tab stops. Read-only edit boxes are expected in the order like
    // the rest.
    if (!layout.hidden && layout.kind != ControlKind::kLabel && layout.kind != ControlKind::kGroupBox) {
      expected.push_back(layout.id);
    }
  }
  // The focus chain may also hold widgets that are not in the table, such as the inner parts of a
  // control; this map tells them apart.
  std::map<QWidget*, int> ids;
  for (std::size_t i = 0; i < kDialogLayoutCount; ++i) ids[Control(kDialogLayout[i].id)] = kDialogLayout[i].id;

  std::vector<int> chain;
  QWidget* widget = Control(IDC_PASSWORD);
  // The chain is a ring, so the walk ends on returning to its start. The test comes last because
  // the start is also the stop.
  do {
    // count() goes first because ids[widget] would add an entry with id 0 for a widget it does not
    // know.
    if (ids.count(widget) != 0 && widget->isVisible() && (widget->focusPolicy() & Qt::TabFocus)) {
      chain.push_back(ids[widget]);
    }
    widget = widget->nextInFocusChain();
  } while (widget != Control(IDC_PASSWORD));
  // The walk begins at the password box, so the two lists agree only if that box is also the
  // table's first tab stop.
  EXPECT_EQ(chain, expected);
}

TEST_F(LayoutTest, TheSystemMenuItemOpensTheAboutBoxOfTemplate100) {
  // Made without a parent, so no other object deletes the menu and the test has to own it.
  std::unique_ptr<QMenu> menu(dialog_->CreateSystemMenu(nullptr));
  const QList<QAction*> actions = menu->actions();
  ASSERT_EQ(actions.size(), 2);
  EXPECT_TRUE(actions[0]->isSeparator());
  EXPECT_EQ(actions[1]->text(), QStringLiteral("关于 Dorvane(&A)..."));
  EXPECT_EQ(actions[1]->data().toUInt(), unsigned{IDM_ABOUTBOX});

  // The callback fills these while it has the box, and the checks run after trigger() returns, so
  // they do not need the box to exist still.
  QRect icon, label, ok;
  QString labelText;
  QSize size;
  bool fixed = false, okDefault = false, iconShown = false;
  inspectBox_ = [&](QDialog& box) {
    auto* about = qobject_cast<AboutBox*>(&box);
    // Another kind of box leaves the values at their defaults, and the checks below then fail.
    if (about == nullptr) return;
    icon = about->Icon()->geometry();
    label = about->Label()->geometry();
    labelText = qobject_cast<QLabel*>(about->Label())->text();
    ok = about->OkButton()->geometry();
    okDefault = qobject_cast<QPushButton*>(about->OkButton())->isDefault();
    iconShown = !qobject_cast<QLabel*>(about->Icon())->pixmap().isNull();
    size = about->size();
    fixed = about->minimumSize() == about->maximumSize();
  };
  actions[1]->trigger();

  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].className, QStringLiteral("dorvane::qt::AboutBox"));
  EXPECT_EQ(boxes_[0].caption, QStringLiteral("关于 Dorvane"));
  EXPECT_EQ(labelText, QStringLiteral("Dorvane，1.0 版"));
  EXPECT_EQ(size, Pixels(0, 0, 170, 62).size());
  EXPECT_TRUE(fixed);
  // Only the corner is in dialog units; the icon's size is a fixed number of pixels and is not
  // scaled.
  EXPECT_EQ(icon, QRect(Pixels(14, 14, 0, 0).topLeft(), QSize(kStandardIconSize, kStandardIconSize)));
  EXPECT_TRUE(iconShown);
  EXPECT_EQ(label, Pixels(42, 14, 114, 8));
  EXPECT_EQ(ok, Pixels(113, 41, 50, 14));
  EXPECT_TRUE(okDefault);
}

TEST_F(LayoutTest, ARightClickOnTheDialogOffersTheAboutItem) {
  QStringList items;
  // Set before the event is sent, because the items are checked right after sendEvent returns. The
  // timer has to fire while that call is still running, inside the open menu's own event loop.
  QTimer::singleShot(50, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    // With no menu open, items stays empty and the comparison below fails.
    if (menu == nullptr) return;
    for (QAction* action : menu->actions()) items << (action->isSeparator() ? QStringLiteral("-") : action->text());
    QTest::keyClick(menu, Qt::Key_A);  // the item's mnemonic
  });
  // The label is a direct child, so its geometry is already in the dialog's coordinates. The point
  // lies three pixels beyond its corner, off the label itself.
  const QPoint where = Control(IDC_PASSWORD_LABEL)->geometry().bottomRight() + QPoint(3, 3);
  QContextMenuEvent event(QContextMenuEvent::Mouse, where, dialog_->mapToGlobal(where));
  QApplication::sendEvent(dialog_.get(), &event);

  EXPECT_EQ(items, (QStringList{QStringLiteral("-"), QStringLiteral("关于 Dorvane(&A)...")}));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].caption, QStringLiteral("关于 Dorvane"));
}

TEST_F(LayoutTest, OtherSystemCommandsOpenNoAboutBox) {
  dialog_->SystemCommand(0xF020);  // minimise
  EXPECT_TRUE(boxes_.empty());
  // Windows keeps the low four bits of a system command for its own use, so a command can arrive
  // with some of them set and must still be recognised.
  dialog_->SystemCommand(IDM_ABOUTBOX | 0x3);  // the low four bits do not count
  // boxes_ is not cleared between the two commands, so one entry also confirms that the first
  // opened nothing.
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].caption, QStringLiteral("关于 Dorvane"));
}

}  // namespace
}  // namespace dorvane::qt::testing
