#pragma once
/// @file
/// Paginator: which page of a list is shown, how many pages there are, and
/// the pagination line: one dot per page with the current page's dot in its
/// own style, or "page/pages" when the dots would not fit. A value with
/// update() and view().

#include <string>
#include <utility>

#include <vantor/list/key_binding.hpp>
#include <vantor/loop/message.hpp>
#include <vantor/style/style.hpp>
#include <vantor/text/block.hpp>

namespace vantor::list {

/// The styles of the pagination line.
struct PaginatorStyles {
  style::Style activeDot{};                ///< The current page's dot.
  style::Style inactiveDot{};              ///< The other pages' dots.
  style::Style pageNumbers{};              ///< "page/pages", when the dots would not fit.
  std::string activeDotText = "\u2022";    ///< The current page's dot.
  std::string inactiveDotText = "\u2022";  ///< The other pages' dots.
};

/// The keys that turn the pages.
struct PaginatorKeyMap {
  KeyBinding previousPage;  ///< left, h, pgup
  KeyBinding nextPage;      ///< right, l, pgdown
};
/// The standard page keys: "→/l/pgdn" and "←/h/pgup".
PaginatorKeyMap defaultPaginatorKeyMap();

/// Which page of a list is shown, the page count, and the pagination line: see the file's description.
class Paginator {
 public:
  Paginator() = default;
  /// A paginator with these styles, on its first page.
  explicit Paginator(PaginatorStyles styles) : styles_(std::move(styles)) {}

  /// Items per page, at least 1.
  void setPerPage(int perPage);
  [[nodiscard]] int perPage() const { return perPage_; }  ///< Items per page.
  /// The pages `items` items take: rounded up, and 1 for none. The page is
  /// left alone; a caller that shrinks the list moves it back itself.
  void setTotalPages(int items);
  [[nodiscard]] int totalPages() const { return totalPages_; }  ///< The pages (at least 1).
  /// Shows page `page` (from 0), as it is: the caller keeps it within the pages.
  void setPage(int page) { page_ = page; }
  [[nodiscard]] int page() const { return page_; }  ///< The page shown, from 0.

  /// No wrap-around at either end.
  void previousPage();
  void nextPage();                                               ///< The page after (none past the last).
  [[nodiscard]] bool onFirstPage() const { return page_ == 0; }  ///< Whether the first page shows.
  [[nodiscard]] bool onLastPage() const {
    return page_ == totalPages_ - 1;
  }  ///< Whether the last page shows.
  /// The items of `items` on the current page: [first, end).
  [[nodiscard]] std::pair<int, int> sliceBounds(int items) const;
  /// min(per page, items left from this page on); 0 without items.
  [[nodiscard]] int itemsOnPage(int items) const;

  /// The previous and next page keys; everything else changes nothing.
  loop::Effect update(const loop::Message& msg);

  /// Empty with fewer than two pages; else the dots, or "page/pages" in the
  /// page numbers style when the dots are wider than `width` cells: as a
  /// string, as its lines with their widths, or drawn onto a frame being
  /// built from its last line on.
  [[nodiscard]] std::string view(const style::Output& output, int width) const {
    return draw(output, width).text();
  }
  /// The same as its lines with their widths.
  [[nodiscard]] text::Block draw(const style::Output& output, int width) const;
  /// The same drawn onto a frame being built, from its last line on.
  void drawTo(text::Block& out, const style::Output& output, int width) const;

  [[nodiscard]] PaginatorKeyMap& keys() { return keys_; }  ///< The page keys; an owner may rebind them.
  [[nodiscard]] const PaginatorKeyMap& keys() const { return keys_; }      ///< The page keys.
  [[nodiscard]] const PaginatorStyles& styles() const { return styles_; }  ///< The line's styles.
  void setStyles(PaginatorStyles styles) { styles_ = std::move(styles); }  ///< The line's styles.

 private:
  PaginatorStyles styles_;
  PaginatorKeyMap keys_ = defaultPaginatorKeyMap();
  int perPage_ = 1;
  int totalPages_ = 1;
  int page_ = 0;
};

}  // namespace vantor::list
