// The layout on its own: the sections' lines and the rows a page holds,
// from what the sections show and the styles around them, with nothing
// drawn.

#include <gtest/gtest.h>

#include <ostream>

#include <vantor/list/list_layout.hpp>
#include <vantor/list/list_view.hpp>

namespace vantor::list {
namespace {

struct LayoutCase {
  const char* what;
  LayoutInput input;
  ListLayout expected;
};
// GoogleTest finds this by argument-dependent lookup and names a failing case by its text instead
// of dumping the bytes of the struct.
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.what; }

ListSections shown(bool title, bool filter, bool filtering, bool statusBar, bool pagination, bool help) {
  return {.title = title,
          .filter = filter,
          .filtering = filtering,
          .statusBar = statusBar,
          .pagination = pagination,
          .help = help};
}

// The defaults describe rows of two lines with one line of spacing. The spacing is counted for the
// last row of a page too: 17 lines hold 17 / 3 = 5 rows, although six rows without a final blank
// would also fill 17.
LayoutInput input(int height, ListSections sections, int helpLines = 1, bool titleContent = true,
                  int rowHeight = 2, int rowSpacing = 1) {
  return {.height = height,
          .sections = sections,
          .titleBarContent = titleContent,
          .titleBarLines = 1,
          .statusLines = 1,
          .helpLines = helpLines,
          .rowHeight = rowHeight,
          .rowSpacing = rowSpacing};
}

ListLayout layout(int title, int status, int pagination, int help, int items, int rows) {
  return {.titleBar = title,
          .statusBar = status,
          .pagination = pagination,
          .help = help,
          .itemArea = items,
          .rowsPerPage = rows};
}

const ListSections kAll = shown(true, true, true, true, true, true);

class Layouts : public ::testing::TestWithParam<LayoutCase> {};

// With the list's standard styles: the title and status bars and the help
// add a line each to their content, the pagination line none.
TEST_P(Layouts, ShareTheHeight) {
  const ListStyles styles = defaultListStyles();
  const LayoutCase& c = GetParam();
  EXPECT_EQ(layOut(c.input, {.titleBar = styles.titleBar,
                             .statusBar = styles.statusBar,
                             .pagination = styles.pagination,
                             .help = styles.help}),
            c.expected);
}

// Each expected item area is the height less the sections: 22 - (2 + 2 + 1 + 2) leaves 15 lines
// and 15 / 3 = 5 rows. A help of 7 lines takes 8, which leaves 9 lines and 3 rows. At height 4 the
// sections need more than there is, so the area stops at 0 while a page still holds one row. Tests
// are named by index because the descriptions contain blanks and commas, which GoogleTest does not
// accept in names.
INSTANTIATE_TEST_SUITE_P(
    Sections, Layouts,
    ::testing::Values(
        LayoutCase{"all shown, 76x22", input(22, kAll), layout(2, 2, 1, 2, 15, 5)},
        LayoutCase{"all shown, 76x38", input(38, kAll), layout(2, 2, 1, 2, 31, 10)},
        LayoutCase{"the full help, 7 lines", input(22, kAll, 7), layout(2, 2, 1, 8, 9, 3)},
        LayoutCase{"no title bar at all", input(22, shown(false, false, false, true, true, true)),
                   layout(0, 2, 1, 2, 17, 5)},
        LayoutCase{"an empty title bar keeps one line",
                   input(22, shown(false, true, true, true, true, true), 1, false),
                   layout(1, 2, 1, 2, 16, 5)},
        LayoutCase{"nothing but rows", input(10, shown(false, false, false, false, false, false)),
                   layout(0, 0, 0, 0, 10, 3)},
        LayoutCase{"one line a row, no spacing",
                   input(10, shown(false, false, false, false, false, false), 1, true, 1, 0),
                   layout(0, 0, 0, 0, 10, 10)},
        LayoutCase{"too short: no room, one row a page", input(4, kAll), layout(2, 2, 1, 2, 0, 1)}),
    [](const ::testing::TestParamInfo<LayoutCase>& p) { return "case" + std::to_string(p.index); });

}  // namespace
}  // namespace vantor::list
