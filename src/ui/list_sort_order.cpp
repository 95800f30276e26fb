#include "ui/list_sort_order.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>

#include "ui/list_compare.h"

namespace velmor::ui {

namespace {

std::string_view CellText(const ListRow& row, int column) {
  if (column <= EntryListModel::kNameColumn) return row.listed.fileName;
  return column == EntryListModel::kSizeColumn ? std::string_view(row.sizeText) : row.timeText.view();
}

// The text's first 24 bytes with "a".."z" folded, as three big-endian numbers padded with
// zeros: keys that differ order their texts as CompareText does (the first folded byte that
// differs, a missing byte counting as less than any other). Keys that tie order texts of 24
// bytes or fewer by their length (the shorter first, as CompareText does), and leave longer
// ones to the whole texts. A time cell (19 bytes) is then never read again.
struct TextKey {
  static constexpr std::size_t kPrefix = 24;
  std::array<std::uint64_t, kPrefix / 8> prefix{};
  const char* data = nullptr;
  std::uint32_t size = 0;

  explicit TextKey(std::string_view text) : data(text.data()), size(static_cast<std::uint32_t>(text.size())) {
    for (std::size_t i = 0; i < kPrefix; ++i) {
      std::uint64_t byte = 0;
      if (i < text.size()) {
        byte = static_cast<unsigned char>(text[i]);
        if (byte >= 'a' && byte <= 'z') byte -= 'a' - 'A';
      }
      std::uint64_t& part = prefix[i / 8];
      part = part << 8 | byte;
    }
  }
  std::string_view Text() const { return {data, size}; }
  static constexpr bool Exact() { return true; }
};

int CompareTextKeys(const TextKey& a, const TextKey& b) {
  for (std::size_t i = 0; i < a.prefix.size(); ++i) {
    if (a.prefix[i] != b.prefix[i]) return a.prefix[i] < b.prefix[i] ? -1 : 1;
  }
  if (a.size <= TextKey::kPrefix && b.size <= TextKey::kPrefix) {
    return a.size == b.size ? 0 : (a.size < b.size ? -1 : 1);
  }
  return CompareText(a.Text(), b.Text());
}

// A numeric column compares numbers only when both cells hold text; else as text, where an
// empty cell goes first (no other text is shorter).
int CompareEmptiness(std::uint32_t aSize, std::uint32_t bSize) { return int{aSize > 0} - int{bSize > 0}; }

struct NumberKey {
  long double number = 0;
  std::uint32_t size = 0;

  explicit NumberKey(std::string_view text)
      : number(text.empty() ? 0 : ExtractNumber(text)), size(static_cast<std::uint32_t>(text.size())) {}
  static constexpr bool Exact() { return false; }
};

int CompareNumberKeys(const NumberKey& a, const NumberKey& b) {
  if (a.size > 0 && b.size > 0) return CompareNumbers(a.number, b.number);
  return CompareEmptiness(a.size, b.size);
}

// The value of a text of digits and commas that begins with a digit (as ExtractNumber reads
// it), when it has fewer than 16 digits; else nothing.
std::optional<std::int64_t> GroupedDigits(std::string_view text) {
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  std::int64_t value = 0;
  int digits = 0;
  for (const char c : text) {
    if (c == ',') continue;
    if (c < '0' || c > '9' || ++digits > 15) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// Whole numbers this small differ by more than the comparison's tolerance, or are equal:
// compared as integers they order exactly as CompareNumbers orders them. Every size cell holds
// one.
struct WholeNumberKey {
  std::int64_t whole = 0;
  std::uint32_t size = 0;
  bool exact = true;

  explicit WholeNumberKey(std::string_view text) : size(static_cast<std::uint32_t>(text.size())) {
    // A size cell ("1,234") read at once; any other text as ExtractNumber reads it.
    if (const auto grouped = GroupedDigits(text)) {
      whole = *grouped;
      return;
    }
    const long double number = text.empty() ? 0 : ExtractNumber(text);
    exact = std::fabs(number) < 1e15L && number == std::trunc(number);
    if (exact) whole = static_cast<std::int64_t>(number);
  }
  bool Exact() const { return exact; }
};

int CompareWholeNumberKeys(const WholeNumberKey& a, const WholeNumberKey& b) {
  if (a.size > 0 && b.size > 0) return a.whole == b.whole ? 0 : (a.whole < b.whole ? -1 : 1);
  return CompareEmptiness(a.size, b.size);
}

// Keys that order rows as a strict weak ordering have equal ones ordered by their row and are
// sorted in place, with no buffer the size of the list (fresh memory that costs more than the
// comparisons). Numbers compared with a tolerance are no such ordering: they go through the
// stable sort, which stays within bounds whatever the comparison says.
// Nothing when a key is not exact and the sort in place is not for it (the caller then takes
// other keys).
template <typename Key, typename Compare>
std::optional<std::vector<int>> Order(const EntryListModel& model, const ListSortRule& rule, Compare compare,
                                      bool inPlaceOnly) {
  struct Item {
    Key key;
    int row;
  };
  std::vector<Item> items;
  items.reserve(static_cast<std::size_t>(model.rowCount()));
  model.ForEachRowInListOrder([&](const ListRow& row) {
    items.push_back(Item{Key(CellText(row, rule.column)), static_cast<int>(items.size())});
  });
  const bool strictWeak = std::all_of(items.begin(), items.end(), [](const Item& item) { return item.key.Exact(); });
  if (!strictWeak && inPlaceOnly) return std::nullopt;
  if (strictWeak) {
    // Equal rows keep their order, either way round, as a stable sort keeps them.
    std::sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
      const int order = compare(a.key, b.key);
      if (order != 0) return rule.descending ? order > 0 : order < 0;
      return a.row < b.row;
    });
  } else {
    std::stable_sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
      const int order = compare(a.key, b.key);
      return rule.descending ? order > 0 : order < 0;
    });
  }
  std::vector<int> order(items.size());
  std::transform(items.begin(), items.end(), order.begin(), [](const Item& item) { return item.row; });
  return order;
}

}  // namespace

std::vector<int> SortedRowOrder(const EntryListModel& model, const ListSortRule& rule) {
  if (rule.numeric && rule.column > EntryListModel::kNameColumn) {
    if (auto order = Order<WholeNumberKey>(model, rule, CompareWholeNumberKeys, true)) return std::move(*order);
    return *Order<NumberKey>(model, rule, CompareNumberKeys, false);
  }
  return *Order<TextKey>(model, rule, CompareTextKeys, false);
}

}  // namespace velmor::ui
