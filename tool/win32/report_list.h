// SPDX-License-Identifier: Apache-2.0
// A report-style list view (SysListView32, LVS_REPORT) filled from rows of
// ANSI texts: its columns titled, its items made to match the rows in
// place (texts set only where they changed, so nothing flickers), and the
// user's selection kept by each row's key, its first cell, across updates
// that add, remove or reorder rows.
#ifndef DORVANE_WIN32_REPORT_LIST_H_
#define DORVANE_WIN32_REPORT_LIST_H_

#include <windows.h>

#include <string>
#include <vector>

namespace dorvane::win32 {

// Creates the list view as a child of parent: report style, full-row
// select, grid lines, the selection shown while it lacks the focus.
HWND CreateReportList(HWND parent, int id, bool singleSelection);

constexpr int kWidestAutomaticColumn = 200;

// Widens a column to width pixels; never narrows it.
void GrowColumn(HWND list, int column, int width);

// Makes the columns these titles, in this order. A column's width grows
// to fit its title and never shrinks here: the user's widths stay.
void SetReportColumns(HWND list, const std::vector<std::string>& titles);

// Makes the items the rows, in their order. Every row holds one text per
// column. The items whose key (first cell) was selected stay selected,
// wherever their rows moved; a column grows to fit a longer text, up to
// kWidestAutomaticColumn (a long message would push the columns after it
// out of sight; the user may widen it further).
void SetReportRows(HWND list, const std::vector<std::vector<std::string>>& rows);

// The keys (first cells) of the selected items, top to bottom.
std::vector<std::string> SelectedKeys(HWND list);

// The text of one cell ("" past the end).
std::string CellText(HWND list, int item, int column);

}  // namespace dorvane::win32

#endif  // DORVANE_WIN32_REPORT_LIST_H_
