#include <vantor/list/paginator.hpp>

#include <algorithm>

#include <vantor/loop/key.hpp>
#include <vantor/text/text.hpp>

namespace vantor::list {

PaginatorKeyMap defaultPaginatorKeyMap() {
  return {.previousPage = newKeyBinding({"left", "h", "pgup"}, "\u2190/h/pgup", "prev page"),
          .nextPage = newKeyBinding({"right", "l", "pgdown"}, "\u2192/l/pgdn", "next page")};
}

void Paginator::setPerPage(int perPage) { perPage_ = std::max(1, perPage); }

void Paginator::setTotalPages(int items) { totalPages_ = items <= 0 ? 1 : (items + perPage_ - 1) / perPage_; }

void Paginator::previousPage() {
  if (page_ > 0) --page_;
}

void Paginator::nextPage() {
  if (!onLastPage()) ++page_;
}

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
  if (totalPages_ < 2) return {};
  const auto styled = [&](const style::Style& style, const std::string& text) {
    return style.render(output, text::Block::line(text, text::displayWidth(text)));
  };
  const text::Block active = styled(styles_.activeDot, styles_.activeDotText);
  const text::Block inactive = styled(styles_.inactiveDot, styles_.inactiveDotText);
  // Measured before building, so a list of many pages never builds its dots.
  const long long dotsWidth = active.width() + static_cast<long long>(totalPages_ - 1) * inactive.width();
  if (dotsWidth > width) {
    return styled(styles_.pageNumbers, std::to_string(page_ + 1) + "/" + std::to_string(totalPages_));
  }
  text::Block out;
  out.reserve(active.text().size() + static_cast<std::size_t>(totalPages_ - 1) * inactive.text().size(), 1);
  for (int p = 0; p < totalPages_; ++p) out.appendAfter(p == page_ ? active : inactive);
  return out;
}

}  // namespace vantor::list
