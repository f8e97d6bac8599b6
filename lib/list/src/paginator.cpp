/*
 * Tracks a zero-based page over a counted list and draws it as a row of dots, or as a number pair
 * where the dots don't fit. The page count is worked out from the rows per page at the time of the
 * call, so a new setPerPage needs setTotalPages after it. Key messages move the page through
 * update, and sliceBounds turns it into the range of items to show.
 */
#include <vantor/list/paginator.hpp>

#include <algorithm>

#include <vantor/loop/key.hpp>
#include <vantor/text/text.hpp>

namespace vantor::list {

PaginatorKeyMap defaultPaginatorKeyMap() {
  return {.previousPage = newKeyBinding({"left", "h", "pgup"}, "\u2190/h/pgup", "prev page"),
          .nextPage = newKeyBinding({"right", "l", "pgdown"}, "\u2192/l/pgdn", "next page")};
}

// Kept at 1 or more because setTotalPages divides by it.
void Paginator::setPerPage(int perPage) { perPage_ = std::max(1, perPage); }

// Rounds up: 11 items at 5 per page make 3 pages. An empty list still has one page.
void Paginator::setTotalPages(int items) { totalPages_ = items <= 0 ? 1 : (items + perPage_ - 1) / perPage_; }

void Paginator::previousPage() {
  if (page_ > 0) --page_;
}

void Paginator::nextPage() {
  if (!onLastPage()) ++page_;
}

// Half-open range. A page past the end gives an empty one: 7 items, 5 per page, page_ 2 yields {7,
// 7}.
std::pair<int, int> Paginator::sliceBounds(int items) const {
  const int first = std::clamp(page_ * perPage_, 0, std::max(items, 0));
  return {first, std::min(first + perPage_, std::max(items, 0))};
}

int Paginator::itemsOnPage(int items) const {
  if (items <= 0) return 0;
  return std::max(0, std::min(perPage_, items - page_ * perPage_));
}

loop::Effect Paginator::update(const loop::Message& msg) {
  if (const auto* key = msg.as<loop::KeyEvent>()) {
    if (keys_.previousPage.holds(*key)) {
      previousPage();
    } else if (keys_.nextPage.holds(*key)) {
      nextPage();
    }
  }
  return {};
}

text::Block Paginator::draw(const style::Output& output, int width) const {
  text::Block out;
  drawTo(out, output, width);
  return out;
}

void Paginator::drawTo(text::Block& out, const style::Output& output, int width) const {
  if (totalPages_ < 2) return;
  // A piece as rendered, with the columns it takes.
  struct Piece {
    std::string text;
    int width = 0;
  };
  const auto styled = [&](const style::Style& style, const std::string& text) {
    const int columns = text::displayWidth(text);
    return Piece{style.render(output, text), style.renderedSize(columns, 1).first};
  };
  // A piece's width describes a single line, so text with line breaks goes through a Block
  // instead.
  const auto put = [&](const Piece& piece) {
    if (piece.text.find('\n') == std::string::npos) {
      out.append(piece.text, piece.width);
    } else {
      out.appendAfter(text::Block(piece.text));
    }
  };
  // Each dot drawn once, then copied for its pages.
  const Piece active = styled(styles_.activeDot, styles_.activeDotText);
  const Piece inactive = styled(styles_.inactiveDot, styles_.inactiveDotText);
  // Measured before building, so a list of many pages never builds its dots.
  const long long dotsWidth = active.width + static_cast<long long>(totalPages_ - 1) * inactive.width;
  // Ten one-column dots in width 8 become "3/10" when page_ is 2.
  if (dotsWidth > width) {
    put(styled(styles_.pageNumbers, std::to_string(page_ + 1) + "/" + std::to_string(totalPages_)));
    return;
  }
  for (int p = 0; p < totalPages_; ++p) put(p == page_ ? active : inactive);
}

}  // namespace vantor::list
