// The list view's standard styles and colours (light / dark pairs).

#include <vantor/list/list_view.hpp>
#include <vantor/list/row_delegate.hpp>

namespace vantor::list {

using style::ColourPair;
using style::Style;

// Builds the default look of a list and its rows as plain values, handed back by value, so a
// caller can change its copy freely. One function styles what surrounds the rows, the other a
// row's title and description when normal, selected or dimmed, plus the matched and unmatched
// pieces of text. The two share no state and can be called in either order.
ListStyles defaultListStyles() {
  ListStyles s;
  s.titleBar = Style().padding({0, 0, 1, 2});
  // Fixed colours rather than a pair, so the title looks the same on light and dark backgrounds.
  s.title = Style().background("62").foreground("230").padding({0, 1});
  s.spinner = Style().foreground(ColourPair{"#8E8E8E", "#747373"});
  s.filterPrompt = Style().foreground(ColourPair{"#04B575", "#ECFD65"});
  s.filterCursor = Style().foreground(ColourPair{"#EE6FF8", "#EE6FF8"});
  s.statusBar = Style().foreground(ColourPair{"#A49FA5", "#777777"}).padding({0, 0, 1, 2});
  s.statusEmpty = Style().foreground(ColourPair{"#9B9B9B", "#5C5C5C"});
  s.statusBarFilterCount = Style().foreground(ColourPair{"#DDDADA", "#3C3C3C"});
  s.divider = Style().foreground(ColourPair{"#DDDADA", "#3C3C3C"});
  s.noItems = Style().foreground(ColourPair{"#909090", "#626262"});
  s.pagination = Style().paddingLeft(2);
  s.activePageDot = Style().foreground(ColourPair{"#847A85", "#979797"});
  s.inactivePageDot = Style().foreground(ColourPair{"#DDDADA", "#3C3C3C"});
  s.pageNumbers = Style().foreground(ColourPair{"#9B9B9B", "#5C5C5C"});
  s.help = Style().padding({1, 0, 0, 2});
  s.helpKey = Style().foreground(ColourPair{"#909090", "#626262"});
  s.helpDescription = Style().foreground(ColourPair{"#B2B2B2", "#4A4A4A"});
  s.helpSeparator = Style().foreground(ColourPair{"#DDDADA", "#3C3C3C"});
  return s;
}

DefaultItemStyles defaultItemStyles() {
  DefaultItemStyles s;
  const style::Colour normalTitleColour = ColourPair{"#1a1a1a", "#dddddd"};
  const style::Colour selectedTitleColour = ColourPair{"#EE6FF8", "#EE6FF8"};
  const style::Colour selectedBorder = ColourPair{"#F793FF", "#AD58B4"};
  // A const base for both selected styles: each call below derives a new style from it, so the
  // border stays identical on the two lines.
  const Style leftBorder = Style()
                               .border(style::normalBorder())
                               .borderTop(false)
                               .borderRight(false)
                               .borderBottom(false)
                               .borderLeft(true)
                               .borderLeftForeground(selectedBorder);
  s.normalTitle = Style().foreground(normalTitleColour).paddingLeft(2);
  s.normalDesc = Style().foreground(ColourPair{"#A49FA5", "#777777"}).paddingLeft(2);
  // Padding is 1 here against 2 in the normal style, because the left border takes the other
  // column; change them together or text shifts sideways on selection.
  s.selectedTitle = leftBorder.foreground(selectedTitleColour).paddingLeft(1);
  s.selectedDesc = leftBorder.foreground(selectedBorder).paddingLeft(1);
  s.dimmedTitle = Style().foreground(ColourPair{"#A49FA5", "#777777"}).paddingLeft(2);
  s.dimmedDesc = Style().foreground(ColourPair{"#C2B8C2", "#4D4D4D"}).paddingLeft(2);
  // Match and rest share the title's colour and differ only in the underline; they set no padding,
  // so styling a piece adds no columns.
  s.normalMatch = Style().underline(true).foreground(normalTitleColour);
  s.normalRest = Style().foreground(normalTitleColour);
  s.selectedMatch = Style().underline(true).foreground(selectedTitleColour);
  s.selectedRest = Style().foreground(selectedTitleColour);
  return s;
}

}  // namespace vantor::list
