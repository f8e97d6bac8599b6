#pragma once
// Paginator: which page of a list is shown, how many pages there are, and
// the pagination line: one dot per page with the current page's dot in its
// own style, or "page/pages" when the dots would not fit. A value with
// update() and view().

#include <string>
#include <utility>

#include <vantor/list/key_binding.hpp>
#include <vantor/loop/message.hpp>
#include <vantor/style/style.hpp>
#include <vantor/text/block.hpp>

namespace vantor::list {

struct PaginatorStyles {
  style::Style activeDot{};
  style::Style inactiveDot{};
  style::Style pageNumbers{};
  std::string activeDotText = "\u2022";
  std::string inactiveDotText = "\u2022";
};

struct PaginatorKeyMap {
  KeyBinding previousPage;  // left, h, pgup
  KeyBinding nextPage;      // right, l, pgdown
};
PaginatorKeyMap defaultPaginatorKeyMap();

class Paginator {
 public:
  Paginator() = default;
  explicit Paginator(PaginatorStyles styles) : styles_(std::move(styles)) {}

  // Items per page, at least 1.
  void setPerPage(int perPage);
  [[nodiscard]] int perPage() const { return perPage_; }
  // The pages `items` items take: rounded up, and 1 for none. The page is
  // left alone; a caller that shrinks the list moves it back itself.
  void setTotalPages(int items);
  [[nodiscard]] int totalPages() const { return totalPages_; }
  void setPage(int page) { page_ = page; }
  [[nodiscard]] int page() const { return page_; }

  // No wrap-around at either end.
  void previousPage();
  void nextPage();
  [[nodiscard]] bool onFirstPage() const { return page_ == 0; }
  [[nodiscard]] bool onLastPage() const { return page_ == totalPages_ - 1; }
  // The items of `items` on the current page: [first, end).
  [[nodiscard]] std::pair<int, int> sliceBounds(int items) const;
  // min(per page, items left from this page on); 0 without items.
  [[nodiscard]] int itemsOnPage(int items) const;

  // The previous and next page keys; everything else changes nothing.
  loop::Effect update(const loop::Message& msg);

  // Empty with fewer than two pages; else the dots, or "page/pages" in the
  // page numbers style when the dots are wider than `width` cells: as a
  // string, as its lines with their widths, or drawn onto a frame being
  // built from its last line on.
  [[nodiscard]] std::string view(const style::Output& output, int width) const {
    return draw(output, width).text();
  }
  [[nodiscard]] text::Block draw(const style::Output& output, int width) const;
  void drawTo(text::Block& out, const style::Output& output, int width) const;

  [[nodiscard]] PaginatorKeyMap& keys() { return keys_; }
  [[nodiscard]] const PaginatorKeyMap& keys() const { return keys_; }
  [[nodiscard]] const PaginatorStyles& styles() const { return styles_; }
  void setStyles(PaginatorStyles styles) { styles_ = std::move(styles); }

 private:
  PaginatorStyles styles_;
  PaginatorKeyMap keys_ = defaultPaginatorKeyMap();
  int perPage_ = 1;
  int totalPages_ = 1;
  int page_ = 0;
};

}  // namespace vantor::list
