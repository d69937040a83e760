// SPDX-License-Identifier: Apache-2.0
#include "tool/win32/report_list.h"

#include <commctrl.h>

#include <algorithm>
#include <set>

namespace dorvane::win32 {
namespace {

// Room for a cell's text: a board cell with a recorder's own words stays
// far below it.
constexpr int kCellRoom = 4096;
// What a list view adds to a text's width: the margins either side.
constexpr int kCellMargin = 16;

int ItemCount(HWND list) { return static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0)); }

int ColumnCount(HWND list) {
  const HWND header = reinterpret_cast<HWND>(SendMessageA(list, LVM_GETHEADER, 0, 0));
  return header == nullptr ? 0 : static_cast<int>(SendMessageA(header, HDM_GETITEMCOUNT, 0, 0));
}

// The list measures in its current font, so a font set later does not correct widths already
// worked out.
int TextWidth(HWND list, const std::string& text) {
  return static_cast<int>(SendMessageA(list, LVM_GETSTRINGWIDTHA, 0, reinterpret_cast<LPARAM>(text.c_str()))) +
         kCellMargin;
}

// Unchanged cells are not written again, which spares their repaint when rows are refreshed.
// CellText returns at most kCellRoom - 1 characters, so a longer text never compares equal and is
// written each time.
void SetCell(HWND list, int item, int column, const std::string& text) {
  if (CellText(list, item, column) == text) return;
  LVITEMA cell{};
  cell.iSubItem = column;
  cell.pszText = const_cast<char*>(text.c_str());
  SendMessageA(list, LVM_SETITEMTEXTA, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&cell));
}

// Sets column 0 only; SetReportRows fills the other cells afterwards.
void InsertItem(HWND list, int item, const std::string& key) {
  LVITEMA row{};
  row.mask = LVIF_TEXT;
  row.iItem = item;
  row.pszText = const_cast<char*>(key.c_str());
  SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&row));
}

void SetSelected(HWND list, int item, bool selected) {
  LVITEMA state{};
  // The mask limits the change to the selection bit, so the item's focus state stays as it was.
  state.stateMask = LVIS_SELECTED;
  state.state = selected ? LVIS_SELECTED : 0;
  SendMessageA(list, LVM_SETITEMSTATE, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&state));
}

}  // namespace

// Never narrows: a column the user has widened keeps its width through a refresh.
void GrowColumn(HWND list, int column, int width) {
  const int now = static_cast<int>(SendMessageA(list, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(column), 0));
  if (width > now) SendMessageA(list, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(column), MAKELPARAM(width, 0));
}

// The list is made with no size, so the caller has to place it. Returns null when the window
// cannot be created.
HWND CreateReportList(HWND parent, int id, bool singleSelection) {
  const DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS |
                      (singleSelection ? LVS_SINGLESEL : 0);
  const HWND list = CreateWindowExA(WS_EX_CLIENTEDGE, WC_LISTVIEWA, "", style, 0, 0, 0, 0, parent,
                                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                    reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(parent, GWLP_HINSTANCE)), nullptr);
  if (list != nullptr) {
    const DWORD extended = LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES | LVS_EX_DOUBLEBUFFER;
    SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, extended, extended);
  }
  return list;
}

void SetReportColumns(HWND list, const std::vector<std::string>& titles) {
  // Surplus columns go from the last one back, so the indexes of those that stay do not shift.
  const int count = static_cast<int>(titles.size());
  while (ColumnCount(list) > count) SendMessageA(list, LVM_DELETECOLUMN, static_cast<WPARAM>(ColumnCount(list) - 1), 0);
  for (int column = 0; column < count; ++column) {
    LVCOLUMNA entry{};
    entry.mask = LVCF_TEXT | LVCF_SUBITEM;
    entry.pszText = const_cast<char*>(titles[column].c_str());
    entry.iSubItem = column;
    // A column that exists is retitled in place and keeps its width; only a new one is given a
    // width here.
    if (column < ColumnCount(list)) {
      SendMessageA(list, LVM_SETCOLUMNA, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&entry));
    } else {
      entry.mask |= LVCF_WIDTH;
      entry.cx = TextWidth(list, titles[column]);
      SendMessageA(list, LVM_INSERTCOLUMNA, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&entry));
    }
    GrowColumn(list, column, TextWidth(list, titles[column]));
  }
}

// Items are reused by position, while the selection follows the text of the first cell. With A and
// B shown and B selected, new rows B and C turn item 0 into B and select it, and item 1 into C,
// unselected. Rows sharing a first cell share its selection key. The selection has to be read
// before any item is changed.
void SetReportRows(HWND list, const std::vector<std::vector<std::string>>& rows) {
  const std::vector<std::string> selected = SelectedKeys(list);
  const std::set<std::string> keep(selected.begin(), selected.end());
  const int columns = ColumnCount(list);
  const int count = static_cast<int>(rows.size());
  // Drawing stays off while the rows change, so each way out after this line must turn it on
  // again.
  SendMessageA(list, WM_SETREDRAW, FALSE, 0);
  while (ItemCount(list) > count) SendMessageA(list, LVM_DELETEITEM, static_cast<WPARAM>(ItemCount(list) - 1), 0);
  std::vector<int> widths(static_cast<std::size_t>(std::max(columns, 0)), 0);
  for (int item = 0; item < count; ++item) {
    const std::vector<std::string>& cells = rows[static_cast<std::size_t>(item)];
    if (item >= ItemCount(list)) InsertItem(list, item, cells.empty() ? std::string() : cells[0]);
    for (int column = 0; column < columns; ++column) {
      // A row shorter than the columns gives empty texts, which clear what the item's previous row
      // left there. The conditional yields a temporary string, and binding it to the reference
      // keeps it alive for this pass.
      const std::string& text = column < static_cast<int>(cells.size()) ? cells[column] : std::string();
      SetCell(list, item, column, text);
      // The cap holds for cells only: a title wider than it has already widened its column in
      // SetReportColumns.
      widths[column] = std::max(widths[column], std::min(TextWidth(list, text), kWidestAutomaticColumn));
    }
    SetSelected(list, item, !cells.empty() && keep.count(cells[0]) != 0);
  }
  for (int column = 0; column < columns; ++column) GrowColumn(list, column, widths[column]);
  SendMessageA(list, WM_SETREDRAW, TRUE, 0);
  // Changes made while drawing was off are not on the screen yet, so the whole list is marked for
  // repainting.
  InvalidateRect(list, nullptr, FALSE);
}

std::vector<std::string> SelectedKeys(HWND list) {
  std::vector<std::string> keys;
  // The search begins after the given item, so -1 includes item 0. The keys come out in item
  // order.
  int item = -1;
  while ((item = static_cast<int>(SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(item), LVNI_SELECTED))) !=
         -1) {
    keys.push_back(CellText(list, item, 0));
  }
  return keys;
}

std::string CellText(HWND list, int item, int column) {
  std::string text(kCellRoom, '\0');
  LVITEMA cell{};
  cell.iSubItem = column;
  cell.pszText = text.data();
  cell.cchTextMax = kCellRoom;
  const LRESULT length =
      SendMessageA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&cell));
  // Cuts the buffer to the characters copied, so no padding zeros remain to upset SetCell's
  // comparison. A cell that gives no text becomes "".
  text.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
  return text;
}

}  // namespace dorvane::win32
